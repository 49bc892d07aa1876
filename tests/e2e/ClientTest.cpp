#include "tests/support/TestSupport.h"

TEST(Client, Placeholder) {}
