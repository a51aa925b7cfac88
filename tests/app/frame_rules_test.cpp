/*
 * Checks the rules the shell applies around its frames by calling them directly on an App, without
 * a window. They decide when a screenshot is requested, when a close is refused, what stopping
 * does to running work, and how messages and errors reach the status line. The recordings and
 * scheduler messages sit in app.shared, and the tests take its mutex whenever they touch them.
 */
#include <gtest/gtest.h>

#include <mutex>

#include "app/frame_rules.hpp"
#include "app_test_support.hpp"

namespace morvane {
namespace {

class FrameRules : public test::TempHome {};

TEST_F(FrameRules, ScreenshotIsRequestedOnceInFrame120) {
    App app = fresh_app();
    std::vector<std::uint32_t> requested_in;
    for (int frame = 0; frame < 130; ++frame) {
        if (screenshot_tick(app)) requested_in.push_back(app.screenshot_frames);
    }
    EXPECT_TRUE(requested_in.empty()) << "not a screenshot run";
    EXPECT_EQ(app.screenshot_frames, 0u);

    // An empty path still makes this a screenshot run. The counter stood at 0 until now, so the
    // request comes when it reaches 120, and the remaining frames must not repeat it.
    app.screenshot_path = "";
    for (int frame = 0; frame < 300; ++frame) {
        if (screenshot_tick(app)) requested_in.push_back(app.screenshot_frames);
    }
    EXPECT_EQ(requested_in, std::vector<std::uint32_t>{120});
    EXPECT_TRUE(app.screenshot_taken);
}

TEST_F(FrameRules, CloseGuardRefusesWhileWorkRuns) {
    App app = fresh_app();
    EXPECT_FALSE(refuse_close(app)) << "nothing running";

    app.downloads.push_back(test::download_row(1, test::done()));
    app.downloads.push_back(test::download_row(2, DownloadStatus{DownloadStatus::Failed{"x"}}));
    app.downloads.push_back(test::download_row(3, DownloadStatus{DownloadStatus::Cancelled{}}));
    EXPECT_FALSE(refuse_close(app)) << "only finished downloads";
    EXPECT_FALSE(app.close_dialog);

    app.downloads.push_back(test::download_row(4, test::running()));
    EXPECT_TRUE(refuse_close(app));
    EXPECT_TRUE(app.close_dialog);
    EXPECT_TRUE(refuse_close(app)) << "asked again while the window is open";

    // Downloads and the dialog flag are reset so that the recording added next is the only
    // possible reason for a refusal.
    app.downloads.clear();
    app.close_dialog = false;
    {
        // The inner block gives the mutex back before refuse_close looks at the same list.
        std::lock_guard lock(app.shared->mutex);
        app.shared->recordings.emplace_back();
    }
    EXPECT_TRUE(refuse_close(app)) << "a recording runs";

    // The recording is still listed; the confirmation alone lets the close through.
    app.close_confirmed = true;
    EXPECT_FALSE(refuse_close(app)) << "a confirmed close goes through";
}

TEST_F(FrameRules, StopAndCloseAndShutdownCancelEveryDownloadAndStopTheScheduler) {
    App app = fresh_app();
    app.downloads.push_back(test::download_row(1, test::done()));
    app.downloads.push_back(test::download_row(2, test::running()));
    app.close_dialog = true;
    stop_and_close(app);
    EXPECT_TRUE(app.close_confirmed);
    EXPECT_FALSE(app.close_dialog);
    // The flag is set on the finished row as well, so rows are not filtered by status.
    for (const DownloadEntry& d : app.downloads) EXPECT_TRUE(d.cancel->load()) << d.id;

    App other = fresh_app();
    other.downloads.push_back(test::download_row(1, test::done()));
    shutdown_app(other);
    EXPECT_TRUE(other.downloads[0].cancel->load());
    std::lock_guard lock(other.shared->mutex);
    EXPECT_TRUE(other.shared->shutting_down);
    EXPECT_TRUE(other.shared->recordings.empty());
    // Nothing is saved at exit.
    EXPECT_FALSE(std::filesystem::exists(data));
}

TEST_F(FrameRules, LastSchedulerMessageWinsAndTheQueueEmpties) {
    App app = fresh_app();
    app.status = "before";
    // An empty queue must leave the existing status alone.
    take_scheduler_messages(app);
    EXPECT_EQ(app.status, "before");
    {
        std::lock_guard lock(app.shared->mutex);
        app.shared->messages = {"one", "two", "three"};
    }
    take_scheduler_messages(app);
    EXPECT_EQ(app.status, "three");
    std::lock_guard lock(app.shared->mutex);
    EXPECT_TRUE(app.shared->messages.empty());
}

// Pairs of blanks are replaced in one pass and the result is not looked at again. Three blanks are
// one pair and a single, leaving two; four are two pairs, also leaving two.
TEST(OneLine, LineBreaksBecomeBlanksAndDoubleBlanksCollapseOnce) {
    EXPECT_EQ(one_line("Recording started.\n\nFile: a.ts\nStops at: 10:40 PM"),
              "Recording started. File: a.ts Stops at: 10:40 PM");
    EXPECT_EQ(one_line("a   b"), "a  b");
    EXPECT_EQ(one_line("a    b"), "a  b");
    EXPECT_EQ(one_line(""), "");
}

TEST_F(FrameRules, StopConfirmationReportsEvenWithoutARecording) {
    App app = fresh_app();
    // No recording has id 9; the text is built from the name carried in the StopConfirm.
    confirm_stop_recording(app, StopConfirm{9, "BBC One"});
    EXPECT_EQ(app.status, "Stopping the recording of BBC One…");
}

TEST_F(FrameRules, RecordNowOnAChannelWithoutAddressReportsTheError) {
    App app = fresh_app();
    Channel c = test::channel(3, 1, "Silent");
    // An address of blanks only counts as no address.
    c.stream_url = "  ";
    app.library.channels.push_back(c);
    record_now(app, 3, 30);
    EXPECT_EQ(app.status, "This channel has no stream URL.");
    ASSERT_TRUE(app.notification);
    EXPECT_TRUE(app.notification->is_error);
    EXPECT_EQ(app.notification->title, "Recording");
}

}  // namespace
}  // namespace morvane
