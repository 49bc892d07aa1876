#include "System/Singleton.h"

#include <gtest/gtest.h>

namespace {
class CSample : public TSingleton<CSample> {};
}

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
    EXPECT_EQ(SingletonClassName<CSample>(), "{anonymous}::CSample");
}
