// The shell's real frame in headless windows: navigation, status bar and the four small windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

#include "headless_shell_support.hpp"

namespace morvane {
namespace {

using HeadlessShell = test::HeadlessShellTest;

// The library is empty throughout, which is why the movies and series pages show their hints at
// the end.
TEST_F(HeadlessShell, NavigationButtonsSwitchThePageInTheSameFrame) {
    start(fresh_app());
    EXPECT_TRUE(shows("Dashboard")) << all_texts();
    EXPECT_TRUE(shows("Version 3001"));
    // The footer's line ends 10 points above the side panel's inner bottom edge (margin 4).
    const auto footer = window.find("Version 3001");
    ASSERT_TRUE(footer);
    // The expected edge works out at 796, give or take one point.
    EXPECT_NEAR(footer->max_y, 810.0f - 4.0f - 10.0f, 1.0f);
    const struct {
        const char* button;
        Page page;
        const char* title;
    } cases[] = {
        {"Guide", Page::Guide, "TV Guide"},         {"Timers", Page::Timers, "Timer Recordings"},
        {"Live TV", Page::LiveTv, "Live TV"},       {"Providers", Page::Providers, "Providers"},
        {"Downloads", Page::Downloads, "Downloads"}, {"Movies", Page::Movies, "Movies"},
        {"Series", Page::Series, "Series"},         {"Favorites", Page::Favorites, "Favorites"},
        {"Search", Page::Search, "Search"},         {"Settings", Page::Settings, "Settings"},
        {"Dashboard", Page::Dashboard, "Dashboard"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(window.click(c.button)) << c.button << ": " << all_texts();
        // No frame is run between the click and these checks, so the new page must already be
        // drawn when click returns.
        EXPECT_EQ(app().page, c.page) << c.button;
        EXPECT_TRUE(shows(c.title)) << c.button << ": " << all_texts();
    }
    EXPECT_TRUE(shows("Quick Actions"));
    window.click("Movies");
    EXPECT_TRUE(shows("No movies yet. Movies come from Xtream providers.")) << all_texts();
    window.click("Series");
    EXPECT_TRUE(shows("No series yet. Series come from Xtream providers.")) << all_texts();
}

TEST_F(HeadlessShell, StatusBarShowsBusyTextAndCounters) {
    App a = fresh_app();
    a.status = "Last thing done.";
    a.busy = "Importing…";
    a.downloads.push_back(test::download_row(1, test::running()));
    // The finished download must not be counted, so the status bar shows 1 and not 2.
    a.downloads.push_back(test::download_row(2, test::done()));
    start(std::move(a));
    // Busy and status texts share a baseline and may come back joined, so these two checks search
    // inside the drawn texts.
    EXPECT_TRUE(shows_part("Importing…")) << all_texts();
    EXPECT_TRUE(shows_part("Last thing done."));
    EXPECT_TRUE(shows("⬇ Downloading 1")) << all_texts();
    EXPECT_FALSE(shows("● Recording 1"));
    // A missing repaint request is read as 5000 ms and fails the limit of 1000 ms, so the frame
    // has to ask for one within a second.
    EXPECT_EQ(window.last_requests().repaint_after.value_or(std::chrono::milliseconds(5000)) <=
                  std::chrono::milliseconds(1000),
              true);

    // The result enters through the job channel, and a single frame must take it out, end the busy
    // state and show its text.
    app().job_tx.send(job::LoginTested{std::string("Login OK.")});
    window.run_frame();
    EXPECT_FALSE(shows_part("Importing…"));
    EXPECT_TRUE(shows("Login OK.")) << all_texts();
}

TEST_F(HeadlessShell, NotificationClosesOnOk) {
    App a = fresh_app();
    a.notification = Notification{"Line one\n\nLine three", true, "Recording"};
    // Two small windows are open at once, so closing one can be seen to leave the other alone.
    a.stop_confirm = StopConfirm{4, "Arte"};
    start(std::move(a));
    EXPECT_TRUE(shows("Stop recording Arte?")) << all_texts();
    ASSERT_TRUE(window.click("   OK   ")) << all_texts();
    EXPECT_FALSE(app().notification);
    EXPECT_TRUE(app().stop_confirm) << "the other window is independent";
}

TEST_F(HeadlessShell, StopConfirmationAnswers) {
    App a = fresh_app();
    a.stop_confirm = StopConfirm{4, "Arte"};
    start(std::move(a));
    ASSERT_TRUE(window.click("   No   "));
    EXPECT_FALSE(app().stop_confirm);
    // Refusing leaves no trace in the status line, unlike the answer Yes below.
    EXPECT_EQ(app().status, "");

    app().stop_confirm = StopConfirm{4, "Arte"};
    // The question was set between frames, so a frame has to run before its buttons exist.
    window.run_frame();
    ASSERT_TRUE(window.click("   Yes   ")) << all_texts();
    EXPECT_FALSE(app().stop_confirm);
    EXPECT_EQ(app().status, "Stopping the recording of Arte…");
}

TEST_F(HeadlessShell, RecordWindowCancelAndVanishingChannel) {
    App a = fresh_app();
    a.library.channels.push_back(test::channel(3, 1, "Das Erste"));
    // The second number is a length in minutes: 90 is shown as 1½ hours, and 480 further down as 8
    // hours.
    a.record_dialog = RecordDialog{3, 90};
    start(std::move(a));
    EXPECT_TRUE(shows("Das Erste")) << all_texts();
    EXPECT_TRUE(shows("1½ hours")) << all_texts();
    ASSERT_TRUE(window.click("  Cancel  "));
    EXPECT_FALSE(app().record_dialog);
    // With the window gone, a quiet frame asks for no repaint. This is the baseline that ties the
    // request seen after the next frame to the newly opened window.
    window.run_frame();
    EXPECT_FALSE(window.last_requests().repaint);
    app().record_dialog = RecordDialog{3, 480};
    window.run_frame();
    EXPECT_TRUE(window.last_requests().repaint) << "an appearing window is drawn in the next frame at once";
    window.run_frame();
    EXPECT_TRUE(shows("8 hours")) << all_texts();
    app().record_dialog.reset();

    // No channel has id 99, which stands for one removed while its window was open.
    app().record_dialog = RecordDialog{99, 60};
    window.run_frame();
    EXPECT_FALSE(app().record_dialog) << "a channel no longer in the library closes the window";
}

TEST_F(HeadlessShell, CloseGuardKeepGoingThenStopAndClose) {
    App a = fresh_app();
    a.downloads.push_back(test::download_row(1, test::running()));
    start(std::move(a));
    window.request_close();
    window.run_frame();
    EXPECT_FALSE(window.closed());
    EXPECT_TRUE(app().close_dialog);
    // A small window is only measured in its first frame, so one more frame is run before its
    // button is clicked.
    window.run_frame();
    ASSERT_TRUE(window.click("  Keep going  ")) << all_texts();
    EXPECT_FALSE(app().close_dialog);
    // Keep going must leave the download running, not merely hide the question.
    EXPECT_FALSE(app().downloads[0].cancel->load());

    window.request_close();
    window.run_frame();
    window.run_frame();
    ASSERT_TRUE(window.click("  Stop and close  ")) << all_texts();
    const auto cancel = app().downloads[0].cancel;
    EXPECT_TRUE(cancel->load());
    EXPECT_TRUE(app().close_confirmed);
    // No second close request is made: the answer alone has to carry the close through within
    // these frames.
    window.run_frames(3);
    EXPECT_TRUE(window.closed());
}

TEST_F(HeadlessShell, CloseWithNothingRunningClosesAtOnce) {
    start(fresh_app());
    window.request_close();
    // One frame is enough here because no question has to be asked first.
    window.run_frame();
    EXPECT_TRUE(window.closed());
    EXPECT_FALSE(std::filesystem::exists(data)) << "nothing saved at exit";
}

}  // namespace
}  // namespace morvane
