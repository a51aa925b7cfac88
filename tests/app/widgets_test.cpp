/*
 * Checks the wording of lengths in minutes and the filling of "{}" placeholders in texts.
 */
#include <gtest/gtest.h>

#include "app/text_fill.hpp"
#include "app/widgets.hpp"

namespace morvane {
namespace {

// Whole and half hours get words of their own from 60 minutes up, and their neighbours at 89 and
// 91 do not.
TEST(DurationText, EachCaseAndItsEdges) {
    const std::pair<std::uint32_t, const char*> cases[] = {
        {0, "0 minutes"},    {1, "1 minutes"},     {30, "30 minutes"},    {59, "59 minutes"},
        {60, "1 hour"},      {61, "1 h 1 min"},    {75, "1 h 15 min"},    {89, "1 h 29 min"},
        {90, "1½ hours"},    {91, "1 h 31 min"},   {119, "1 h 59 min"},   {120, "2 hours"},
        {150, "2½ hours"},   {480, "8 hours"},     {1439, "23 h 59 min"}, {1440, "24 hours"},
    };
    for (const auto& [minutes, text] : cases) EXPECT_EQ(duration_text(minutes), text) << minutes;
}

TEST(Fill, PlaceholdersTakeTheArgumentsInOrder) {
    EXPECT_EQ(fill("{} imported: {}.", std::string("Acme"), "3 channels"), "Acme imported: 3 channels.");
    // The largest 64-bit number must come out unsigned and in full.
    EXPECT_EQ(fill("{}|{}|{}", std::uint64_t{18446744073709551615u}, std::string_view("all"), ""),
              "18446744073709551615|all|");
    EXPECT_EQ(fill("no args {}"), "no args {}");
    // Inserted text is not searched for placeholders again.
    EXPECT_EQ(fill("{}", std::string("{}")), "{}");
}

}  // namespace
}  // namespace morvane
