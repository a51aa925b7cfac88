// A second start on the same data folder: the providers (with the account's password), channels,
// favourite, timer, settings and guide of the first run are all back.
#include <mutex>

#include "app/text_fill.hpp"
#include "journey_support.hpp"
#include "providers/fake_xtream_server.hpp"

namespace morvane::journey {
namespace {

using Journeys = JourneyTest;
using testing::FakeXtreamServer;

TEST_F(Journeys, ASecondStartShowsWhatTheFirstLeft) {
    FakeXtreamServer server;
    server.serve_folder(fixture("xtream/hellraiser"));
    const std::string guide = test::read_file(fixture("xmltv/epg.xml"));
    const std::int64_t shift = (unix_now() - 1200) / 300 * 300 - first_programme_start(guide);
    test::write_file(root() / "cnn.xml", moved_guide(guide, shift, {{"CNNInternationalEurope.us", "CNN.us"}}));

    // The first run.
    open_app();
    import_playlist(fixture("m3u/us.m3u"), "US channels");
    import_xtream(server.base_url(), "Hellraiser", "viewer", "pa55 word");
    import_guide((root() / "cnn.xml").string());
    see_part("5 of your channels matched.");
    go_to("Live TV");
    type_into("live search box", "cnn (720p)");
    click("CNN (720p)");
    click("☆  Favorite");
    click("⏰  Timer recording…");
    see("✔ CNN (720p)");
    type_into("timer_title", "Evening news");
    click("⏰  Add timer");
    see_part("Timer added: CNN (720p) on ");
    go_to("Settings");
    click("Default length box");
    click("1½ hours");
    enter_number("2 min", "3");  // timers start early by
    type_into("Recording folder box", (root() / "Recordings").string(), app().settings_form.recording_folder.size());
    click("  Save  ");
    see("Settings saved.");
    const std::size_t channels = app().library.channels.size();
    close_app();

    // The second run, on the same data folder.
    open_app();
    go_to("Providers");
    see("US channels");
    see("Hellraiser");
    see_part("M3U playlist  •  3300 channels  •  last update ");
    see_part("Xtream Codes  •  4950 channels  •  last update ");
    go_to("Live TV");
    see(fill("Channels: {}   Showing: {} of {}", channels, channels, channels));
    go_to("Favorites");
    see("CNN (720p)");
    go_to("Timers");
    see("CNN (720p) – Evening news");
    see("1 hour");  // the timer's own length, taken when it was added
    go_to("Settings");
    see("1½ hours");
    see("3 min");
    see((root() / "Recordings").string());
    go_to("Guide");
    see_part("5 mapped channels • ");
    see("Fareed Zakaria GPS");

    // The account's password came back too: a refresh logs in with it.
    go_to("Providers");
    const std::size_t asked_before = server.requests().size();
    click_in_row(" Refresh ", "Hellraiser");
    wait_for_job();
    see_part("Hellraiser imported: ");
    const auto requests = server.requests();
    ASSERT_GT(requests.size(), asked_before);
    EXPECT_EQ(requests[asked_before].param("username"), "viewer");
    EXPECT_EQ(requests[asked_before].param("password"), "pa55 word");
}

}  // namespace
}  // namespace morvane::journey
