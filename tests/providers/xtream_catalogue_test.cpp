// The Xtream Codes catalogue: records built from each list answer, and the whole import against a
// local fake server, captured answers included.
#include <gtest/gtest.h>

#include "fake_xtream_server.hpp"
#include "providers/xtream.hpp"
#include "providers/xtream_catalogue.hpp"

namespace morvane {
namespace {

using testing::FakeXtreamServer;
using testing::fake_answer;
using testing::json_answer;

// The catalogue is tested in two layers. The first group of tests parses short JSON texts and
// passes their root to the functions that build channels, movies, series and categories, without a
// network. The import tests then run refresh_xtream_provider against a local fake server, which
// replays captured folders or single answers and records the requests it gets. An import logs in,
// asks for the three category lists, then the three content lists, and loads the guide last. The
// recorded order matters, because a failed login or list ends the import while a failed guide does
// not.
const XtreamAccount kAccount{9, "http://h:8080", "u s", "p"};

// Bad JSON in a test's own text throws, which ends that test with the parser's message. A fatal
// gtest assertion is not possible here, since the function returns a value.
JsonDocument parsed(std::string_view text) {
    auto doc = parse_json_answer(text);
    if (!doc) throw std::runtime_error(doc.error());
    return std::move(*doc);
}

// The user name contains a space and the password a two-byte character, so addresses built from
// them show whether both are percent-encoded: "u%20s" and "p%C3%A9".
Provider provider_for(const std::string& base_url) { return testing::xtream_provider(base_url, "u s", "p\xC3\xA9", 9); }

// This gives the path of a captured folder, not file contents as the helper of the same name in
// the test namespace does.
std::string fixture(const std::string& name) { return std::string(MORVANE_FIXTURES_DIR) + "/xtream/" + name; }

// Servers send the same field as a number, a text, null or not at all, so the entries vary the
// types. Seven entries must give seven channels: an entry that is no object and one with a
// repeated id are kept too, which keeps positions in line with the answer.
TEST(XtreamCatalogue, Channels) {
    auto doc = parsed(R"([
        {"num":7,"name":"One","stream_id":42,"stream_icon":"http://i/1.png","epg_channel_id":"one.uk",
         "category_id":"5","tv_archive":1,"direct_source":""},
        {"num":"7","name":"","stream_id":"43","tv_archive":"1","direct_source":"   "},
        {"num":7.5,"name":"Two","stream_id":44,"tv_archive":true,"epg_channel_id":null,"category_id":null,
         "direct_source":" http://other/live.m3u8 "},
        {"num":"","stream_id":45,"tv_archive":0},
        {"num":null,"stream_id":"a/b?c"},
        "not an object",
        {"num":"+12","name":"Dup","stream_id":42}
    ])");
    const auto channels = channels_from_answer(doc.root(), kAccount);
    ASSERT_EQ(channels.size(), 7u);

