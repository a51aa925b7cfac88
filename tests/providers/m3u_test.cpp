// Playlist reading, its attribute and id rules, and the playlist provider import.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>

#include "providers/m3u.hpp"
#include "sources_test_util.hpp"

namespace morvane {
namespace {

using test::LocalServer;
using test::TempDir;

// A failed read is recorded without stopping the test, and the caller goes on with an empty
// playlist; tests that index into the channels therefore assert their count first. The default id
// 7 is the one the checks on provider_id expect back.
M3uPlaylist read_ok(std::string_view text, std::uint64_t provider_id = 7) {
    auto r = read_m3u_playlist(text, provider_id);
    EXPECT_TRUE(r.ok()) << r.error();
    return r.ok() ? std::move(*r) : M3uPlaylist{};
}

// Twelve bytes give 24 hex digits, the front of the 64 in a SHA-256 digest. The expected values
// are written out here because later tests call short_hash_id itself to build their expectations.
TEST(ShortHashId, UpperCaseHexOfTheFirstTwelveBytes) {
    EXPECT_EQ(short_hash_id("abc"), "BA7816BF8F01CFEA414140DE");
    EXPECT_EQ(short_hash_id(""), "E3B0C44298FC1C149AFBF4C8");
}

TEST(M3uAttribute, Table) {
    const struct {
        const char* line;
        const char* name;
        // Optional, so that an attribute present with an empty value ("") is told apart from one
        // that is absent or never closed (nullopt).
        std::optional<std::string> expected;
        const char* shows;
    } cases[] = {
        {R"(#EXTINF:-1 tvg-id="a.b",X)", "tvg-id", "a.b", "plain"},
        {R"(#EXTINF:-1 TVG-ID="Keep Case",X)", "tvg-id", "Keep Case", "name case ignored, value case kept"},
        {R"(#EXTINF:-1 tvg-id = "spaced",X)", "tvg-id", "spaced", "spaces around ="},
        {R"(#EXTINF:-1 tvg-id="",X)", "tvg-id", "", "empty value is present"},
        {R"(#EXTINF:-1 xtvg-id="5",X)", "tvg-id", "5", "found inside a longer name"},
        {R"(#EXTINF:-1 tvg-name="group-title" group-title="News",X)", "group-title", "News",
         "name inside another value is skipped"},
        {R"(#EXTINF:-1 tvg-id=bare tvg-id="second",X)", "tvg-id", "second", "unquoted then quoted"},
        {R"(#EXTINF:-1 tvg-id="open,X)", "tvg-id", std::nullopt, "no closing quote"},
        {"#EXTINF:-1 tvg-id\xE3\x80\x80=\xC2\xA0\"wide\",X", "tvg-id", "wide", "Unicode white space around ="},
        {"#EXTM3U url-tvg url-tvg url-tvg = \"g\"    \t ", "url-tvg", "g", "near misses, blank tail"},
        {R"(#EXTINF:-1 tvg-logo="x",X)", "tvg-id", std::nullopt, "absent"},
    };
    // The search does not give up at a near miss: in the "bare" row the first tvg-id has no quote
    // after its =, so the second one supplies the value, and in the url-tvg row two names without
    // an = are passed over before the third matches.
    for (const auto& c : cases) EXPECT_EQ(m3u_attribute(c.line, c.name), c.expected) << c.shows;
}

TEST(ReadM3u, EntriesNamesAndIds) {
    const auto p = read_ok(
        "\xEF\xBB\xBF#EXTM3U url-tvg=\"http://guide/a.xml\" x-tvg-url=\"http://other\"\r\n"
        "#EXTINF:-1 tvg-id=\"n1\" tvg-logo=\"http://l/1.png\" group-title=\"News\",Title, with, commas\r\n"
        "http://s/1\r\n"
        "#extinf:-1 group-title=\"\" tvg-id=\"\",Lower\n"
        "#EXTVLCOPT:http-referrer=x\n"
        "\n"
        "  http://s/2  \n"
        "http://s/extra\n"
        "#EXTINF:-1,First header\n"
        "#EXTINF:-1 ,  \n"
        "http://s/3\n"
        "#EXTINF:-1 no comma here\n"
        "http://s/4\n"
        "#EXTINF:-1,Dangling\n");
    // With both attributes on the header line, url-tvg wins over x-tvg-url.
    EXPECT_EQ(p.guide_url, "http://guide/a.xml");
    // One channel per address that had a header waiting: s/1, s/2, s/3 and s/4.
    ASSERT_EQ(p.channels.size(), 4u);
    const Channel& a = p.channels[0];
    EXPECT_EQ(a.name, "commas");  // the text after the last comma
    EXPECT_EQ(a.epg_id, "n1");
    EXPECT_EQ(a.logo_url, "http://l/1.png");
    EXPECT_EQ(a.stream_url, "http://s/1");
    EXPECT_EQ(a.external_id, "49D8CDDF2E6D788921B46562");  // SHA-256 of "n1|http://s/1"
    EXPECT_EQ(a.category_id, "69752F2313B2F0173A64AFAF");  // of "News"
    EXPECT_EQ(a.provider_id, 7u);
    // The reader leaves the channel's own id at 0; identity within the playlist rests on
    // external_id.
    EXPECT_EQ(a.id, 0u);
    EXPECT_FALSE(a.number.has_value());
    EXPECT_FALSE(a.has_catchup);

    const Channel& b = p.channels[1];  // lower-case header, empty id and group, directives between
    EXPECT_EQ(b.name, "Lower");
    EXPECT_EQ(b.epg_id, "");
    EXPECT_EQ(b.stream_url, "http://s/2");
    EXPECT_EQ(b.external_id, "D0E28190195A6EBD07FF8BCE");  // of "|http://s/2": the empty key
    // A group-title that is present but empty is a group of its own, with an empty name; only a
    // missing attribute falls back to "Uncategorized", as the next channel shows.
    EXPECT_EQ(b.category_id, short_hash_id(""));

    const Channel& c = p.channels[2];  // the second of two headers in a row; empty name
    EXPECT_EQ(c.name, "");
    EXPECT_EQ(c.external_id, short_hash_id("|http://s/3"));
    EXPECT_EQ(c.category_id, short_hash_id("Uncategorized"));
    EXPECT_EQ(p.channels[3].name, "Channel");

    // Four channels make three categories, since the last two both lack a group and share
    // "Uncategorized".
    ASSERT_EQ(p.categories.size(), 3u);  // plain byte order
    EXPECT_EQ(p.categories[0].name, "");
    EXPECT_EQ(p.categories[1].name, "News");
    EXPECT_EQ(p.categories[2].name, "Uncategorized");
    for (const auto& cat : p.categories) {
        EXPECT_EQ(cat.provider_id, 7u);
        EXPECT_EQ(cat.content, ContentKind::Live);
        // Channels refer to their category by this same hash of the name, so the two must be
        // derived alike.
        EXPECT_EQ(cat.external_id, short_hash_id(cat.name));
    }
}

TEST(ReadM3u, CaseVariantGroupsShareTheFirstCategory) {
    const auto p = read_ok("#EXTM3U\n#EXTINF:-1 group-title=\"Sport\",A\nhttp://a\n"
                           "#EXTINF:-1 group-title=\"SPORT\",B\nhttp://b\n"
                           "#EXTINF:-1 group-title=\"sport\",C\nhttp://c\n");
    // Groups are matched without regard to case, and the first spelling gives both the name and
    // the id: channel B carries the hash of "Sport", not of "SPORT".
    ASSERT_EQ(p.categories.size(), 1u);
    EXPECT_EQ(p.categories[0].name, "Sport");
    for (const auto& ch : p.channels) EXPECT_EQ(ch.category_id, p.categories[0].external_id) << ch.name;
}

// A playlist of several megabytes is read in stretches at once; each entry must come out as it
// does on its own, and a group must keep the category of its first spelling in the whole text,
// also when a later stretch meets another spelling first.
TEST(ReadM3u, LargePlaylistReadsAsItsEntriesDo) {
    std::string text = "#EXTM3U url-tvg=\"http://g\"\n";
    std::vector<std::string> entries;
    std::vector<std::string> groups;
    const int n = 40'000;
    for (int i = 0; i < n; ++i) {
        // Entry 0 and all multiples of three belong to one group in several spellings. The "Late"
        // groups appear only past entry 36000, so they are first met near the end of the text.
        std::string group = i == 0 ? "SPORTS" : i % 3 == 0 ? (i % 2 ? "Sports" : "sports")
                          : i > n * 9 / 10 ? "Late " + std::to_string(i % 5) : "News " + std::to_string(i % 40);
        // This varies the first spellings too: 0 is a multiple of 7, so the sports group is first
        // spelled "sPORTS", and entry 7 introduces "news 7".
        if (i % 7 == 0) group[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(group[0])));
        std::string e;
        // A header directly followed by another must be dropped, also where the text is divided
        // between the two.
        if (i % 11 == 0) e += "#EXTINF:-1,Replaced header\n";
        e += (i % 13 == 0 ? "  #EXTINF:-1" : "#EXTINF:-1");
        if (i % 2) e += " tvg-id=\"id" + std::to_string(i % 1000) + "\"";
        e += " tvg-logo=\"http://logo/" + std::to_string(i) + ".png\" group-title=\"" + group + "\",";
        // The lone carriage return falls inside the name and must vanish without ending the line.
        e += i % 17 == 0 ? "Split\r name " : "Name ";
        e += std::to_string(i) + (i % 5 == 0 ? "\r\n" : "\n");
        if (i % 19 == 0) e += "#EXTVLCOPT:http-user-agent=x\n\n";
        e += "http://stream/" + std::to_string(i) + ".ts" + (i % 5 == 0 ? "\r\n" : "\n");
        // The entry is copied into the text before it is moved into the list; the other way round
        // would append a moved-from string.
        text += e;
        entries.push_back(std::move(e));
        groups.push_back(std::move(group));
    }
    ASSERT_GT(text.size(), std::size_t{3} << 20);  // large enough to be shared out

