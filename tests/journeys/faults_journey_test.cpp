// Faults a user meets: the provider's server breaks off in the middle of a refresh, the data folder
// cannot be written, FFmpeg is missing.
#include <mutex>

#include "app/text_fill.hpp"
#include "journey_support.hpp"
#include "model/library_io.hpp"
#include "model/local_time.hpp"
#include "model/settings_io.hpp"
#include "providers/fake_xtream_server.hpp"
#include "recorder/ffmpeg.hpp"

namespace morvane::journey {
namespace {

using Journeys = JourneyTest;
using testing::FakeXtreamServer;

TEST_F(Journeys, TheServerBreaksOffDuringARefresh) {
    FakeXtreamServer server;
    server.serve_folder(fixture("xtream/hellraiser"));
    open_app();
    import_xtream(server.base_url(), "Hellraiser", "viewer", "s3cret");
    const std::string saved = test::read_file(data() / "library.json");
    const std::size_t channels = app().library.channels.size();

    // The account answers, then the channel list stops after its first bytes.
    testing::FakeAnswer cut = testing::json_answer(test::read_file(fixture("xtream/hellraiser/get_live_streams.json")));
    cut.cut_after = 10'000;
    server.set_answer("get_live_streams", cut);
    go_to("Providers");
    click(" Refresh ");
    see_part("Refreshing…");
    wait_for_job();
    const std::string error = app().status;
    EXPECT_EQ(error.find("Hellraiser imported"), std::string::npos) << error;
    EXPECT_FALSE(error.empty());
    see_part(error);  // on the status line and under the form
    EXPECT_EQ(app().provider_form.message, error);

    // The old catalogue stays, in the window and on disk.
    see_part(fill("Xtream Codes  •  {} channels  •  last update ", channels));
    go_to("Live TV");
    see(fill("Channels: {}   Showing: {} of {}", channels, channels, channels));
    EXPECT_EQ(test::read_file(data() / "library.json"), saved);
}

// Root writes through any permission bits, so the folder is made unwritable another way: where
// each data file's new copy is written first stands a folder of that name.
void block_writes(const fs::path& data) {
    for (const char* file : {"library.json", "guide.json", "settings.json", "timers.json"}) {
        fs::create_directories(data / (std::string(file) + ".tmp"));
    }
}
void allow_writes(const fs::path& data) {
    for (const char* file : {"library.json", "guide.json", "settings.json", "timers.json"}) {
        fs::remove_all(data / (std::string(file) + ".tmp"));
    }
}

TEST_F(Journeys, TheDataFolderCannotBeWritten) {
    open_app();
    import_playlist(fixture("m3u/us.m3u"), "US channels");
    const std::string saved = test::read_file(data() / "library.json");
    block_writes(data());

    // A favourite: kept in the window, the failure on the status line.
    go_to("Live TV");
    type_into("live search box", "cnn (720p)");
    click("CNN (720p)");
    click("☆  Favorite");
    see("★  Favorited");
    see_part("Could not save: ");
    // A timer: added, the failure reported.
    click("⏰  Timer recording…");
    click("⏰  Add timer");
    wait_to_see_part("Could not save: ");
    {
        std::lock_guard lock(app().shared->mutex);
        EXPECT_EQ(app().shared->timers.timers.size(), 1u) << "the timer stays in the list";
    }
    // The settings: the failure beside Save, the form as typed.
    go_to("Settings");
    click("Default length box");
    click("2 hours");
    click("  Save  ");
    see_part("Could not save: ");
    EXPECT_EQ(app().settings_form.default_duration_minutes, 120u);
    // A refresh: the new catalogue in the window, the failure instead of the import text.
    go_to("Providers");
    click(" Refresh ");
    wait_for_job();
    see_part("Could not save: ");
    do_not_see("US channels imported: 3300 channels in 30 groups.");
    EXPECT_EQ(test::read_file(data() / "library.json"), saved) << "nothing was written";
    EXPECT_EQ(load_settings().default_duration_minutes, 60u);

    // Once the folder can be written again, the next saves write what the window holds.
    allow_writes(data());
    go_to("Settings");
    click("  Save  ");
    see("Settings saved.");
    EXPECT_EQ(load_settings().default_duration_minutes, 120u);
    go_to("Live TV");
    click("CNN (720p)");  // the refresh gave the channels new ids: chosen again
    click("★  Favorited");
    click("☆  Favorite");
    const Library library = load_library();
    ASSERT_EQ(library.favorites.size(), 1u);
    EXPECT_EQ(library.favorites[0].title, "CNN (720p)");
    EXPECT_EQ(library.channels.size(), 3300u);
}

TEST_F(Journeys, FfmpegIsMissing) {
    StreamServer streams;
    test::write_file(root() / "us.m3u", with_local_streams(test::read_file(fixture("m3u/us.m3u")), streams));
    imported_earlier(root() / "us.m3u", "US channels");
    hide_ffmpeg();
    open_app();
    const std::string not_found =
        "FFmpeg: Not found. Put ffmpeg.exe beside this program or add FFmpeg to PATH before recording.";
    go_to("Settings");
    see(not_found);
    go_to("Timers");
    see(not_found);

    // Record now: the failure in the window and on the status line.
    go_to("Live TV");
    type_into("live search box", "cnn (720p)");
    click("CNN (720p)");
    click("●  Record");
    click("  Start  ");
    const std::string missing = ffmpeg_not_found_text;
    see_part(missing);
    EXPECT_EQ(app().status, missing);
    click("   OK   ");
    see("●  Record");

    // A timer that comes due fails with the same text.
    click("⏰  Timer recording…");
    click(" Now ");
    enter_number("timer_length", "1");
    enter_number("timer_pad_before", "0");
    click("⏰  Add timer");
    see("Timer added for CNN (720p). It starts recording now.");
    wait_to_see("Failed");
    see(missing);
}

}  // namespace
}  // namespace morvane::journey
