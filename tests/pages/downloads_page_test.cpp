// The Downloads page and the row pieces Movies and Series show: sizes, status texts, the rule that
// disables a Download button, and the page's rows and buttons in the shell's real frame.
#include <gtest/gtest.h>

#include <mutex>

#include "browse_pages_support.hpp"
#include "model/settings_io.hpp"
#include "pages/downloads.hpp"

namespace morvane {
namespace {

using namespace std::chrono_literals;

// The message travels inside the Failed state, so a status text can show it without another field.
DownloadStatus failed(std::string message) { return DownloadStatus{DownloadStatus::Failed{std::move(message)}}; }
DownloadStatus cancelled() { return DownloadStatus{DownloadStatus::Cancelled{}}; }

TEST(FormatBytes, DecimalUnitsRoundedHalfToEven) {
    // Bytes and KB have no decimals, MB has one and GB two. GB is the largest unit, so very large
    // sizes simply grow in front of the point. The unit comes from the unrounded size: 999'999 is
    // below a million, stays in KB and then rounds to 1000. 1.235 and 1.245 GB both give 1.24, the
    // even digit. Negative sizes show as 0 B.
    const struct {
        double bytes;
        const char* text;
    } cases[] = {
        {0, "0 B"},
        {999, "999 B"},
        {1000, "1 KB"},
        {1500, "2 KB"},
        {2500, "2 KB"},  // an exact half goes to the even digit
        {3500, "4 KB"},
        {999'999, "1000 KB"},  // the unit is chosen first
        {1'000'000, "1.0 MB"},
        {1'250'000, "1.2 MB"},
        {1'350'000, "1.4 MB"},
        {5'000'000, "5.0 MB"},
        {10'000'000, "10.0 MB"},
        {999'999'999, "1000.0 MB"},
        {1'000'000'000, "1.00 GB"},
        {1'234'567'890, "1.23 GB"},
        {1'235'000'000, "1.24 GB"},
        {1'245'000'000, "1.24 GB"},
        {12'345'678'901'234, "12345.68 GB"},
        {500'000, "500 KB"},
        {0.4, "0 B"},
        {-5, "0 B"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_bytes(c.bytes), c.text) << c.bytes;
}

TEST(DownloadStatusText, EachStateAndTheAverageSpeed) {
    // A fixed moment in place of the real clock. Every case passes its own present time relative
    // to it, so the speeds come out exactly.
    const DownloadClock::time_point start{std::chrono::seconds(1000)};
    // The speed is the bytes done divided by the time since the start, with half a second as the
    // least time. 5'000'000 bytes in 10 s give 500 KB/s, and 1000 bytes with a clock before the
    // start give 1000 / 0.5 = 2 KB/s. With a finish time, 4'000'000 bytes in 2 s stay at 2.0 MB/s,
    // however late it is now. A total of 0 means the size is unknown and drops the "of" part.
    const struct {
        const char* what;
        DownloadStatus status;
        std::uint64_t done, total;
        // Empty while the download has no end time; the average then runs up to the present.
        std::optional<DownloadClock::time_point> finished;
        DownloadClock::time_point now;
        const char* text;
    } cases[] = {
        {"half of a known size after ten seconds", test::running(), 5'000'000, 10'000'000, {}, start + 10s,
         "Downloading… 5.0 MB of 10.0 MB  (500 KB/s)"},
        {"no Content-Length", test::running(), 5'000'000, 0, {}, start + 10s, "Downloading… 5.0 MB  (500 KB/s)"},
        {"just started: half a second counted at least", test::running(), 0, 0, {}, start + 100ms,
         "Downloading… 0 B  (0 B/s)"},
        {"a clock before the start counts as no time", test::running(), 1000, 0, {}, start - 5s,
         "Downloading… 1 KB  (2 KB/s)"},
        {"the finish time ends the average", test::running(), 4'000'000, 0, start + 2s, start + 100s,
         "Downloading… 4.0 MB  (2.0 MB/s)"},
        {"done shows the size only", test::done(), 1'234'567'890, 2'000'000'000, start + 10s, start + 10s,
         "Downloaded 1.23 GB"},
        {"failed with its message", failed("Server returned 404 Not Found"), 0, 0, start, start,
         "Failed: Server returned 404 Not Found"},
        {"cancelled", cancelled(), 10, 100, start, start, "Cancelled"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(download_status_text(c.status, c.done, c.total, start, c.finished, c.now), c.text) << c.what;
    }
}

// Rows of one address, oldest first, in the given states.
std::vector<DownloadEntry> rows(std::initializer_list<std::pair<std::string, DownloadStatus>> states) {
    std::vector<DownloadEntry> out;
    for (const auto& [url, status] : states) {
        // The size is read before the push, so the ids run 1, 2, 3 in list order and the last row
        // is the newest. The expected ids in the button test rely on this.
        DownloadEntry d = test::download_row(out.size() + 1, status);
        // Replaces the address that the shared helper may have set, as the address is what these
        // tests vary.
        d.url = url;
        out.push_back(std::move(d));
    }
    return out;
}

TEST(DownloadButton, DisabledOnlyWhileTheNewestRowOfItsAddressRuns) {
    const std::string film = "http://server/movie/1.mp4";
    // The last row with the same address decides both answers. When row 1 still runs and row 2
    // failed, the button is enabled and row 2 is shown below it, although a download of that
    // address is under way.
    const struct {
        const char* what;
        std::vector<DownloadEntry> downloads;
        bool disabled;
        std::optional<std::uint64_t> shown;  // the row shown under the button
    } cases[] = {
        {"no row for the address", rows({{"http://server/movie/2.mp4", test::running()}}), false, {}},
        {"its row runs", rows({{film, test::running()}}), true, 1},
        {"its row has ended", rows({{film, test::done()}}), false, 1},
        {"the newest row decides", rows({{film, test::running()}, {film, failed("x")}}), false, 2},
        {"a new run after a failed one", rows({{film, cancelled()}, {film, test::running()}}), true, 2},
        {"surrounding spaces make another address", rows({{" " + film, test::running()}}), false, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(download_running_for(c.downloads, film), c.disabled) << c.what;
        const DownloadEntry* newest = newest_download_for(c.downloads, film);
        // Turns a null pointer into an empty optional, so that one comparison covers both a
        // missing row and the wrong row.
        EXPECT_EQ(newest ? std::optional(newest->id) : std::nullopt, c.shown) << c.what;
    }
}

TEST(DownloadRows, ClearFinishedKeepsTheRunningRowsInOrder) {
    // Mixes running rows with one of each ended state. The survivors are the first and the fourth,
    // so the test would notice both a lost row and a changed order.
    std::vector<DownloadEntry> downloads =
        rows({{"a", test::running()}, {"b", test::done()}, {"c", failed("x")}, {"d", test::running()}, {"e", cancelled()}});
    clear_finished_downloads(downloads);
    ASSERT_EQ(downloads.size(), 2u);
    EXPECT_EQ(downloads[0].url, "a");
    EXPECT_EQ(downloads[1].url, "d");
}

// The rows are made by hand and no transfer runs behind them, so their states and counters stay as
// set until a button changes them.
class DownloadsPage : public test::BrowsePagesTest {
protected:
    // A row with a title, a path under the test folder and its counters.
    DownloadEntry row(std::uint64_t id, std::string title, DownloadStatus status, std::uint64_t done,
                      std::uint64_t total) {
        DownloadEntry d = test::download_row(id, std::move(status));
        d.title = std::move(title);
        // The address comes from the title, so rows with different titles count as different
        // downloads.
        d.url = "http://server/" + d.title;
        d.path = root / "Downloads" / (d.title + ".mp4");
        // The counters are reached through pointers and written with store, because a running
        // download updates them while the page reads them.
        d.done_bytes->store(done);
        d.total_bytes->store(total);
        // Uses the real clock, so the speed on the page varies from run to run. Checks of a
        // running row therefore compare a part of its text.
        d.started = DownloadClock::now();
        return d;
    }
};

TEST_F(DownloadsPage, EmptyListAndTheDefaultFolder) {
    App a = fresh_app();
    a.page = Page::Downloads;
    // A folder setting made of spaces counts as unset, and the page must show the default folder
    // in its place.
    a.shared->settings.download_folder = "   ";
    start(std::move(a));
    EXPECT_TRUE(shows("Nothing downloaded yet.")) << all_texts();
    EXPECT_TRUE(shows("Folder: " + default_settings().download_folder)) << all_texts();

    // The button creates the folder, then hands it to the file manager (a stand-in here).
    const std::filesystem::path bin = root / "bin";
    std::filesystem::create_directories(bin);
    test::write_script(bin / "xdg-open", test::list_arguments_to(root / "opened"));
    // The new folder comes first, so its xdg-open is found before an installed one. The system
    // folders stay in the path for the commands the script itself needs.
    setenv("PATH", (bin.string() + ":/usr/bin:/bin").c_str(), 1);
    // Neither level exists yet, so creating the last folder alone would not be enough.
    const std::filesystem::path folder = root / "made" / "here";
    app().shared->settings.download_folder = folder.string();
    window.run_frame();
    ASSERT_TRUE(window.click(" Open downloads folder ")) << all_texts();
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    // The file manager is another process and may write its arguments after the click has
    // returned, so the test waits up to ten seconds for the file.
    test::wait_until([&] { return std::filesystem::exists(root / "opened"); }, 10s);
    EXPECT_EQ(test::read_lines(root / "opened"), std::vector<std::string>{folder.string()});
}

TEST_F(DownloadsPage, RowsNewestFirstWithTheButtonsOfTheirState) {
    App a = fresh_app();
    use_player(a);
    a.page = Page::Downloads;
    // The list is filled from oldest to newest, the reverse of the order expected on screen. Alpha
    // has no known total, yet as a finished row it shows its size from the bytes done.
    a.downloads.push_back(row(1, "Alpha", test::done(), 1'234'567'890, 0));
    a.downloads.push_back(row(2, "Bravo", failed("Server returned 404 Not Found"), 0, 0));
    a.downloads.push_back(row(3, "Charlie", test::running(), 5'000'000, 10'000'000));
    a.downloads.push_back(row(4, "Delta", cancelled(), 0, 0));
    a.downloads.push_back(row(5, "Echo", test::running(), 0, 0));
    start(std::move(a));

    // Newest first: Echo above Delta above ... above Alpha.
    float last = -1.0f;
    for (const char* title : {"Echo", "Delta", "Charlie", "Bravo", "Alpha"}) {
        const float y = at(title).min_y;
        EXPECT_GT(y, last) << title;
        last = y;
    }
    EXPECT_TRUE(shows("Downloaded 1.23 GB")) << all_texts();
    EXPECT_TRUE(shows("Failed: Server returned 404 Not Found"));
    EXPECT_TRUE(shows("Cancelled"));
    // Charlie has 5'000'000 of 10'000'000 bytes. Echo runs too, but its total is 0, so no
    // percentage can be worked out for it.
    EXPECT_TRUE(shows("50%")) << "the known size shows its percentage: " << all_texts();
    EXPECT_TRUE(shows_part("Downloading… 5.0 MB of 10.0 MB")) << all_texts();
    EXPECT_TRUE(shows_part("Downloading… 0 B")) << all_texts();
    EXPECT_TRUE(shows((root / "Downloads" / "Alpha.mp4").string())) << all_texts();
    EXPECT_TRUE(window.last_requests().repaint) << "the bar of unknown size keeps the frames coming";

    // Two running rows: two Cancel buttons; three ended rows: three Remove buttons; one Play.
    const auto texts = window.visible_texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Cancel"), 2) << all_texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Remove from list"), 3);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "▶ Play"), 1);

    // Cancel sits on the row's line: the first one drawn is Echo's.
    const auto cancel = at(" Cancel ");
    // The button must end below the top of Echo's title and begin above the top of Delta's, which
    // places it on Echo's row without fixing its exact height.
    EXPECT_GT(cancel.max_y, at("Echo").min_y);
    EXPECT_LT(cancel.min_y, at("Delta").min_y);
    ASSERT_TRUE(window.click(" Cancel "));
    // Positions in the list are oldest first, so the topmost row on the page is the last one here.
    // Cancel sets the row's flag; the row itself keeps its running state.
    EXPECT_TRUE(app().downloads[4].cancel->load()) << "Echo's flag";
    EXPECT_FALSE(app().downloads[2].cancel->load()) << "not Charlie's";

    // Alpha is the one row with this button, because it alone finished successfully. The player
    // gets the path of the file, not the address it came from.
    ASSERT_TRUE(window.click(" ▶ Play "));
    EXPECT_EQ(player_arguments(), std::vector<std::string>{(root / "Downloads" / "Alpha.mp4").string()});
    EXPECT_EQ(app().status, "Opening Alpha…");

    // The first Remove drawn is Delta's (Echo is still running).
    ASSERT_TRUE(window.click(" Remove from list "));
    std::vector<std::uint64_t> ids;
    for (const DownloadEntry& d : app().downloads) ids.push_back(d.id);
    // Row 4 is gone and the others keep their order, so removing a row by its place on screen
    // would have hit the wrong entry.
    EXPECT_EQ(ids, (std::vector<std::uint64_t>{1, 2, 3, 5}));

    ASSERT_TRUE(window.click(" Clear finished "));
    ids.clear();
    for (const DownloadEntry& d : app().downloads) ids.push_back(d.id);
    // Rows 1 and 2 ended and are dropped. Echo, row 5, stays although its cancel flag is set,
    // because the state decides and not the flag.
    EXPECT_EQ(ids, (std::vector<std::uint64_t>{3, 5})) << "the running rows stay, in their order";
    EXPECT_FALSE(shows("Alpha")) << "gone in the same frame";
}

}  // namespace
}  // namespace morvane
