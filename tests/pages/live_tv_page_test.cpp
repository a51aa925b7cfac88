// The Live TV page in the shell's real frame, on a library imported from the public fixtures:
// categories, search, selection, playback and the recording mark.
#include <gtest/gtest.h>

#include <mutex>

#include "browse_pages_support.hpp"
#include "pages/channel_panel.hpp"
#include "pages/list_parts.hpp"
#include "pages/live_tv.hpp"

namespace morvane {
namespace {

using LiveTvPage = test::BrowsePagesTest;

// The names of the channels the list holds now, in its order.
std::vector<std::string> listed(const App& app) {
    std::vector<std::string> names;
    for (std::size_t at : app.live_list_cache.rows) names.push_back(app.library.channels.at(at).name);
    return names;
}

TEST(LiveTvTexts, RowTextCounterAndSearchBoxWidth) {
    Channel c;
    c.name = "BBC One";
    EXPECT_EQ(live_channel_row_text(c, false), "BBC One");
    EXPECT_EQ(live_channel_row_text(c, true), "● BBC One");
    c.number = 101;
    EXPECT_EQ(live_channel_row_text(c, false), "101  BBC One");
    EXPECT_EQ(live_channel_row_text(c, true), "● 101  BBC One");
    c.number = -3;
    EXPECT_EQ(live_channel_row_text(c, false), "-3  BBC One");

    EXPECT_EQ(live_counter_text(0, 0), "Channels: 0   Showing: 0 of 0");
    EXPECT_EQ(live_counter_text(3631, 12), "Channels: 3631   Showing: 12 of 3631");

    // The middle column: what the other columns leave, but never under its minimum, so on a narrow
    // page the three columns together are wider than the page.
    EXPECT_EQ(list_column_width(1000.0f, 340.0f, 300.0f), 660.0f);
    EXPECT_EQ(list_column_width(500.0f, 340.0f, 300.0f), 300.0f);
    EXPECT_EQ(list_column_width(600.0f, 400.0f, 260.0f), 260.0f);

    EXPECT_EQ(live_search_box_width(1000.0f, 300.0f), 220.0f);
    EXPECT_EQ(live_search_box_width(500.0f, 300.0f), 200.0f) << "narrowed so the counter shows whole";
    EXPECT_EQ(live_search_box_width(300.0f, 300.0f), 120.0f);
}

TEST_F(LiveTvPage, EmptyLibraryOffersTheProvidersPage) {
    App a = fresh_app();
    a.page = Page::LiveTv;
    start(std::move(a));
    EXPECT_TRUE(shows_spaced("Channels: 0   Showing: 0 of 0")) << all_texts();
    EXPECT_TRUE(shows("No channels yet. Add a provider first."));
    EXPECT_TRUE(shows("All Channels"));
    EXPECT_TRUE(shows("Select a channel"));
    ASSERT_TRUE(window.click("  Go to Providers  "));
    EXPECT_EQ(app().page, Page::Providers);
}

TEST_F(LiveTvPage, CategoriesOfTwoProvidersWithOneName) {
    App a = fixture_app();
    morvane::testing::FakeXtreamServer eternal;
    eternal.serve_folder(test::fixture("xtream/eternal"));
    const std::uint64_t eternal_id = test::import_xtream(a, eternal, "Eternal");
    a.page = Page::LiveTv;
    start(std::move(a));
    const std::size_t total = app().library.channels.size();
    EXPECT_TRUE(shows_spaced(live_counter_text(total, total))) << all_texts();

    // Both providers have a category "FRENCH": two rows, one under the other (the list is sorted by
    // name, stably, so the first provider's comes first).
    const auto first = at("FRENCH");
    const float pitch = first.max_y - first.min_y + 6.0f;  // a text line and the theme's gap
    ASSERT_TRUE(window.click("FRENCH"));
    ASSERT_TRUE(app().live_filter.choice);
    EXPECT_EQ(app().live_filter.choice->provider_id, tnt_id);
    window.run_frame();
    const std::vector<std::string> tnt_french = listed(app());
    ASSERT_FALSE(tnt_french.empty());
    for (std::size_t at : app().live_list_cache.rows) EXPECT_EQ(app().library.channels[at].provider_id, tnt_id);
    EXPECT_TRUE(shows_spaced(live_counter_text(total, tnt_french.size()))) << all_texts();

    window.click_at(first.center_x(), first.center_y() + pitch);
    ASSERT_TRUE(app().live_filter.choice);
    EXPECT_EQ(app().live_filter.choice->provider_id, eternal_id);
    window.run_frame();
    ASSERT_FALSE(app().live_list_cache.rows.empty());
    for (std::size_t at : app().live_list_cache.rows) EXPECT_EQ(app().library.channels[at].provider_id, eternal_id);

    // Clicking the chosen row again keeps it; "All Channels" brings every channel back.
    window.click_at(first.center_x(), first.center_y() + pitch);
    EXPECT_EQ(app().live_filter.choice->provider_id, eternal_id);
    ASSERT_TRUE(window.click("All Channels"));
    EXPECT_FALSE(app().live_filter.choice);
    window.run_frame();
    EXPECT_EQ(app().live_list_cache.rows.size(), total);
}

TEST_F(LiveTvPage, AFilterWhoseProviderIsGoneShowsNothingUntilChangedAgain) {
    App a = fixture_app();
    a.page = Page::LiveTv;
    start(std::move(a));
    ASSERT_TRUE(window.click("FRENCH"));
    window.run_frame();
    ASSERT_FALSE(app().live_list_cache.rows.empty());
    delete_provider(app(), tnt_id);
    window.run_frame();
    EXPECT_TRUE(app().live_filter.choice) << "the filter stays in force";
    EXPECT_TRUE(app().live_list_cache.rows.empty()) << "the deletion raised the generation: the rows were rebuilt";
    const std::size_t total = app().library.channels.size();
    EXPECT_TRUE(shows_spaced(live_counter_text(total, 0))) << all_texts();
    EXPECT_FALSE(shows("No channels yet. Add a provider first.")) << "an empty result is not the notice";
    ASSERT_TRUE(window.click("All Channels"));
    window.run_frame();
    EXPECT_EQ(app().live_list_cache.rows.size(), total);
}

TEST_F(LiveTvPage, SearchSelectAndDoubleClickToPlay) {
    App a = fixture_app();
    a.page = Page::LiveTv;
    start(std::move(a));
    const std::size_t total = app().library.channels.size();

    // Typed in capitals with accents, it finds the accented name in small letters; the list follows
    // from the next frame.
    ASSERT_TRUE(window.type_into("live search box", "QUÉBEC"));
    window.run_frame();
    EXPECT_EQ(listed(app()), (std::vector<std::string>{
                                 "Assemblée Nationale du Québec",
                                 "Ici Radio-Canada Télé Est du Québec (CJBR-DT) [Geo-blocked]",
                                 "Ici Radio-Canada Télé Mauricie/Centre-du-Québec (CKTM-DT) [Geo-blocked]",
                                 "Ici Radio-Canada Télé Québec (CBVT-DT) [Geo-blocked]",
                                 "Télé-Québec (720p)",
                             }))
        << all_texts();
    EXPECT_TRUE(shows_spaced(live_counter_text(total, app().live_list_cache.rows.size()))) << all_texts();

    ASSERT_TRUE(window.click("Assemblée Nationale du Québec"));
    const Channel& assembly = test::channel_named(app(), "Assemblée Nationale du Québec");
    EXPECT_EQ(app().selected_channel, assembly.id);
    EXPECT_TRUE(shows(channel_category_name(app().library.categories, assembly))) << all_texts();
    EXPECT_TRUE(shows("Assemblée Nationale du")) << "the panel shows the channel: " << all_texts();

    ASSERT_TRUE(window.double_click("Assemblée Nationale du Québec"));
    EXPECT_EQ(app().selected_channel, assembly.id);
    EXPECT_EQ(player_arguments(), std::vector<std::string>{assembly.stream_url});
    EXPECT_EQ(app().status, "Opening Assemblée Nationale du Québec…");

    // A search that hides the selected channel keeps it selected and its panel on the right.
    ASSERT_TRUE(window.type_into("live search box", ""));
    window.press_key(toolkit::Key::End);
    for (int i = 0; i < 6; ++i) window.press_key(toolkit::Key::Backspace);
    window.type_text("世界");
    window.run_frame();
    EXPECT_EQ(listed(app()), std::vector<std::string>{"CCTV 世界地理"}) << all_texts();
    EXPECT_EQ(app().selected_channel, assembly.id);
    // The panel's 20-point name wraps in its column.
    EXPECT_TRUE(shows("Assemblée Nationale du")) << "the panel still shows it: " << all_texts();
    EXPECT_TRUE(shows("Assemblée Nationale du Québec: No guide")) << all_texts();
}

TEST_F(LiveTvPage, RecordedChannelsAreMarkedAndNowIsShown) {
    App a = fixture_app();
    const Channel recorded = test::channel_named(a, "CCTV 世界地理");
    test::put_on_air(a, recorded);
    a.page = Page::LiveTv;
    a.live_search = "世界";
    start(std::move(a));
    EXPECT_FALSE(shows_part("● ")) << all_texts();
    const std::string on_now = test::fixture_programmes().at(0).title;
    EXPECT_TRUE(shows("Now: " + on_now)) << all_texts();
    {
        std::lock_guard lock(app().shared->mutex);
        ActiveRecording r;
        r.channel_id = recorded.id;
        r.channel_name = recorded.name;
        app().shared->recordings.push_back(std::move(r));
    }
    window.run_frame();
    // The font set has no Chinese glyphs, so only the start of the row reads back.
    EXPECT_TRUE(shows_part("● CCTV ")) << all_texts();
    {
        std::lock_guard lock(app().shared->mutex);
        app().shared->recordings.clear();
    }
    window.run_frame();
    EXPECT_FALSE(shows_part("● CCTV ")) << "the mark follows the recordings every frame";
}

}  // namespace
}  // namespace morvane
