// Provider texts of any length on every page that shows them, in headless frames whose renderer
// takes large draw lists as the window's does: a name, title, plot or description of 20,000 or
// 1,000,000 characters draws a part of itself without ImGui's vertex-index assertion (which
// would abort the test program), and list rows stay on one line.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

#include "app/router.hpp"
#include "guide_and_search_support.hpp"
#include "model/local_time.hpp"
#include "model/orders.hpp"
#include "pages/guide.hpp"

namespace morvane {
namespace {

using test::programme;
using test::unix_now;

// Words of mixed lengths and scripts, a stretch with no blank at all (cut inside a word), and line
// breaks, up to `length` bytes, after `head` (the word a test looks for).
std::string long_text(const std::string& head, std::size_t length) {
    // Long words: few blanks, so nearly every byte is a glyph to draw.
    static const char* const words[] = {"consectetur", "adipiscing", "reprehenderit", "élan", "中文字幕",
                                        "voluptatem", "naïve", "exercitation", "Ωmega"};
    std::string text = head + " ";
    std::size_t i = 0;
    while (text.size() < length) {
        if (i % 997 == 500) {
            text.append(3000, 'x');
        } else if (i % 6007 == 6000) {  // rare: ImGui stops drawing a text at a line break below its clip
            text += "\n";
        } else {
            text += words[i % std::size(words)];
            text += ' ';
        }
        ++i;
    }
    text.resize(length);
    while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) text.pop_back();
    if (!text.empty() && static_cast<unsigned char>(text.back()) >= 0xC0) text.pop_back();
    return text;
}

class LongTexts : public test::FixturePages, public ::testing::WithParamInterface<std::size_t> {
protected:
    void SetUp() override {
        FixturePages::SetUp();
        env.set("TZ", "UTC0");
    }

    // BBC One named with a long text, on air with a programme of long title, subtitle and
    // description; the first film and series with long titles and plots; each a favourite; a timer
    // and a download of long names; every one of them selected.
    App long_text_app(std::size_t length) {
        App a = guide_fixture_app(Page::Dashboard);
        const std::string name = long_text("Zebrachannel", length);
        for (Channel& c : a.library.channels) {
            if (c.id == one.id) c.name = name;
        }
        const std::int64_t now = unix_now();
        Programme on_air = programme(long_text("Zebratitle", length), now - 120, ws + 5 * 3600 + 7 * 60);
        on_air.subtitle = long_text("Zebrasubtitle", length);
        on_air.description = long_text("Zebradescription", length);
        long_programme = on_air;
        import_guide(a, {{name, {on_air}}, {four.name, lists[1]}});
        Movie& movie = a.library.movies.front();
        movie.title = long_text("Zebramovie", length);
        movie.plot = long_text("Zebraplot", length);
        Series& series = a.library.series.front();
        series.title = long_text("Zebraseries", length);
        series.plot = long_text("Zebraseriesplot", length);
        for (const Channel& c : a.library.channels) {
            if (c.id == one.id) toggle_favorite(a.library, favorite_of(c));
        }
        toggle_favorite(a.library, favorite_of(movie));
        toggle_favorite(a.library, favorite_of(series));
        EXPECT_TRUE(save_app_library(a)) << a.status;
        EXPECT_EQ(a.guide_index.size(), 2u) << "the long name still finds its guide";
        a.selected_channel = one.id;
        // The save puts the records in their order: found again by title.
        const auto film = std::find_if(a.library.movies.begin(), a.library.movies.end(),
                                       [](const Movie& m) { return m.title.starts_with("Zebramovie"); });
        const auto show = std::find_if(a.library.series.begin(), a.library.series.end(),
                                       [](const Series& s) { return s.title.starts_with("Zebraseries"); });
        EXPECT_TRUE(film != a.library.movies.end() && show != a.library.series.end());
        a.selected_movie = film->id;
        a.selected_series = show->id;
        a.guide_selection = GuideSelection{one.id, on_air};
        a.search_text = "zebra";
        {
            std::lock_guard lock(a.shared->mutex);
            Timer t;
            t.id = 1;
            t.channel_id = one.id;
            t.channel_name = name;
            t.stream_url = one.stream_url;
            t.title = on_air.title;
            t.start = local_from_unix(now + 3600);
            t.minutes = 30;
            t.enabled = true;
            t.message = on_air.description;
            a.shared->timers.timers.push_back(t);
            a.shared->timers.next_id = 2;
        }
        DownloadEntry download = test::download_row(1, test::done());
        download.title = film->title;
        download.path = std::filesystem::path("/downloads") / film->plot.substr(0, 200);
        a.downloads.push_back(std::move(download));
        return a;
    }

