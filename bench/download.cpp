// One 500 MB HTTP download from a local server: our worker writing the film to a file next to
// the curl program writing the same body to /dev/null and to a file, in the same run. The ratios
// are what the worker's copying (callbacks, counters, the partial file and its rename) costs.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "bench_support.hpp"
#include "downloads/worker.hpp"
#include "platform/process.hpp"

namespace {

namespace fs = std::filesystem;
using namespace morvane;

// Times a local HTTP transfer of one fixed body, through run_download and through a curl child
// process. The first call of server() starts the server on its own thread, and the first call of
// bench_folder() makes the folder for the written files; the three benchmarks share both. The URL
// is asked for before the timed loop, so starting the server is not measured, and a written file
// is deleted with the clock paused. main then prints the ratios and removes the folder.
constexpr std::size_t kBodyBytes = 500u * 1000 * 1000;
constexpr std::size_t kBlock = 1024 * 1024;

// Serves /film.mp4: kBodyBytes with a Content-Length, built from one repeated block.
class BodyServer {
public:
    BodyServer() : block_(kBlock, '\0') {
        // Varied bytes rather than zeros: the cast keeps the low eight bits of the shifted
        // product, so i = 1 gives 2654435761 >> 13 = 324027, stored as 187.
        for (std::size_t i = 0; i < block_.size(); ++i) block_[i] = static_cast<char>((i * 2654435761u) >> 13);
        server_.Get("/film.mp4", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(kBodyBytes, "video/mp4",
                                     [this](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                         const std::size_t at = offset % kBlock;
                                         // A piece stops at the block's end at the latest, so the
                                         // write never reads past block_. At offset 1,500,000,
                                         // `at` is 451,424 and n at most 597,152.
                                         const std::size_t n = std::min({length, kBlock - at, kBlock});
                                         return sink.write(block_.data() + at, n);
                                     });
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~BodyServer() {
        // Stopping makes listen_after_bind return, which the join waits for; only then may block_
        // and server_, which the handler uses, be destroyed.
        server_.stop();
        thread_.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/film.mp4"; }

private:
    std::string block_;
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

BodyServer& server() {
    static BodyServer s;
    return s;
}

fs::path bench_folder() {
    static const fs::path folder = [] {
        std::string templ = (fs::temp_directory_path() / "morvane-bench-download-XXXXXX").string();
        // mkdtemp fills in the X's in place, so templ holds the real path afterwards.
        if (mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        return fs::path(templ);
    }();
    return folder;
}

void BM_WorkerHttpDownload(benchmark::State& state) {
    const std::string url = server().url();
    const fs::path dest = bench_folder() / "film.mp4";
    for (auto _ : state) {
        DownloadEntry row = new_download_entry(1, "Film", url, dest);
        run_download(download_job(row, false, [] {}));
        if (!std::holds_alternative<DownloadStatus::Done>(download_status(row).state)) {
            state.SkipWithError("the download did not finish");
            break;
        }
        state.PauseTiming();
        fs::remove(dest);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBodyBytes));
}

// curl writing to `out`: /dev/null (the raw transfer), or a file in the same folder as ours (the
// transfer plus the same disk writes).
void run_curl(benchmark::State& state, const std::string& out) {
    const std::string url = server().url();
    for (auto _ : state) {
        // Starting the process is inside the timed part. With -f an HTTP error gives a non-zero
        // exit code, which the check below turns into a failed benchmark.
        auto p = Process::start("/usr/bin/curl", {"-s", "-f", "-o", out, url});
        if (!p) {
            state.SkipWithError(p.error().c_str());
            break;
        }
        auto code = (*p)->wait();
        if (!code || *code != 0) {
            state.SkipWithError("curl failed");
            break;
        }
        if (out != "/dev/null") {
            state.PauseTiming();
            fs::remove(out);
            state.ResumeTiming();
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBodyBytes));
}

void BM_CurlToDevNull(benchmark::State& state) { run_curl(state, "/dev/null"); }
void BM_CurlToFile(benchmark::State& state) { run_curl(state, (bench_folder() / "curl.mp4").string()); }

// Wall-clock time, since the transfer runs largely in other threads or a child process. Three
// iterations in the five default repetitions make 15 downloads, or 7.5 GB, per benchmark.
BENCHMARK(BM_CurlToDevNull)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_CurlToFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_WorkerHttpDownload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    const int status = morvane::bench::run_benchmarks(argc, argv,
                                                      {
                                                          {"BM_WorkerHttpDownload", "BM_CurlToFile", 0, ""},
                                                          {"BM_WorkerHttpDownload", "BM_CurlToDevNull", 0, ""},
                                                      });
    std::error_code ec;
    // bench_folder() makes the folder now if no benchmark asked for it; with ec a failed removal
    // is ignored instead of thrown.
    fs::remove_all(bench_folder(), ec);
    return status;
}
