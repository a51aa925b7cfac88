// Record now from the "Record" window, end to end in a headless frame, with a stub FFmpeg on PATH:
// the recording starts under the chosen length with the programme on air as its title, the texts
// and notification report it, the close guard holds while it runs and "Stop and close" ends it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

#include "app/frame_rules.hpp"
#include "headless_shell_support.hpp"
#include "model/local_time.hpp"
#include "platform/process.hpp"
#include "providers/guide_ops.hpp"
#include "support/stub_program.hpp"
#include "support/wait.hpp"

namespace morvane {
namespace {

using namespace std::chrono_literals;

std::int64_t now_unix() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Builds on the headless shell: a test prepares PATH, hands a ready App to start(), then clicks
// texts in the window and reads the resulting state through app().
class RecordNow : public test::HeadlessShellTest {
protected:
    // A stand-in FFmpeg: writes a little to its output file (the last argument), lists its
    // arguments, then runs until it is stopped.
    void install_ffmpeg_stub() {
        const std::filesystem::path bin = root / "bin";
        std::filesystem::create_directories(bin);
        // The shell first turns this into an assignment from the last argument: with five
        // arguments, eval sees out=${5}. The exec replaces the shell with sleep, so stopping the
        // started process stops the sleep itself and leaves no child behind.
        test::write_script(bin / "ffmpeg", "eval out=\\${$#}\n/usr/bin/head -c 1000 /dev/zero > \"$out\"\n" +
                                               test::list_arguments_to(root / "ffmpeg-args") + "exec /bin/sleep 60\n");
        // PATH holds the stub's folder alone, so an installed FFmpeg cannot be picked up. That is
        // why the script names head and sleep by full path.
        setenv("PATH", bin.c_str(), 1);
    }

    // The stub writes its list in a process of its own, so the file may not exist yet when the
    // click returns. The wait gives it up to ten seconds.
    std::vector<std::string> ffmpeg_args() const {
        const std::filesystem::path path = root / "ffmpeg-args";
        test::wait_until([&] { return std::filesystem::exists(path); }, 10s);
        return test::read_lines(path);
    }

