// The guide reader on a generated guide of about 340,000 programmes (2,000 channels, a week
// each, about 190 MB), next to pugixml's in-place parse of the same text; the import of the same
// guide from a plain and a .gz file, in time next to the parse and in peak memory next to the
// text's size; the whole unpacker next to libdeflate's and zlib's inflate alone; and one tag
// with very many attributes beside pugixml on it.
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#if MORVANE_HAVE_PUGIXML
#include <pugixml.hpp>
#endif
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "providers/fetch.hpp"
#include "providers/gzip.hpp"
#include "providers/xmltv.hpp"
#include "support/temp_folder.hpp"

namespace {

// Writes Unix seconds as an XMLTV time in UTC. 1741564800 is day 20157 with no seconds over, which
// gives z 739625, era 5, doe 9140, yoe 25, doy 9, mp 0 and so "20250310000000 +0000". It holds for
// times from 1970 on: for an earlier t the division rounds toward zero and secs turns negative.
std::string xmltv_stamp(std::int64_t t) {
    const std::int64_t days = t / 86400, secs = t % 86400;
    // Civil date from days since 1970 (Howard Hinnant's algorithm).
    const std::int64_t z = days + 719468, era = z / 146097, doe = z - era * 146097;
    // Years here start on 1 March, which puts the leap day at the very end of a year, so the month
    // arithmetic below needs no leap-year case.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100), mp = (5 * doy + 2) / 153;
    const std::int64_t d = doy - (153 * mp + 2) / 5 + 1, m = mp < 10 ? mp + 3 : mp - 9;
    // January and February are the last two months of a year that starts in March, so they take
    // the next calendar year's number.
    const std::int64_t y = yoe + era * 400 + (m <= 2);
    // Six numbers of at most 20 characters each, the six characters of " +0000" and the closing
    // zero come to 127, so no value can be cut short.
    char buf[128];
    std::snprintf(buf, sizeof buf, "%04lld%02lld%02lld%02lld%02lld%02lld +0000", static_cast<long long>(y),
                  static_cast<long long>(m), static_cast<long long>(d), static_cast<long long>(secs / 3600),
                  static_cast<long long>(secs / 60 % 60), static_cast<long long>(secs % 60));
    return buf;
}

// Built once, on the first call, and kept until the program ends, so the reference stays good. The
// benchmarks call this before their loops, which keeps the building out of the timings. The fixed
// seed gives the same guide on every run with the same standard library, so results can be
// compared between runs.
const std::string& guide_text() {
    static const std::string text = [] {
        std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\n<tv>\n";
        std::mt19937 rng(7);
        std::uniform_int_distribution<int> length(20, 100);
        const std::int64_t week_start = 1'741'564'800;
        for (int c = 0; c < 2000; ++c)
            s += "  <channel id=\"channel" + std::to_string(c) + ".example.tv\"><display-name>Channel " +
                 std::to_string(c) + " HD</display-name><icon src=\"http://logo/" + std::to_string(c) +
                 ".png\"/></channel>\n";
        for (int c = 0; c < 2000; ++c) {
            const std::string id = "channel" + std::to_string(c) + ".example.tv";
            // Only the start is held against the end of the week, so a channel's last programme
            // may run past it. Lengths average 60 minutes, which makes about 168 programmes a
            // channel.
            for (std::int64_t t = week_start; t < week_start + 7 * 86'400;) {
                const std::int64_t stop = t + 60 * length(rng);
                s += "  <programme start=\"" + xmltv_stamp(t) + "\" stop=\"" + xmltv_stamp(stop) + "\" channel=\"" +
                     id + "\">\n    <title lang=\"en\">Programme " + std::to_string(t % 9973) +
                     " &amp; friends</title>\n";
                // Every t is a whole number of minutes, so t / 60 is a minute number. Its
                // remainder decides whether a sub-title is written, and below its parity picks the
                // category, so the programmes differ in shape without further random draws.
                if ((t / 60) % 3 == 0) s += "    <sub-title>Episode " + std::to_string(t % 97) + "</sub-title>\n";
                // \xC3\xA9 is an accented e in UTF-8. The space after it matters: a hex digit in
                // that place would be read as part of the escape.
                s += "    <desc lang=\"en\">A description of the programme, long enough to be typical: news, "
                     "weather and sport, with an accent \xC3\xA9 and &quot;quotes&quot;.</desc>\n"
                     "    <credits><director>Someone Else</director><actor>An Actor</actor></credits>\n"
                     "    <category lang=\"en\">" + std::string((t / 60) % 2 ? "Sport" : "News") +
                     "</category>\n    <icon src=\"http://images.example.tv/p/" + std::to_string(t % 99991) +
                     ".jpg\"/>\n    <episode-num system=\"xmltv_ns\">" + std::to_string(t % 7) + ".4.</episode-num>\n"
                     "    <rating system=\"VCHIP\"><value>TV-PG</value></rating>\n  </programme>\n";
                t = stop;
            }
        }
        return s + "</tv>\n";
    }();
    return text;
}

// The guide text as a single gzip member, packed once on the first call. BM_InflateLibdeflate
// relies on there being one member, since a libdeflate call unpacks just one.
const std::string& guide_gz() {
    static const std::string gz = [] {
        const std::string& text = guide_text();
        auto* c = libdeflate_alloc_compressor(6);
        // The bound is the largest size the packed text can reach, so the compressor cannot run
        // out of room; the string is then cut to the size really written.
        std::string out(libdeflate_gzip_compress_bound(c, text.size()), '\0');
        out.resize(libdeflate_gzip_compress(c, text.data(), text.size(), out.data(), out.size()));
        libdeflate_free_compressor(c);
        return out;
    }();
    return gz;
}

// Callers pass the size of the XML text, also where the input is packed, so the bytes per second
// of packed and plain runs can be compared directly.
void report(benchmark::State& state, std::size_t bytes) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_ParseXmltvPlain(benchmark::State& state) {
    const std::string& text = guide_text();
    std::size_t programmes = 0;
    for (auto _ : state) {
        auto g = morvane::parse_xmltv(text);
        benchmark::DoNotOptimize(g);
        // Parse only, as on pugixml's side: taking the guide apart is not timed.
        state.PauseTiming();
        // Set back in each round, so the counter shows the programmes of one parse and not a sum
        // over the iterations.
        programmes = 0;
        for (const auto& [k, list] : g->programmes) programmes += list.size();
        // g goes out of scope after the clock is running again, so its content has to be dropped
        // here to stay out of the timing.
        g = morvane::Guide{};
        state.ResumeTiming();
    }
    state.counters["programmes"] = static_cast<double>(programmes);
    report(state, text.size());
}

// The same text handed over in pieces, as a file or an unpacking stream hands it.
void BM_ParseXmltvPieces(benchmark::State& state) {
    const std::string& text = guide_text();
    for (auto _ : state) {
        // Starts at zero in every iteration; declared outside the loop, it would leave the second
        // parse with an empty source.
        std::size_t pos = 0;
        auto g = morvane::parse_xmltv(morvane::XmlSource([&](char* into, std::size_t room) {
            // Hands over at most what the reader has room for, and 0 once the text is used up. The
            // copying is part of the measured time.
            const std::size_t n = std::min(room, text.size() - pos);
            std::memcpy(into, text.data() + pos, n);
            pos += n;
            return n;
        }));
        benchmark::DoNotOptimize(g);
        state.PauseTiming();
        g = morvane::Guide{};
        state.ResumeTiming();
    }
    report(state, text.size());
}

// The guide as files in a private folder: plain and packed.
struct GuideFiles {
    // The folder has to stay the first member: members are initialised in the order they are
    // declared, and write() needs the folder's path for the two below.
    morvane::test::TempFolder folder{"morvane-bench-guide"};
    std::string plain = write("guide.xml", guide_text());
    std::string packed = write("guide.xml.gz", guide_gz());

