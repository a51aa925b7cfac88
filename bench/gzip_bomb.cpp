// A gzip bomb (one member whose XMLTV text is a quarter larger than the size limit) given as a
// guide file, as a playlist file (also with its length field made to say the limit, a lie that
// holds the most), as a packed guide over HTTP and as a guide sent with the gzip content
// encoding: the peak resident memory each import adds before its refusal, next to the limit, and
// its time next to zlib inflating the bomb through a fixed buffer until the limit is passed, the
// least any refusal can cost.
//
// The limit is the program's own unless --cap=BYTES is given (a smaller one runs quicker).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "bench_support.hpp"
#include "providers/fetch.hpp"
#include "support/local_server.hpp"
#include "support/temp_folder.hpp"

namespace {

std::uint64_t g_cap = morvane::kSourceByteLimit;

constexpr std::string_view kProgramme =
    "  <programme start=\"20270102000000 +0000\" stop=\"20270102010000 +0000\" channel=\"bomb.example\">"
    "<title>Bomb</title><desc>A programme repeated until the text passes the size limit.</desc></programme>\n";

std::uint64_t text_bytes() { return g_cap + g_cap / 4; }

// The bomb, packed as it is made, so its text is never held.
std::string make_bomb() {
    z_stream zs{};
    if (deflateInit2(&zs, 9, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK) std::abort();
    std::string out;
    std::vector<char> buffer(1 << 20);
    auto feed = [&](std::string_view piece, int flush) {
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
        zs.avail_in = static_cast<uInt>(piece.size());
        do {
            zs.next_out = reinterpret_cast<Bytef*>(buffer.data());
            zs.avail_out = static_cast<uInt>(buffer.size());
            deflate(&zs, flush);
            out.append(buffer.data(), buffer.size() - zs.avail_out);
        } while (zs.avail_out == 0);
    };
    const std::string head =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv>\n  <channel id=\"bomb.example\"><display-name>Bomb</display-name>"
        "</channel>\n";
    feed(head, Z_NO_FLUSH);
    std::string chunk;
    while (chunk.size() < (1u << 20)) chunk += kProgramme;
    std::uint64_t written = head.size();
    while (written < text_bytes()) {
        feed(chunk, Z_NO_FLUSH);
        written += chunk.size();
    }
    feed("</tv>\n", Z_FINISH);
    deflateEnd(&zs);
    return out;
}

struct Bomb {
    morvane::test::TempFolder folder{"morvane-bench-bomb"};
    std::string packed = make_bomb();
    std::string path = write("bomb.xml.gz", packed);
    std::string lying_path = write("lying.xml.gz", lying_length());
    morvane::test::LocalServer server;

    Bomb() {
        server.server.Get("/bomb.xml.gz", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(packed, "application/gzip");
        });
        server.server.Get("/encoded.xml", [this](const httplib::Request&, httplib::Response& res) {
            res.set_header("Content-Encoding", "gzip");
            res.set_content(packed, "text/xml");
        });
        server.start();
    }

    // The bomb with the length in its trailer set to the limit (mod 2^32).
    std::string lying_length() const {
        std::string out = packed;
        for (int i = 0; i < 4; ++i) out[out.size() - 4 + i] = static_cast<char>((g_cap >> (8 * i)) & 0xFF);
        return out;
    }

    std::string write(const std::string& name, const std::string& bytes) const {
        const auto p = folder.path() / name;
        std::FILE* f = std::fopen(p.c_str(), "wb");
        if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
        std::fclose(f);
        return p.string();
    }
};

const Bomb& bomb() {
    static const Bomb b;
    return b;
}

// The import in a child process (the server's copy of the bomb is not counted), which must fail
// with the size limit.
template <class Import>
void refused_import(benchmark::State& state, Import import) {
    const Bomb& b = bomb();
    long long gain = 0;
    for (auto _ : state) {
        gain = morvane::bench::peak_memory_gain_in_child([&] {
            const std::string error = import(b);
            if (error.find("size limit") == std::string::npos) {
                std::fprintf(stderr, "not refused for its size: %s\n", error.c_str());
                std::_Exit(1);
            }
        });
        if (gain < 0) state.SkipWithError("the child could not measure, or the bomb was not refused");
    }
    state.counters["peak_MB"] = static_cast<double>(gain) / 1e6;
    state.counters["cap_MB"] = static_cast<double>(g_cap) / 1e6;
    state.counters["peak_per_cap"] = static_cast<double>(gain) / static_cast<double>(g_cap);
    state.counters["packed_MB"] = static_cast<double>(b.packed.size()) / 1e6;
}

void BM_GuideBombFile(benchmark::State& state) {
    refused_import(state, [](const Bomb& b) { return morvane::fetch_guide(b.path, 300, g_cap).error(); });
}

void BM_PlaylistBombFile(benchmark::State& state) {
    refused_import(state, [](const Bomb& b) { return morvane::fetch_source(b.path, 45, g_cap).error(); });
}

void BM_PlaylistBombFileLyingLength(benchmark::State& state) {
    refused_import(state, [](const Bomb& b) { return morvane::fetch_source(b.lying_path, 45, g_cap).error(); });
}

void BM_GuideBombHttp(benchmark::State& state) {
    refused_import(state,
                   [](const Bomb& b) { return morvane::fetch_guide(b.server.url("/bomb.xml.gz"), 300, g_cap).error(); });
}

void BM_GuideBombHttpEncoded(benchmark::State& state) {
    refused_import(state,
                   [](const Bomb& b) { return morvane::fetch_guide(b.server.url("/encoded.xml"), 300, g_cap).error(); });
}

// zlib through a 1 MiB buffer, counting, until the limit is passed.
void BM_ZlibCountPastTheCap(benchmark::State& state) {
    const std::string& packed = bomb().packed;
    std::vector<char> buffer(1 << 20);
    for (auto _ : state) {
        z_stream zs{};
        inflateInit2(&zs, 16 + MAX_WBITS);
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
        zs.avail_in = static_cast<uInt>(packed.size());
        std::uint64_t total = 0;
        while (total <= g_cap) {
            zs.next_out = reinterpret_cast<Bytef*>(buffer.data());
            zs.avail_out = static_cast<uInt>(buffer.size());
            const int rc = inflate(&zs, Z_NO_FLUSH);
            total += buffer.size() - zs.avail_out;
            if (rc != Z_OK) break;
        }
        inflateEnd(&zs);
        if (total <= g_cap) state.SkipWithError("the bomb did not pass the limit");
        benchmark::DoNotOptimize(total);
    }
}

BENCHMARK(BM_GuideBombFile)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_PlaylistBombFile)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_PlaylistBombFileLyingLength)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_GuideBombHttp)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_GuideBombHttpEncoded)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ZlibCountPastTheCap)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--cap=", 6) == 0) g_cap = std::strtoull(argv[i] + 6, nullptr, 10);
        else args.push_back(argv[i]);
    }
    const char* once[] = {"--benchmark_repetitions=1"};
    if (!morvane::bench::detail::has_flag(static_cast<int>(args.size()), args.data(), "--benchmark_repetitions"))
        args.push_back(const_cast<char*>(once[0]));
    return morvane::bench::run_benchmarks(
        static_cast<int>(args.size()), args.data(),
        {
            {"BM_GuideBombFile", "", 1.1, "peak_per_cap"},
            {"BM_PlaylistBombFile", "", 1.1, "peak_per_cap"},
            {"BM_PlaylistBombFileLyingLength", "", 1.1, "peak_per_cap"},
            {"BM_GuideBombHttp", "", 1.1, "peak_per_cap"},
            {"BM_GuideBombHttpEncoded", "", 1.1, "peak_per_cap"},
            {"BM_GuideBombFile", "BM_ZlibCountPastTheCap", 0, ""},
            {"BM_PlaylistBombFile", "BM_ZlibCountPastTheCap", 0, ""},
            {"BM_PlaylistBombFileLyingLength", "BM_ZlibCountPastTheCap", 0, ""},
            {"BM_GuideBombHttp", "BM_ZlibCountPastTheCap", 0, ""},
            {"BM_GuideBombHttpEncoded", "BM_ZlibCountPastTheCap", 0, ""},
        });
}