    const auto all = read_ok(text);
    EXPECT_EQ(all.guide_url, "http://g");
    ASSERT_EQ(all.channels.size(), static_cast<std::size_t>(n));
    std::map<std::string, std::string> first_spelling;  // lowered group -> first spelling
    for (const auto& g : groups) {
        std::string key = g;
        for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // try_emplace leaves an existing key alone, so the earliest spelling in playlist order
        // stays.
        first_spelling.try_emplace(key, g);
    }
    for (int i = 0; i < n; ++i) {
        const auto alone = read_ok("#EXTM3U\n" + entries[i]);
        ASSERT_EQ(alone.channels.size(), 1u) << i;
        Channel expected = alone.channels[0];
        std::string key = groups[i];
        for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Read alone, an entry takes its category from its own spelling, the one field that may
        // rightly differ. Entry 3 says "Sports" but in the whole playlist must carry the id of
        // "sPORTS".
        expected.category_id = short_hash_id(first_spelling.at(key));
        ASSERT_EQ(all.channels[i], expected) << "entry " << i;
    }
    std::vector<std::string> names;
    for (const auto& [key, spelling] : first_spelling) names.push_back(spelling);
    // The map is ordered by lowered key, the categories by the bytes of their spelling. "news 7"
    // comes before "News 8" in the map but after it in the categories, as capitals sort first.
    std::sort(names.begin(), names.end());
    ASSERT_EQ(all.categories.size(), names.size());
    for (std::size_t c = 0; c < names.size(); ++c) {
        EXPECT_EQ(all.categories[c].name, names[c]);
        EXPECT_EQ(all.categories[c].external_id, short_hash_id(names[c]));
    }
}

TEST(ReadM3u, HeaderAndMarkerRules) {
    // The check that the text is a playlist wants the marker in capitals at least once, although a
    // lower-case entry is read when a capital one is present, as in EntriesNamesAndIds.
    auto lower = read_m3u_playlist("#EXTM3U\n#extinf:-1,A\nhttp://a\n", 1);
    ASSERT_FALSE(lower.ok());
    EXPECT_EQ(lower.error(), "That doesn't look like an M3U playlist (no #EXTINF lines).");
    // The last address has no line feed after it and must still complete its entry.
    EXPECT_EQ(read_ok("#EXTM3U x-tvg-url=\"http://x\"\n#EXTINF:-1,A\nhttp://a").guide_url, "http://x");
    // Only the header line may name the guide; the same attribute on an entry is ignored.
    EXPECT_EQ(read_ok("#EXTM3U\n#EXTINF:-1 url-tvg=\"http://not-header\",A\nhttp://a").guide_url, std::nullopt);
    // Carriage returns anywhere in a line are dropped, not only before the line feed.
    const auto cr = read_ok("#EXTM3U\r\n#EXTINF:-1,Mid\rdle\r\n\r\nhttp://s/\r5\r\r\n");
    ASSERT_EQ(cr.channels.size(), 1u);
    EXPECT_EQ(cr.channels[0].name, "Middle");
    EXPECT_EQ(cr.channels[0].stream_url, "http://s/5");
    // Invalid UTF-8 becomes U+FFFD; lines in any script never stop the reading.
    const auto odd = read_ok("#EXTM3U\n\xC3\xA9\xE2\x82\n#EXTINF:-1,Caf\xE9\nhttp://a\n\xF0\x9F\x98\x80 line\n");
    ASSERT_EQ(odd.channels.size(), 1u);
    EXPECT_EQ(odd.channels[0].name, "Caf\xEF\xBF\xBD");
}

TEST(ReadM3u, PublicFixtures) {
    const struct {
        const char* file;
        std::size_t channels;
    } cases[] = {{"ad.m3u", 2},       {"base.m3u", 6},       {"ca.m3u", 127},        {"cn.m3u", 699},
                 {"comment.m3u", 1},  {"duplicate.m3u", 2},  {"in.m3u", 506},        {"kodi.m3u", 1},
                 {"pipe.m3u", 2},     {"uk.m3u", 169},       {"url_tvg.m3u", 1},     {"us.m3u", 3300},
                 {"user_agent.m3u", 1}, {"vlcopt.m3u", 1}};
    for (const auto& c : cases) {
        const auto p = read_ok(test::fixture(std::string("m3u/") + c.file));
        EXPECT_EQ(p.channels.size(), c.channels) << c.file;
        for (const auto& ch : p.channels) {
            bool found = false;
            // No channel may point at a category that is missing from the list, whatever the
            // playlist's groups look like.
            for (const auto& cat : p.categories) found = found || cat.external_id == ch.category_id;
            EXPECT_TRUE(found) << c.file << ": " << ch.name;
        }
    }
    const auto base = read_ok(test::fixture("m3u/base.m3u"));
    EXPECT_EQ(base.guide_url, "http://195.154.221.171/epg/guidealbania.xml.gz");
    EXPECT_EQ(base.channels[0].name, "Channel 1 (Tested)");
    EXPECT_EQ(base.channels[0].epg_id, "CH1");
    // Directives between an entry and its address; the guide named by x-tvg-url.
    const auto kodi = read_ok(test::fixture("m3u/kodi.m3u"));
    EXPECT_EQ(kodi.guide_url, "https://github.com/LITUATUI/M3UPT/raw/main/epg/epg-vodafone.xml.gz");
    ASSERT_EQ(kodi.channels.size(), 1u);
    EXPECT_EQ(kodi.channels[0].name, "RTP 1");
    EXPECT_EQ(kodi.channels[0].epg_id, "rtp1hd.tv.vodafone.pt");
    EXPECT_EQ(kodi.categories.at(0).name, "TV");
    EXPECT_EQ(read_ok(test::fixture("m3u/us.m3u")).categories.size(), 30u);
}

// The playlist names a guide on the same server. Its address is put together when the request is
// answered, by which time the server has started.
class M3uImport : public ::testing::Test {
protected:
    LocalServer srv;
    void SetUp() override {
        srv.server.Get("/list.m3u", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content("#EXTM3U url-tvg=\"" + srv.url("/guide.xml.gz") +
                                "\"\n#EXTINF:-1 tvg-id=\"one\" group-title=\"G\",One\nhttp://s/1\n"
                                "#EXTINF:-1 group-title=\"H\",Two\nhttp://s/2\n",
                            "audio/x-mpegurl");
        });
        srv.server.Get("/guide.xml.gz", [](const httplib::Request&, httplib::Response& res) {
            // The guide has a programme for "one" only, and the second channel has no tvg-id,
            // hence "guide for 1 channels" in the summary below.
            res.set_content(test::gzip_member(R"(<tv><programme start="2024010112" stop="2024010113" channel="one">
<title>T</title></programme></tv>)"), "application/gzip");
        });
        srv.start();
    }
};

TEST_F(M3uImport, TakesTheGuideFromTheHeaderAndLoadsIt) {
    Provider p;
    p.id = 3;
    p.name = "List";
    p.kind = ProviderKind::M3u;
    p.playlist_url = srv.url("/list.m3u");
    auto r = refresh_m3u_provider(p);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->summary, "2 channels in 2 groups, guide for 1 channels");
    // The provider came in without a guide address, so the header's is filled in on the returned
    // provider.
    EXPECT_EQ(r->provider.epg_url, srv.url("/guide.xml.gz"));
    EXPECT_TRUE(r->provider.last_sync.has_value());
    ASSERT_TRUE(r->guide.has_value());
    EXPECT_EQ(r->guide->programmes.at("one").at(0).title, "T");
    EXPECT_TRUE(r->movies.empty());
    EXPECT_TRUE(r->series.empty());
    for (const auto& ch : r->channels) EXPECT_EQ(ch.provider_id, 3u);
}

