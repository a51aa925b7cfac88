// Recordings with the real FFmpeg from a local HTTP server that serves a generated MPEG-TS stream
// at about its own pace, as a live channel would.
#include <httplib.h>

#include <algorithm>

#include "model/local_time.hpp"
#include "model/timers_io.hpp"
#include "platform/process.hpp"
#include "recorder/ffmpeg.hpp"
#include "recorder/recording.hpp"
#include "recorder/scheduler.hpp"
#include "recorder_test_support.hpp"
#include "support/local_server.hpp"
#include "support/process_output.hpp"

namespace morvane {
namespace {

using namespace test;

// Both the length of the generated source and the divisor that gives the server's pace.
constexpr int stream_seconds = 20;

// A status of -1 means that the program didn't start or gave no exit status; err then holds the
// start error or what the program wrote.
struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

RunResult run(const fs::path& program, const std::vector<std::string>& args) {
    RunResult r;
    auto p = Process::start(program, args, {StdStream::Null, StdStream::Pipe, StdStream::Pipe});
    if (!p) {
        r.err = p.error();
        return r;
    }
    // Both pipes are drained at the same time. Read one after the other, a child that fills the
    // second pipe would block while this side waits for the first to close.
    std::thread err_reader([&] { r.err = read_all((*p)->take_stderr()); });
    r.out = read_all((*p)->take_stdout());
    // The join comes before r is returned, since the reader thread writes into r.err.
    err_reader.join();
    auto st = (*p)->wait(std::chrono::milliseconds(120000));
    r.status = st ? *st : -1;
    return r;
}

// Generates a short test stream with FFmpeg and serves it over local HTTP. No scheduler thread
// runs here: the tests call scheduler_pass themselves, so they decide when finished recordings are
// collected.
class RealFfmpeg : public RecorderTest {
protected:
    void SetUp() override {
        RecorderTest::SetUp();
        // Has to come before find_ffmpeg, which searches the PATH in force at the time of the
        // call.
        use_system_path();
        auto ffmpeg = find_ffmpeg();
        ASSERT_TRUE(ffmpeg) << "ffmpeg is installed by scripts/install-deps.sh";
        ffmpeg_ = *ffmpeg;
        ffprobe_ = ffmpeg_.parent_path() / "ffprobe";
        source_ = dir() / "source.ts";
        auto made = run(ffmpeg_, {"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                                  "testsrc=duration=" + std::to_string(stream_seconds) + ":size=320x240:rate=25", "-f",
                                  "lavfi", "-i", "sine=frequency=440:duration=" + std::to_string(stream_seconds), "-c:v",
                                  "mpeg2video", "-b:v", "600k", "-c:a", "mp2", "-f", "mpegts", source_.string()});
        // A fatal failure in SetUp keeps the test body from running, so no test records from a
        // missing source.
        ASSERT_EQ(made.status, 0) << made.err;
        stream_ = read_file(source_);

        // This is the one route, with any account but the fixed name 1.ts. Other paths get the
        // server's 404, which the failure test relies on.
        server_.server.Get(R"(/live/(\w+)/(\w+)/1\.ts)", [this](const httplib::Request&, httplib::Response& res) {
            // Taken for each request, so every client gets the stream from its beginning at its
            // own pace.
            auto begun = std::chrono::steady_clock::now();
            // httplib calls this again after each write, with offset at the number of bytes sent
            // so far.
            res.set_chunked_content_provider("video/mp2t", [this, begun](std::size_t offset, httplib::DataSink& sink) {
                const double rate = static_cast<double>(stream_.size()) / stream_seconds;
                for (;;) {
                    if (offset >= stream_.size()) {
                        sink.done();
                        return true;
                    }
                    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
                    // Half a second ahead of real time, like a server's buffer.
                    const auto allowed = static_cast<std::size_t>((elapsed + 0.5) * rate);
                    if (allowed > offset) {
                        const std::size_t n = std::min<std::size_t>({allowed - offset, 32768, stream_.size() - offset});
                        return sink.write(stream_.data() + offset, n);
                    }
                    // Ends the wait when the client has gone, as it does when a recording is
                    // stopped early.
                    if (!sink.is_writable()) return false;
                    std::this_thread::sleep_for(20ms);
                }
            });
        });
        server_.start();
    }
    void TearDown() override {
        {
            // Stops what a failed test may have left running before the base class cleans up.
            std::lock_guard lock(shared_.mutex);
            stop_all_recordings(shared_.recordings);
        }
        RecorderTest::TearDown();
    }

    std::string address(const std::string& path) const { return server_.url(path); }

    double duration_of(const fs::path& file) {
        // These options make ffprobe print the bare number without section or key names, so the
        // output can be converted directly.
        auto r = run(ffprobe_, {"-v", "error", "-show_entries", "format=duration", "-of", "default=nw=1:nk=1", file.string()});
        EXPECT_EQ(r.status, 0) << r.err;
        // After a failed run there may be no number, and std::stod would throw on empty text.
        return r.status == 0 ? std::stod(r.out) : 0.0;
    }
    void expect_decodes(const fs::path& file) {
        // Decodes the whole file and throws the result away.
        auto r = run(ffmpeg_, {"-hide_banner", "-v", "error", "-i", file.string(), "-f", "null", "-"});
        EXPECT_EQ(r.status, 0) << r.err;
    }

