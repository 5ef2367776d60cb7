/*
 * Checks that Trim strips leading and trailing spaces.
 */
#include <gtest/gtest.h>
#include "util/Text.h"
TEST(TextSmoke, Trim) { EXPECT_EQ(Trim(L"  a "), L"a"); }