    EXPECT_EQ(channels[0], (Channel{0, 9, "42", "One", "http://i/1.png", "http://h:8080/live/u%20s/p/42.ts", "5", 7,
                                    true, "one.uk"}));
    // An empty name is replaced by "Channel " and the stream id.
    EXPECT_EQ(channels[1].name, "Channel 43");
    EXPECT_EQ(channels[1].number, 7);
    EXPECT_TRUE(channels[1].has_catchup);
    // A direct source of blanks counts as absent, so the address is built from the account
    // instead.
    EXPECT_EQ(channels[1].stream_url, "http://h:8080/live/u%20s/p/43.ts");
    // Only whole numbers are taken as channel numbers, as number or text: 7, "7" and "+12" are
    // read, while 7.5, "" and null give none.
    EXPECT_EQ(channels[2].number, std::nullopt);
    // The archive flag is set by 1 or "1"; the JSON value true does not set it.
    EXPECT_FALSE(channels[2].has_catchup);
    // A direct source with content is passed on exactly as sent, outer spaces included.
    EXPECT_EQ(channels[2].stream_url, " http://other/live.m3u8 ");
    EXPECT_EQ(channels[2].epg_id, "");
    EXPECT_EQ(channels[2].category_id, "");
    EXPECT_EQ(channels[3].number, std::nullopt);
    EXPECT_EQ(channels[4].number, std::nullopt);
    // The stream id is percent-encoded as well. Left raw, its slash would add a path segment and
    // its question mark would start a query.
    EXPECT_EQ(channels[4].stream_url, "http://h:8080/live/u%20s/p/a%2Fb%3Fc.ts");
    // The entry that is a plain text becomes a channel of defaults, with an empty id in both the
    // name and the address.
    EXPECT_EQ(channels[5], (Channel{0, 9, "", "Channel ", "", "http://h:8080/live/u%20s/p/.ts", "", std::nullopt,
                                    false, ""}));
    EXPECT_EQ(channels[6].number, 12);
    EXPECT_EQ(channels[6].external_id, "42");
}

TEST(XtreamCatalogue, Movies) {
    auto doc = parsed(R"([
        {"name":"Film","stream_id":5,"stream_icon":"p.jpg","rating":6.8,"year":2001,"category_id":"108",
         "container_extension":"mkv","direct_source":""},
        {"name":"","stream_id":6,"rating":"","container_extension":""},
        {"name":"Direct","stream_id":7,"direct_source":"http://cdn/film.mp4"},
        {"stream_id":8,"container_extension":"MKV"}
    ])");
    const auto movies = movies_from_answer(doc.root(), kAccount);
    ASSERT_EQ(movies.size(), 4u);
    EXPECT_EQ(movies[0], (Movie{0, 9, "5", "108", "Film", "", "p.jpg", "", "2001", "6.8",
                                "http://h:8080/movie/u%20s/p/5.mkv"}));
    EXPECT_EQ(movies[1].title, "Movie 6");
    EXPECT_EQ(movies[1].stream_url, "http://h:8080/movie/u%20s/p/6.mp4");
    EXPECT_EQ(movies[2].stream_url, "http://cdn/film.mp4");
    EXPECT_EQ(movies[3].stream_url, "http://h:8080/movie/u%20s/p/8.MKV");
}

// These records carry no stream address, so the functions take the provider id instead of the
// whole account. The kind of a category is not in the answer either, and the caller passes it in.
// Entries that are not objects still give a record, titled "Series " or "Uncategorized".
TEST(XtreamCatalogue, SeriesAndCategories) {
    auto series_doc = parsed(R"([
        {"name":"Show","series_id":2,"cover":"c.jpg","plot":"Plot","genre":"Drama","year":"2015",
         "rating":8,"category_id":"113","stream_type":null},
        {"name":null,"series_id":"3"},
        []
    ])");
    const auto series = series_from_answer(series_doc.root(), 9);
    ASSERT_EQ(series.size(), 3u);
    EXPECT_EQ(series[0], (Series{0, 9, "2", "113", "Show", "Plot", "c.jpg", "Drama", "2015", "8"}));
    EXPECT_EQ(series[1].title, "Series 3");
    EXPECT_EQ(series[2].title, "Series ");

    auto categories_doc = parsed(R"([{"category_id":"5","category_name":"USA","parent_id":0},
                                     {"category_id":6,"category_name":""}, 17])");
    const auto categories = categories_from_answer(categories_doc.root(), 9, ContentKind::Movie);
    ASSERT_EQ(categories.size(), 3u);
    EXPECT_EQ(categories[0], (Category{9, "5", "USA", ContentKind::Movie}));
    EXPECT_EQ(categories[1], (Category{9, "6", "Uncategorized", ContentKind::Movie}));
    EXPECT_EQ(categories[2], (Category{9, "", "Uncategorized", ContentKind::Movie}));
}

