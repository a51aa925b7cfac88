// save_library and load_library on a large library, next to simdjson parsing the same file with no
// mapping into records, so the ratio shows what the mapping costs; and the load of a library of the
// same size whose names are nearly all in Cyrillic, Greek and Arabic, in mixed case, as a user
// outside the English-speaking world has.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <simdjson.h>

#include "bench_support.hpp"
#include "model/data_files.hpp"
#include "model/library_io.hpp"

namespace {

using namespace morvane;

// Words of the names of the non-English library, in the cases providers write them.
constexpr const char* kWords[] = {
    "Новости", "СПОРТ", "Кино", "Детский", "Музыка", "Первый", "Россия", "Дом", "Мир", "ТНТ",
    "Ειδήσεις", "ΑΘΛΗΤΙΚΑ", "Ταινίες", "Μουσική", "ΕΡΤ", "Σειρά", "Κόσμος", "Παιδικά",
    "الأخبار", "رياضة", "أفلام", "موسيقى", "الجزيرة", "العربية", "قناة", "أطفال",
    "Élan", "Série", "Ñandú", "Straße"};
// The array's size divided by one element's size gives the number of words, 30, so adding or
// removing a word needs no other change.
constexpr std::size_t kWordCount = sizeof kWords / sizeof kWords[0];

// Picks the first word from i's remainder by 30 and the second from its quotient, so word pairs
// repeat after 900 names and the trailing number is what keeps names distinct. For i = 65, 65 % 30
// = 5 and 65 / 30 = 2, giving "Первый Кино 65". Callers pass i from zero up.
std::string word_name(long long i) {
    std::string name = kWords[i % kWordCount];
    name += ' ';
    name += kWords[(i / kWordCount) % kWordCount];
    name += ' ';
    name += std::to_string(i);
    return name;
}

// Builds the same library on each call, since every field follows from the loop counters. The flag
// changes only channel names and the titles of movies and series, so both variants hold the same
// number of records with the same ids.
Library make_library(bool non_english = false) {
    Library lib;
    // One counter serves providers, channels, movies and series, so no id is shared between kinds:
    // providers get 1 to 4, channels 5 to 50004, movies 50005 to 150004 and series 150005 to
    // 160004. Categories take none and are told apart by provider and their own text id.
    std::uint64_t id = 0;
    for (int p = 0; p < 4; ++p) {
        Provider pr;
        pr.id = ++id;
        pr.name = "Provider " + std::to_string(p);
        pr.base_url = "http://provider" + std::to_string(p) + ".example:8080";
        pr.username = "user" + std::to_string(p);
        pr.password = "password-" + std::to_string(p);
        pr.enabled = true;
        lib.providers.push_back(pr);
        for (int c = 0; c < 200; ++c) {
            lib.categories.push_back({pr.id, std::to_string(c), "Category \xC3\xA9 " + std::to_string(c),
                                      static_cast<ContentKind>(c % 3)});
        }
    }
    // Relies on the providers having been given the first four ids: record 0 belongs to provider
    // 1, record 5 to provider 2. Making providers later, or changing their number, would leave
    // records pointing at ids that are not providers.
    auto provider_of = [](int i) { return static_cast<std::uint64_t>(1 + i % 4); };
    for (int i = 0; i < 50000; ++i) {
        Channel c;
        c.id = ++id;
        c.provider_id = provider_of(i);
        c.external_id = std::to_string(100000 + i);
        // 7919 shares no factor with 50000, so the remainder takes each value from 0 to 49999
        // once, in scattered order (i = 1 gives 7919, i = 7 gives 5433), and the channels do not
        // start out sorted. The literal after \x89 is split because a hex escape would otherwise
        // swallow the "c" of "cran".
        c.name = non_english ? word_name((i * 7919LL) % 50000)
                             : (i % 7 == 0 ? "\xC3\x89" "cran " : "Channel ") + std::to_string((i * 7919LL) % 50000);
        c.logo_url = "http://logos.example/" + std::to_string(i) + ".png";
        c.stream_url = "http://provider.example:8080/live/user/pass/" + std::to_string(100000 + i) + ".ts";
        c.category_id = std::to_string(i % 200);
        // Channels 0, 3, 6 and so on are given no number, so both cases pass through the writer
        // and the reader.
        if (i % 3) c.number = i;
        c.epg_id = "channel" + std::to_string(i) + ".example";
        lib.channels.push_back(std::move(c));
    }
    for (int i = 0; i < 100000; ++i) {
        Movie m;
        m.id = ++id;
        m.provider_id = provider_of(i);
        m.external_id = std::to_string(i);
        m.category_id = std::to_string(i % 200);
        // Scatters the titles as the channel names are. Here the LL matters: 99999 * 104729 is
        // over ten billion, which would overflow a 32-bit int.
        m.title = non_english ? word_name((i * 104729LL) % 100000)
                              : "Film \"" + std::to_string((i * 104729LL) % 100000) + "\"";
        // The line break here and the quotes in the English titles are characters JSON must
        // escape, so writing and reading include that work.
        m.plot = "A story about the number " + std::to_string(i) + ",\nwith a second line.";
        m.poster_url = "http://posters.example/" + std::to_string(i) + ".jpg";
        m.genre = "Drama";
        m.year = std::to_string(1950 + i % 70);
        m.rating = "7.1";
        m.stream_url = "http://provider.example:8080/movie/user/pass/" + std::to_string(i) + ".mkv";
        lib.movies.push_back(std::move(m));
    }
    for (int i = 0; i < 10000; ++i) {
        Series s;
        s.id = ++id;
        s.provider_id = provider_of(i);
        s.external_id = std::to_string(i);
        s.category_id = std::to_string(i % 200);
        // The tripling comes after the remainder, so the non-English numbers are distinct
        // multiples of 3 up to 29997: i = 1 gives 31, then 93, and the title "Детский Детский 93".
        s.title = non_english ? word_name((i * 31LL) % 10000 * 3) : "Series " + std::to_string((i * 31LL) % 10000);
        s.plot = "Seasons of something.";
        s.poster_url = "http://posters.example/s" + std::to_string(i) + ".jpg";
        s.genre = "Comedy";
        s.year = "2001";
        s.rating = "8";
        lib.series.push_back(std::move(s));
    }
    lib.next_id = id;
    return lib;
}

// Built on the first call and shared from then on. Benchmarks that save take their own copy, so
// this one stays as generated.
const Library& big_library() {
    static const Library lib = make_library();
    return lib;
}

const Library& non_english_library() {
    static const Library lib = make_library(true);
    return lib;
}

// Text of the library in generated order, made once. The benchmarks use its size for their byte
// rate, and call it outside their timed loops so that making it is not measured.
const std::string& library_text() {
    static const std::string text = write_library_json(big_library());
    return text;
}

void BM_SaveLibrary(benchmark::State& state) {
    Library lib = big_library();
    for (auto _ : state) {
        auto st = save_library(lib);
        if (!st) state.SkipWithError(st.error().c_str());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * library_text().size()));
}

