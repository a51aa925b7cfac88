#pragma once
// What every benchmark program shares: runs with repetitions in random interleaving (sequential
// repetitions drift on shared machines), the ratio of each figure to its reference printed from
// the medians of the same run, and the peak resident memory a piece of work adds.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <simdjson.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "support/temp_folder.hpp"

namespace morvane::bench {

// Start-up reads the data folder: point it at a fresh empty one, never the user's, removed with
// everything in it when the program ends.
inline void use_empty_data_folder() {
    static const test::TempFolder folder("morvane-bench");
    setenv("MORVANE_DATA_DIR", (folder.path() / "data").c_str(), 1);
}

struct Ratio {
    std::string measured;   // benchmark name (the function's)
    std::string reference;  // benchmark name, or empty for a counter of `measured` itself
    double goal;            // the most the ratio may be; 0: none, the figure is shown only
    std::string counter;    // with an empty reference: the counter that is the ratio; with a reference: the
                            // counter of both whose quotient is the ratio (in place of their times)
};

namespace detail {

class Collector : public ::benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Aggregate && !median) continue;
            Figures& f = figures[run.run_name.function_name];
            if (!median && f.median) continue;
            f.median = median;
            f.seconds = run.GetAdjustedRealTime() / ::benchmark::GetTimeUnitMultiplier(run.time_unit);
            for (const auto& [name, counter] : run.counters) f.counters[name] = counter.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    struct Figures {
        bool median = false;
        double seconds = 0;
        std::map<std::string, double> counters;
    };
    std::map<std::string, Figures> figures;
};

inline bool has_flag(int argc, char** argv, std::string_view flag) {
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]).starts_with(flag)) return true;
    return false;
}

}  // namespace detail

// The whole main of a benchmark program: the flags given win over these defaults.
inline int run_benchmarks(int argc, char** argv, const std::vector<Ratio>& ratios) {
    std::vector<std::string> extra;
    if (!detail::has_flag(argc, argv, "--benchmark_enable_random_interleaving"))
        extra.emplace_back("--benchmark_enable_random_interleaving=true");
    if (!detail::has_flag(argc, argv, "--benchmark_repetitions")) extra.emplace_back("--benchmark_repetitions=5");
    if (!detail::has_flag(argc, argv, "--benchmark_report_aggregates_only") &&
        !detail::has_flag(argc, argv, "--benchmark_display_aggregates_only"))
        extra.emplace_back("--benchmark_display_aggregates_only=true");
    std::vector<char*> args(argv, argv + argc);
    for (auto& e : extra) args.push_back(e.data());
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    ::benchmark::Initialize(&count, args.data());
    detail::Collector collector;
    ::benchmark::RunSpecifiedBenchmarks(&collector);
    ::benchmark::Shutdown();

    bool printed = false;
    for (const Ratio& r : ratios) {
        auto m = collector.figures.find(r.measured);
        if (m == collector.figures.end()) continue;
        double value;
        std::string shown;
        if (r.reference.empty()) {
            auto c = m->second.counters.find(r.counter);
            if (c == m->second.counters.end()) continue;
            value = c->second;
            shown = r.measured + " " + r.counter;
        } else if (!r.counter.empty()) {
            auto ref = collector.figures.find(r.reference);
            if (ref == collector.figures.end()) continue;
            auto c = m->second.counters.find(r.counter);
            auto rc = ref->second.counters.find(r.counter);
            if (c == m->second.counters.end() || rc == ref->second.counters.end() || rc->second <= 0) continue;
            value = c->second / rc->second;
            shown = r.measured + " / " + r.reference + " " + r.counter;
        } else {
            auto ref = collector.figures.find(r.reference);
            if (ref == collector.figures.end() || ref->second.seconds <= 0) continue;
            value = m->second.seconds / ref->second.seconds;
            shown = r.measured + " / " + r.reference;
        }
        if (!printed) std::printf("\nRatios (%s of this run):\n", m->second.median ? "medians" : "single runs");
        printed = true;
        if (r.goal <= 0) std::printf("  %-58s %6.2f\n", shown.c_str(), value);
        else std::printf("  %-58s %6.2f  (goal <= %.2f)%s\n", shown.c_str(), value, r.goal, value <= r.goal ? "" : "  MISSED");
    }
    return 0;
}