TEST(XtreamCatalogue, AnswersThatAreNotArraysGiveNoRecords) {
    // The object with the key "0" looks like a list with numbered keys, but it is not read as one.
    // The text "[]" in quotes is a string and not an empty array.
    for (const char* text : {"{}", R"({"0":{"stream_id":1}})", "null", "\"[]\"", "0"}) {
        auto doc = parsed(text);
        EXPECT_TRUE(channels_from_answer(doc.root(), kAccount).empty()) << text;
        EXPECT_TRUE(movies_from_answer(doc.root(), kAccount).empty()) << text;
        EXPECT_TRUE(series_from_answer(doc.root(), 9).empty()) << text;
        EXPECT_TRUE(categories_from_answer(doc.root(), 9, ContentKind::Live).empty()) << text;
    }
}

TEST(XtreamCatalogue, ImportOfEachCapturedProvider) {
    // The summary carries the counts for each capture, so a record lost or added while parsing
    // changes the text. Its wording has no singular form, hence "1 movies".
    const struct {
        const char* folder;
        const char* summary;
    } cases[] = {
        {"eternal", "2607 channels, 0 movies, 0 series, guide for 1 channels"},
        {"hellraiser", "4950 channels, 1 movies, 52 series, guide for 1 channels"},
        {"iris", "8623 channels, 360 movies, 12 series, guide for 1 channels"},
        {"tnt", "3462 channels, 1669 movies, 106 series, guide for 1 channels"},
    };
    for (const auto& c : cases) {
        FakeXtreamServer server;
        server.serve_folder(fixture(c.folder));
        auto result = refresh_xtream_provider(provider_for(server.base_url()));
        ASSERT_TRUE(result.ok()) << c.folder << ": " << result.error();
        EXPECT_EQ(result->summary, c.summary) << c.folder;
        int unnamed = 0;
        for (const auto& ch : result->channels) {
            EXPECT_FALSE(ch.stream_url.empty());
            // The comparison adds 0 or 1. A stream without a name is recognised by the replacement
            // name made from its id.
            unnamed += ch.name == "Channel " + ch.external_id;
        }
        int mkv = 0;
        for (const auto& m : result->movies) mkv += m.stream_url.ends_with(".MKV");
        // iris has one live stream without a name and films in upper-case containers.
        const bool iris = std::string(c.folder) == "iris";
        EXPECT_EQ(unnamed, iris ? 1 : 0) << c.folder;
        EXPECT_EQ(mkv > 0, iris) << c.folder;
    }
}

// The lists are read while they arrive, several runs at once: the records are those made from
// each answer read whole, in its order, for real answers of several runs and for a large one with
// elements that look like places to cut; sent packed or not.
TEST(XtreamCatalogue, ListsReadWhileTheyArriveGiveTheWholeReadingsRecords) {
    for (const char* folder : {"eternal", "hellraiser", "iris", "tnt"}) {
        for (const bool gzip : {false, true}) {
            FakeXtreamServer server;
            server.serve_folder(fixture(folder));
            for (const char* action : {"get_live_streams", "get_vod_streams", "get_series"}) {
                auto answer = json_answer(testing::read_text_file(fixture(folder) + "/" + action + ".json"));
                answer.gzip = gzip;
                server.set_answer(action, answer);
            }
            const Provider provider = provider_for(server.base_url());
            auto result = refresh_xtream_provider(provider);
            ASSERT_TRUE(result.ok()) << folder << ": " << result.error();
            const XtreamAccount account{9, server.base_url(), "u s", "p\xC3\xA9"};
            auto whole = [&](const char* action) {
                return parsed(testing::read_text_file(fixture(folder) + "/" + action + ".json"));
            };
            EXPECT_EQ(result->channels, channels_from_answer(whole("get_live_streams").root(), account)) << folder;
            EXPECT_EQ(result->movies, movies_from_answer(whole("get_vod_streams").root(), account)) << folder;
            EXPECT_EQ(result->series, series_from_answer(whole("get_series").root(), 9)) << folder;
        }
    }

    std::string films = "[";
    for (int i = 0; i < 30'000; ++i) {
        if (i) films += i % 11 ? "," : " ,\n ";
        films += R"({"stream_id":)" + std::to_string(i) + R"(,"name":"Film )" + std::to_string(i) +
                 (i % 97 ? R"(")" : R"(},{\"stream_id\":1}")") +
                 R"(,"deep":[{"a":1},{"b":[]}],"container_extension":"mkv"})";
    }
    films += "]";
    ASSERT_GT(films.size(), std::size_t{2} << 20);
    FakeXtreamServer server;
    server.set_answer("get_vod_streams", json_answer(films));
    auto result = refresh_xtream_provider(provider_for(server.base_url()));
    ASSERT_TRUE(result.ok()) << result.error();
    const XtreamAccount account{9, server.base_url(), "u s", "p\xC3\xA9"};
    ASSERT_EQ(result->movies.size(), 30'000u);
    EXPECT_EQ(result->movies, movies_from_answer(parsed(films).root(), account));
}

