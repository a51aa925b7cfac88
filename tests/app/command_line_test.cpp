/*
 * Checks how the start arguments become a page, a screenshot path and a window size. The table
 * tests call the parsing functions directly, with nullopt for a missing or refused value. The
 * StartPageTest cases load an App from the temporary data folder and let apply_start_page open the
 * page and pick its first item. A library meant for them has to be saved before fresh_app, which
 * reads it from that folder.
 */
#include <gtest/gtest.h>

#include "app/app.hpp"
#include "app/page.hpp"
#include "app_test_support.hpp"
#include "model/library_io.hpp"

namespace morvane {
namespace {

using Args = std::vector<std::string>;

// The word after the option is taken as it stands, even when it is empty or looks like an option.
// In "--screenshot --page" the path becomes "--page", while the page search finds --page with
// nothing behind it and gives nullopt.
TEST(CommandLine, OptionValueTakesOnlyTheFirstOccurrenceWithAFollowingWord) {
    struct Case {
        const char* what;
        Args args;
        std::optional<std::string> screenshot;
        std::optional<std::string> page;
    };
    const Case cases[] = {
        {"no arguments", {"morvane"}, std::nullopt, std::nullopt},
        {"both, screenshot first", {"morvane", "--screenshot", "a.png", "--page", "guide"}, "a.png", "guide"},
        {"both, page first", {"morvane", "--page", "guide", "--screenshot", "a.png"}, "a.png", "guide"},
        {"screenshot last", {"morvane", "--screenshot"}, std::nullopt, std::nullopt},
        {"screenshot twice", {"morvane", "--screenshot", "first.png", "--screenshot", "second.png"}, "first.png",
         std::nullopt},
        {"empty path still counts", {"morvane", "--screenshot", ""}, "", std::nullopt},
        {"screenshot swallows a trailing --page", {"morvane", "--screenshot", "--page"}, "--page", std::nullopt},
        {"page last", {"morvane", "--page"}, std::nullopt, std::nullopt},
        {"page twice", {"morvane", "--page", "movies", "--page", "series"}, std::nullopt, "movies"},
        {"last-argument first occurrence hides later ones",
         {"morvane", "--page", "x", "--screenshot"}, std::nullopt, "x"},
        {"equals form is not the option", {"morvane", "--page=guide", "--screenshot=a.png"}, std::nullopt,
         std::nullopt},
        {"one hyphen is not the option", {"morvane", "-page", "guide"}, std::nullopt, std::nullopt},
        {"other case is not the option", {"morvane", "--PAGE", "guide", "--Screenshot", "a"}, std::nullopt,
         std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(screenshot_path_from_args(c.args), c.screenshot) << c.what;
        EXPECT_EQ(page_word_from_args(c.args), c.page) << c.what;
    }
}

// An unknown word is no error: "tv" and the empty word open the dashboard. Nothing is trimmed, so
// " guide" with its leading space is unknown too.
TEST(CommandLine, PageWordsInAnyCase) {
    struct Case {
        const char* word;
        // The flags set for live, timers and movies go with the channel, timer channel and movie
        // that the StartPageTest table expects for the same words.
        StartPage start;
    };
    const Case cases[] = {
        {"live", {Page::LiveTv, true, false, false}},
        {"LiveTV", {Page::LiveTv, true, false, false}},
        {"LIVETV", {Page::LiveTv, true, false, false}},
        {"guide", {Page::Guide}},
        {"Timers", {Page::Timers, false, true, false}},
        {"movies", {Page::Movies, false, false, true}},
        {"series", {Page::Series}},
        {"SEARCH", {Page::Search}},
        {"settings", {Page::Settings}},
        {"providers", {Page::Providers}},
        {"downloads", {Page::Downloads}},
        {"favorites", {Page::Favorites}},
        {"dashboard", {Page::Dashboard}},
        {"", {Page::Dashboard}},
        {"tv", {Page::Dashboard}},
        {" guide", {Page::Dashboard}},
    };
    for (const Case& c : cases) EXPECT_EQ(start_page_for_word(c.word), c.start) << '"' << c.word << '"';
}

// Two positive numbers around a lower-case x, with nothing before, after or between. Zero is
// refused, and so is 99999999999, which does not fit a 32-bit int; "960x620x1" is not cut down to
// its valid start.
TEST(CommandLine, ScreenshotWindowSizeText) {
    using Size = std::optional<std::pair<int, int>>;
    const std::pair<const char*, Size> cases[] = {
        {"960x620", std::make_pair(960, 620)},
        {"1920x1080", std::make_pair(1920, 1080)},
        {"960", std::nullopt},
        {"x620", std::nullopt},
        {"960x", std::nullopt},
        {"960X620", std::nullopt},
        {"-960x620", std::nullopt},
        {"0x620", std::nullopt},
        {"960x620x1", std::nullopt},
        {" 960x620", std::nullopt},
        {"99999999999x620", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, size] : cases) EXPECT_EQ(window_size_from_text(text), size) << '"' << text << '"';
}

class StartPageTest : public test::TempHome {};

TEST_F(StartPageTest, PreselectsTheFirstItemsOfTheLoadedLibrary) {
    Library library;
    library.next_id = 5;
    library.providers.push_back(test::provider(1, "P"));
    // The expected pick is channel 2: "alpha" comes before "Zeta" once case is ignored. Stored
    // order and a plain byte comparison ('Z' is 90, 'a' is 97) would both give channel 3.
    library.channels = {test::channel(3, 1, "Zeta"), test::channel(2, 1, "alpha")};
    Movie m;
    m.id = 4;
    m.provider_id = 1;
    m.title = "Film";
    library.movies.push_back(m);
    ASSERT_TRUE(save_library(library).ok());

    struct Case {
        const char* word;
        Page page;
        std::optional<std::uint64_t> channel, timer_channel, movie;
    };
    const Case cases[] = {
        {"LIVETV", Page::LiveTv, 2, std::nullopt, std::nullopt},
        {"live", Page::LiveTv, 2, std::nullopt, std::nullopt},
        {"timers", Page::Timers, std::nullopt, 2, std::nullopt},
        {"movies", Page::Movies, std::nullopt, std::nullopt, 4},
        {"guide", Page::Guide, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        // A new App for each word, so a selection made for one row cannot show up in the next.
        App app = fresh_app();
        // Kept to show that preselecting the timer channel leaves the form's title and minutes
        // alone.
        const TimerForm before = app.timer_form;
        apply_start_page(app, {"morvane", "--page", c.word});
        EXPECT_EQ(app.page, c.page) << c.word;
        EXPECT_EQ(app.selected_channel, c.channel) << c.word;
        EXPECT_EQ(app.timer_form.channel, c.timer_channel) << c.word;
        EXPECT_EQ(app.selected_movie, c.movie) << c.word;
        EXPECT_EQ(app.timer_form.title, before.title);
        EXPECT_EQ(app.timer_form.minutes, before.minutes);
    }
}

// With no movie to preselect the page still opens and the selection stays empty. A --page without
// a word falls back to the dashboard.
TEST_F(StartPageTest, EmptyLibraryOpensThePageWithNothingSelected) {
    App app = fresh_app();
    apply_start_page(app, {"morvane", "--page", "movies"});
    EXPECT_EQ(app.page, Page::Movies);
    EXPECT_FALSE(app.selected_movie);
    App other = fresh_app();
    apply_start_page(other, {"morvane", "--page"});
    EXPECT_EQ(other.page, Page::Dashboard);
}

}  // namespace
}  // namespace morvane