// The reference of a data file's load: the file read and parsed by simdjson's DOM parser, one
// parser reused from run to run, no records made.
inline void parse_file_with_simdjson(::benchmark::State& state, const std::string& path) {
    simdjson::dom::parser parser;
    for (auto _ : state) {
        simdjson::padded_string text;
        if (simdjson::padded_string::load(path).get(text) != simdjson::SUCCESS) state.SkipWithError("no file");
        simdjson::dom::element doc;
        if (parser.parse(text).get(doc) != simdjson::SUCCESS) state.SkipWithError("parse failed");
        ::benchmark::DoNotOptimize(doc);
    }
}

// Finishes freeing what the paused part of an iteration took apart. glibc keeps small freed blocks
// aside and merges them all at the next large allocation, which would charge the freeing of the
// previous iteration's records to the next timed load (a start-up load follows no such freeing).
// A large request merges them now; the memory stays with the heap, so nothing is faulted in anew.
inline void settle_freed_blocks() {
    void* volatile block = std::malloc(4096);
    std::free(block);
}

// Resident memory of this process, in bytes: now, and at its peak since the last reset.
inline long long status_bytes(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0) return std::stoll(line.substr(line.find(':') + 1)) * 1024;
    return -1;
}

// What running work adds to the resident memory at its peak, in bytes (-1 where the system
// cannot tell). Freed heap is handed back first, so earlier work does not hide in it.
template <class Work>
long long peak_memory_gain(Work work) {
    malloc_trim(0);
    {
        std::ofstream reset("/proc/self/clear_refs");
        reset << "5";  // resets the high-water mark to the current use
    }
    const long long before = status_bytes("VmRSS:");
    work();
    const long long peak = status_bytes("VmHWM:");
    return before < 0 || peak < 0 ? -1 : peak - before;
}

// The same in a child process, for work that talks to a server of this process: what the server
// holds and sends is then not counted as the work's.
template <class Work>
long long peak_memory_gain_in_child(Work work) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        close(fds[0]);
        const long long gain = peak_memory_gain(work);
        const bool sent = write(fds[1], &gain, sizeof gain) == static_cast<ssize_t>(sizeof gain);
        _exit(sent ? 0 : 1);
    }
    close(fds[1]);
    long long gain = -1;
    if (read(fds[0], &gain, sizeof gain) != static_cast<ssize_t>(sizeof gain)) gain = -1;
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    return gain;
}

// A process forked at start-up, before the benchmarks' process has threads or a large heap, that
// runs measurements needing processes of their own on request. After a fork every page of the
// forking process is shared until written, so each page the benchmarks' process wrote next would
// fault once more: a fork from it between timed runs slows whatever runs after it.
class ForkedRunner {
public:
    // Tasks are numbered in the order given; each gives one figure.
    explicit ForkedRunner(std::vector<std::function<double()>> tasks) {
        int requests[2];
        int answers[2];
        if (pipe(requests) != 0 || pipe(answers) != 0) return;
        const pid_t pid = fork();
        if (pid < 0) return;
        if (pid == 0) {
            close(requests[1]);
            close(answers[0]);
            std::size_t task = 0;
            while (read(requests[0], &task, sizeof task) == static_cast<ssize_t>(sizeof task)) {
                const double figure = task < tasks.size() ? tasks[task]() : -1;
                if (write(answers[1], &figure, sizeof figure) != static_cast<ssize_t>(sizeof figure)) break;
            }
            _exit(0);
        }
        close(requests[0]);
        close(answers[1]);
        requests_ = requests[1];
        answers_ = answers[0];
        pid_ = pid;
    }
    ~ForkedRunner() {
        if (pid_ <= 0) return;
        close(requests_);
        close(answers_);
        waitpid(pid_, nullptr, 0);
    }
    ForkedRunner(const ForkedRunner&) = delete;
    ForkedRunner& operator=(const ForkedRunner&) = delete;

    // The figure of task `task`, or -1.
    double run(std::size_t task) {
        if (pid_ <= 0) return -1;
        if (write(requests_, &task, sizeof task) != static_cast<ssize_t>(sizeof task)) return -1;
        double figure = -1;
        if (read(answers_, &figure, sizeof figure) != static_cast<ssize_t>(sizeof figure)) return -1;
        return figure;
    }

private:
    pid_t pid_ = -1;
    int requests_ = -1;
    int answers_ = -1;
};

}  // namespace morvane::bench