    // An App with one channel whose programme is on air, the record window open on it.
    App app_with_record_window(std::uint32_t minutes) {
        App app = fresh_app();
        app.library.channels.push_back(test::channel(3, 1, "Das Erste"));
        Programme on_air;
        on_air.title = "Tagesschau";
        // On air from ten minutes ago until fifty minutes ahead, so the programme cannot begin or
        // end while the test runs.
        on_air.start = now_unix() - 600;
        on_air.stop = now_unix() + 3000;
        app.guide.programmes["ext-Das Erste"] = {on_air};
        // The index is computed from both the channels and the guide, so it comes after both are
        // filled.
        app.guide_index = build_guide_index(app.library.channels, app.guide);
        app.shared->settings.recording_folder = (root / "my recordings").string();
        app.record_dialog = RecordDialog{3, minutes};
        return app;
    }
};

TEST_F(RecordNow, StartRecordsTheChosenLengthUntilStopAndClose) {
    install_ffmpeg_stub();
    start(app_with_record_window(90));
    const std::string stops_before = format_local(local_now() + 90min, "%H:%M");
    EXPECT_TRUE(shows("Stops at " + stops_before) || shows("Stops at " + format_local(local_now() + 90min, "%H:%M")))
        << all_texts();

    // The click fixes the stop time somewhere between this reading and the one after it, and a
    // minute may end in between. A click around 20:14:59 may report 9:44 PM or 9:45 PM, so both
    // are accepted below.
    const std::string end_before = format_local(local_now() + 90min, "%-I:%M %p");
    ASSERT_TRUE(window.click("  Start  ")) << all_texts();
    const std::string end_after = format_local(local_now() + 90min, "%-I:%M %p");
    EXPECT_FALSE(app().record_dialog);

    // Copied out under the lock for use after it is released. The shared pointer also keeps the
    // process object alive once the recording has left the list, so its end can be checked.
    std::shared_ptr<Process> process;
    std::string path;
    {
        std::lock_guard lock(app().shared->mutex);
        ASSERT_EQ(app().shared->recordings.size(), 1u) << app().status;
        const ActiveRecording& r = app().shared->recordings[0];
        EXPECT_EQ(r.channel_id, 3u);
        EXPECT_EQ(r.title, "Tagesschau") << "the programme on air names the recording";
        EXPECT_FALSE(r.timer_id);
        process = r.process;
        path = r.path;
    }
    EXPECT_TRUE(path.starts_with((root / "my recordings").string())) << path;
    ASSERT_TRUE(app().notification);
    EXPECT_EQ(app().notification->title, "Recording");
    EXPECT_FALSE(app().notification->is_error);
    const std::string message = app().notification->message;
    EXPECT_TRUE(message == "Recording started.\n\nFile: " + path + "\nStops at: " + end_before ||
                message == "Recording started.\n\nFile: " + path + "\nStops at: " + end_after)
        << message;
    // The status line carries the same message with its line breaks folded: the blank line before
    // "File:" becomes a single space.
    EXPECT_EQ(app().status, one_line(message));
    EXPECT_TRUE(app().status.starts_with("Recording started. File: ")) << app().status;

    const std::vector<std::string> args = ffmpeg_args();
    // FFmpeg takes the length after -t in seconds, so 90 minutes must arrive as 5400. The check on
    // t + 1 guards the dereference in case -t is the last argument.
    const auto t = std::find(args.begin(), args.end(), "-t");
    ASSERT_NE(t, args.end());
    ASSERT_NE(t + 1, args.end());
    EXPECT_EQ(*(t + 1), "5400");
    // The address contains a space, so finding it whole shows it was passed as one argument.
    EXPECT_NE(std::find(args.begin(), args.end(), "http://example.invalid/ext-Das Erste"), args.end());

    // The count is looked for in a frame drawn after the recording was entered in the list.
    window.run_frame();
    EXPECT_TRUE(shows("● Recording 1")) << all_texts();

    // Closing is refused while it records; "Stop and close" ends the FFmpeg process.
    ASSERT_TRUE(window.click("   OK   ")) << all_texts();
    // The request alone must not close the window: two frames later it is still open and offers
    // the choice to stop.
    window.request_close();
    window.run_frames(2);
    EXPECT_FALSE(window.closed());
    ASSERT_TRUE(window.click("  Stop and close  ")) << all_texts();
    {
        std::lock_guard lock(app().shared->mutex);
        EXPECT_TRUE(app().shared->recordings.empty());
    }
    // Left alone the stub would sleep for 60 seconds, so an exit status at this point means it was
    // ended by the click.
    EXPECT_TRUE(process->try_wait().has_value()) << "the stub was stopped and waited for";
    window.run_frames(3);
    EXPECT_TRUE(window.closed());
}

TEST_F(RecordNow, WithoutFfmpegTheErrorGoesToTheStatusLineAndAnErrorNotification) {
    // The folder does not exist, so no ffmpeg can be found on PATH.
    setenv("PATH", (root / "nothing here").c_str(), 1);
    start(app_with_record_window(30));
    ASSERT_TRUE(window.click("  Start  ")) << all_texts();
    EXPECT_FALSE(app().record_dialog);
    ASSERT_TRUE(app().notification);
    EXPECT_TRUE(app().notification->is_error);
    EXPECT_EQ(app().notification->title, "Recording");
    // A failed start has a message of one line, so the notification and the status line hold
    // identical text.
    EXPECT_EQ(app().notification->message, app().status);
    EXPECT_NE(app().status.find("FFmpeg"), std::string::npos) << app().status;
    std::lock_guard lock(app().shared->mutex);
    EXPECT_TRUE(app().shared->recordings.empty());
}

TEST_F(RecordNow, ChoosingALengthInTheListKeepsIt) {
    start(app_with_record_window(30));
    ASSERT_TRUE(window.click("30 minutes")) << all_texts();  // opens the list
    ASSERT_TRUE(window.click("4 hours")) << all_texts();
    ASSERT_TRUE(app().record_dialog);
    EXPECT_EQ(app().record_dialog->minutes, 240u);
    // Further frames draw the list again; the choice must survive that and not fall back to the 30
    // minutes the window opened with.
    window.run_frames(2);
    EXPECT_EQ(app().record_dialog->minutes, 240u);
    // The text comes from the last frame, and a minute may have ended since. Drawn at 12:00:59 it
    // says 16:00, while 240 minutes from 12:01:00 is 16:01; the 239 minute variant then gives
    // 16:00.
    EXPECT_TRUE(shows("Stops at " + format_local(local_now() + 240min, "%H:%M")) ||
                shows("Stops at " + format_local(local_now() + 239min, "%H:%M")))
        << all_texts();
}

}  // namespace
}  // namespace morvane
