#include "System/Singleton.h"

#include <gtest/gtest.h>

namespace {
class CSample : public TSingleton<CSample> {};
}
// At namespace scope, as the services are: compilers spell an anonymous
// namespace each their own way.
class CSingletonNameSample : public TSingleton<CSingletonNameSample> {};

TEST(Singleton, RegistersWhileAliveAndClearsAfter)
{
    EXPECT_EQ(CSample::GetInstance(), nullptr);
    {
        CSample sample;
        EXPECT_EQ(CSample::GetInstance(), &sample);
    }
    EXPECT_EQ(CSample::GetInstance(), nullptr);
}

TEST(Singleton, ClassNameIsTheBareName)
{
    EXPECT_EQ(SingletonClassName<CSingletonNameSample>(), "CSingletonNameSample");
}
