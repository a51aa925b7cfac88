/*
 * Fills a PageRequests, passes it to carry_out_requests and checks what changed in the App, in the
 * saved files or in a started program. Background jobs send their results through a channel, so
 * those tests wait for the repaint count before they take a result out and apply it. Several tests
 * refresh the cached lists and use the returned flag to see whether a change caused a rebuild.
 * Settings and timers live in app.shared, and its mutex is held wherever they are touched directly
 * here. The later tests cover the Dashboard's timer and favourite lists and the TV Guide's
 * actions.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "app/job_results.hpp"
#include "app/job_start.hpp"
#include "app/router.hpp"
#include "app_test_support.hpp"
#include "model/library_io.hpp"
#include "model/local_time.hpp"
#include "model/settings_io.hpp"
#include "platform/url_handler.hpp"
#include "support/stub_program.hpp"
#include "support/wait.hpp"

namespace morvane {
namespace {

using namespace std::chrono_literals;

// Adds helpers for the two things that finish later than the call that began them: a job's result
// and a file written by a started program. Both poll for a condition with a time limit instead of
// sleeping for a fixed time.
class Router : public test::TempHome {
protected:
    // Waits until a background job's result has arrived, then applies it.
    void wait_and_drain(App& app) {
        // The job thread counts repaints up after sending, so a count above zero means the result
        // is already in the channel. The count is not reset here: a second job in the same test
        // would pass this wait at once.
        test::wait_until([&] { return repaints > 0; }, 5s);
        // A failed ASSERT leaves only this helper; the calling test goes on, with the result not
        // applied.
        ASSERT_GT(repaints, 0) << "the job thread asks for a repaint after sending";
        drain_job_results(app);
    }

    // A stand-in for xdg-open that writes each argument it gets on a line of its own.
    std::filesystem::path install_url_handler_stub() {
        const std::filesystem::path bin = root / "bin";
        std::filesystem::create_directories(bin);
        const std::filesystem::path stub = bin / "xdg-open";
        test::write_script(stub, test::list_arguments_to(root / "args"));
        // The stub's folder comes first, so a search for xdg-open finds the stub before an
        // installed one.
        setenv("PATH", (bin.string() + ":/usr/bin:/bin").c_str(), 1);
        // The caller gets the file the arguments will land in, not the stub's path; it appears
        // once the stub has run.
        return root / "args";
    }

    static std::string wait_for_file(const std::filesystem::path& path) {
        // The handler is a separate process, so its file may appear after the call that started it
        // has returned. Ten seconds is the limit, not a fixed delay.
        test::wait_until([&] { return std::filesystem::exists(path); }, 10s);
        return test::read_file(path);
    }
};

// Both requests fail for lack of an address and both report on the one status line, so the text
// left at the end tells which ran last: the download.
TEST_F(Router, PlayComesBeforeDownload) {
    App app = fresh_app();
    PageRequests requests;
    requests.play_request = PlayRequest{" ", "Nothing"};
    requests.download_request = DownloadRequest{"Film", ""};
    carry_out_requests(app, std::move(requests));
    EXPECT_EQ(app.status, "This item has no address to download from.");
    ASSERT_TRUE(app.notification);
    EXPECT_EQ(app.notification->title, "Download");
    EXPECT_TRUE(app.notification->is_error);

    // Play on its own does leave a message, so in the first step there was a text for the download
    // to replace.
    PageRequests play_only;
    play_only.play_request = PlayRequest{"", "Nothing"};
    carry_out_requests(app, std::move(play_only));
    EXPECT_EQ(app.status, "This channel has no stream URL.");
}

// Caches follow counters: guide_generation covers names and the guide, favorites_generation the
// favourites alone. A toggle must save the file yet move only the second, or each change of a
// favourite would lower all the names again.
TEST_F(Router, FavouriteToggleSavesTheLibraryButKeepsTheNameCaches) {
    App app = fresh_app();
    app.library.channels = {test::channel(1, 1, "BBC One"), test::channel(2, 1, "Arte")};
    app.search_text = "bbc";
    // Save and refresh everything once before reading the counters, so that a refresh returning
    // true further down can only be due to the favourite requests.
    ASSERT_TRUE(save_app_library(app));
    refresh_live_list_cache(app);
    refresh_search_hits(app);
    refresh_dashboard_lists(app);
    const std::uint64_t generation = app.guide_generation, builds = app.names.builds;
    const std::uint64_t favorites = app.favorites_generation;

    PageRequests add;
    add.favorite_toggle = test::favorite(1, "ext-Arte", "Arte");
    add.favorite_toggle->content = ContentKind::Live;
    carry_out_requests(app, std::move(add));
    EXPECT_EQ(app.library.favorites.size(), 1u);
    // Loaded from disk again, so a change made only in memory would fail here.
    EXPECT_EQ(load_library().favorites.size(), 1u);
    EXPECT_EQ(app.guide_generation, generation) << "the lists' names and the guide are unchanged";
    EXPECT_GT(app.favorites_generation, favorites);
    EXPECT_FALSE(refresh_lowered_names(app.names, app.library, app.guide_generation));
    EXPECT_FALSE(refresh_live_list_cache(app));
    EXPECT_FALSE(refresh_search_hits(app));
    EXPECT_EQ(app.names.builds, builds) << "no name was lowered again";
    EXPECT_TRUE(refresh_dashboard_lists(app)) << "the Dashboard's favourite channels follow";
    ASSERT_EQ(app.dashboard_cache.favorite_channels.size(), 1u);
    EXPECT_EQ(app.dashboard_cache.favorite_channels[0].name, "Arte");

    // Off and on again between two Dashboard frames: the count is the same, the list is not.
    PageRequests off, other;
    // The entry is taken from the list itself, so this toggle matches it and removes it. The size
    // goes 1, 0, 1 while Arte gives way to BBC One; a cache that compared sizes would still show
    // Arte.
    off.favorite_toggle = *app.library.favorites.begin();
    other.favorite_toggle = test::favorite(1, "ext-BBC One", "BBC One");
    other.favorite_toggle->content = ContentKind::Live;
    carry_out_requests(app, std::move(off));
    carry_out_requests(app, std::move(other));
    EXPECT_TRUE(refresh_dashboard_lists(app));
    ASSERT_EQ(app.dashboard_cache.favorite_channels.size(), 1u);
    EXPECT_EQ(app.dashboard_cache.favorite_channels[0].name, "BBC One");

    PageRequests removal;
    // A position in the favourites list, not an id: 0 is the only entry left.
    removal.favorite_removal = 0;
    carry_out_requests(app, std::move(removal));
    EXPECT_TRUE(load_library().favorites.empty());
    EXPECT_EQ(app.guide_generation, generation);
    EXPECT_EQ(app.names.builds, builds);
}

// A failed save neither undoes the change in memory nor stops the requests after it. The timer
// request switches the page, which shows that it ran, and it must leave the error text standing.
TEST_F(Router, FailedFavouriteSaveStaysOnTheStatusLine) {
    App app = fresh_app();
    app.library.channels.push_back(test::channel(1, 1, "One"));
    block_data_folder();
    PageRequests requests;
    requests.favorite_toggle = test::favorite(1, "m1", "Film");
    requests.timer_request = 1;  // later in the same step
    carry_out_requests(app, std::move(requests));
    EXPECT_TRUE(app.status.starts_with("Could not save: ")) << app.status;
    EXPECT_EQ(app.library.favorites.size(), 1u) << "the change stays in memory";
    EXPECT_EQ(app.page, Page::Timers);
}

TEST_F(Router, FavouriteRemovalChecksThePositionFirst) {
    App app = fresh_app();
    app.library.favorites = {test::favorite(1, "a", "A"), test::favorite(1, "b", "B"), test::favorite(1, "c", "C")};
    PageRequests outside;
    // Three favourites have positions 0 to 2, so 3 is the first one past the end.
    outside.favorite_removal = 3;
    carry_out_requests(app, std::move(outside));
    EXPECT_EQ(app.library.favorites.size(), 3u);
    // The favourites were put straight into memory, so the file could exist only if the request
    // had saved.
    EXPECT_FALSE(std::filesystem::exists(data / "library.json")) << "nothing removed, nothing saved";

    PageRequests middle;
    // Position 1 is "b"; "a" and "c" must keep their order around the gap.
    middle.favorite_removal = 1;
    carry_out_requests(app, std::move(middle));
    ASSERT_EQ(app.library.favorites.size(), 2u);
    EXPECT_EQ(app.library.favorites[0].content_id, "a");
    EXPECT_EQ(app.library.favorites[1].content_id, "c");
    EXPECT_EQ(load_library().favorites.size(), 2u);
}

TEST_F(Router, DownloadCancelAndRemoval) {
    App app = fresh_app();
    app.downloads.push_back(test::download_row(1, test::running()));
    app.downloads.push_back(test::download_row(2, test::done()));
    app.downloads.push_back(test::download_row(3, test::running()));
    PageRequests cancel;
    // Requests name a row by its id: id 3 is the row at index 2. Cancelling raises that row's flag
    // and leaves the row in the list.
    cancel.download_cancel = 3;
    carry_out_requests(app, std::move(cancel));
    EXPECT_FALSE(app.downloads[0].cancel->load());
    EXPECT_TRUE(app.downloads[2].cancel->load());

    PageRequests remove_running;
    remove_running.download_removal = 1;
    carry_out_requests(app, std::move(remove_running));
    EXPECT_EQ(app.downloads.size(), 3u) << "a running row stays";

    PageRequests remove_done;
    // Taking out id 2 moves id 3 from index 2 to index 1, so a position kept from before would now
    // point elsewhere, while the id still fits.
    remove_done.download_removal = 2;
    remove_done.download_cancel = 99;  // no such row: no effect
    carry_out_requests(app, std::move(remove_done));
    ASSERT_EQ(app.downloads.size(), 2u);
    EXPECT_EQ(app.downloads[0].id, 1u);
    EXPECT_EQ(app.downloads[1].id, 3u);
}

TEST_F(Router, ChannelSelectionSwitchesToLiveTvAndTimerRequestOpensTheForm) {
    App app = fresh_app();
    app.library.channels.push_back(test::channel(7, 1, "Seven"));
    PageRequests select;
    select.channel_select = 7;
    carry_out_requests(app, std::move(select));
    EXPECT_EQ(app.selected_channel, 7u);
    EXPECT_EQ(app.page, Page::LiveTv);

    // Text left over from an earlier form must go: the request starts a new form for channel 7
    // instead of only changing its channel.
    app.timer_form.title = "old";
    PageRequests timer;
    timer.timer_request = 7;
    carry_out_requests(app, std::move(timer));
    EXPECT_EQ(app.page, Page::Timers);
    EXPECT_EQ(app.timer_form.channel, 7u);
    EXPECT_EQ(app.timer_form.title, "");
}

TEST_F(Router, JobShowsItsBusyTextUntilItsResultArrives) {
    App app = fresh_app();
    PageRequests requests;
    requests.pending_job = PendingJob{"Testing login…", [] { return JobResult{job::LoginTested{std::string("OK.")}}; }};
    carry_out_requests(app, std::move(requests));
    // The job may already have finished on its thread, but the text is cleared only when a result
    // is applied on this one, so this check does not depend on timing.
    EXPECT_EQ(app.busy, "Testing login…");
    wait_and_drain(app);
    EXPECT_FALSE(app.busy);
    EXPECT_EQ(app.status, "OK.");
    EXPECT_EQ(app.provider_form.message, "OK.");
}

// An exception that leaves a thread's function ends the whole process through std::terminate. The
// job start has to catch it and send it as a result like any other, so that busy is cleared and
// the what() text reaches both the status line and the provider form.
TEST_F(Router, AJobThatThrowsReportsAnErrorInsteadOfEndingTheProgram) {
    App app = fresh_app();
    start_job(app, PendingJob{"Importing…", []() -> JobResult { throw std::runtime_error("out of memory"); }});
    wait_and_drain(app);
    EXPECT_FALSE(app.busy);
    EXPECT_EQ(app.status, "The background task failed: out of memory");
    EXPECT_EQ(app.provider_form.message, app.status);
}

TEST_F(Router, FirstResultOfAnyKindClearsTheSharedBusyText) {
    App app = fresh_app();
    start_job(app, PendingJob{"Importing…", [] { return JobResult{job::LoginTested{std::string("first")}}; }});
    // Sent straight into the channel beside the job's own result, so two results share one busy
    // text. Either may come first, and the test holds for both orders.
    app.job_tx.send(job::EpisodesLoaded{4, std::vector<Episode>(2)});
    test::wait_until([&] { return repaints > 0; }, 5s);
    app.busy = "Loading episodes…";  // a second start replaced the text
    // Takes just one result, where drain_job_results would apply both and hide which of them
    // cleared the text.
    auto first = app.job_rx.try_receive();
    ASSERT_TRUE(first);
    apply_job_result(app, std::move(*first));
    EXPECT_FALSE(app.busy);
    // The second result finds no busy text and must not bring one back.
    drain_job_results(app);
    EXPECT_FALSE(app.busy);
}

TEST_F(Router, EpisodeRequestNeedsItsProvider) {
    App app = fresh_app();
    Series series;
    series.id = 12;
    series.provider_id = 3;
    series.external_id = "77";
    // No provider with id 3 exists yet, so no job may start: a busy text set here would have no
    // result to clear it.
    PageRequests orphan;
    orphan.episode_request = series;
    carry_out_requests(app, std::move(orphan));
    EXPECT_FALSE(app.busy);
    EXPECT_EQ(app.status, "");

    Provider p = test::provider(3, "Xt");
    p.kind = ProviderKind::Xtream;
    p.base_url = "http://127.0.0.1:9";  // nothing listens: a quick error result
    p.username = "u";
    p.password = "p";
    app.library.providers.push_back(p);
    PageRequests requests;
    requests.episode_request = series;
    carry_out_requests(app, std::move(requests));
    EXPECT_EQ(app.busy, "Loading episodes…");
    wait_and_drain(app);
    EXPECT_FALSE(app.busy);
    // The wording depends on how the connection fails, so only the presence of a message is
    // checked.
    EXPECT_FALSE(app.status.empty());
    // Episodes are kept under the series id, 12. A failed load adds no entry, which could be taken
    // for a series that has loaded.
    EXPECT_FALSE(app.episodes.contains(12));
}

TEST_F(Router, LiveListCacheIsRebuiltExactlyWhenItsKeyChanges) {
    App app = fresh_app();
    app.library.channels = {test::channel(1, 1, "BBC One", "news"), test::channel(2, 1, "Arte", "film"),
                            test::channel(3, 2, "bbc two", "news")};
    EXPECT_TRUE(refresh_live_list_cache(app));
    // Rows are indexes into library.channels, not channel ids: ids 1, 2 and 3 give 0, 1 and 2.
    EXPECT_EQ(app.live_list_cache.rows, (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_FALSE(refresh_live_list_cache(app));

    app.live_search = "bbc";
    EXPECT_TRUE(refresh_live_list_cache(app));
    EXPECT_EQ(app.live_list_cache.rows, (std::vector<std::size_t>{0, 2}));
    // The key holds the search text without regard to case, just as the match does: "bbc" found
    // both "BBC One" and "bbc two".
    app.live_search = "BBC";
    EXPECT_FALSE(refresh_live_list_cache(app)) << "a change of letter case only";

    app.live_filter.choice = CategoryFilter::Choice{1, "news"};
    EXPECT_TRUE(refresh_live_list_cache(app));
    // Filter and search apply together. Index 2 matches the search and the category name but
    // belongs to provider 2, and index 1 matches neither, so index 0 remains.
    EXPECT_EQ(app.live_list_cache.rows, (std::vector<std::size_t>{0}));

    // A favourite change saves the library but leaves the lists alone; a library save rebuilds.
    PageRequests fav;
    fav.favorite_toggle = test::favorite(1, "x", "X");
    carry_out_requests(app, std::move(fav));
    EXPECT_FALSE(refresh_live_list_cache(app));
    // No channel has changed, but a library save alone is enough to change the key.
    ASSERT_TRUE(save_app_library(app));
    EXPECT_TRUE(refresh_live_list_cache(app));
}

// Joined with a plain "|", both pairs would read "a|b|c". Equal keys would keep the rows of the
// first choice on screen after a switch to the second.
TEST(LiveListKey, FilterAndSearchCannotImitateEachOther) {
    App a, b;
    a.live_filter.choice = CategoryFilter::Choice{1, "a|b"};
    a.live_search = "c";
    b.live_filter.choice = CategoryFilter::Choice{1, "a"};
    b.live_search = "b|c";
    EXPECT_NE(live_list_key(a), live_list_key(b));
    App none;
    EXPECT_NE(live_list_key(none), live_list_key(a));
}

TEST_F(Router, WebLinkReachesTheHandlerAsOneArgumentWithoutAShell) {
    const std::filesystem::path args = install_url_handler_stub();
    // Starts like an option and holds spaces, both kinds of quotes, "&" and two touch commands. A
    // shell would split it and run the commands; passed as one argument, it comes back from the
    // stub as a single unchanged line.
    const std::string address = "-x https://example.org/a b?q=\"1\"&r='2' $(touch " + (root / "pwned").string() +
                                "); touch " + (root / "pwned2").string();
    App app = fresh_app();
    PageRequests requests;
    requests.web_link = address;
    carry_out_requests(app, std::move(requests));
    EXPECT_FALSE(app.notification);
    EXPECT_EQ(wait_for_file(args), address + "\n");
    EXPECT_FALSE(std::filesystem::exists(root / "pwned"));
    EXPECT_FALSE(std::filesystem::exists(root / "pwned2"));

    // The old file has to go first, or the next wait would end at once and read the previous
    // address.
    std::filesystem::remove(args);
    ASSERT_TRUE(open_folder(root / "folder with 'quotes'").ok());
    EXPECT_EQ(wait_for_file(args), (root / "folder with 'quotes'").string() + "\n");

    // A relative folder whose name starts with "-" reaches xdg-open as an absolute path, never as
    // an option.
    std::filesystem::remove(args);
    const std::filesystem::path cwd = std::filesystem::current_path();
    std::filesystem::current_path(root);
    const Status opened = open_folder("-n folder");
    // The working folder belongs to the whole process, so it is put back before the ASSERT, which
    // can leave the test early.
    std::filesystem::current_path(cwd);
    ASSERT_TRUE(opened.ok());
    EXPECT_EQ(wait_for_file(args), (root / "-n folder").string() + "\n");
}

TEST_F(Router, WebLinkWithoutAHandlerOpensTheNotification) {
    // This folder is never created, so the search for xdg-open finds nothing.
    setenv("PATH", (root / "empty").c_str(), 1);
    App app = fresh_app();
    app.status = "unchanged";
    open_web_link(app, "https://example.org/");
    ASSERT_TRUE(app.notification);
    EXPECT_EQ(app.notification->title, "Open Web Page");
    EXPECT_TRUE(app.notification->is_error);
    // Only the fixed opening is compared; what follows the blank line is left open.
    EXPECT_TRUE(app.notification->message.starts_with("Unable to open the web browser.\n\n"));
    EXPECT_EQ(app.status, "unchanged");
}

TEST_F(Router, DownloadsFolderLineFallsBackWhenBlank) {
    App app = fresh_app();
    {
        // The block releases the lock before downloads_folder_text runs, since that call is given
        // the whole shared state, mutex included.
        std::lock_guard lock(app.shared->mutex);
        app.shared->settings.download_folder = " \t";
    }
    EXPECT_EQ(downloads_folder_text(*app.shared), default_settings().download_folder);
    {
        std::lock_guard lock(app.shared->mutex);
        app.shared->settings.download_folder = " /films ";
    }
    // Only a wholly blank setting falls back to the default. Spaces around a real path are shown
    // as they were entered.
    EXPECT_EQ(downloads_folder_text(*app.shared), " /films ");
}

}  // namespace
}  // namespace morvane

namespace morvane {
namespace {

// The parsed time is used without a check, so start must be a valid local time written like
// 2025-03-14T08:00:00.
Timer timer_at(const char* start, std::string channel_name, std::string title, bool enabled = true,
               TimerStatus status = TimerStatus::Scheduled) {
    Timer t;
    t.start = *parse_local_date_time(start);
    t.channel_name = std::move(channel_name);
    t.title = std::move(title);
    t.enabled = enabled;
    t.status = status;
    t.minutes = 30;
    return t;
}

// The two earliest entries drop out, one disabled and one done. The other four sort to 14, 15, 16
// and 20 March, and the list stops after three. A title of spaces counts as none, so Arte stands
// without a dash.
TEST_F(Router, DashboardListsTheThreeEarliestEnabledScheduledTimers) {
    App app = fresh_app();
    {
        std::lock_guard lock(app.shared->mutex);
        app.shared->timers.timers = {
            timer_at("2025-03-16T20:00:00", "BBC One", "News"),
            timer_at("2025-03-14T08:00:00", "Arte", "   "),
            timer_at("2025-03-01T08:00:00", "Off", "Disabled", false),
            timer_at("2025-03-02T08:00:00", "Done", "Over", true, TimerStatus::Done),
            timer_at("2025-03-15T10:30:00", "ZDF", "Film"),
            timer_at("2025-03-20T10:30:00", "Later", "Fourth"),
        };
    }
    EXPECT_EQ(upcoming_timer_texts(*app.shared),
              (std::vector<std::string>{"Fri 14 Mar 08:00   Arte", "Sat 15 Mar 10:30   ZDF – Film",
                                        "Sun 16 Mar 20:00   BBC One – News"}));
    std::lock_guard lock(app.shared->mutex);
    EXPECT_EQ(app.shared->timers.timers[0].channel_name, "BBC One") << "the list itself keeps its order";
}

TEST(DashboardFavorites, LiveFavouritesOfExistingChannelsInLibraryOrder) {
    Library library;
    // Two providers each have a channel called BBC with the same external id, so a match needs the
    // provider as well as the id.
    library.channels = {test::channel(1, 1, "Arte"), test::channel(2, 1, "BBC"), test::channel(3, 2, "BBC")};
    const auto live = [](std::uint64_t provider_id, std::string content_id) {
        Favorite f = test::favorite(provider_id, std::move(content_id), "");
        f.content = ContentKind::Live;
        return f;
    };
    EXPECT_TRUE(dashboard_favorite_channels(library).empty());
    // The entry for provider 2 finds channel 3, not 2. The film shares Arte's id but is not live,
    // and "ext-Gone" has no channel. BBC is listed first here, yet the result follows the library:
    // 1, then 3.
    library.favorites = {live(2, "ext-BBC"), test::favorite(1, "ext-Arte", "a film, not a channel"),
                         live(1, "ext-Arte"), live(1, "ext-Gone")};
    std::vector<std::uint64_t> ids;
    for (const Channel& c : dashboard_favorite_channels(library)) ids.push_back(c.id);
    EXPECT_EQ(ids, (std::vector<std::uint64_t>{1, 3}));
}

TEST_F(Router, GuideActionsRecordOpenTheFormOrPlay) {
    App app = fresh_app();
    app.page = Page::Guide;
    const Channel channel = test::channel(3, 1, "Das Erste");
    app.library.channels.push_back(channel);
    GuideSelection selection;
    selection.channel_id = 3;
    selection.programme.title = "Film";
    const std::int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
    // Drops the seconds and adds sixty minutes: at 10:15:42 the programme starts at 11:15:00. It
    // therefore lies ahead of the clock and begins on a whole minute.
    selection.programme.start = (now / 60 + 60) * 60;
    // 5400 seconds are the 90 minutes expected in the form.
    selection.programme.stop = selection.programme.start + 5400;

    carry_out_guide_action(app, GuideAction::RecordProgramme, selection, channel);
    EXPECT_EQ(app.page, Page::Guide) << "the TV Guide stays on screen";
    EXPECT_EQ(app.timer_form.channel, 3u);
    EXPECT_EQ(app.timer_form.title, "Film");
    EXPECT_EQ(app.timer_form.minutes, 90u);
    EXPECT_TRUE(app.timer_form.message_ok);
    EXPECT_TRUE(app.status.starts_with("Timer added")) << app.status;
    EXPECT_EQ(app.timer_form.message, app.status);
    {
        std::lock_guard lock(app.shared->mutex);
        EXPECT_EQ(app.shared->timers.timers.size(), 1u);
    }
    EXPECT_TRUE(std::filesystem::exists(data / "timers.json"));

    // The first timer covers exactly these times, so the second attempt is refused and the reason
    // appears both on the status line and in the form.
    carry_out_guide_action(app, GuideAction::RecordProgramme, selection, channel);
    EXPECT_FALSE(app.timer_form.message_ok) << "the same programme again overlaps";
    EXPECT_TRUE(app.status.starts_with("This overlaps another timer")) << app.status;
    EXPECT_EQ(app.timer_form.message, app.status);

    // Only opens the form, and clears the refusal left there by the attempt before.
    carry_out_guide_action(app, GuideAction::TimerOptions, selection, channel);
    EXPECT_EQ(app.page, Page::Timers);
    EXPECT_TRUE(app.timer_form.message.empty());
    {
        std::lock_guard lock(app.shared->mutex);
        EXPECT_EQ(app.shared->timers.timers.size(), 1u) << "Timer options adds nothing";
    }

    Channel silent = channel;
    silent.stream_url = "";
    carry_out_guide_action(app, GuideAction::PlayChannel, selection, silent);
    EXPECT_EQ(app.status, "This channel has no stream URL.");
}

}  // namespace
}  // namespace morvane
