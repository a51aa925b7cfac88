// The Dashboard: its cards, quick actions, favourite and Now on TV lists, and the timer line.
#include <gtest/gtest.h>

#include <mutex>

#include "app/router.hpp"
#include "guide_and_search_support.hpp"
#include "model/local_time.hpp"
#include "pages/dashboard.hpp"

namespace morvane {
namespace {

// A favourite refers to its channel by provider and external id, not by the library's own channel
// id. The name and stream URL are copied in, so the entry can still be shown when no channel
// matches.
Favorite live_favorite(const Channel& c) { return {c.provider_id, ContentKind::Live, c.external_id, c.name, c.stream_url}; }

// The limit counts mapped channels, not channels looked at. With every third id mapped, the 60th
// is id 180, so the search has to pass 120 unmapped channels to fill the list.
TEST(DashboardLists, FirstMappedChannelsStopAtSixtyInLibraryOrder) {
    std::vector<Channel> channels;
    GuideIndex index;
    for (std::uint64_t id = 1; id <= 200; ++id) {
        channels.push_back(test::channel(id, 1, "C" + std::to_string(id)));
        if (id % 3 == 0) index[id] = "g" + std::to_string(id);  // 66 mapped
    }
    const std::vector<Channel> mapped = first_mapped_channels(channels, index, 60);
    ASSERT_EQ(mapped.size(), 60u);
    EXPECT_EQ(mapped.front().id, 3u);
    EXPECT_EQ(mapped.back().id, 180u) << "the 60th mapped channel; the six after it are never asked";
    // With an empty index no channel is mapped, so the result is empty and not the first 60
    // channels.
    EXPECT_TRUE(first_mapped_channels(channels, {}, 60).empty());
}

TEST(DashboardLists, NowOnTvRowsAndTexts) {
    // Fixes the zone, since the row texts print local times.
    test::ScopedZone zone("UTC0");
    const std::int64_t now = 1'741'946'400;  // 2025-03-14T10:00:00Z
    const std::vector<Channel> channels = {test::channel(1, 1, "Arte"), test::channel(2, 1, "BBC"),
                                           test::channel(3, 1, "Gap"), test::channel(4, 1, "No guide")};
    Guide guide;
    // Only the second programme is on air: it runs from half an hour before now to half an hour
    // after, which is the 09:30–10:30 in the text below.
    guide.programmes["arte"] = {test::programme("Morning", now - 7200, now - 1800), test::programme("Karambolage", now - 1800, now + 1800)};
    // Starts exactly at now, so this row fixes that the start time itself counts as on air.
    guide.programmes["bbc"] = {test::programme("News", now, now + 3600)};
    guide.programmes["gap"] = {test::programme("Earlier", now - 7200, now - 3600), test::programme("Later", now + 3600, now + 7200)};
    // Channel 4 is left out on purpose: it has no guide id, while channel 3 has one but nothing on
    // at this moment.
    const GuideIndex index{{1, "arte"}, {2, "bbc"}, {3, "gap"}};
    GuideOverlaps overlaps;
    const std::vector<NowOnTvRow> rows = now_on_tv_rows(channels, index, guide, overlaps, now);
    // Fatal, because the lines below index the first two rows.
    ASSERT_EQ(rows.size(), 2u) << "a channel in a gap, or without a guide, gets no row";
    EXPECT_EQ(rows[0].channel->id, 1u);
    EXPECT_EQ(now_on_tv_text(*rows[0].channel, *rows[0].programme), "Arte  —  Karambolage  (09:30–10:30)");
    EXPECT_EQ(now_on_tv_text(*rows[1].channel, *rows[1].programme), "BBC  —  News  (10:00–11:00)");
}

// An empty list still gives a word to draw, so the line on the page is never blank after its
// label. Entries arrive already formatted and are only joined, with a bullet between them.
TEST(DashboardLists, UpcomingTimersLine) {
    EXPECT_EQ(upcoming_timers_line({}), "none");
    EXPECT_EQ(upcoming_timers_line({"Fri 14 Mar 08:00   Arte", "Sat 15 Mar 10:30   ZDF – Film"}),
              "Fri 14 Mar 08:00   Arte     •     Sat 15 Mar 10:30   ZDF – Film");
}

// The tests share one order of work: take the App, edit and save its library, then move it into
// start(). After that the local App must not be used, and the running one is reached through
// app().
class DashboardPage : public test::FixturePages {
protected:
    App dashboard_app() { return guide_fixture_app(Page::Dashboard); }
};

TEST_F(DashboardPage, CardsCountTheLibraryAndFavouritesOfEveryKind) {
    App a = dashboard_app();
    // One favourite of each of two kinds, and a third whose external id is "gone". The card must
    // show 3, so it counts stored favourites without looking for their channels or films.
    a.library.favorites = {live_favorite(four), {2, ContentKind::Movie, a.library.movies[0].external_id, "f", ""},
                           {1, ContentKind::Live, "gone", "A channel the provider renamed", ""}};
    ASSERT_TRUE(save_app_library(a));
    // Read before the App is moved into start().
    const std::size_t channels = a.library.channels.size(), movies = a.library.movies.size(),
                      series = a.library.series.size();
    start(std::move(a));
    for (const char* caption : {"LIVE CHANNELS", "MOVIES", "SERIES", "FAVORITES"}) EXPECT_TRUE(shows(caption));
    for (std::size_t count : {channels, movies, series, std::size_t{3}}) {
        EXPECT_TRUE(shows(std::to_string(count))) << count << ": " << all_texts();
    }
    // The four cards fill the width: the first and last captions lie one card and three gaps apart.
    const auto first = window.find("LIVE CHANNELS"), last = window.find("FAVORITES");
    ASSERT_TRUE(first && last);
    // 1370 - 218 - 60 leaves 1092. Less 30 for the three gaps, a quarter is 265.5 per card, so the
    // captions lie 3 * (265.5 + 10) = 826.5 apart.
    const float page_width = 1370.0f - 218.0f - 2.0f * 30.0f;
    EXPECT_NEAR(last->min_x - first->min_x, 3.0f * ((page_width - 30.0f) * 0.25f + 10.0f), 2.0f);
}

// Without favourites, Now on TV falls back to the first channels that have a guide, here one and
// four, each with the first programme of its list.
TEST_F(DashboardPage, NowOnTvShowsTheFirstMappedChannelsWithoutFavourites) {
    start(dashboard_app());
    EXPECT_TRUE(shows("Favorite Channels"));
    EXPECT_TRUE(shows("Now on TV"));
    for (const auto& [channel, list] : {std::pair{&one, &lists[0]}, std::pair{&four, &lists[1]}}) {
        // The row text has double blanks round the dash, so its parts are looked for one by one.
        EXPECT_TRUE(shows_spaced(now_on_tv_text(*channel, list->front()))) << all_texts();
    }
    EXPECT_TRUE(shows_part("Upcoming timers:")) << all_texts();
    EXPECT_TRUE(shows("none"));
    // A click on a Now on TV row opens that channel on Live TV.
    click(four.name);
    EXPECT_EQ(app().page, Page::LiveTv);
    // The page change alone is not enough: the clicked channel must also be the selected one.
    EXPECT_EQ(app().selected_channel, four.id);
}

TEST_F(DashboardPage, FavouriteChannelsFollowTheLibraryOrderAndNarrowNowOnTv) {
    App a = dashboard_app();
    // A copy, because the App it comes from is moved away before the name and id are used.
    const Channel arise = playlist_channel(a, "Arise News");
    // Added in the opposite order to the library's, so the check on the order below can tell the
    // two apart.
    a.library.favorites = {live_favorite(one), live_favorite(arise)};
    ASSERT_TRUE(save_app_library(a));
    start(std::move(a));
    const auto& favourites = app().dashboard_cache.favorite_channels;
    ASSERT_EQ(favourites.size(), 2u);
    EXPECT_EQ(favourites[0].id, arise.id) << "library order, not the order of the favourites";
    EXPECT_EQ(favourites[1].id, one.id);
    EXPECT_TRUE(shows(arise.name)) << all_texts();
    EXPECT_TRUE(shows_spaced(now_on_tv_text(one, lists[0].front())));
    // Four has a programme on air and appeared in the test above, so only the favourites can have
    // removed it.
    EXPECT_FALSE(shows_spaced(now_on_tv_text(four, lists[1].front()))) << "only favourites once there are any";
    // A row's text stands where the frame's content starts (its margin of 8 inside the frame that
    // stands 6 below the heading), not at the selectable's wider rectangle.
    const auto heading = window.find("Favorite Channels"), row = window.find(arise.name);
    ASSERT_TRUE(heading && row) << all_texts();
    EXPECT_NEAR(row->min_x - heading->min_x, 8.0f, 2.0f);
    EXPECT_NEAR(row->min_y - heading->max_y, 6.0f + 8.0f, 1.0f);
    click(arise.name);
    EXPECT_EQ(app().page, Page::LiveTv);
    EXPECT_EQ(app().selected_channel, arise.id);
}

// Works on the App alone, without start(), as the refresh needs no drawn frame. Its return value
// tells whether the lists were rebuilt: true the first time, false while nothing has changed.
TEST_F(DashboardPage, ListsAreKeptUntilTheLibraryChanges) {
    App app = dashboard_app();
    EXPECT_TRUE(refresh_dashboard_lists(app));
    EXPECT_FALSE(refresh_dashboard_lists(app));
    EXPECT_TRUE(app.dashboard_cache.favorite_channels.empty());
    EXPECT_EQ(app.dashboard_cache.first_mapped.size(), 2u);
    app.library.favorites.push_back(live_favorite(four));
    ASSERT_TRUE(save_app_library(app));
    // The added and saved favourite makes the kept lists out of date, so this call rebuilds them
    // and the new channel appears.
    EXPECT_TRUE(refresh_dashboard_lists(app));
    ASSERT_EQ(app.dashboard_cache.favorite_channels.size(), 1u);
    EXPECT_EQ(app.dashboard_cache.favorite_channels[0].id, four.id);
}

TEST_F(DashboardPage, QuickActionsAndUpcomingTimers) {
    App a = dashboard_app();
    // The blanks round the title are there to be trimmed: the line on the page reads "Evening
    // news" straight after the dash.
    open_timer_form(a.timer_form, *a.shared, one.id, "  Evening news ", std::nullopt);
    // Far enough ahead that the timer is still upcoming whenever the test runs. Day 30000 after
    // 1970-01-01 is 20 February 2052, a Tuesday, as the expected line says.
    a.timer_form.date = std::chrono::year_month_day(std::chrono::sys_days(std::chrono::days(30000)));  // in 2052
    a.timer_form.hour = 20;
    a.timer_form.minute = 5;
    // The form and the library belong to the App, so the timer is added before start() takes it.
    ASSERT_TRUE(add_timer(a.timer_form, a.library, *a.shared).ok());
    start(std::move(a));
    EXPECT_TRUE(shows("Upcoming timers:"));
    EXPECT_TRUE(shows_spaced("Tue 20 Feb 20:05   BBC One – Evening news")) << all_texts();
    const struct {
        const char* button;
        Page page;
    } cases[] = {{"TV Guide", Page::Guide}, {"Live TV", Page::LiveTv}, {"Timers", Page::Timers},
                 {"Movies", Page::Movies},  {"Series", Page::Series},  {"Favorites", Page::Favorites},
                 {"Search", Page::Search},  {"Providers", Page::Providers}};
    // Each click leaves the Dashboard, so the page is set back and one frame drawn before the next
    // button can be found and clicked.
    for (const auto& c : cases) {
        app().page = Page::Dashboard;
        window.run_frame();
        click(std::string("Quick action: ") + c.button);  // the side panel has buttons of the same names
        EXPECT_EQ(app().page, c.page) << c.button;
    }
}

}  // namespace
}  // namespace morvane