    RecorderShared shared_;
    fs::path ffmpeg_, ffprobe_, source_;
    std::string stream_;
    LocalServer server_;  // last: it stops before the stream it serves goes
};

TEST_F(RealFfmpeg, TimedRecordingHasAboutThePlannedLength) {
    std::string path;
    {
        std::lock_guard lock(shared_.mutex);
        auto r = start_recording(shared_.recordings, 1, "Test Card", address("/live/alice/s3cretpw/1.ts"), 4, "Clock",
                                 (dir() / "rec").string(), std::nullopt);
        ASSERT_TRUE(r.ok()) << r.error();
        path = *r;
    }
    wait_all_ended(shared_);
    // The saved message is put out by the pass that finds the recording ended, hence the wait
    // before it.
    scheduler_pass(shared_, local_now());
    ASSERT_EQ(shared_.messages.size(), 1u);
    EXPECT_EQ(shared_.messages[0], "Recording of Test Card saved: " + path);
    const double seconds = duration_of(path);
    // The limits leave room around the planned 4 seconds, since a copied stream isn't cut to the
    // exact moment and the server sends its first half second at once.
    EXPECT_GT(seconds, 3.0);
    EXPECT_LT(seconds, 5.5);
    expect_decodes(path);
}

TEST_F(RealFfmpeg, NotFoundGivesTheFailureWithOnlyTheServer) {
    // Every form an account can take in a stream address; the server answers 404 to each.
    const std::string authority = server_.origin().substr(std::string("http://").size());
    const struct {
        const char* form;
        std::string url;
    } forms[] = {
        {"Xtream", address("/live/alice/s3cretpw/404.ts")},
        {"hls path", address("/hls/alice/s3cretpw/1.ts")},
        {"user info", "http://alice:s3cretpw@" + authority + "/news.ts"},
        {"query token", address("/play/news.ts?token=s3cretpw&user=alice")},
    };
    std::uint64_t id = 0;
    for (const auto& f : forms) {
        Timer t;
        t.id = ++id;
        // The timer's id doubles as its channel, so the four recordings run side by side on
        // different channels.
        t.channel_id = id;
        t.channel_name = f.form;
        t.stream_url = f.url;
        t.start = local_now();
        t.minutes = 5;
        t.enabled = true;
        shared_.timers.timers.push_back(t);
    }
    shared_.timers.next_id = id;
    shared_.settings.recording_folder = (dir() / "rec").string();
    scheduler_pass(shared_, local_now());
    // The first pass must have started them all; a failure seen later then comes from FFmpeg's
    // answer and not from the start.
    for (const Timer& t : shared_.timers.timers) ASSERT_EQ(t.status, TimerStatus::Recording) << t.message;
    wait_all_ended(shared_);
    scheduler_pass(shared_, local_now());

    // Of the whole address the scheme, host and port remain, the same for all four forms.
    const std::string expected = server_.origin() + ": Server returned 404 Not Found";
    for (const Timer& t : shared_.timers.timers) {
        EXPECT_EQ(t.status, TimerStatus::Failed) << t.channel_name;
        EXPECT_EQ(t.message, expected) << t.channel_name;
        EXPECT_NE(std::find(shared_.messages.begin(), shared_.messages.end(),
                            "Recording of " + t.channel_name + " failed: " + expected),
                  shared_.messages.end())
            << t.channel_name;
    }
    // Neither the notifications (the last one is the status line) nor timers.json hold the account,
    // apart from the addresses the timers record.
    for (const std::string& text : shared_.messages) {
        EXPECT_EQ(text.find("s3cretpw"), std::string::npos) << text;
        EXPECT_EQ(text.find("alice"), std::string::npos) << text;
    }
    auto saved = timers_from_json(read_file(dir() / "data" / "timers.json"));
    ASSERT_TRUE(saved.has_value());
    // Compared with the list in memory, so the file must hold the final status and message, not
    // the state at the start.
    EXPECT_EQ(saved->timers, shared_.timers.timers);
    // The stored addresses contain the account by design. With them cleared, a match in what is
    // left would come from another field.
    for (Timer& t : saved->timers) t.stream_url.clear();
    const std::string rest = timers_to_json(*saved);
    EXPECT_EQ(rest.find("s3cretpw"), std::string::npos) << rest;
    EXPECT_EQ(rest.find("alice"), std::string::npos) << rest;
}

TEST_F(RealFfmpeg, StoppingEarlyKeepsWhatWasRecorded) {
    Timer t;
    // The same id is given to start_recording below, which ties the recording to this timer and
    // lets the pass set its status.
    t.id = 3;
    t.status = TimerStatus::Recording;
    t.start = local_now();
    t.minutes = 1;
    shared_.timers.timers.push_back(t);
    std::string path;
    {
        std::lock_guard lock(shared_.mutex);
        auto r = start_recording(shared_.recordings, 1, "Test Card", address("/live/alice/s3cretpw/1.ts"), 60, "",
                                 (dir() / "rec").string(), 3);
        ASSERT_TRUE(r.ok()) << r.error();
        path = *r;
    }
    wait_until([&] {
        std::error_code ec;
        // On an error file_size returns the largest possible number, which would pass the
        // comparison, so the error code has to be checked as well.
        return fs::file_size(path, ec) >= 50000 && !ec;
    }, 30s);
    {
        std::lock_guard lock(shared_.mutex);
        // A stop doesn't mean that FFmpeg has finished its file; the wait below covers that before
        // the result is collected.
        ASSERT_TRUE(stop_channel_recording(shared_.recordings, 1));
    }
    wait_all_ended(shared_);
    scheduler_pass(shared_, local_now());
    ASSERT_EQ(shared_.messages.size(), 1u);
    EXPECT_EQ(shared_.messages[0], "Recording of Test Card saved: " + path);
    EXPECT_EQ(shared_.timers.timers[0].status, TimerStatus::Done);
    EXPECT_EQ(shared_.timers.timers[0].message, "Stopped early.");
    // Half a second is a low bar for 50000 bytes; decoding the file then shows that the early stop
    // left it readable.
    EXPECT_GT(duration_of(path), 0.5);
    expect_decodes(path);
}

}  // namespace
}  // namespace morvane