    // Returns the path of the new file. If the file cannot be opened or takes fewer bytes than
    // given, the program aborts, as the import figures would mean nothing.
    std::string write(const std::string& name, const std::string& bytes) const {
        const auto path = folder.path() / name;
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
        std::fclose(f);
        return path.string();
    }
};

// The first call builds, packs and writes the guide. The import benchmarks make it while
// evaluating an argument, so that work is done before the timed loop starts.
const GuideFiles& guide_files() {
    static const GuideFiles files;
    return files;
}

// Times fetch_guide from a path to a finished guide; emptying the result happens with the clock
// stopped, as in BM_ParseXmltvPlain, so the two can be set side by side.
void import_file(benchmark::State& state, const std::string& path) {
    for (auto _ : state) {
        auto g = morvane::fetch_guide(path);
        if (!g) state.SkipWithError(g.error().c_str());
        benchmark::DoNotOptimize(g);
        state.PauseTiming();
        g = morvane::Guide{};
        state.ResumeTiming();
    }
    report(state, guide_text().size());
}

void BM_ImportGuideGzFile(benchmark::State& state) { import_file(state, guide_files().packed); }
void BM_ImportGuidePlainFile(benchmark::State& state) { import_file(state, guide_files().plain); }

// The most resident memory an import adds, next to the size of the guide's text.
void import_peak(benchmark::State& state, const std::string& path) {
    double ratio = 0;
    for (auto _ : state) {
        // The guide text and both files exist before this point, so building them is not part of
        // what the lambda does. The imported guide is destroyed inside the lambda.
        const long long gain = morvane::bench::peak_memory_gain([&] {
            auto g = morvane::fetch_guide(path);
            if (!g) state.SkipWithError(g.error().c_str());
        });
        // A gain of 95 MB on a text of 190 MB gives 0.5. Each round overwrites the ratio, so the
        // last one is reported.
        ratio = static_cast<double>(gain) / static_cast<double>(guide_text().size());
    }
    state.counters["peak_per_text_byte"] = ratio;
    state.counters["text_MB"] = static_cast<double>(guide_text().size()) / 1e6;
}

void BM_ImportGuideGzFilePeakMemory(benchmark::State& state) { import_peak(state, guide_files().packed); }
void BM_ImportGuidePlainFilePeakMemory(benchmark::State& state) { import_peak(state, guide_files().plain); }

void BM_Gunzip(benchmark::State& state) {
    const std::string& gz = guide_gz();
    for (auto _ : state) {
        auto text = morvane::gunzip(gz, 1'500'000'000);
        benchmark::DoNotOptimize(text);
    }
    report(state, guide_text().size());
}

void BM_InflateLibdeflate(benchmark::State& state) {
    const std::string& gz = guide_gz();
    // Allocated once at the full size of the text and reused, so the loop times the inflating
    // alone, without growing or clearing a string.
    std::string out(guide_text().size(), '\0');
    auto* d = libdeflate_alloc_decompressor();
    for (auto _ : state) {
        std::size_t got = 0;
        if (libdeflate_gzip_decompress(d, gz.data(), gz.size(), out.data(), out.size(), &got) != LIBDEFLATE_SUCCESS)
            state.SkipWithError("libdeflate refused the guide");
        benchmark::DoNotOptimize(out.data());
    }
    libdeflate_free_decompressor(d);
    report(state, guide_text().size());
}

// The zlib way: members in turn through a 32 KiB input window, each checked by zlib.
std::string inflate_zlib(const std::string& gz) {
    std::string out;
    z_stream zs{};
    // Adding 16 to the window bits makes zlib expect a gzip header and trailer, and so check each
    // member's checksum and length.
    inflateInit2(&zs, 16 + MAX_WBITS);
    std::size_t pos = 0;
    char chunk[1 << 16];
    int rc = Z_OK;
    while (pos < gz.size() || rc == Z_OK) {
        if (zs.avail_in == 0) {
            const std::size_t n = std::min<std::size_t>(32768, gz.size() - pos);
            // The input has ended inside a member. Leave with what was unpacked so far, as another
            // call would have nothing to read.
            if (n == 0) break;
            // zlib's input pointer is not const by default, but inflate does not write through it.
            zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.data() + pos));
            zs.avail_in = static_cast<uInt>(n);
            pos += n;
        }
        zs.next_out = reinterpret_cast<Bytef*>(chunk);
        zs.avail_out = sizeof chunk;
        rc = inflate(&zs, Z_NO_FLUSH);
        // avail_out is the part of the chunk left unused, so only the bytes written by this call
        // are added. When the chunk was filled first, the unread input stays in place and the next
        // round merely offers an empty chunk.
        out.append(chunk, sizeof chunk - zs.avail_out);
        if (rc == Z_STREAM_END) {
            if (zs.avail_in == 0 && pos >= gz.size()) break;
            // The reset leaves next_in and avail_in alone, so bytes already in the window are read
            // as the start of the next member.
            inflateReset(&zs);
            rc = Z_OK;
        } else if (rc != Z_OK) {
            // Any other code ends the loop, and the caller gets the text unpacked up to there.
            break;
        }
    }
    inflateEnd(&zs);
    return out;
}

