// The naming rules of downloads and the texts of the download start.
#include <gtest/gtest.h>

#include "download_test_support.hpp"
#include "model/settings_io.hpp"

namespace morvane {
namespace {

namespace fs = std::filesystem;

using test::DownloadBench;
using test::folder_names;

TEST(DownloadKind, ExtensionAndModeFromTheAddress) {
    struct Case {
        const char* what;
        const char* url;
        const char* extension;
        bool ffmpeg;
    } cases[] = {
        {"query and fragment cut, upper case lowered", "http://h/films/Big%20Film.MKV?token=ab#t", "mkv", false},
        {"m3u8 in any case is FFmpeg into mp4", "http://h/live/index.M3U8?x=1", "mp4", true},
        {"fragment before query", "http://h/a.avi#x?y.mkv", "avi", false},
        {"five characters", "http://h/video.mpeg4", "mpeg4", false},
        {"six characters", "http://h/video.mpeg42", "mp4", false},
        {"no dot", "http://h/video", "mp4", false},
        {"nothing after the dot", "http://h/video.", "mp4", false},
        {"other character", "http://h/file.tar-gz", "mp4", false},
        {"dot only in the host", "http://example.com/stream", "mp4", false},
        {"dot in a folder, not the file", "http://h/v1.2/film", "mp4", false},
        {"local path with backslashes", "C:\\films\\Film.Ts", "ts", false},
        {"backslash after the last dot", "C:\\a.b\\film", "mp4", false},
        {"non-ASCII letter", "http://h/film.m\xc3\xa4v", "mp4", false},
        {"empty address", "", "mp4", false},
    };
    for (const auto& c : cases) {
        DownloadKind k = download_kind(c.url);
        EXPECT_EQ(k.extension, c.extension) << c.what;
        EXPECT_EQ(k.use_ffmpeg, c.ffmpeg) << c.what;
    }
}

TEST(DownloadName, SanitisedTitleOrDownload) {
    struct Case {
        const char* title;
        const char* name;
    } cases[] = {
        {"", "Download"},
        {"   ", "Download"},
        {"...", "Download"},
        {"News: 20/20?", "News_ 20_20_"},
        {"  Film...  ", "Film"},
        {"Am\xc3\xa9lie", "Am\xc3\xa9lie"},
        {"a\tb", "a_b"},
    };
    for (const auto& c : cases) EXPECT_EQ(download_base_name(c.title), c.name) << c.title;
}

TEST(DownloadTarget, NumbersPastTakenNamesAndPartialFiles) {
    test::TempHome home;
    const auto folder = home.root();
    test::write_file(folder / "Film.mp4.part", "x");
    auto first = reserve_download_path(folder, "Film", "mp4");
    EXPECT_EQ(first.path, folder / "Film (2).mp4");
    EXPECT_TRUE(first.reserved);
    EXPECT_TRUE(fs::exists(folder / "Film (2).mp4.part")) << "the name is held by its partial file";

    test::write_file(folder / "Show.ts", "x");
    test::write_file(folder / "Show (2).ts", "x");
    EXPECT_EQ(reserve_download_path(folder, "Show", "ts").path, folder / "Show (3).ts");

    EXPECT_EQ(reserve_download_path(folder, "a.b", "mkv").path, folder / "a.b.mkv");
    EXPECT_EQ(reserve_download_path(folder, "a.b", "mkv").path, folder / "a.b (2).mkv")
        << "a second start of the same title while the first holds its name";

    fs::create_directory(folder / "Dir.mp4");
    EXPECT_EQ(reserve_download_path(folder, "Dir", "mp4").path, folder / "Dir (2).mp4") << "a folder takes the name too";
}

TEST(ContentLength, StrictDecimal) {
    struct Case {
        const char* value;
        std::optional<std::uint64_t> expected;
    } cases[] = {
        {"1024", 1024},
        {"+1024", 1024},
        {"  77 ", 77},
        {"0", 0},
        {"18446744073709551615", 18446744073709551615ull},
        {"18446744073709551616", std::nullopt},
        {"12a", std::nullopt},
        {"-5", std::nullopt},
        {"++5", std::nullopt},
        {"+", std::nullopt},
        {"", std::nullopt},
        {"1 2", std::nullopt},
        {"0x10", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_content_length(c.value), c.expected) << '"' << c.value << '"';
}

TEST(DownloadTexts, WriteError) {
    EXPECT_EQ(write_error_text(ENOSPC).rfind("Could not write the file (is the disk full?): ", 0), 0u);
    EXPECT_NE(write_error_text(ENOSPC).find("(os error 28)"), std::string::npos);
}

TEST(StartDownload, RefusedRequestsLeaveNoTrace) {
    DownloadBench b;
    auto blank = b.start("Film", " \t\u00a0 ");
    EXPECT_TRUE(blank.error);
    EXPECT_EQ(blank.status, "This item has no address to download from.");
    EXPECT_FALSE(fs::exists(b.folder)) << "no folder is made for a refused request";

    // A folder that is a file cannot be made.
    test::write_file(b.home.root() / "taken", "x");
    b.shared->settings.download_folder = (b.home.root() / "taken" / "sub").string();
    auto no_folder = b.start("Film", "/nowhere/film.mp4");
    EXPECT_TRUE(no_folder.error);
    EXPECT_EQ(no_folder.status.rfind("Could not create the download folder: ", 0), 0u) << no_folder.status;
    EXPECT_TRUE(b.downloads.empty());
    EXPECT_EQ(b.next_id, 0u) << "no id is used";
}

TEST(StartDownload, FirstRowTextsAndDuplicates) {
    DownloadBench b;
    test::Gate gate;
    test::LocalServer server;
    server.before_stop = [&] { gate.open(); };
    const std::string body = test::known_bytes(1000);
    server.server.Get("/held.mp4", [&](const httplib::Request&, httplib::Response& res) {
        gate.wait();
        res.set_content(body, "video/mp4");
    });
    server.start();
    const std::string url = server.url("/held.mp4");

    auto first = b.start("Film", "  " + url + "\n");
    ASSERT_FALSE(first.error) << first.status;
    ASSERT_EQ(b.downloads.size(), 1u);
    const auto& row = b.downloads[0];
    EXPECT_EQ(row.id, 1u);
    EXPECT_EQ(row.url, url) << "stored trimmed";
    EXPECT_EQ(row.path, b.folder / "Film.mp4");
    EXPECT_EQ(first.status, "Downloading Film to " + (b.folder / "Film.mp4").string());
    EXPECT_TRUE(download_status(row).running());
    EXPECT_FALSE(download_finished_at(row).has_value());

    auto again = b.start("Other title", url);
    EXPECT_TRUE(again.error);
    EXPECT_EQ(again.status, "This is already downloading.");
    auto other_case = b.start("Film", server.url("/HELD.mp4"));
    EXPECT_FALSE(other_case.error) << "only the same bytes count as the same address";
    EXPECT_EQ(b.downloads.back().path, b.folder / "Film (2).mp4") << "the first still holds Film.mp4";
    test::wait_for_end(b.downloads.back());

    gate.open();
    EXPECT_EQ(test::wait_for_end(b.downloads[0]), test::done());
    EXPECT_TRUE(download_finished_at(b.downloads[0]).has_value());
    auto after = b.start("Film", url);
    ASSERT_FALSE(after.error) << after.status;
    EXPECT_EQ(b.downloads.back().id, 3u);
    EXPECT_EQ(b.downloads.back().path, b.folder / "Film (2).mp4") << "the failed one left nothing behind";
    EXPECT_EQ(test::wait_for_end(b.downloads.back()), test::done());
    EXPECT_EQ(test::read_file(b.folder / "Film (2).mp4"), body);
    EXPECT_EQ(folder_names(b.folder), (std::set<std::string>{"Film.mp4", "Film (2).mp4"}));
}

TEST(StartDownload, FolderSetting) {
    DownloadBench b;
    test::write_file(b.home.root() / "film.avi", "abc");
    const std::string source = (b.home.root() / "film.avi").string();

    b.shared->settings.download_folder = " \t ";
    const fs::path fallback = default_settings().download_folder;
    ASSERT_EQ(fallback.parent_path(), b.home.root() / "home" / "Videos");
    EXPECT_EQ(test::status_text(b.run("Blank folder", source)), "Done");
    EXPECT_EQ(b.downloads.back().path, fallback / "Blank folder.avi");

    b.shared->settings.download_folder = (b.home.root() / " spaced ").string();
    EXPECT_EQ(test::status_text(b.run("Spaced", source)), "Done");
    EXPECT_EQ(b.downloads.back().path, b.home.root() / " spaced " / "Spaced.avi") << "used as stored, blanks kept";
    EXPECT_EQ(test::read_file(b.downloads.back().path), "abc");
}

TEST(StartDownload, RowOutlivesItsRemoval) {
    DownloadBench b;
    test::Gate gate;
    test::LocalServer server;
    server.before_stop = [&] { gate.open(); };
    server.server.Get("/f.mp4", [&](const httplib::Request&, httplib::Response& res) {
        gate.wait();
        res.set_content(test::known_bytes(300000), "video/mp4");
    });
    server.start();
    ASSERT_FALSE(b.start("Gone", server.url("/f.mp4")).error);
    // Keep only the status cell, as a page would while the row leaves the list.
    auto status = b.downloads[0].status;
    b.downloads.clear();
    gate.open();
    DownloadEntry probe;
    probe.status = status;
    EXPECT_EQ(test::wait_for_end(probe), test::done());
    EXPECT_EQ(folder_names(b.folder), std::set<std::string>{"Gone.mp4"});
}

}  // namespace
}  // namespace morvane
