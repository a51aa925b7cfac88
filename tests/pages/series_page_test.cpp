// The Series page in the shell's real frame, on series imported from captured Xtream Codes answers
// served by a local fake server: episodes loaded through the episode job, then played and
// downloaded from that server.
#include <gtest/gtest.h>

#include "browse_pages_support.hpp"
#include "model/library_io.hpp"
#include "pages/downloads.hpp"
#include "pages/series.hpp"

namespace morvane {
namespace {

using namespace std::chrono_literals;

TEST(EpisodeTexts, CodesPadToTwoDigits) {
    const struct {
        std::int32_t season, episode;
        const char* title;
        const char* label;
        const char* download_title;
    } cases[] = {
        {1, 5, "Pilot", "S01E05  Pilot", "Show S01E05 Pilot"},
        {3, 12, "Finale", "S03E12  Finale", "Show S03E12 Finale"},
        {112, 1, "Long", "S112E01  Long", "Show S112E01 Long"},
        {-1, 0, "Odd", "S-1E00  Odd", "Show S-1E00 Odd"},
        {0, 3, "", "S00E03  ", "Show S00E03 "},
    };
    for (const auto& c : cases) {
        const Episode e{c.title, "", "http://server/e.mp4", c.season, c.episode};
        EXPECT_EQ(episode_label(e), c.label);
        EXPECT_EQ(episode_download_title("Show", e), c.download_title);
    }
}

class SeriesPage : public test::BrowsePagesTest {
protected:
    // The fixture library on Series with its first series chosen, whose episodes the server knows.
    void start_on_series() {
        App a = fixture_app();
        show = a.library.series.front();
        a.selected_series = show.id;
        a.page = Page::Series;
        a.shared->settings.download_folder = (root / "Downloads").string();
        xtream.set_series_info(show.external_id, morvane::testing::json_answer(R"({"info":{},"episodes":{"1":[
            {"id":"501","episode_num":5,"title":"Pilot","container_extension":"mp4"},
            {"id":"502","episode_num":6,"title":"Second","container_extension":"mkv"}]}})"));
        start(std::move(a));
    }
    // Runs frames until the episodes have come back from the job thread.
    void load_episodes() {
        ASSERT_TRUE(window.click(" Load episodes ")) << all_texts();
        ASSERT_TRUE(test::wait_until([&] {
            window.run_frame();
            return app().episodes.contains(show.id);
        }, 30s));
        window.run_frames(2);  // the episode area grows to its rows
    }

    Series show;
};

TEST_F(SeriesPage, EpisodesLoadThenPlayAtOneClick) {
    start_on_series();
    EXPECT_TRUE(shows(show.title)) << all_texts();
    EXPECT_FALSE(shows("S01E05")) << "no episodes before they are loaded";
    load_episodes();
    EXPECT_FALSE(app().busy) << "the result cleared the busy text";
    EXPECT_EQ(app().status, "2 episodes loaded.");
    const std::vector<std::string> actions = xtream.actions();
    EXPECT_EQ(std::count(actions.begin(), actions.end(), "get_series_info"), 1);
    EXPECT_TRUE(shows_spaced("S01E05  Pilot")) << all_texts();
    EXPECT_TRUE(shows_spaced("S01E06  Second"));

    ASSERT_TRUE(window.click("S01E05"));
    const std::string url = xtream.base_url() + "/series/viewer/secret/501.mp4";
    EXPECT_EQ(player_arguments(), std::vector<std::string>{url});
    EXPECT_EQ(app().status, "Opening " + show.title + " S01E05 Pilot…");

    ASSERT_TRUE(window.hover("⬇"));
    window.run_frame();  // a tooltip is measured in its first frame and shown from the next
    EXPECT_TRUE(shows("Download this episode")) << all_texts();
}

TEST_F(SeriesPage, AnEpisodeDownloadsUnderItsCodedName) {
    start_on_series();
    const std::string body = test::read_file(test::fixture("xmltv/epg.xml"));
    xtream.set_path("/series/viewer/secret/501.mp4", morvane::testing::fake_answer(200, body, "video/mp4"));
    load_episodes();
    ASSERT_TRUE(window.click("⬇")) << all_texts();  // the first episode's
    ASSERT_EQ(app().downloads.size(), 1u) << app().status;
    EXPECT_EQ(app().downloads[0].title, show.title + " S01E05 Pilot");
    EXPECT_EQ(app().downloads[0].path, root / "Downloads" / (show.title + " S01E05 Pilot.mp4"));
    ASSERT_TRUE(test::wait_until([&] {
        window.run_frame();
        return !download_status(app().downloads[0]).running();
    }, 30s));
    window.run_frame();
    EXPECT_EQ(test::read_file(app().downloads[0].path), body);
    EXPECT_TRUE(shows("Downloaded " + format_bytes(static_cast<double>(body.size())))) << all_texts();
}

TEST_F(SeriesPage, FavouriteAndASeriesWithoutItsProvider) {
    start_on_series();
    ASSERT_TRUE(window.click(" ☆ Favorite ")) << all_texts();
    const Favorite wanted{show.provider_id, ContentKind::Series, show.external_id, show.title, ""};
    EXPECT_EQ(load_library().favorites, std::vector<Favorite>{wanted});
    EXPECT_TRUE(shows("★ Favorited")) << all_texts();

    // A library edited by hand: the series' provider is not there. Load does nothing at all.
    app().library.providers.clear();
    const std::string status = app().status;
    ASSERT_TRUE(window.click(" Load episodes "));
    EXPECT_FALSE(app().busy);
    EXPECT_EQ(app().status, status);
    const std::vector<std::string> actions = xtream.actions();
    EXPECT_EQ(std::count(actions.begin(), actions.end(), "get_series_info"), 0);
}

}  // namespace
}  // namespace morvane
