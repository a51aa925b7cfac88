// A series' episodes: the walk of the get_series_info answer, the season order with its fallbacks,
// and the EpisodesLoaded message from a local fake server.
#include <gtest/gtest.h>

#include "fake_xtream_server.hpp"
#include "providers/series_episodes.hpp"
#include "providers/xtream.hpp"

namespace morvane {
namespace {

using testing::FakeXtreamServer;
using testing::fake_answer;
using testing::json_answer;

// The account for tests that walk an answer without a server. The space in its password makes the
// stream addresses show encoding, as p%20w.
const XtreamAccount kAccount{3, "http://h", "u", "p w"};

// "season/episode/title" of each episode, in order.
std::vector<std::string> summary_of(const std::vector<Episode>& episodes) {
    std::vector<std::string> out;
    for (const auto& e : episodes) out.push_back(std::to_string(e.season) + "/" + std::to_string(e.episode) + "/" + e.title);
    return out;
}

// Parses and walks in one step. Bad JSON throws, which gtest reports as a failed test, because
// there would be no root to walk. The parsed document ends with this function, while the episodes
// live on.
std::vector<Episode> episodes_of(std::string_view answer) {
    auto doc = parse_json_answer(answer);
    if (!doc) throw std::runtime_error(doc.error());
    return episodes_from_answer(doc->root(), kAccount);
}

// Seasons sort by number: as text, "10" would stand between "1" and "2". Season keys and episode
// numbers that are not whole numbers read as 0, and an absent or empty title becomes "Episode"
// plus that number. A season that is not an array is skipped, but an element that is not an
// object, such as the 7, still yields an episode made of defaults.
TEST(XtreamEpisodes, OrderAndFallbacks) {
    const struct {
        const char* what;
        const char* answer;
        std::vector<std::string> episodes;
    } cases[] = {
        {"seasons 1, 2 and 10 in number order though walked as text",
         R"({"episodes":{"10":[{"episode_num":1,"title":"J"}],"2":[{"episode_num":"1","title":"B"}],
            "1":[{"episode_num":2,"title":"A2"},{"episode_num":1,"title":"A1"}]}})",
         {"1/1/A1", "1/2/A2", "2/1/B", "10/1/J"}},
        {"a season key that is not a number comes first as season 0",
         R"({"episodes":{"1":[{"episode_num":1,"title":"A"}],"Specials":[{"episode_num":3,"title":"S"}]}})",
         {"0/3/S", "1/1/A"}},
        {"missing or fractional episode numbers read as 0 and name the episode",
         R"({"episodes":{"1":[{"episode_num":2.5},{"title":""},{"episode_num":"x","title":"Named"},{"episode_num":4}]}})",
         {"1/0/Episode 0", "1/0/Episode 0", "1/0/Named", "1/4/Episode 4"}},
        {"equal season and number keep the server's order",
         R"({"episodes":{"1":[{"episode_num":1,"title":"first"},{"episode_num":1,"title":"second"}]}})",
         {"1/1/first", "1/1/second"}},
        {"seasons that are not arrays and elements that are not objects",
         R"({"episodes":{"1":{"episode_num":1},"2":[7,{"episode_num":1,"title":"ok"}]}})",
         {"2/0/Episode 0", "2/1/ok"}},
        {"signed season keys", R"({"episodes":{"+3":[{"episode_num":1,"title":"c"}],"-1":[{"title":"m"}]}})",
         {"-1/0/m", "3/1/c"}},
        {"episodes an empty array", R"({"episodes":[]})", {}},
        {"episodes an empty object", R"({"episodes":{}})", {}},
        {"episodes missing", R"({"info":{"name":"Show"}})", {}},
        {"episodes null", R"({"episodes":null})", {}},
        {"answer an array", R"([{"episodes":{"1":[{"episode_num":1}]}}])", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(summary_of(episodes_of(c.answer)), c.episodes) << c.what;
}

// The three elements cover the fallbacks for one episode: the id may be text or a number, an empty
// or absent extension becomes mp4, and an info that is an array or a plot that is null gives an
// empty plot.
TEST(XtreamEpisodes, AddressesAndPlots) {
    const auto episodes = episodes_of(R"({"episodes":{"1":[
        {"id":"1001","episode_num":1,"title":"Pilot","container_extension":"mkv","info":{"plot":"It starts."}},
        {"id":1002,"episode_num":2,"container_extension":"","info":[]},
        {"id":"10/3?x","episode_num":3,"info":{"plot":null}}]}})");
    // Has to hold before the elements are indexed below.
    ASSERT_EQ(episodes.size(), 3u);
    EXPECT_EQ(episodes[0], (Episode{"Pilot", "It starts.", "http://h/series/u/p%20w/1001.mkv", 1, 1}));
    EXPECT_EQ(episodes[1], (Episode{"Episode 2", "", "http://h/series/u/p%20w/1002.mp4", 1, 2}));
    EXPECT_EQ(episodes[2].url, "http://h/series/u/p%20w/10%2F3%3Fx.mp4");
    EXPECT_EQ(episodes[2].plot, "");
}

