// The import of a large Xtream Codes catalogue (20,000 channels, 100,000 films, 10,000 series) from
// a local fake server, next to fetching the same answers alone and to parsing them alone; and the
// peak memory of an import whose film list is a large answer (about 200 MB) the import keeps
// little of, next to that answer's size.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench_support.hpp"
#include "providers/fake_xtream_server.hpp"
#include "providers/http.hpp"
#include "providers/xtream.hpp"
#include "providers/xtream_catalogue.hpp"

namespace {

using morvane::testing::FakeXtreamServer;
using morvane::testing::fake_answer;

// Answers go out as they are: the test server would pack JSON on the fly for a client that asks
// for gzip, a cost that would sit on both sides of the ratio.
morvane::testing::FakeAnswer plain_answer(std::string body) {
    return fake_answer(200, std::move(body), "application/octet-stream");
}

constexpr int kChannels = 20'000;
constexpr int kMovies = 100'000;
constexpr int kSeries = 10'000;

// Elements shaped like real answers: numbers sent as strings and as numbers, nulls, escapes.
std::string live_list() {
    std::string s = "[";
    for (int i = 1; i <= kChannels; ++i) {
        if (i > 1) s += ',';
        s += R"({"num":)" + std::to_string(i) + R"(,"name":"Channel \u00e9 )" + std::to_string(i) +
             R"( HD","stream_type":"live","stream_id":)" + std::to_string(100000 + i) +
             R"(,"stream_icon":"http:\/\/logos.example\/)" + std::to_string(i) + R"(.png","epg_channel_id":)" +
             (i % 3 ? "\"ch" + std::to_string(i) + ".example\"" : std::string("null")) +
             R"(,"added":"1524588788","category_id":")" + std::to_string(i % 40) +
             R"(","custom_sid":"","tv_archive":)" + (i % 5 ? "0" : "1") +
             R"(,"direct_source":"","tv_archive_duration":"0"})";
    }
    return s + "]";
}

std::string vod_list() {
    std::string s = "[";
    for (int i = 1; i <= kMovies; ++i) {
        if (i > 1) s += ',';
        s += R"({"num":)" + std::to_string(i) + R"(,"name":"Film number )" + std::to_string(i) +
             R"x( (2019)","stream_type":"movie","stream_id":)x" + std::to_string(500000 + i) +
             R"(,"stream_icon":"http:\/\/posters.example\/)" + std::to_string(i) + R"(.jpg","rating":")" +
             std::to_string(i % 10) + R"(.5","rating_5based":)" + std::to_string(i % 5) +
             R"(.25,"added":"1519215426","category_id":")" + std::to_string(i % 60) +
             R"(","container_extension":")" + (i % 4 ? "mp4" : "mkv") + R"(","custom_sid":null,"direct_source":""})";
    }
    return s + "]";
}

std::string series_list() {
    std::string s = "[";
    for (int i = 1; i <= kSeries; ++i) {
        if (i > 1) s += ',';
        s += R"({"num":)" + std::to_string(i) + R"(,"name":"Series )" + std::to_string(i) +
             R"(","series_id":)" + std::to_string(i) + R"(,"cover":"http:\/\/covers.example\/)" + std::to_string(i) +
             R"(.jpg","plot":"A long plot that goes on about the show and its people \u2014 season after season.",)"
             R"("cast":"Someone, Someone Else","director":"","genre":"Drama \/ Comedy","releaseDate":"2015-01-01",)"
             R"("last_modified":"1530853152","rating":"8","rating_5based":4,"backdrop_path":[],)"
             R"("youtube_trailer":"","episode_run_time":"45","category_id":")" +
             std::to_string(i % 30) + R"("})";
    }
    return s + "]";
}

std::string categories(int n) {
    std::string s = "[";
    for (int i = 0; i < n; ++i) {
        if (i) s += ',';
        s += R"({"category_id":")" + std::to_string(i) + R"(","category_name":"Category )" + std::to_string(i) +
             R"(","parent_id":0})";
    }
    return s + "]";
}

struct Catalogue {
    FakeXtreamServer server;
    std::vector<std::string> addresses;  // every address the import reads, guide included
    std::vector<std::string> bodies;