// One parser reused from load to load, as start-up reads its files and as the reference parses.
void BM_LoadLibrary(benchmark::State& state) {
    // Saving first, outside the timing, puts this library in the data folder whatever an earlier
    // benchmark left there, so the benchmark also works when run alone.
    Library lib = big_library();
    (void)save_library(lib);
    simdjson::ondemand::parser parser;
    for (auto _ : state) {
        Library back = load_library(parser);
        // load_library hands back a plain Library with no error beside it, so the channel count is
        // what tells a failed load from a quick one.
        if (back.channels.size() != 50000) state.SkipWithError("library did not load");
        benchmark::DoNotOptimize(back);
        state.PauseTiming();  // taking the library apart belongs to no load
        back = Library{};
        morvane::bench::settle_freed_blocks();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * library_text().size()));
}

// The same on the non-English library: the order check on load meets a non-ASCII name in nearly
// every pair.
void BM_LoadNonEnglishLibrary(benchmark::State& state) {
    Library lib = non_english_library();
    (void)save_library(lib);
    // Taken from the file because library_text() describes the English library, whose size
    // differs. It has to follow the save, which writes the file being measured.
    const auto bytes = static_cast<std::int64_t>(std::filesystem::file_size(data_dir() / "library.json"));
    simdjson::ondemand::parser parser;
    for (auto _ : state) {
        Library back = load_library(parser);
        if (back.channels.size() != 50000) state.SkipWithError("library did not load");
        benchmark::DoNotOptimize(back);
        state.PauseTiming();
        back = Library{};
        morvane::bench::settle_freed_blocks();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}

void BM_SimdjsonLoadNonEnglishFile(benchmark::State& state) {
    // Saves the non-English library again, so the reference parses the same content as the load it
    // is compared with, not the English file.
    Library lib = non_english_library();
    (void)save_library(lib);
    morvane::bench::parse_file_with_simdjson(state, (data_dir() / "library.json").string());
}

// The document alone, in memory: the writer and the reader without files, sorting or passwords.
void BM_WriteLibraryJson(benchmark::State& state) {
    const Library& lib = big_library();
    // The returned text is a temporary destroyed within this statement, so freeing it counts in
    // the time, unlike the records in the load benchmarks.
    for (auto _ : state) benchmark::DoNotOptimize(write_library_json(lib));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * library_text().size()));
}