TEST_F(M3uImport, GuideFailureOnlyShowsInTheSummary) {
    Provider p;
    p.id = 3;
    p.playlist_url = srv.url("/list.m3u");
    // No route answers this path, which gives the 404. The playlist's header still offers a
    // working guide, so a silent switch to it would show up as a loaded guide.
    p.epg_url = srv.url("/missing.xml");  // never replaced by the header's address
    auto r = refresh_m3u_provider(p);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->summary,
              "2 channels in 2 groups (guide not loaded: Download failed: the server answered with HTTP status 404)");
    EXPECT_EQ(r->provider.epg_url, srv.url("/missing.xml"));
    // The import succeeds with its channels and leaves the guide unset rather than empty, so
    // callers can tell a failed load from a guide without programmes.
    EXPECT_FALSE(r->guide.has_value());
}

TEST(M3uImportFile, NoGuideStepWithoutAnAddress) {
    TempDir dir;
    Provider p;
    // The playlist may be a local path as well as an address. Neither the provider nor this header
    // names a guide, so the summary has no guide part at all, not even a failure.
    p.playlist_url = dir.write("list.m3u", "#EXTM3U\n#EXTINF:-1,A\nhttp://a\n");
    auto r = refresh_m3u_provider(p);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->summary, "1 channels in 1 groups");
    EXPECT_EQ(r->provider.epg_url, "");
    p.playlist_url = (dir.path() / "none.m3u").string();
    auto missing = refresh_m3u_provider(p);
    ASSERT_FALSE(missing.ok());
    // rfind from position 0 can match only at the start, so this is a prefix test; the rest of the
    // message is left open. Unlike a guide that fails to load, an unreadable playlist fails the
    // whole refresh.
    EXPECT_EQ(missing.error().rfind("Could not read ", 0), 0u);
}

}  // namespace
}  // namespace morvane
