// The playlist import of 100,000 entries from a file, next to reading the same file line by line;
// and a hostile first line next to splitting the same text into lines.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "providers/fetch.hpp"
#include "bench_support.hpp"
#include "providers/m3u.hpp"
#include "support/temp_folder.hpp"

namespace {

// The playlist file in a private folder that goes, with the file, when the program ends.
struct PlaylistFile {
    morvane::test::TempFolder folder{"morvane-bench-m3u"};
    std::string path = (folder.path() / "playlist.m3u").string();

    PlaylistFile() {
        std::ofstream out(path, std::ios::binary);
        out << "#EXTM3U url-tvg=\"http://guide.example.tv/epg.xml.gz\"\r\n";
        for (int i = 0; i < 100'000; ++i) {
            const int group = i % 400;
            out << "#EXTINF:-1 tvg-id=\"channel" << i << ".example.tv\" tvg-name=\"Channel " << i
                << "\" tvg-logo=\"http://logos.example.tv/" << i << ".png\" group-title=\""
                << (group % 2 ? "Sports " : "SPORTS ") << group / 2 << "\",Channel " << i << " HD\r\n"
                << "http://stream.example.tv:8080/live/user/pass/" << i << ".ts\r\n";
        }
    }
};

const std::string& playlist_path() {
    static const PlaylistFile file;
    return file.path;
}

void BM_M3uImportFromFile(benchmark::State& state) {
    for (auto _ : state) {
        auto bytes = morvane::fetch_source(playlist_path(), 45);
        auto playlist = morvane::read_m3u_playlist(*bytes, 1);
        benchmark::DoNotOptimize(playlist);
        state.counters["channels"] = static_cast<double>(playlist->channels.size());
        state.PauseTiming();  // taking the records apart belongs to no import
        playlist = morvane::M3uPlaylist{};
        morvane::bench::settle_freed_blocks();
        state.ResumeTiming();
    }
}

void BM_ReadFileLineByLine(benchmark::State& state) {
    for (auto _ : state) {
        std::ifstream in(playlist_path(), std::ios::binary);
        std::string line;
        std::size_t lines = 0, bytes = 0;
        while (std::getline(in, line)) {
            ++lines;
            bytes += line.size();
        }
        benchmark::DoNotOptimize(bytes);
        state.counters["lines"] = static_cast<double>(lines);
    }
}

// A broken playlist whose first line holds 160,000 near misses of "url-tvg" and a long blank
// tail: the attribute search must stay linear in the line's length.
const std::string& near_miss_text() {
    static const std::string text = [] {
        std::string s = "#EXTM3U";
        for (int i = 0; i < 160'000; ++i) s += " url-tvg";
        return s + std::string(160'000, ' ') + "\n#EXTINF:-1,A\nhttp://a\n";
    }();
    return text;
}

void BM_M3uHeaderNearMisses(benchmark::State& state) {
    for (auto _ : state) {
        auto playlist = morvane::read_m3u_playlist(near_miss_text(), 1);
        benchmark::DoNotOptimize(playlist);
    }
}

void BM_SplitNearMissesIntoLines(benchmark::State& state) {
    for (auto _ : state) {
        std::istringstream in(near_miss_text());
        std::string line;
        std::size_t bytes = 0;
        while (std::getline(in, line)) bytes += line.size();
        benchmark::DoNotOptimize(bytes);
    }
}

BENCHMARK(BM_M3uImportFromFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_M3uHeaderNearMisses)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplitNearMissesIntoLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFileLineByLine)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return morvane::bench::run_benchmarks(argc, argv,
                                          {
                                              {"BM_M3uImportFromFile", "BM_ReadFileLineByLine", 3.0, ""},
                                              {"BM_M3uHeaderNearMisses", "BM_SplitNearMissesIntoLines", 50.0, ""},
                                          });
}