void BM_InflateZlib(benchmark::State& state) {
    const std::string& gz = guide_gz();
    for (auto _ : state) {
        auto text = inflate_zlib(gz);
        benchmark::DoNotOptimize(text);
    }
    report(state, guide_text().size());
}

#if MORVANE_HAVE_PUGIXML
// pugixml's in-place parse; the copy back into its buffer is not timed.
void pugixml_in_place(benchmark::State& state, const std::string& text, unsigned options) {
    // The parser changes this buffer and its nodes point into it. Hence it is filled anew before
    // each parse, and the document is dropped before the next fill.
    std::vector<char> buffer(text.size());
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(buffer.data(), text.data(), text.size());
        state.ResumeTiming();
        auto doc = std::make_unique<pugi::xml_document>();
        auto r = doc->load_buffer_inplace(buffer.data(), buffer.size(), options);
        benchmark::DoNotOptimize(r);
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
    report(state, text.size());
}

void BM_PugixmlInPlace(benchmark::State& state) {
    pugixml_in_place(state, guide_text(), pugi::parse_default | pugi::parse_trim_pcdata);
}

#endif

// A hostile or broken guide: one tag of 160,000 attributes with '>' inside their values. The
// reader must stay linear in the tag's length, as pugixml is.
const std::string& many_attributes_text() {
    static const std::string text = [] {
        std::string s = "<tv><programme";
        // Each attribute has its own name, so none is a duplicate, and the '>' inside the quotes
        // must not end the tag. The attributes come to about 2 MB. Start, stop and channel follow
        // them, so a reader has to get through all the others first.
        for (int i = 0; i < 160'000; ++i) s += " a" + std::to_string(i) + "=\"1>\"";
        return s + " start=\"2024010112\" stop=\"2024010113\" channel=\"c\"><title>T</title></programme></tv>";
    }();
    return text;
}

void BM_ParseXmltvManyAttributes(benchmark::State& state) {
    const std::string& text = many_attributes_text();
    // Dropping the guide is timed here, unlike in BM_ParseXmltvPlain, but the text holds a single
    // programme.
    for (auto _ : state) {
        auto g = morvane::parse_xmltv(text);
        benchmark::DoNotOptimize(g);
    }
    report(state, text.size());
}

#if MORVANE_HAVE_PUGIXML
void BM_PugixmlManyAttributes(benchmark::State& state) {
    pugixml_in_place(state, many_attributes_text(), pugi::parse_default);
}
#endif

BENCHMARK(BM_ParseXmltvPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseXmltvPieces)->Unit(benchmark::kMillisecond);
#if MORVANE_HAVE_PUGIXML
BENCHMARK(BM_PugixmlInPlace)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PugixmlManyAttributes)->Unit(benchmark::kMillisecond);
#endif
// The imports are judged by wall clock, as CPU time would leave out waiting for the disk and work
// done on other threads.
BENCHMARK(BM_ImportGuideGzFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImportGuidePlainFile)->Unit(benchmark::kMillisecond)->UseRealTime();
// One iteration is enough for a peak; without the fixed count the library would repeat the import
// to fill its minimum time.
BENCHMARK(BM_ImportGuideGzFilePeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ImportGuidePlainFilePeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ParseXmltvManyAttributes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Gunzip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InflateLibdeflate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InflateZlib)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The rows refer to benchmarks and counters by plain strings, which the compiler does not
    // check. Renaming a BM_ function or the counter set in import_peak means changing its rows
    // here too.
    return morvane::bench::run_benchmarks(
        argc, argv,
        {
            {"BM_ParseXmltvPlain", "BM_PugixmlInPlace", 1.0, ""},
            {"BM_ImportGuideGzFile", "BM_ParseXmltvPlain", 1.1, ""},
            {"BM_ImportGuidePlainFile", "BM_ParseXmltvPlain", 0, ""},
            {"BM_ImportGuideGzFilePeakMemory", "", 1.3, "peak_per_text_byte"},
            {"BM_ImportGuidePlainFilePeakMemory", "", 0, "peak_per_text_byte"},
            {"BM_ParseXmltvManyAttributes", "BM_PugixmlManyAttributes", 0, ""},
            {"BM_Gunzip", "BM_InflateLibdeflate", 0, ""},
            {"BM_Gunzip", "BM_InflateZlib", 0, ""},
        });
}
