// Lists that start at their top when what they show is chosen anew (a search typed, a category
// clicked), the TV Guide shown from the start of a new window, and pages that ask for no frame
// once their layout has settled; in headless frames of the real shell on a generated library.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>

#include "app/headless_shell_support.hpp"
#include "app/job_results.hpp"
#include "model/library_io.hpp"
#include "model/orders.hpp"
#include "pages/guide.hpp"

namespace morvane {
namespace {

// Pads the number to three digits, so the order of the texts is the order of the numbers:
// numbered("Canal", 7) gives "Canal 007", which sorts before "Canal 010". A text longer than the
// 48-byte buffer would be cut, not overflow it.
std::string numbered(const char* word, int i) {
    char text[48];
    std::snprintf(text, sizeof text, "%s %03d", word, i);
    return text;
}

class ListTops : public test::HeadlessShellTest {
protected:
    // 300 "Canal nnn" and 300 "News nnn" channels, films and series, in two categories each; every
    // channel has a guide with one programme on air.
    App generated_app(Page page) {
        App app = fresh_app();
        app.library.providers.push_back(test::provider(1, "Generated"));
        for (const ContentKind kind : {ContentKind::Live, ContentKind::Movie, ContentKind::Series}) {
            app.library.categories.push_back({1, "canal", "Canal group", kind});
            app.library.categories.push_back({1, "news", "News group", kind});
        }
        Guide guide;
        // The programmes are timed from the start of the guide's window, not from a fresh clock
        // reading, so each one lies inside the window the grid opens with.
        const std::int64_t now = app.guide_view_start.time_since_epoch().count();
        // The id runs on across both words: "Canal 001" to "Canal 300" have 1 to 300, "News 001"
        // starts at 301. A channel, a film and a series share each id; the prefixes of their
        // external ids tell them apart.
        std::uint64_t id = 1;
        for (const char* word : {"Canal", "News"}) {
            const std::string category = word[0] == 'C' ? "canal" : "news";
            for (int i = 1; i <= 300; ++i, ++id) {
                Channel c = test::channel(id, 1, numbered(word, i), category);
                c.epg_id = "ch." + std::to_string(id);
                guide.names[c.epg_id] = c.name;
                Programme p;
                p.title = "Programme of " + c.name;
                p.start = now;
                p.stop = now + 3600;
                guide.programmes[c.epg_id] = {p};
                // The channel is moved away here, so everything read from it (its name and guide
                // id) comes earlier; the titles below are built from the word and number again.
                app.library.channels.push_back(std::move(c));
                Movie m;
                m.id = id;
                m.provider_id = 1;
                m.external_id = "m" + std::to_string(id);
                m.category_id = category;
                m.title = numbered(word, i) + " film";
                app.library.movies.push_back(m);
                Series s;
                s.id = id;
                s.provider_id = 1;
                s.external_id = "s" + std::to_string(id);
                s.category_id = category;
                s.title = numbered(word, i) + " show";
                app.library.series.push_back(s);
            }
        }
        EXPECT_TRUE(save_app_library(app));
        apply_job_result(app, job::GuideImported{Result<Guide>(std::move(guide))});
        app.page = page;
        return app;
    }
};

struct SearchCase {
    const char* list;
    Page page;
    const char* area;         // the list's scroll area
    const char* box;          // its search box
    const char* first;        // typed before the list is scrolled ("" for none)
    const char* narrowing;    // typed after
    const char* first_shown;  // the first row of the narrowed list
};

// GoogleTest finds this by argument-dependent lookup and prints the list's name for a failing
// case, in place of the struct's raw bytes.
void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.list; }

// The fixture already brings GoogleTest's Test base, so only the parameter interface is added;
// TestWithParam would bring that base a second time.
class ListSearch : public ListTops, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(ListSearch, TheListStartsAtItsTopWhenItsSearchChanges) {
    const SearchCase& c = GetParam();
    start(generated_app(c.page));
    if (*c.first) {
        ASSERT_TRUE(window.type_into(c.box, c.first)) << all_texts();
    }
    // A missing area stops the test here, before the result is dereferenced below.
    ASSERT_TRUE(window.scroll_of(c.area)) << all_texts();
    ASSERT_TRUE(window.scroll_area_to(c.area, -1.0f, 100000.0f));
    window.run_frame();
    // Without this check a list that never moved would pass the test for 0 further down.
    ASSERT_GT(window.scroll_of(c.area)->y, 500.0f) << "scrolled down first";
    ASSERT_TRUE(window.type_into(c.box, c.narrowing)) << all_texts();
    EXPECT_EQ(window.scroll_of(c.area)->y, 0.0f);
    // The offset alone could be 0 over the old rows; the expected first row shows that the new
    // search is in force as well.
    EXPECT_TRUE(shows(c.first_shown)) << all_texts();
}

// "canal" matches 300 of the 600 names of each kind. The Search case types in two steps so that it
// has results to scroll first: "an" followed by "al 2" makes "anal 2", whose first match is "Canal
// 200", since 001 to 199 have a 0 or 1 after the blank. The list names become part of the test
// names, so they must be unique and hold no blanks.
INSTANTIATE_TEST_SUITE_P(
    EveryList, ListSearch,
    ::testing::Values(
        SearchCase{"LiveTv", Page::LiveTv, "live_channel_rows", "live search box", "", "canal", "Canal 001"},
        SearchCase{"Movies", Page::Movies, "movie_rows", "movie search box", "", "canal", "Canal 001 film"},
        SearchCase{"Series", Page::Series, "series_rows", "series search box", "", "canal", "Canal 001 show"},
        SearchCase{"GuideFind", Page::Guide, "guide_grid", "guide_find", "", "canal", "Canal 001"},
        SearchCase{"TimerPicker", Page::Timers, "timer_channel_picker", "timer_channel_search", "", "canal",
                   "Canal 001"},
        SearchCase{"Search", Page::Search, "search_result_list", "search_text", "an", "al 2", "Canal 200"}),
    [](const ::testing::TestParamInfo<SearchCase>& info) { return std::string(info.param.list); });

TEST_F(ListTops, ACategoryClickedStartsTheListAtItsTopButALibraryChangeKeepsItsPlace) {
    start(generated_app(Page::LiveTv));
    ASSERT_TRUE(window.scroll_area_to("live_channel_rows", -1.0f, 3000.0f));
    window.run_frame();
    // The position reached is read back and compared later, so the test does not depend on the
    // requested 3000 being met exactly.
    const float scrolled = window.scroll_of("live_channel_rows")->y;
    ASSERT_GT(scrolled, 500.0f);
    // A save of the library (a refresh, a deletion elsewhere) with the same filter keeps the place.
    ASSERT_TRUE(save_app_library(app()));
    window.run_frames(2);
    EXPECT_EQ(window.scroll_of("live_channel_rows")->y, scrolled);
    ASSERT_TRUE(window.click("News group")) << all_texts();
    EXPECT_EQ(window.scroll_of("live_channel_rows")->y, 0.0f);
    // In the unfiltered list this channel comes after 300 others, so seeing it at offset 0 means
    // the category was applied.
    EXPECT_TRUE(shows("News 001")) << all_texts();
}

TEST_F(ListTops, EarlierNowAndLaterShowTheNewWindowFromItsStart) {
    start(generated_app(Page::Guide));
    // The ruler label drawn furthest left, as an index into the window's labels (-1: none).
    const auto first_visible_label = [&] {
        // Built anew on each call, because the buttons move the window's start and with it the
        // labels.
        const std::vector<std::string> labels = guide_ruler_labels(app().guide_view_start, kGuideWindowSeconds);
        int first = -1;
        float first_x = 0.0f;
        for (std::size_t i = 0; i < labels.size(); ++i) {
            const auto at = window.find(labels[i]);
            // The comma keeps both assignments under the one condition. A label that is not drawn
            // is skipped, so with none drawn the result stays -1.
            if (at && (first < 0 || at->min_x < first_x)) first = static_cast<int>(i), first_x = at->min_x;
        }
        return first;
    };
    // Each round scrolls away again first, as the click before it has put the grid back to its
    // start.
    for (const char* button : {"  Later ▶  ", "  ◀ Earlier  ", "  Now  "}) {
        SCOPED_TRACE(button);
        ASSERT_TRUE(window.scroll_area_to("guide_grid", 500.0f, 2000.0f));
        window.run_frames(2);
        ASSERT_EQ(window.scroll_of("guide_grid")->x, 500.0f);
        ASSERT_EQ(app().guide_scroll, 500.0f);
        // Above 0 rules out both the first label and -1, the case of no label found.
        ASSERT_GT(first_visible_label(), 0) << "the ruler follows the rows sideways: " << all_texts();
        ASSERT_TRUE(window.click(button)) << all_texts();
        EXPECT_EQ(window.scroll_of("guide_grid")->x, 0.0f);
        EXPECT_EQ(app().guide_scroll, 0.0f);
        // Only the sideways offset is reset.
        EXPECT_EQ(window.scroll_of("guide_grid")->y, 2000.0f) << "the rows stay where they were";
        EXPECT_EQ(first_visible_label(), 0) << "the window's start: " << all_texts();
    }
}

TEST_F(ListTops, EveryPageAsksForNoFrameOnceItsLayoutHasSettled) {
    for (const Page page : {Page::Dashboard, Page::LiveTv, Page::Providers, Page::Guide, Page::Timers, Page::Downloads,
                            Page::Movies, Page::Series, Page::Favorites, Page::Search, Page::Settings}) {
        SCOPED_TRACE(page_title_text(page));
        App a = generated_app(page);
        a.search_text = "canal";
        // Set before the start, as is the favourite below, so that the pages settle with a
        // selection and a favourite to draw.
        a.selected_channel = a.library.channels.front().id;
        a.library.favorites.push_back(favorite_of(a.library.channels.front()));
        start(std::move(a));
        window.run_frames(4);
        EXPECT_FALSE(window.last_requests().layout_changed) << "an unchanged frame asks for nothing more";
        EXPECT_FALSE(window.last_requests().repaint);
        // A change of layout asks for exactly one more frame, then nothing.
        app().status = std::string(400, 'x');
        // One frame only: last_requests tells of the latest frame, so a second one here would hide
        // the request that the longer status causes.
        window.run_frame();
        EXPECT_TRUE(window.last_requests().layout_changed);
        window.run_frames(3);
        EXPECT_FALSE(window.last_requests().layout_changed);
    }
}

TEST_F(ListTops, AFavouriteClickedOnLiveTvLowersNoNameAgain) {
    App a = generated_app(Page::LiveTv);
    a.selected_channel = a.library.channels[5].id;
    start(std::move(a));
    // Read after the start, so the work of the first frames is already counted and any later rise
    // comes from the clicks.
    const std::uint64_t builds = app().names.builds, generation = app().guide_generation;
    ASSERT_TRUE(window.click("Favorite")) << all_texts();
    EXPECT_TRUE(shows("Favorited")) << all_texts();
    // Loaded from the saved library, not taken from the app's memory, so it proves the click was
    // stored.
    ASSERT_EQ(load_library().favorites.size(), 1u) << "saved";
    EXPECT_EQ(app().names.builds, builds) << "the name caches were kept";
    EXPECT_EQ(app().guide_generation, generation);
    // The button's text has changed with the state; clicking it under its new name takes the
    // favourite back, again without a rebuild of the names.
    ASSERT_TRUE(window.click("Favorited"));
    EXPECT_TRUE(load_library().favorites.empty());
    EXPECT_EQ(app().names.builds, builds);
}

}  // namespace
}  // namespace morvane
