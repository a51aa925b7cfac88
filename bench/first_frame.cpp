// The program's first frame as a user's desktop starts it: from exec to the end of the first
// buffer swap, and the peak resident memory of that much, next to a bare GLFW + OpenGL 3 + ImGui
// program with the same two fonts at one size, started in turn in the same run. On an empty data
// folder (a fresh one per start) and on a large one (50,000 channels, 100,000 films, 10,000 series,
// 300,000 programmes), whose reference is the bare program plus a fresh process loading the same
// four files. Both programs run unchanged: a probe loaded with LD_PRELOAD ends each at its first swap.
// Needs an X display (DISPLAY). MORVANE_FIRST_FRAME_OTHER=path adds the same starts of another
// build of the program (an older one, say), interleaved with these.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "model/guide_io.hpp"
#include "model/library_io.hpp"
#include "model/settings_io.hpp"
#include "model/timers_io.hpp"

extern char** environ;

namespace {

using namespace morvane;
namespace fs = std::filesystem;

std::int64_t monotonic_ns() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

fs::path fresh_folder(const char* stem) {
    std::string pattern = (fs::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) return {};
    return pattern;
}

struct Start {
    double seconds = 0;  // exec to the end of the first swap
    double peak_mb = 0;  // the child's peak resident memory
    bool ok = false;
};

// Starts `program` with its data folder at `data`, as a desktop would: no TZ, the user's own
// display, a home of its own; waits for the probe's word.
Start start_program(const std::string& program, const fs::path& data, const fs::path& home) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string_view v(*e);
        if (v.starts_with("TZ=") || v.starts_with("LD_PRELOAD=") || v.starts_with("MORVANE_") ||
            v.starts_with("HOME=") || v.starts_with("XDG_CONFIG_HOME=") || v.starts_with("XDG_DATA_HOME="))
            continue;
        env.emplace_back(v);
    }
    env.push_back("LD_PRELOAD=" MORVANE_SWAP_PROBE);
    env.push_back("MORVANE_PROBE_FD=" + std::to_string(fds[1]));
    env.push_back("MORVANE_DATA_DIR=" + data.string());
    env.push_back("HOME=" + home.string());
    env.push_back("XDG_CONFIG_HOME=" + (home / ".config").string());
    env.push_back("XDG_DATA_HOME=" + (home / ".local/share").string());
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string path = program;
    char* argv[] = {path.data(), nullptr};

    const std::int64_t begin = monotonic_ns();
    const pid_t pid = fork();
    if (pid < 0) return {};
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
        }
        execve(argv[0], argv, envp.data());
        _exit(127);
    }
    close(fds[1]);
    std::int64_t figures[2] = {0, -1};  // the clock at the end of the swap, the peak in kB
    const bool told = read(fds[0], figures, sizeof figures) == static_cast<ssize_t>(sizeof figures);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    Start s;
    s.ok = told && figures[1] > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    s.seconds = static_cast<double>(figures[0] - begin) / 1e9;
    s.peak_mb = static_cast<double>(figures[1]) / 1024.0;
    return s;
}

void run_starts(benchmark::State& state, const std::string& program, const fs::path* data_folder,
                double (*extra)() = nullptr) {
    const fs::path home = fresh_folder("morvane-first-frame-home");
    double peak = 0;
    for (auto _ : state) {
        const fs::path data = data_folder ? *data_folder : fresh_folder("morvane-first-frame-data") / "data";
        const Start s = start_program(program, data, home);
        if (!data_folder) fs::remove_all(data.parent_path());
        if (!s.ok) {
            state.SkipWithError("the program did not reach its first frame (is DISPLAY set?)");
            break;
        }
        state.SetIterationTime(s.seconds + (extra ? extra() : 0.0));
        peak = std::max(peak, s.peak_mb);
    }
    state.counters["peak_mb"] = peak;
    fs::remove_all(home);
}

// --- the large data folder ------------------------------------------------------------------------

const char* const kWords[] = {"News", "Sport", "Cinema", "Kids", "Music", "Docs", "Comedy", "Drama",
                              "Travel", "Food", "History", "Nature", "World", "Local", "Classic", "Live"};

std::string word_name(std::size_t i, const char* kind) {
    return std::string(kWords[i % 16]) + " " + kWords[(i / 16) % 16] + " " + kind + " " + std::to_string(i);
}

fs::path g_large_root;  // removed at the end of the run

