// m3u8 downloads through the real FFmpeg (a VOD playlist generated here), and through stub
// programs where an exact exit status or argument list matters.
#include <gtest/gtest.h>

#include "download_test_support.hpp"
#include "platform/process.hpp"
#include "recorder/ffmpeg.hpp"
#include "support/stub_program.hpp"

namespace morvane {
namespace {

namespace fs = std::filesystem;

using test::DownloadBench;
using test::folder_names;
using Names = std::set<std::string>;

// A VOD playlist of `seconds` of test picture and tone in half-second segments.
void make_hls(const fs::path& dir, int seconds) {
    fs::create_directories(dir);
    auto ffmpeg = find_ffmpeg();
    // A failed ASSERT here leaves only this function, so the calling test still runs on.
    ASSERT_TRUE(ffmpeg.has_value()) << "the tests need ffmpeg on PATH";
    const std::string d = std::to_string(seconds);
    // Ten pictures a second with a key frame every five gives one each half second, which is where
    // the 0.5 second segments can be cut.
    auto p = Process::start(*ffmpeg, {"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                                      "testsrc=duration=" + d + ":size=160x120:rate=10", "-f", "lavfi", "-i",
                                      "sine=frequency=440:duration=" + d, "-c:v", "libx264", "-preset", "ultrafast",
                                      "-g", "5", "-c:a", "aac", "-f", "hls", "-hls_time", "0.5", "-hls_playlist_type",
                                      "vod", "-hls_segment_filename", (dir / "seg%03d.ts").string(),
                                      (dir / "index.m3u8").string()});
    ASSERT_TRUE(p) << p.error();
    auto code = (*p)->wait(std::chrono::milliseconds(60000));
    ASSERT_TRUE(code && *code == 0) << "generating the playlist failed";
}

// Serves the playlist folder under /hls/, each segment after `delay`.
void serve_hls(test::LocalServer& server, const fs::path& dir, std::chrono::milliseconds delay,
               std::shared_ptr<std::atomic<bool>> stopping) {
    // Captures copies, because the handler runs on the server's threads after serve_hls has
    // returned.
    server.server.Get("/hls/(.*)", [dir, delay, stopping](const httplib::Request& req, httplib::Response& res) {
        const fs::path file = dir / std::string(req.matches[1]);
        if (!fs::is_regular_file(file)) {
            res.status = 404;
            return;
        }
        if (file.extension() == ".ts") {
            // Waits in steps of 10 ms so that a stopping server is not held up for the rest of the
            // delay.
            for (auto waited = std::chrono::milliseconds(0); waited < delay && !*stopping;
                 waited += std::chrono::milliseconds(10))
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        res.set_content(test::read_file(file), file.extension() == ".ts" ? "video/mp2t" : "application/vnd.apple.mpegurl");
    });
    // Raised before the server stops, so that handlers still in their delay finish soon.
    server.before_stop = [stopping] { *stopping = true; };
    server.start();
}

TEST(FfmpegDownload, SavesAVodPlaylist) {
    DownloadBench b;
    make_hls(b.home.root() / "hls", 3);
    test::LocalServer server;
    serve_hls(server, b.home.root() / "hls", std::chrono::milliseconds(0), std::make_shared<std::atomic<bool>>(false));
    // The address ends in a query, so the playlist has to be recognised by its path; the saved
    // name still ends in .mp4.
    EXPECT_EQ(b.run("Episode 1", server.url("/hls/index.m3u8?token=abc")), test::done());
    const auto& row = b.downloads[0];
    EXPECT_EQ(row.path, b.folder / "Episode 1.mp4");
    EXPECT_EQ(folder_names(b.folder), Names{"Episode 1.mp4"}) << "the name-holding partial file is gone";
    const auto size = fs::file_size(row.path);
    EXPECT_GT(size, 1000u);
    EXPECT_EQ(row.done_bytes->load(), size);
    // The total stays 0 here even after success, while done_bytes ends at the size of the file.
    EXPECT_EQ(row.total_bytes->load(), 0u);
    EXPECT_EQ(b.repaints->load(), 1) << "only the end asks for a repaint";
}

TEST(FfmpegDownload, MissingPlaylistFailsAndLeavesNothing) {
    DownloadBench b;
    test::LocalServer server;
    // The folder "none" is never created, so the playlist request gets a 404.
    serve_hls(server, b.home.root() / "none", std::chrono::milliseconds(0), std::make_shared<std::atomic<bool>>(false));
    EXPECT_EQ(b.run("Gone", server.url("/hls/index.m3u8")), test::failed("FFmpeg could not save this video."));
    EXPECT_EQ(folder_names(b.folder), Names{});
}

// Starts a download slow enough to be cancelled midway: 20 seconds make about 40 segments, and at
// 300 ms each they take about 12 seconds when fetched one after another.
class SlowHls : public ::testing::Test {
protected:
    void SetUp() override {
        make_hls(b.home.root() / "hls", 20);
        serve_hls(server, b.home.root() / "hls", std::chrono::milliseconds(300), stopping);
        ASSERT_FALSE(b.start("Slow", server.url("/hls/index.m3u8")).error);
    }
    // Members are destroyed in reverse order, so the server goes before the bench that holds the
    // folder it serves.
    DownloadBench b;
    std::shared_ptr<std::atomic<bool>> stopping = std::make_shared<std::atomic<bool>>(false);
    test::LocalServer server;
};

TEST_F(SlowHls, CancelKillsFfmpegAndRemovesItsOutput) {
    auto& row = b.downloads[0];
    // Cancels only once bytes have arrived, so that there is a running FFmpeg to end and a file to
    // remove.
    ASSERT_TRUE(test::wait_until([&] { return row.done_bytes->load() > 0; })) << "FFmpeg wrote nothing";
    EXPECT_TRUE(fs::exists(row.path));
    row.cancel->store(true);
    EXPECT_EQ(test::wait_for_end(row), test::cancelled());
    EXPECT_EQ(folder_names(b.folder), Names{});
    // The process pointer is shared with the download's thread and is read under its mutex. It
    // must be empty once the download has ended.
    std::lock_guard lock(row.ffmpeg->mutex);
    EXPECT_EQ(row.ffmpeg->process, nullptr);
}

TEST_F(SlowHls, CancelAllKillsFfmpegAtOnce) {
    auto& row = b.downloads[0];
    std::shared_ptr<Process> child;
    ASSERT_TRUE(test::wait_until([&] {
        std::lock_guard lock(row.ffmpeg->mutex);
        // Keeps a share of the process of its own, so the child can still be asked for its state
        // after the download lets go of it.
        child = row.ffmpeg->process;
        return child != nullptr;
    }));
    cancel_all_downloads(b.downloads);
    // By the time it returns the child has ended and its output is gone.
    EXPECT_TRUE(child->try_wait().has_value());
    EXPECT_FALSE(fs::exists(row.path));
    EXPECT_EQ(test::wait_for_end(row), test::cancelled());
    EXPECT_EQ(folder_names(b.folder), Names{});
}

// A folder of its own with a stub "ffmpeg" as the only program on PATH.
class StubFfmpeg : public ::testing::Test {
protected:
    // PATH holds this one folder, so scripts must make do with what the shell has built in, such
    // as printf. An empty script installs nothing, and the search for ffmpeg then fails.
    void install(const std::string& script) {
        const fs::path dir = b.home.root() / "bin";
        fs::create_directories(dir);
        if (!script.empty()) test::write_script(dir / "ffmpeg", script);
        b.home.env().set("PATH", dir.c_str());
    }
    DownloadBench b;
};

TEST_F(StubFfmpeg, ArgumentsAndSuccess) {
    const fs::path args = b.home.root() / "args.txt";
    // The loop leaves the last argument, the output file, in "last". The script then lists its
    // arguments one to a line and writes four bytes as the video.
    install("for a; do last=$a; done\nprintf '%s\\n' \"$@\" > '" + args.string() + "'\nprintf data > \"$last\"\n");
    const std::string url = "http://127.0.0.1:1/live/u/p/7.m3u8?x=1";
    EXPECT_EQ(b.run("Stub", url), test::done());
    const fs::path dest = b.folder / "Stub.mp4";
    // "-map 0" takes every stream of the input, "-c copy" keeps them without encoding again, and
    // "-y" stops FFmpeg from asking about an existing file.
    EXPECT_EQ(test::read_file(args), "-hide_banner\n-loglevel\nerror\n-y\n-i\n" + url + "\n-map\n0\n-c\ncopy\n" +
                                         dest.string() + "\n");
    EXPECT_EQ(test::read_file(dest), "data");
}

// Success takes both an exit status of 0 and a file that is not empty. Each case breaks one of the
// two, and what was written must be removed.
TEST_F(StubFfmpeg, FailedRunsEndFailedWithoutAFile) {
    struct Case {
        const char* what;
        const char* script;
    } cases[] = {
        {"exit 0, nothing written", "exit 0\n"},
        {"exit 0, empty file", "for a; do last=$a; done\n: > \"$last\"\nexit 0\n"},
        {"exit 1 after writing part of it", "for a; do last=$a; done\nprintf half > \"$last\"\nexit 1\n"},
    };
    for (const auto& c : cases) {
        install(c.script);
        EXPECT_EQ(b.run("Stub", "/films/x.m3u8"), test::failed("FFmpeg could not save this video.")) << c.what;
        EXPECT_EQ(folder_names(b.folder), Names{}) << c.what;
    }
}

// Without the program, the message names what is needed instead of reporting a failed save, and no
// file stays behind to hold the name.
TEST_F(StubFfmpeg, NoFfmpegFound) {
    install("");
    EXPECT_EQ(b.run("None", "http://127.0.0.1:1/a.m3u8"),
              test::failed("FFmpeg is needed for this kind of download and could not be found."));
    EXPECT_EQ(folder_names(b.folder), Names{});
}

}  // namespace
}  // namespace morvane
