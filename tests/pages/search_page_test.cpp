// The Search page: the search rules over the cached lowered names, and a search that plays,
// downloads, marks a favourite and opens the timer form, in headless frames.
#include <gtest/gtest.h>

#include "app/router.hpp"
#include "common/unicode.hpp"
#include "guide_and_search_support.hpp"
#include "model/library_io.hpp"
#include "pages/search.hpp"

namespace morvane {
namespace {

// The external id is the library id with an "m" in front, so film 10 carries "m10". The tests
// compare library ids and positions, and all these films share provider 1.
Movie film(std::uint64_t id, std::string title) {
    Movie m;
    m.id = id;
    m.provider_id = 1;
    m.external_id = "m" + std::to_string(id);
    m.title = std::move(title);
    return m;
}

Series show(std::uint64_t id, std::string title) {
    Series s;
    s.id = id;
    s.provider_id = 1;
    s.external_id = "s" + std::to_string(id);
    s.title = std::move(title);
    return s;
}

// A UTF-8 character may take several bytes: "é" has two and "日本" has six, yet they count as one
// and two. The byte 0xff can't occur in valid UTF-8, so the last case shows that broken names
// still get a count.
TEST(SearchRules, CharactersNotBytes) {
    EXPECT_EQ(character_count(""), 0u);
    EXPECT_EQ(character_count("é"), 1u);
    EXPECT_EQ(character_count("ab"), 2u);
    EXPECT_EQ(character_count("日本"), 2u);
    EXPECT_EQ(character_count("a\xff"), 2u) << "a stray byte counts as one";
}

// The ids differ across all three kinds, so one flat list shows both what was found and of which
// kind. The expected order is channels, then films, then series, each in library order.
TEST(SearchRules, WhatIsFound) {
    Library library;
    library.channels = {test::channel(1, 1, "BBC One"), test::channel(2, 1, "BBC  Two"), test::channel(3, 1, "bbcthree"),
                        test::channel(4, 1, "Élan TV")};
    library.movies = {film(10, "The BBC Story"), film(11, "Ōkami")};
    library.series = {show(20, "Only a series"), show(21, "élan vital")};
    LoweredNames names;
    // The search reads this cache and not the library, so it has to be filled first. The hits are
    // positions in the library's lists, which must therefore stay unchanged until the ids are
    // read.
    refresh_lowered_names(names, library, 1);
    // Lowers the text before searching, as the cached names are lowered too. A text that is too
    // short gives an empty list here, the same as no hit, which is why the loop below checks the
    // too_short flag separately.
    const auto found = [&](std::string text) {
        const SearchHits hits = find_search_hits(to_lower(text), names);
        std::vector<std::uint64_t> ids;
        if (hits.too_short) return ids;
        for (std::size_t i : hits.channels) ids.push_back(library.channels[i].id);
        for (std::size_t i : hits.movies) ids.push_back(library.movies[i].id);
        for (std::size_t i : hits.series) ids.push_back(library.series[i].id);
        return ids;
    };
    // The blanks in the names decide several rows. "bbc " leaves out "bbcthree", " bbc" fits only
    // "The BBC Story" because the channels begin with BBC, and two blanks occur only in "BBC
    // Two".
    const struct {
        const char* shows;
        const char* text;
        bool too_short;
        std::vector<std::uint64_t> ids;
    } cases[] = {
        {"empty", "", true, {}},
        {"one letter", "b", true, {}},
        {"one accented letter of two bytes", "é", true, {}},
        {"two letters", "bb", false, {1, 2, 3, 10}},
        {"capitals find the same", "BBC", false, {1, 2, 3, 10}},
        {"a trailing blank is kept", "bbc ", false, {1, 2, 10}},
        {"a leading blank is kept", " bbc", false, {10}},
        {"two blanks are two characters", "  ", false, {2}},
        {"accents lower-cased", "ÉLAN", false, {4, 21}},
        {"no hit", "zzz", false, {}},
        {"only series", "series", false, {20}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(find_search_hits(to_lower(c.text), names).too_short, c.too_short) << c.shows;
        EXPECT_EQ(found(c.text), c.ids) << c.shows;
    }
}

// All 250 channels match, but the list stops at 200, so its last position is 199, which is the
// channel with id 200. The full channel list takes nothing from the films: positions 0, 2 and 3
// are still found, with "Nothing" at 1 passed over.
TEST(SearchRules, AtMostTwoHundredHitsPerKind) {
    Library library;
    for (std::uint64_t id = 1; id <= 250; ++id) library.channels.push_back(test::channel(id, 1, "News " + std::to_string(id)));
    library.movies = {film(1000, "News film 1"), film(1001, "Nothing"), film(1002, "News film 2"), film(1003, "News 3")};
    LoweredNames names;
    refresh_lowered_names(names, library, 1);
    const SearchHits hits = find_search_hits("news", names);
    ASSERT_EQ(hits.channels.size(), 200u);
    EXPECT_EQ(hits.channels.back(), 199u) << "the first 200 in library order";
    EXPECT_EQ(hits.movies, (std::vector<std::size_t>{0, 2, 3}));
    EXPECT_TRUE(hits.series.empty());
}

class SearchPage : public test::FixturePages {
protected:
    // The page and the stub player are set before the app is handed to start, so the first frame
    // already draws Search and Play launches the stub.
    App search_app() {
        App app = fixture_app();
        app.page = Page::Search;
        use_stub_player(app);
        return app;
    }
};

// "é" is two bytes but one character, so the hint must stay. The further typing makes the text
// long enough for a search, and the message changes from the hint to the empty result.
TEST_F(SearchPage, ShortTextAndNothingFound) {
    start(search_app());
    EXPECT_TRUE(shows("Type at least two letters.")) << all_texts();
    ASSERT_TRUE(window.type_into("search_text", "é")) << all_texts();
    EXPECT_TRUE(shows("Type at least two letters."));
    window.type_text("\u00e9qzx");
    EXPECT_TRUE(shows("Nothing found.")) << all_texts();
}

TEST_F(SearchPage, HitsOfEveryKindWithTheirButtons) {
    App a = search_app();
    // Copied, because the app is moved into the shell below and its library can't be read from
    // here afterwards.
    const Movie movie = a.library.movies.front();
    // A series whose title no channel or film shares, so that its row comes first.
    refresh_lowered_names(a.names, a.library, a.guide_generation);
    // Stays empty if each series title also matches a channel or film. The assertion after the
    // loop then stops the test, since the check for a missing Play button would mean nothing with
    // other rows on the page.
    std::optional<Series> series;
    for (const Series& s : a.library.series) {
        const SearchHits hits = find_search_hits(to_lower(s.title), a.names);
        if (hits.channels.empty() && hits.movies.empty()) {
            series = s;
            break;
        }
    }
    ASSERT_TRUE(series);
    start(std::move(a));
    ASSERT_TRUE(window.type_into("search_text", movie.title)) << all_texts();
    window.press_key(toolkit::Key::Enter);
    EXPECT_TRUE(shows("Movie")) << all_texts();
    EXPECT_TRUE(shows(movie.title));
    EXPECT_TRUE(shows("⬇ Download"));
    // Sets the text directly instead of typing it, so a frame has to run before the page shows the
    // new hits.
    app().search_text = series->title;
    window.run_frame();
    EXPECT_TRUE(shows("Series")) << all_texts();
    EXPECT_TRUE(shows(series->title));
    EXPECT_FALSE(shows("▶ Play")) << "a series row has only its favourite button";
    EXPECT_TRUE(shows("☆"));
}

// One app goes through all four actions, so later steps build on earlier ones. The searches switch
// between a channel and a film because the buttons wanted differ by kind.
TEST_F(SearchPage, PlaysDownloadsMarksAFavouriteAndOpensTheTimerForm) {
    App a = search_app();
    // One film gets a local file as its address, so the download has something to copy.
    const std::filesystem::path file = root / "film.mp4";
    test::write_file(file, std::string(4096, 'f'));
    a.library.movies.front().stream_url = file.string();
    const Movie film = a.library.movies.front();
    // Writes the changed address to the saved library too, so that disk and memory agree before
    // the page starts.
    ASSERT_TRUE(save_app_library(a));
    const Channel channel = playlist_channel(a, "BBC One");
    start(std::move(a));

    ASSERT_TRUE(window.type_into("search_text", "bbc one")) << all_texts();
    window.press_key(toolkit::Key::Enter);
    // A reference into the live cache, so it is read before the search text changes further down.
    // The button labels name no row, so the test first makes sure that BBC One heads the channel
    // hits.
    const SearchHits& hits = app().search_cache.hits;
    ASSERT_FALSE(hits.channels.empty());
    EXPECT_EQ(app().library.channels[hits.channels.front()].name, channel.name);
    EXPECT_TRUE(shows("Channel"));
    click(" ▶ Play ");
    EXPECT_EQ(app().status, "Opening " + channel.name + "\u2026");
    // The player runs as its own process, so its arguments are waited for. The stream address must
    // be the sole argument.
    EXPECT_EQ(wait_for_player_args(), std::vector<std::string>{channel.stream_url});

    click(" ☆ ");
    ASSERT_EQ(app().library.favorites.size(), 1u);
    EXPECT_EQ(app().library.favorites[0].content, ContentKind::Live);
    // A favourite refers to the channel by its external id, while the timer form at the end of
    // this test takes the library id.
    EXPECT_EQ(app().library.favorites[0].content_id, channel.external_id);
    EXPECT_EQ(load_library().favorites.size(), 1u) << "saved";
    EXPECT_TRUE(shows("☆")) << "the label does not change";
    click(" ☆ ");
    EXPECT_TRUE(app().library.favorites.empty()) << "a second press takes it away";

    // The film's row must be drawn before its Download button can be clicked, hence the frame in
    // between. The checks that follow cover the start of the download, not its end.
    app().search_text = film.title;
    window.run_frame();
    click(" ⬇ Download ");
    EXPECT_TRUE(app().status.starts_with("Downloading " + film.title + " to ")) << app().status;
    ASSERT_EQ(app().downloads.size(), 1u);

    app().search_text = "bbc one";
    window.run_frame();
    click(" ⏰ Timer ");
    EXPECT_EQ(app().page, Page::Timers);
    EXPECT_EQ(app().timer_form.channel, channel.id);
    EXPECT_EQ(app().timer_form.title, "");
}

// Works on the app directly, without frames. The result of refresh_search_hits tells whether the
// hits were computed anew: true at first, false when repeated, and true for "bbc " because one
// blank makes it another text. Going back to "bbc" is true again, so just the latest text is
// remembered.
TEST_F(SearchPage, HitsAreKeptUntilTheTextOrTheLibraryChanges) {
    App app = search_app();
    app.search_text = "bbc";
    EXPECT_TRUE(refresh_search_hits(app));
    EXPECT_FALSE(refresh_search_hits(app));
    const std::size_t channels = app.search_cache.hits.channels.size();
    // At least two hits are needed so that one is left after a channel is removed below.
    EXPECT_GT(channels, 1u);
    app.search_text = "bbc ";
    EXPECT_TRUE(refresh_search_hits(app));
    app.search_text = "bbc";
    EXPECT_TRUE(refresh_search_hits(app));
    EXPECT_EQ(app.search_cache.hits.channels.size(), channels);
    // A hit is a position, so it serves directly as the offset to erase. The text stays "bbc" from
    // here on, so the next refresh can return true only because of the library, and it must find
    // exactly one channel fewer.
    app.library.channels.erase(app.library.channels.begin() + static_cast<std::ptrdiff_t>(app.search_cache.hits.channels[0]));
    ASSERT_TRUE(save_app_library(app));
    EXPECT_TRUE(refresh_search_hits(app));
    EXPECT_EQ(app.search_cache.hits.channels.size(), channels - 1);
}

}  // namespace
}  // namespace morvane