const fs::path& large_folder() {
    static const fs::path folder = [] {
        g_large_root = fresh_folder("morvane-first-frame-large");
        const fs::path data = g_large_root / "data";
        setenv("MORVANE_DATA_DIR", data.c_str(), 1);
        const std::int64_t now =
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        Library library;
        std::uint64_t id = 0;
        Provider provider;
        provider.id = ++id;
        provider.name = "Provider";
        provider.kind = ProviderKind::Xtream;
        provider.base_url = "http://provider.example:8080";
        provider.username = "user";
        provider.password = "password";
        provider.enabled = true;
        library.providers.push_back(provider);
        for (int c = 0; c < 60; ++c) {
            library.categories.push_back({provider.id, std::to_string(c), "Category " + std::to_string(c),
                                          static_cast<ContentKind>(c % 3)});
        }
        Guide guide;
        for (std::size_t i = 0; i < 50'000; ++i) {
            Channel c;
            c.id = ++id;
            c.provider_id = provider.id;
            c.external_id = std::to_string(i);
            c.name = word_name(i, "TV");
            c.category_id = std::to_string(i % 20 * 3);
            c.stream_url = "http://provider.example:8080/live/user/password/" + c.external_id + ".ts";
            if (i < 20'000) {
                c.epg_id = "ch" + std::to_string(i);
                std::vector<Programme>& list = guide.programmes[c.epg_id];
                std::int64_t start = now - 4 * 3600;
                for (int p = 0; p < 15; ++p) {
                    list.push_back({word_name(i + p, "programme"), "", "About this programme.", "", start, start + 1800});
                    start += 1800;
                }
            }
            library.channels.push_back(std::move(c));
        }
        for (std::size_t i = 0; i < 100'000; ++i) {
            Movie m;
            m.id = ++id;
            m.provider_id = provider.id;
            m.external_id = std::to_string(i);
            m.title = word_name(i * 7, "Film");
            m.category_id = std::to_string(i % 20 * 3 + 1);
            m.stream_url = "http://provider.example:8080/movie/user/password/" + m.external_id + ".mp4";
            library.movies.push_back(std::move(m));
        }
        for (std::size_t i = 0; i < 10'000; ++i) {
            Series s;
            s.id = ++id;
            s.provider_id = provider.id;
            s.external_id = std::to_string(i);
            s.title = word_name(i * 11, "Show");
            s.category_id = std::to_string(i % 20 * 3 + 2);
            library.series.push_back(std::move(s));
        }
        library.next_id = id;
        if (!save_library(library) || !save_guide(guide) || !save_settings(default_settings()) ||
            !save_timers(TimerList{})) {
            std::fprintf(stderr, "could not write the large data folder\n");
        }
        return data;
    }();
    return folder;
}

// What start-up reads from the large folder: the four files, one parser, as the program reads
// them. In a process of its own that does nothing else, as start-up does it: a fresh heap, whose
// every page is faulted in, not one warm from earlier loads. Gives nanoseconds.
std::int64_t load_four_files_here() {
    const std::int64_t begin = monotonic_ns();
    simdjson::ondemand::parser parser;
    Library library = load_library(parser);
    Guide guide = load_guide(parser);
    Settings settings = load_settings(parser);
    TimerList timers = load_timers(parser);
    benchmark::DoNotOptimize(library);
    benchmark::DoNotOptimize(guide);
    benchmark::DoNotOptimize(settings);
    benchmark::DoNotOptimize(timers);
    return monotonic_ns() - begin;
}

std::string g_self;  // this program, started again to load the files

double load_four_files() {
    int fds[2];
    if (pipe(fds) != 0) return 0;
    const std::string data = large_folder().string();
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], 1);
        execl(g_self.c_str(), g_self.c_str(), "--load-four-files", data.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::int64_t ns = 0;
    if (read(fds[0], &ns, sizeof ns) != static_cast<ssize_t>(sizeof ns)) ns = 0;
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    return static_cast<double>(ns) / 1e9;
}

void BM_FirstFrameEmpty(benchmark::State& state) { run_starts(state, MORVANE_PROGRAM, nullptr); }
void BM_BareFirstFrame(benchmark::State& state) { run_starts(state, MORVANE_BARE_WINDOW, nullptr); }
void BM_FirstFrameLargeFolder(benchmark::State& state) { run_starts(state, MORVANE_PROGRAM, &large_folder()); }
void BM_BarePlusFourFilesLoad(benchmark::State& state) {
    large_folder();
    run_starts(state, MORVANE_BARE_WINDOW, nullptr, load_four_files);
}

void add(const char* name, void (*body)(benchmark::State&)) {
    benchmark::RegisterBenchmark(name, body)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string_view(argv[1]) == "--load-four-files") {
        setenv("MORVANE_DATA_DIR", argv[2], 1);
        const std::int64_t ns = load_four_files_here();
        return write(1, &ns, sizeof ns) == static_cast<ssize_t>(sizeof ns) ? 0 : 1;
    }
    g_self = fs::canonical("/proc/self/exe").string();
    if (!getenv("DISPLAY")) {
        std::fprintf(stderr, "bench_first_frame needs an X display (DISPLAY)\n");
        return 1;
    }
    add("BM_FirstFrameEmpty", BM_FirstFrameEmpty);
    add("BM_BareFirstFrame", BM_BareFirstFrame);
    add("BM_FirstFrameLargeFolder", BM_FirstFrameLargeFolder);
    add("BM_BarePlusFourFilesLoad", BM_BarePlusFourFilesLoad);
    static std::string other;
    if (const char* o = getenv("MORVANE_FIRST_FRAME_OTHER")) {
        other = o;
        add("BM_OtherFirstFrameEmpty", [](benchmark::State& state) { run_starts(state, other, nullptr); });
        add("BM_OtherFirstFrameLargeFolder",
            [](benchmark::State& state) { run_starts(state, other, &large_folder()); });
    }
    const int status = morvane::bench::run_benchmarks(
        argc, argv,
        {
            {"BM_FirstFrameEmpty", "BM_BareFirstFrame", 2.0, ""},
            {"BM_FirstFrameEmpty", "BM_BareFirstFrame", 1.5, "peak_mb"},
            {"BM_FirstFrameLargeFolder", "BM_BarePlusFourFilesLoad", 1.0, ""},
            {"BM_OtherFirstFrameEmpty", "BM_BareFirstFrame", 0, ""},
            {"BM_OtherFirstFrameEmpty", "BM_BareFirstFrame", 0, "peak_mb"},
            {"BM_OtherFirstFrameLargeFolder", "BM_BarePlusFourFilesLoad", 0, ""},
        });
    if (!g_large_root.empty()) fs::remove_all(g_large_root);
    return status;
}