TEST(XtreamEpisodes, LoadedFromTheServer) {
    FakeXtreamServer server("/x");
    // The id contains an ampersand and an equals sign on purpose. This answer is found only if the
    // server decodes the parameter back to the whole text.
    server.set_series_info("12&action=get_live_streams",
                           json_answer(R"({"info":{},"episodes":{"2":[{"id":5,"episode_num":1,"title":"B"}],
                                          "1":[{"id":4,"episode_num":1,"title":"A"}]}})"));
    const Provider provider = testing::xtream_provider(server.base_url() + "/", "u", "p w", 3);
    JobResult result = load_series_episodes(provider, "12&action=get_live_streams", 77);
    // get_if gives nullptr for a message of another kind, so the next line fails cleanly where
    // std::get would throw.
    auto* loaded = std::get_if<job::EpisodesLoaded>(&result);
    ASSERT_NE(loaded, nullptr);
    // The caller's own number, 77, comes back unchanged and is separate from the id text sent to
    // the server. It tells the receiver which series the result belongs to.
    EXPECT_EQ(loaded->series_id, 77u);
    ASSERT_TRUE(loaded->result.ok()) << loaded->result.error();
    EXPECT_EQ(summary_of(*loaded->result), (std::vector<std::string>{"1/1/A", "2/1/B"}));
    // The provider's address ended in a slash, yet the episode address has a single one before
    // "series". The /x prefix is kept, and the missing extension reads as mp4.
    EXPECT_EQ(loaded->result->front().url, server.base_url() + "/series/u/p%20w/4.mp4");

    // The series id travels encoded, so it cannot add a second action.
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].query,
              "username=u&password=p%20w&action=get_series_info&series_id=12%26action%3Dget_live_streams");
    EXPECT_EQ(requests[0].param("action"), "get_series_info");
}

TEST(XtreamEpisodes, Failures) {
    FakeXtreamServer server;
    server.set_series_info("1", fake_answer(502, "bad gateway", "text/plain"));
    server.set_series_info("2", json_answer(R"({"episodes":{"1":[]}} trailing)"));
    // No episodes is a success with an empty list and not an error, hence the "ok, 0" expected
    // below.
    server.set_series_info("3", json_answer(R"({"episodes":[]})"));
    Provider provider = testing::xtream_provider(server.base_url());

    // Returns the error text, or "ok, " and the episode count, so that both outcomes can be
    // compared as strings. It also checks that a failed load still carries the caller's number.
    auto error_of = [&](const std::string& id) {
        JobResult r = load_series_episodes(provider, id, 5);
        const auto& loaded = std::get<job::EpisodesLoaded>(r);
        EXPECT_EQ(loaded.series_id, 5u);
        return loaded.result.ok() ? std::string("ok, ") + std::to_string(loaded.result->size()) : loaded.result.error();
    };
    EXPECT_EQ(error_of("1").rfind("Server error: ", 0), 0u);
    EXPECT_EQ(error_of("2").rfind("The server sent something unexpected: ", 0), 0u);
    EXPECT_EQ(error_of("3"), "ok, 0");
    // The lambda holds the provider by reference, so the next call sees this address. Id 3
    // succeeded a moment ago, so the refusal can come from the address alone.
    provider.base_url = "no-scheme";
    EXPECT_EQ(error_of("3"), "Enter a valid Xtream server URL, for example http://server:port");
}

}  // namespace
}  // namespace morvane