// A large list that breaks late, or whose connection drops halfway, fails the import with the
// whole reading's error, and nothing is asked after it.
TEST(XtreamCatalogue, LargeListThatBreaksLateFailsTheImport) {
    std::string films = "[";
    for (int i = 0; i < 30'000; ++i)
        films += std::string(i ? "," : "") + R"({"stream_id":)" + std::to_string(i) + R"(,"name":"Film"})";
    const std::string broken = films + R"(,{"stream_id":01}])";
    films += "]";
    auto whole_error = parse_json_answer(broken);
    ASSERT_FALSE(whole_error.ok());
    auto dropped = json_answer(films);
    dropped.cut_after = films.size() * 2 / 3;
    const struct {
        const char* what;
        testing::FakeAnswer answer;
        std::string error_start;
    } cases[] = {
        {"a bad number at the end", json_answer(broken), whole_error.error()},
        {"the connection dropped", dropped, ""},
    };
    for (const auto& c : cases) {
        FakeXtreamServer server;
        server.set_answer("get_vod_streams", c.answer);
        auto result = refresh_xtream_provider(provider_for(server.base_url()));
        ASSERT_FALSE(result.ok()) << c.what;
        EXPECT_EQ(result.error().rfind(c.error_start, 0), 0u) << c.what << ": " << result.error();
        EXPECT_EQ(server.actions().back(), "get_vod_streams") << c.what;
    }
}

TEST(XtreamCatalogue, GuideAddress) {
    Provider p = provider_for("http://h");
    p.epg_url = "  \t";
    EXPECT_EQ(xtream_guide_url(p, "http://h/x"), "http://h/x/xmltv.php?username=u%20s&password=p%C3%A9");
    p.epg_url = " http://guides/epg.xml ";
    EXPECT_EQ(xtream_guide_url(p, "http://h/x"), " http://guides/epg.xml ");
}

TEST(XtreamCatalogue, ImportOfCapturedProvider) {
    FakeXtreamServer server("/tnt");
    server.serve_folder(fixture("tnt"));
    // The extra slash and space imitate a carelessly typed address. Requests and stream addresses
    // must come out without them, which the checks on the paths below confirm.
    Provider provider = provider_for(server.base_url() + "/ ");
    provider.epg_url = " ";
    // Taken before the import starts, this gives a lower bound for the sync time, whose exact
    // value cannot be known.
    const auto before = std::chrono::system_clock::now();
    auto result = refresh_xtream_provider(provider);
    ASSERT_TRUE(result.ok()) << result.error();

    EXPECT_EQ(result->summary, "3462 channels, 1669 movies, 106 series, guide for 1 channels");
    // The empty action is the login. The guide request is not among the actions because it goes to
    // a different path, so it is checked separately as the last request.
    EXPECT_EQ(server.actions(), (std::vector<std::string>{"", "get_live_categories", "get_vod_categories",
                                                          "get_series_categories", "get_live_streams",
                                                          "get_vod_streams", "get_series"}));
    const auto requests = server.requests();
    EXPECT_EQ(requests.back().path, "/tnt/xmltv.php");
    EXPECT_EQ(requests.back().query, "username=u%20s&password=p%C3%A9");
    for (const auto& r : requests) EXPECT_EQ(r.user_agent, "Mozilla/5.0 (Windows NT 10.0; Win64; x64)");

    // The provider comes back as it went in, but for the time of the import.
    ASSERT_TRUE(result->provider.last_sync.has_value());
    EXPECT_GE(*result->provider.last_sync, before);
    // Comparing with a copy of the input proves that the cleaned address and the blank guide
    // address are not written back into the provider.
    Provider expected = provider;
    expected.last_sync = result->provider.last_sync;
    EXPECT_EQ(result->provider, expected);

    std::size_t live = 0, movie = 0, series = 0;
    for (const auto& c : result->categories) {
        EXPECT_EQ(c.provider_id, 9u);
        live += c.content == ContentKind::Live;
        movie += c.content == ContentKind::Movie;
        series += c.content == ContentKind::Series;
    }
    EXPECT_GT(live, 0u);
    EXPECT_GT(movie, 0u);
    EXPECT_GT(series, 0u);
    // The lists are joined in the order they were asked for: live, movie, series.
    EXPECT_EQ(result->categories.front().content, ContentKind::Live);
    EXPECT_EQ(result->categories.back().content, ContentKind::Series);
    for (const auto& c : result->channels) EXPECT_TRUE(c.id == 0 && c.provider_id == 9);
    for (const auto& m : result->movies) EXPECT_TRUE(m.id == 0 && m.provider_id == 9);
    for (const auto& s : result->series) EXPECT_TRUE(s.id == 0 && s.provider_id == 9);
    EXPECT_EQ(result->channels.front().stream_url, server.base_url() + "/live/u%20s/p%C3%A9/22375.ts");
    ASSERT_TRUE(result->guide.has_value());
    EXPECT_EQ(result->guide->programmes.count("one.tv"), 1u);
}

// Valid JSON of the wrong shape counts as an empty list and the import succeeds. An answer that is
// not valid JSON, or has an error status, fails it, as the next test shows.
TEST(XtreamCatalogue, ListAnswersThatAreNotArraysAreEmpty) {
    FakeXtreamServer server;
    server.set_answer("get_live_streams", json_answer(R"([{"stream_id":1,"name":"A"}])"));
    server.set_answer("get_vod_streams", json_answer(R"({"error":"not allowed"})"));
    server.set_answer("get_series", json_answer("null"));
    server.set_answer("get_vod_categories", json_answer("false"));
    auto result = refresh_xtream_provider(provider_for(server.base_url()));
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result->summary, "1 channels, 0 movies, 0 series, guide for 1 channels");
    EXPECT_TRUE(result->categories.empty());
}