    Catalogue() {
        const std::pair<std::string, std::string> lists[] = {
            {"get_live_categories", categories(40)}, {"get_vod_categories", categories(60)},
            {"get_series_categories", categories(30)}, {"get_live_streams", live_list()},
            {"get_vod_streams", vod_list()},           {"get_series", series_list()},
        };
        addresses.push_back(server.base_url() + "/player_api.php?username=u&password=p");
        for (const auto& [action, body] : lists) {
            server.set_answer(action, plain_answer(body));
            addresses.push_back(server.base_url() + "/player_api.php?username=u&password=p&action=" + action);
            bodies.push_back(body);
        }
        addresses.push_back(server.base_url() + "/xmltv.php?username=u&password=p");
    }

    morvane::Provider provider() const {
        morvane::Provider p;
        p.id = 1;
        p.kind = morvane::ProviderKind::Xtream;
        p.base_url = server.base_url();
        p.username = "u";
        p.password = "p";
        return p;
    }
};

Catalogue& catalogue() {
    static auto* c = new Catalogue();
    return *c;
}

void BM_ImportCatalogue(benchmark::State& state) {
    auto& c = catalogue();
    for (auto _ : state) {
        auto result = morvane::refresh_xtream_provider(c.provider());
        if (!result) state.SkipWithError(result.error().c_str());
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_ImportCatalogue)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: the same answers fetched through the same client, without reading them.
void BM_FetchSameBytes(benchmark::State& state) {
    auto& c = catalogue();
    for (auto _ : state) {
        std::size_t bytes = 0;
        for (const auto& address : c.addresses) {
            morvane::HttpRequest request;
            request.url = address;
            request.total_seconds = 60;
            request.accept_gzip = true;
            auto response = morvane::http_get(request);
            if (!response) state.SkipWithError(response.error().c_str());
            else bytes += response->body.size();
        }
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_FetchSameBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

// Parsing the three content lists alone, to show what of the import is record building.
void BM_ParseListsAlone(benchmark::State& state) {
    auto& c = catalogue();
    for (auto _ : state) {
        for (const auto& body : c.bodies) {
            auto doc = morvane::parse_json_answer(body);
            benchmark::DoNotOptimize(doc);
        }
    }
}
BENCHMARK(BM_ParseListsAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

// A film list of about 200 MB whose elements carry a long field the import does not keep, as a
// broken or hostile server may send up to the cap: the import's peak over the answer's size. The
// server and the import run in the runner's processes, forked before the timed benchmarks start.
double large_answer_peak_per_byte() {
    static double answer_bytes = 0;
    static FakeXtreamServer* server = [] {
        auto* s = new FakeXtreamServer();
        std::string body = "[";
        const std::string filler(4000, 'x');
        for (int i = 1; i <= 50'000; ++i) {
            if (i > 1) body += ',';
            body += R"({"num":)" + std::to_string(i) + R"(,"name":"Film )" + std::to_string(i) +
                    R"(","stream_id":)" + std::to_string(i) + R"(,"container_extension":"mkv","notes":")" + filler +
                    R"("})";
        }
        body += ']';
        answer_bytes = static_cast<double>(body.size());
        s->set_answer("get_vod_streams", plain_answer(std::move(body)));
        return s;
    }();
    morvane::Provider p;
    p.id = 1;
    p.kind = morvane::ProviderKind::Xtream;
    p.base_url = server->base_url();
    p.username = "u";
    p.password = "p";
    const long long gain = morvane::bench::peak_memory_gain_in_child([&] {
        auto result = morvane::refresh_xtream_provider(p);
        if (!result || result->movies.size() != 50'000) _exit(2);
    });
    return gain < 0 ? -1 : static_cast<double>(gain) / answer_bytes;
}

morvane::bench::ForkedRunner* runner = nullptr;

void BM_LargeAnswerPeakMemory(benchmark::State& state) {
    double ratio = 0;
    for (auto _ : state) {
        ratio = runner->run(0);
        if (ratio < 0) state.SkipWithError("the import failed");
    }
    state.counters["peak_per_answer_byte"] = ratio;
}
BENCHMARK(BM_LargeAnswerPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    morvane::bench::ForkedRunner forked({large_answer_peak_per_byte});
    runner = &forked;
    return morvane::bench::run_benchmarks(argc, argv,
                                          {
                                              {"BM_ImportCatalogue", "BM_FetchSameBytes", 2.0, ""},
                                              {"BM_LargeAnswerPeakMemory", "", 1.3, "peak_per_answer_byte"},
                                          });
}