void BM_ReadLibraryJson(benchmark::State& state) {
    // simdjson may read some bytes past the end of its input, so the text is copied once into a
    // buffer with the padding it requires.
    simdjson::padded_string padded(library_text());
    for (auto _ : state) {
        auto lib = read_library_json(simdjson::padded_string_view(padded));
        if (!lib) state.SkipWithError("unreadable");
        benchmark::DoNotOptimize(lib);
        state.PauseTiming();
        // Destroys the records while the clock is stopped, leaving only the reading in the time.
        lib.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * library_text().size()));
}

// Reference: simdjson's DOM parser over the same text (full validation, no records).
void BM_SimdjsonDomParse(benchmark::State& state) {
    simdjson::padded_string padded(library_text());
    // Kept outside the loop so its buffers are reused. The parsed document lives in the parser and
    // is replaced by the next parse.
    simdjson::dom::parser parser;
    for (auto _ : state) {
        simdjson::dom::element doc;
        if (parser.parse(padded).get(doc) != simdjson::SUCCESS) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * library_text().size()));
}

// Reference for load_library (see parse_file_with_simdjson).
void BM_SimdjsonLoadFile(benchmark::State& state) {
    Library lib = big_library();
    (void)save_library(lib);
    morvane::bench::parse_file_with_simdjson(state, (data_dir() / "library.json").string());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * library_text().size()));
}

// Reference: simdjson On-Demand touching every value of every record, storing nothing.
std::size_t walk(simdjson::ondemand::value v) {
    using simdjson::ondemand::json_type;
    // Counts one for the value itself, plus one for a non-empty string, an unsigned integer, a
    // true or a null. {"a":"x","b":[1,true,""]} gives 1 for the object, 2 for "x" and 6 for the
    // array, 9 in all. On-Demand parses a value only when it is asked for, so each branch must
    // read its value or the walk would skip that cost.
    std::size_t n = 1;
    json_type t = v.type();
    if (t == json_type::object) {
        for (auto f : v.get_object()) n += walk(f.value());
    } else if (t == json_type::array) {
        for (auto e : v.get_array()) n += walk(e.value());
    } else if (t == json_type::string) {
        n += std::string_view(v.get_string()).size() > 0;
    } else if (t == json_type::number) {
        // Looks at the error code instead of converting the result, because a negative or
        // fractional number is not an unsigned integer and the conversion would throw. Such a
        // number still counts one as a value.
        n += v.get_uint64().error() == simdjson::SUCCESS;
    } else if (t == json_type::boolean) {
        n += bool(v.get_bool());
    } else {
        n += bool(v.is_null());
    }
    return n;
}

void BM_SimdjsonOnDemandWalk(benchmark::State& state) {
    simdjson::padded_string padded(library_text());
    simdjson::ondemand::parser parser;
    for (auto _ : state) {
        // An On-Demand document is read forward once, so every pass needs a fresh iterate over the
        // same padded text.
        auto doc = parser.iterate(padded);
        benchmark::DoNotOptimize(walk(doc.get_value()));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * library_text().size()));
}

BENCHMARK(BM_SaveLibrary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadLibrary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteLibraryJson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadLibraryJson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimdjsonDomParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimdjsonOnDemandWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimdjsonLoadFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadNonEnglishLibrary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimdjsonLoadNonEnglishFile)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // A private data and config folder for the run; the user's own folders are never touched.
    std::string templ = (std::filesystem::temp_directory_path() / "morvane-bench-XXXXXX").string();
    // mkdtemp replaces the X's inside templ itself, so the path is taken from it only after this
    // call succeeds.
    if (mkdtemp(templ.data()) == nullptr) return 1;
    std::filesystem::path root = templ;
    // Both variables are set, overwriting any inherited value, before the first benchmark saves.
    // The libraries are built on first use, so nothing has been written by then.
    setenv("MORVANE_DATA_DIR", (root / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    // The first two rows pair a load with simdjson parsing a file saved from the same library; the
    // last pairs reading with a DOM parse of the same text in memory.
    const int status = morvane::bench::run_benchmarks(argc, argv,
                                                      {
                                                          {"BM_LoadLibrary", "BM_SimdjsonLoadFile", 2.0, ""},
                                                          {"BM_LoadNonEnglishLibrary", "BM_SimdjsonLoadNonEnglishFile", 2.0, ""},
                                                          {"BM_ReadLibraryJson", "BM_SimdjsonDomParse", 0, ""},
                                                      });
    // The status is kept first so the folder can be removed whatever the result before it is
    // returned.
    std::filesystem::remove_all(root);
    return status;
}