// A list that could not be had fails the import, so the provider's stored records stay.
TEST(XtreamCatalogue, ListThatCannotBeHadFailsTheImport) {
    // There is one case for each of the six lists. Error statuses, a web page sent with status
    // 200, text after a complete JSON value and invalid UTF-8 must each stop the import with a
    // message of the matching kind.
    const struct {
        const char* action;
        testing::FakeAnswer answer;
        const char* error_start;
    } cases[] = {
        {"get_live_categories", fake_answer(500, "down", "text/plain"), "Server error: "},
        {"get_vod_categories", fake_answer(200, "<html>maintenance</html>", "text/html"),
         "The server sent something unexpected: "},
        {"get_series_categories", json_answer("[1] 2"), "The server sent something unexpected: "},
        {"get_live_streams", fake_answer(404, "", "text/plain"), "Server error: "},
        {"get_vod_streams", json_answer("[\"\xFF\"]"), "stream did not contain valid UTF-8"},
        {"get_series", fake_answer(503, "busy", "text/plain"), "Server error: "},
    };
    for (const auto& c : cases) {
        // A fresh server per case keeps the record of actions to a single import, so the last
        // action is the list that failed.
        FakeXtreamServer server;
        server.set_answer(c.action, c.answer);
        auto result = refresh_xtream_provider(provider_for(server.base_url()));
        ASSERT_FALSE(result.ok()) << c.action;
        EXPECT_EQ(result.error().rfind(c.error_start, 0), 0u) << c.action << ": " << result.error();
        EXPECT_EQ(server.actions().back(), c.action) << "nothing is asked after the failed list";
    }
}

