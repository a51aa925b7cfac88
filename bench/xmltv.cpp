// The guide reader on a generated guide of about 300,000 programmes (2,000 channels, a week
// each), plain and gzip, next to the inflate alone (libdeflate as used, and zlib) and to
// pugixml's in-place parse of the same text; and one tag with very many attributes beside
// pugixml on it.
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <pugixml.hpp>
#include <zlib.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "providers/gzip.hpp"
#include "providers/xmltv.hpp"

namespace {

std::string xmltv_stamp(std::int64_t t) {
    const std::int64_t days = t / 86400, secs = t % 86400;
    // Civil date from days since 1970 (Howard Hinnant's algorithm).
    const std::int64_t z = days + 719468, era = z / 146097, doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100), mp = (5 * doy + 2) / 153;
    const std::int64_t d = doy - (153 * mp + 2) / 5 + 1, m = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t y = yoe + era * 400 + (m <= 2);
    char buf[128];
    std::snprintf(buf, sizeof buf, "%04lld%02lld%02lld%02lld%02lld%02lld +0000", static_cast<long long>(y),
                  static_cast<long long>(m), static_cast<long long>(d), static_cast<long long>(secs / 3600),
                  static_cast<long long>(secs / 60 % 60), static_cast<long long>(secs % 60));
    return buf;
}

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
            for (std::int64_t t = week_start; t < week_start + 7 * 86'400;) {
                const std::int64_t stop = t + 60 * length(rng);
                s += "  <programme start=\"" + xmltv_stamp(t) + "\" stop=\"" + xmltv_stamp(stop) + "\" channel=\"" +
                     id + "\">\n    <title lang=\"en\">Programme " + std::to_string(t % 9973) +
                     " &amp; friends</title>\n";
                if ((t / 60) % 3 == 0) s += "    <sub-title>Episode " + std::to_string(t % 97) + "</sub-title>\n";
                s += "    <desc lang=\"en\">A description of the programme, long enough to be typical: news, "
                     "weather and sport, with an accent \xC3\xA9 and &quot;quotes&quot;.</desc>\n"
                     "    <category lang=\"en\">" + std::string((t / 60) % 2 ? "Sport" : "News") +
                     "</category>\n  </programme>\n";
                t = stop;
            }
        }
        return s + "</tv>\n";
    }();
    return text;
}

const std::string& guide_gz() {
    static const std::string gz = [] {
        const std::string& text = guide_text();
        auto* c = libdeflate_alloc_compressor(6);
        std::string out(libdeflate_gzip_compress_bound(c, text.size()), '\0');
        out.resize(libdeflate_gzip_compress(c, text.data(), text.size(), out.data(), out.size()));
        libdeflate_free_compressor(c);
        return out;
    }();
    return gz;
}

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
        programmes = 0;
        for (const auto& [k, list] : g->programmes) programmes += list.size();
        g = morvane::Guide{};
        state.ResumeTiming();
    }
    state.counters["programmes"] = static_cast<double>(programmes);
    report(state, text.size());
}

void BM_ParseXmltvGzip(benchmark::State& state) {
    const std::string& gz = guide_gz();
    for (auto _ : state) {
        auto text = morvane::gunzip(gz, 1'500'000'000);
        auto g = morvane::parse_xmltv(*text);
        benchmark::DoNotOptimize(g);
    }
    report(state, guide_text().size());
}

void BM_InflateLibdeflate(benchmark::State& state) {
    const std::string& gz = guide_gz();
    for (auto _ : state) {
        auto text = morvane::gunzip(gz, 1'500'000'000);
        benchmark::DoNotOptimize(text);
    }
    report(state, guide_text().size());
}

// The zlib way: members in turn through a 32 KiB input window, each checked by zlib.
std::string inflate_zlib(const std::string& gz) {
    std::string out;
    z_stream zs{};
    inflateInit2(&zs, 16 + MAX_WBITS);
    std::size_t pos = 0;
    char chunk[1 << 16];
    int rc = Z_OK;
    while (pos < gz.size() || rc == Z_OK) {
        if (zs.avail_in == 0) {
            const std::size_t n = std::min<std::size_t>(32768, gz.size() - pos);
            if (n == 0) break;
            zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.data() + pos));
            zs.avail_in = static_cast<uInt>(n);
            pos += n;
        }
        zs.next_out = reinterpret_cast<Bytef*>(chunk);
        zs.avail_out = sizeof chunk;
        rc = inflate(&zs, Z_NO_FLUSH);
        out.append(chunk, sizeof chunk - zs.avail_out);
        if (rc == Z_STREAM_END) {
            if (zs.avail_in == 0 && pos >= gz.size()) break;
            inflateReset(&zs);
            rc = Z_OK;
        } else if (rc != Z_OK) {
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

// pugixml's in-place parse; the copy back into its buffer is not timed.
void pugixml_in_place(benchmark::State& state, const std::string& text, unsigned options) {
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

// A hostile or broken guide: one tag of 160,000 attributes with '>' inside their values. The
// reader must stay linear in the tag's length, as pugixml is.
const std::string& many_attributes_text() {
    static const std::string text = [] {
        std::string s = "<tv><programme";
        for (int i = 0; i < 160'000; ++i) s += " a" + std::to_string(i) + "=\"1>\"";
        return s + " start=\"2024010112\" stop=\"2024010113\" channel=\"c\"><title>T</title></programme></tv>";
    }();
    return text;
}

void BM_ParseXmltvManyAttributes(benchmark::State& state) {
    const std::string& text = many_attributes_text();
    for (auto _ : state) {
        auto g = morvane::parse_xmltv(text);
        benchmark::DoNotOptimize(g);
    }
    report(state, text.size());
}

void BM_PugixmlManyAttributes(benchmark::State& state) {
    pugixml_in_place(state, many_attributes_text(), pugi::parse_default);
}

BENCHMARK(BM_ParseXmltvPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseXmltvManyAttributes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PugixmlManyAttributes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PugixmlInPlace)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseXmltvGzip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InflateLibdeflate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InflateZlib)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
