/*
 * Checks that a Result<int> made from a value or from make_error() reports which it holds.
 */
#include <gtest/gtest.h>

#include "common/result.hpp"

using morvane::Result;

TEST(ResultTest, HoldsValueOrError) {
    Result<int> good = 3;
    Result<int> bad = morvane::make_error("broken");
    ASSERT_TRUE(good.ok());
    EXPECT_EQ(*good, 3);
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error(), "broken");
}