    Programme long_programme;
};

TEST_P(LongTexts, EveryPageDrawsThemWithoutOverflowingItsDrawList) {
    start(long_text_app(GetParam()));
    const struct {
        Page page;
        std::vector<const char*> shows;  // the start of each long text the page shows
    } pages[] = {
        {Page::LiveTv, {"Zebrachannel", "Zebratitle", "Zebradescription"}},
        {Page::Movies, {"Zebramovie", "Zebraplot"}},
        {Page::Series, {"Zebraseries", "Zebraseriesplot"}},
        {Page::Guide, {"Zebrachannel", "Zebratitle", "Zebradescription"}},
        {Page::Search, {"Zebrachannel", "Zebramovie", "Zebraseries"}},
        {Page::Favorites, {"Zebrachannel", "Zebramovie", "Zebraseries"}},
        {Page::Dashboard, {"Zebrachannel"}},
        {Page::Timers, {"Zebrachannel"}},
        {Page::Downloads, {"Zebramovie"}},
    };
    for (const auto& p : pages) {
        app().page = p.page;
        window.run_frames(3);
        for (const char* text : p.shows) {
            EXPECT_TRUE(shows_part(text)) << page_title_text(p.page) << " shows " << text << ": " << all_texts().substr(0, 2000);
        }
    }
    // A long name leaves its row's buttons in view.
    app().page = Page::Favorites;
    window.run_frames(2);
    const auto texts = window.visible_texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Remove"), 3) << all_texts().substr(0, 2000);

    // The tooltip of the long programme's block.
    app().page = Page::Guide;
    window.run_frames(2);
    const auto block = window.find(guide_block_times(long_programme));
    ASSERT_TRUE(block) << all_texts().substr(0, 2000);
    window.move_mouse(block->center_x(), block->center_y());
    window.run_frames(40);  // the tooltip's delay
    std::size_t descriptions = 0;
    for (const std::string& t : window.visible_texts()) descriptions += t.starts_with("Zebradescription");
    EXPECT_EQ(descriptions, 2u) << "in the panel and in the tooltip";
}

// Names with line breaks and tabs, as some Xtream servers send them: every list draws each row on
// one line, the breaks shown as spaces, and the stored names keep them.
class RowNames : public test::FixturePages {};

TEST_F(RowNames, ListRowsDrawNamesWithLineBreaksOnOneLine) {
    App a = fixture_app();
    const char* const endings[][2] = {{"\nnewline", " newline"}, {"\r\nreturn", " return"}, {"\ttab", " tab"}};
    const auto rename = [&](auto& records, auto name_of, const std::string& kind) {
        for (std::size_t i = 0; i < 3; ++i) name_of(records.at(i)) = "Zq " + kind + endings[i][0];
    };
    rename(a.library.channels, [](Channel& c) -> std::string& { return c.name; }, "channel");
    rename(a.library.movies, [](Movie& m) -> std::string& { return m.title; }, "movie");
    rename(a.library.series, [](Series& s) -> std::string& { return s.title; }, "series");
    for (std::size_t i = 0; i < 3; ++i) {
        toggle_favorite(a.library, favorite_of(a.library.channels[i]));
        toggle_favorite(a.library, favorite_of(a.library.movies[i]));
    }
    ASSERT_TRUE(save_app_library(a)) << a.status;
    a.live_search = a.movie_search = a.series_search = a.search_text = "zq";
    start(std::move(a));
    const struct {
        Page page;
        std::vector<std::string> kinds;
    } pages[] = {
        {Page::LiveTv, {"channel"}},          {Page::Movies, {"movie"}},
        {Page::Series, {"series"}},           {Page::Search, {"channel", "movie", "series"}},
        {Page::Favorites, {"channel", "movie"}},
    };
    for (const auto& p : pages) {
        app().page = p.page;
        window.run_frames(3);
        for (const std::string& kind : p.kinds) {
            for (const auto& ending : endings) {
                const std::string shown = "Zq " + kind + ending[1];
                const auto row = window.find(shown);
                ASSERT_TRUE(row) << page_title_text(p.page) << ": " << shown << ": " << all_texts();
                EXPECT_LT(row->max_y - row->min_y, 20.0f) << shown << " takes one line";
                EXPECT_FALSE(shows(ending[1] + 1)) << "nothing spilled onto a line of its own";
            }
        }
    }
    std::size_t kept = 0;
    for (const Channel& c : app().library.channels) kept += c.name == "Zq channel\r\nreturn";
    EXPECT_EQ(kept, 1u) << "the stored name is unchanged";
}

INSTANTIATE_TEST_SUITE_P(Lengths, LongTexts, ::testing::Values(std::size_t{20'000}, std::size_t{1'000'000}),
                         [](const auto& info) { return std::to_string(info.param) + "_bytes"; });

}  // namespace
}  // namespace morvane
