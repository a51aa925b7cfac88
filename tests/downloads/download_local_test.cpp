// Local-file downloads and the end rules of the worker.
#include <gtest/gtest.h>

#include "download_test_support.hpp"

namespace morvane {
namespace {

namespace fs = std::filesystem;

using test::DownloadBench;
using test::folder_names;
using Names = std::set<std::string>;

TEST(LocalDownload, CopiesTheFileWhole) {
    DownloadBench b;
    // Across several 256 KiB reads, ending with a short one.
    const std::string bytes = test::known_bytes(1024 * 1024 + 123);
    const fs::path source = b.home.root() / "source film.MKV";
    test::write_file(source, bytes);
    EXPECT_EQ(b.run("Local", source.string()), test::done());
    const auto& row = b.downloads[0];
    EXPECT_EQ(row.path, b.folder / "Local.mkv");
    EXPECT_EQ(test::read_file(row.path), bytes);
    EXPECT_EQ(row.total_bytes->load(), bytes.size());
    EXPECT_EQ(row.done_bytes->load(), bytes.size());
    EXPECT_EQ(folder_names(b.folder), Names{"Local.mkv"});
    EXPECT_TRUE(fs::exists(source)) << "the source stays";
}

TEST(LocalDownload, VeryLongTitleStillGetsAFileName) {
    DownloadBench b;
    const fs::path source = b.home.root() / "film.mp4";
    test::write_file(source, "bytes");
    EXPECT_EQ(b.run(std::string(400, 'T'), source.string()), test::done());
    const auto& row = b.downloads[0];
    EXPECT_LE(row.path.filename().string().size(), 255u);
    EXPECT_EQ(test::read_file(row.path), "bytes");
}

TEST(LocalDownload, Failures) {
    DownloadBench b;
    test::write_file(b.home.root() / "empty.mp4", "");
    fs::create_directory(b.home.root() / "folder.mp4");
    const std::string missing = (b.home.root() / "missing.mp4").string();
    struct Case {
        const char* what;
        std::string url;
        std::string expected_prefix;
    } cases[] = {
        {"empty file", (b.home.root() / "empty.mp4").string(), "The server sent an empty file."},
        {"missing file", missing, "Could not open " + missing + ": No such file or directory (os error 2)"},
        {"a folder", (b.home.root() / "folder.mp4").string(), "Could not open "},
        // Only lower-case schemes go over HTTP; this one is opened as a path and fails.
        {"upper-case scheme", "HTTP://127.0.0.1:1/film.mp4", "Could not open HTTP://127.0.0.1:1: "},
    };
    for (const auto& c : cases) {
        const std::string text = test::status_text(b.run(c.what, c.url));
        EXPECT_EQ(text.rfind("Failed: " + c.expected_prefix, 0), 0u) << c.what << ": " << text;
    }
    EXPECT_EQ(folder_names(b.folder), Names{}) << "no partial files stay";
}

TEST(LocalDownload, CredentialsOfAnAddressAreNotShown) {
    DownloadBench b;
    const std::string text =
        test::status_text(b.run("Ftp", "ftp://someone:s3cr3t@example.invalid/movie/someone/s3cr3t/1.mp4"));
    EXPECT_EQ(text.rfind("Failed: Could not open ftp://example.invalid: ", 0), 0u) << text;
    EXPECT_EQ(text.find("s3cr3t"), std::string::npos) << text;
}

TEST(LocalDownload, CancelBeforeTheFirstReadLeavesNothing) {
    test::TempHome home;
    test::write_file(home.root() / "src.mp4", test::known_bytes(5000));
    test::JobCells cells;
    const fs::path dest = home.root() / "out" / "f.mp4";
    fs::create_directories(dest.parent_path());
    test::write_file(partial_path(dest), "");  // as start_download leaves it
    cells.entry.cancel->store(true);
    run_download(cells.job((home.root() / "src.mp4").string(), dest));
    EXPECT_EQ(download_status(cells.entry), test::cancelled());
    EXPECT_TRUE(download_finished_at(cells.entry).has_value());
    EXPECT_EQ(folder_names(dest.parent_path()), Names{});
}

TEST(LocalDownload, UnwritableFolderFailsAtCreate) {
    test::TempHome home;
    test::write_file(home.root() / "src.mp4", "abc");
    test::JobCells cells;
    run_download(cells.job((home.root() / "src.mp4").string(), home.root() / "no such folder" / "f.mp4"));
    const std::string text = test::status_text(download_status(cells.entry));
    EXPECT_EQ(text.rfind("Failed: Could not create the file: ", 0), 0u) << text;
}

TEST(LocalDownload, FinishTimeIsSetBeforeTheStatus) {
    DownloadBench b;
    test::write_file(b.home.root() / "src.mp4", test::known_bytes(2000));
    ASSERT_FALSE(b.start("T", (b.home.root() / "src.mp4").string()).error);
    const auto& row = b.downloads[0];
    // Whenever a final state is visible, so is the finish time.
    ASSERT_TRUE(test::wait_until([&] {
        const bool ended = !download_status(row).running();
        if (ended) {
            EXPECT_TRUE(download_finished_at(row).has_value());
        }
        return ended;
    }));
    EXPECT_GE(*download_finished_at(row), row.started);
}

}  // namespace
}  // namespace morvane