// The refusal arrives as an ordinary JSON answer, so it is found by reading the auth field and not
// from an HTTP error. No list is asked for afterwards.
TEST(XtreamCatalogue, LoginFailureEndsTheImport) {
    FakeXtreamServer server;
    server.set_answer("", json_answer(R"({"user_info":{"auth":0,"status":"Banned"}})"));
    auto result = refresh_xtream_provider(provider_for(server.base_url()));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "Login failed. Account status: Banned");
    EXPECT_EQ(server.actions(), std::vector<std::string>{""});

    // An address without a scheme is turned down with a hint on the expected form.
    auto bad = refresh_xtream_provider(provider_for("server.example"));
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error(), "Enter a valid Xtream server URL, for example http://server:port");
}

// The provider's own address is used in place of the one on the server. The spaces around it do
// not disturb the download, yet the stored address keeps them, and the packed guide is unpacked on
// the way.
TEST(XtreamCatalogue, GuideFromTheProvidersOwnAddressGzipped) {
    FakeXtreamServer server;
    auto gz = fake_answer(200, test::gzip_member(FakeXtreamServer::kSmallGuide), "application/octet-stream");
    server.set_path("/epg/guide.xml.gz", gz);
    Provider provider = provider_for(server.base_url());
    provider.epg_url = " " + server.origin() + "/epg/guide.xml.gz ";
    auto result = refresh_xtream_provider(provider);
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result->summary, "0 channels, 0 movies, 0 series, guide for 1 channels");
    EXPECT_EQ(result->provider.epg_url, provider.epg_url);
    EXPECT_EQ(server.requests().back().path, "/epg/guide.xml.gz");
}

// Channels and films are still useful without a guide, so the import succeeds, leaves the guide
// empty and puts the reason into the summary. Code that needs the guide must check that it is
// present instead of relying on success.
TEST(XtreamCatalogue, GuideThatCannotBeLoadedOnlyMarksTheSummary) {
    FakeXtreamServer server;
    server.set_guide(fake_answer(404, "no guide", "text/plain"));
    auto missing = refresh_xtream_provider(provider_for(server.base_url()));
    ASSERT_TRUE(missing.ok()) << missing.error();
    EXPECT_EQ(missing->summary.rfind("0 channels, 0 movies, 0 series (guide not loaded: Download failed: ", 0), 0u)
        << missing->summary;
    EXPECT_NE(missing->summary.find("404"), std::string::npos);
    EXPECT_FALSE(missing->guide.has_value());

    // The download works this time and the content is what fails, so the same outcome is reached
    // through the parser. Setting the answer again replaces the 404 on the same server.
    server.set_guide(fake_answer(200, "this is not xml", "text/plain"));
    auto unreadable = refresh_xtream_provider(provider_for(server.base_url()));
    ASSERT_TRUE(unreadable.ok()) << unreadable.error();
    EXPECT_EQ(unreadable->summary.rfind("0 channels, 0 movies, 0 series (guide not loaded: ", 0), 0u);
    EXPECT_FALSE(unreadable->guide.has_value());
}

}  // namespace
}  // namespace morvane
