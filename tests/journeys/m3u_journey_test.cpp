// A public playlist from a file to a recording on disk: the import, the Live TV list narrowed by a
// category and a search, a channel's panel, "Record" through the record-now window against a local
// MPEG-TS stream, the window's close held back while it records, and the recording stopped on the
// Timers page.
#include <mutex>

#include "app/text_fill.hpp"
#include "journey_support.hpp"
#include "recorder/ffmpeg.hpp"

namespace morvane::journey {
namespace {

using Journeys = JourneyTest;

std::size_t count_lines_starting(const std::string& text, const std::string& prefix) {
    std::size_t n = 0;
    for (std::size_t at = 0; at < text.size();) {
        if (text.compare(at, prefix.size(), prefix) == 0) ++n;
        const std::size_t end = text.find('\n', at);
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return n;
}

std::string recording_path(App& app) {
    std::lock_guard lock(app.shared->mutex);
    return app.shared->recordings.empty() ? std::string() : app.shared->recordings.front().path;
}

TEST_F(Journeys, PlaylistFileToARecordingOnDisk) {
    StreamServer streams;
    const std::string playlist = with_local_streams(test::read_file(fixture("m3u/us.m3u")), streams);
    test::write_file(root() / "us.m3u", playlist);
    // Every entry with an address becomes a channel; 182 of them are in the group News, and 15 of
    // those carry "CNN" in their names.
    const std::size_t total = count_lines_starting(playlist, streams.origin());
    ASSERT_GT(total, 3000u);

    open_app();
    choose_settings(player(), root() / "Recordings", root() / "Downloads");
    import_playlist(root() / "us.m3u", "US channels");
    see_part(fill("US channels imported: {} channels in ", total));

    go_to("Live TV");
    see(fill("Channels: {}   Showing: {} of {}", total, total, total));
    click("News");
    see(fill("Channels: {}   Showing: 182 of {}", total, total));
    type_into("live search box", "cNn");  // in any letter case
    see(fill("Channels: {}   Showing: 15 of {}", total, total));
    see("CNN (720p)");

    click("CNN (360p)");
    see_part("CNN (360p): No guide data");
    see("☆  Favorite");
    click("●  Record");
    see("Record for:");
    see("1 hour");
    see_part("Stops at ");
    click("  Start  ");
    const std::string path = recording_path(app());
    ASSERT_FALSE(path.empty()) << drawn();
    EXPECT_EQ(fs::path(path).parent_path(), root() / "Recordings");
    see_part("Recording started.");
    see_part("File: " + path);
    EXPECT_EQ(app().status.rfind("Recording started. File: " + path + " Stops at: ", 0), 0u) << app().status;
    click("   OK   ");
    see("● CNN (360p)");  // the list marks the channel in red
    see_part("■  Stop Recording (");
    see("● Recording 1");

    // Closing the window now asks first, and the recording goes on.
    window().request_close();
    wait_to_see("Still working");  // a new window is measured in its first frame, drawn in the next
    see("Closing stops the recordings and downloads that are running, and timers won't start until you open the app again.");
    click("  Keep going  ");
    do_not_see("Still working");
    EXPECT_FALSE(window().closed());

    go_to("Timers");
    see("Recording now");
    see("CNN (360p)");
    see_part("since ");
    wait_for([&] {
        std::error_code ec;
        return fs::file_size(path, ec) > 0 && !ec;
    }, "the recording to grow");
    click(" ■ Stop ");
    // The scheduler's next pass collects it and reports it.
    wait_to_see_part("Recording of CNN (360p) saved: " + path);
    see("Nothing is recording.");
    // A recording started by hand is not a timer: the Finished list has nothing of it.
    see("Nothing yet.");
    do_not_see("● Recording 1");
    go_to("Live TV");
    see("CNN (360p)");
    do_not_see("● CNN (360p)");
    see("●  Record");

    // The file is a whole transport stream.
    const auto ffmpeg = find_ffmpeg();
    ASSERT_TRUE(ffmpeg);
    EXPECT_EQ(run_program(*ffmpeg, {"-v", "error", "-i", path, "-f", "null", "-"}), 0) << path;
}

}  // namespace
}  // namespace morvane::journey
