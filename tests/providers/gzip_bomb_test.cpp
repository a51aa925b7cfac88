// Packed content past the size limit (gzip bombs) from files and a local server: refused with the
// limit's own text whatever its gzip length field says or however many members it has, while
// content at the limit still unpacks whole, and a damaged member within the limit is still the
// decompressor's to describe.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "providers/fetch.hpp"
#include "providers/gzip.hpp"
#include "providers/xmltv.hpp"
#include "sources_test_util.hpp"
#include "support/wait.hpp"

namespace morvane {
namespace {

using test::gzip_member;
using test::LocalServer;
using test::TempDir;

constexpr std::uint64_t kCap = 4'000'000;
const std::string kLimitText = "the unpacked content passes the size limit of 4000000 bytes";
const std::string kUnpackLimit = "Could not unpack the .gz file: " + kLimitText;

// A guide of exactly `bytes` bytes: programmes, then a comment that fills the rest.
std::string guide_text(std::size_t bytes) {
    const std::string programme =
        "<programme start=\"20270102000000 +0000\" stop=\"20270102010000 +0000\" channel=\"b\"><title>T</title></programme>\n";
    const std::string end = "-->\n</tv>\n";
    std::string s = "<tv>\n<channel id=\"b\"><display-name>B</display-name></channel>\n";
    while (s.size() + programme.size() + 4 + end.size() <= bytes) s += programme;
    s += "<!--";
    s.append(bytes - s.size() - end.size(), 'x');
    return s + end;
}

// The member with the length in its trailer replaced.
std::string with_length(std::string member, std::uint32_t length) {
    for (int i = 0; i < 4; ++i) member[member.size() - 4 + i] = static_cast<char>((length >> (8 * i)) & 0xFF);
    return member;
}

std::string in_members(const std::string& text, std::size_t count) {
    std::string out;
    const std::size_t step = text.size() / count + 1;
    for (std::size_t at = 0; at < text.size(); at += step) out += gzip_member(text.substr(at, step));
    return out;
}

std::size_t programme_count(const Guide& guide) {
    std::size_t n = 0;
    for (const auto& [id, list] : guide.programmes) n += list.size();
    return n;
}

const std::string& big_text() {
    static const std::string text = guide_text(3 * kCap);
    return text;
}
const std::string& full_text() {
    static const std::string text = guide_text(kCap);
    return text;
}

std::string damaged_crc(std::string member) {
    member[member.size() - 6] ^= 0x55;
    return member;
}

// Every packed form the tests send, by name: past the limit, then at it or within it.
const std::map<std::string, std::string>& forms() {
    static const std::map<std::string, std::string> all = [] {
        const std::string member = gzip_member(big_text());
        return std::map<std::string, std::string>{
            {"honest", member},
            {"sayslittle", with_length(member, 100)},
            {"saysthelimit", with_length(member, kCap)},
            {"justpast", gzip_member(guide_text(kCap + 1))},
            {"members", in_members(big_text(), 7)},
            {"membersjustpast", in_members(guide_text(kCap + 1), 3)},
            {"damagedpast", damaged_crc(member)},  // the CRC-32 is met only past the limit
            {"full", gzip_member(full_text())},
            {"fullsayslittle", with_length(gzip_member(full_text()), 100)},  // fails its length check
            {"fullmembers", in_members(full_text(), 5)},
            {"damaged", damaged_crc(gzip_member(guide_text(kCap / 2)))},
        };
    }();
    return all;
}

class GzipBomb : public ::testing::Test {
protected:
    TempDir dir;
    LocalServer srv;

    void SetUp() override {
        const auto& all = forms();
        srv.server.Get(R"(/packed/(\w+))", [&all](const httplib::Request& req, httplib::Response& res) {
            res.set_content(all.at(req.matches[1]), "application/gzip");
        });
        srv.server.Get(R"(/encoded/(\w+))", [&all](const httplib::Request& req, httplib::Response& res) {
            res.set_header("Content-Encoding", "gzip");
            res.set_content(all.at(req.matches[1]), "text/xml");
        });
        srv.start();
    }

    // The four ways packed content arrives: guide and playlist, from a file and over HTTP. Each
    // gives its error, or "" on success with the text (or, for a guide, its programme count).
    struct Outcome {
        std::string error;
        std::string text;
        std::size_t programmes = 0;
    };
    std::vector<std::pair<std::string, Outcome>> every_way(const std::string& name) {
        const std::string path = dir.write(name + ".xml.gz", forms().at(name));
        const std::string url = srv.url("/packed/" + name);
        std::vector<std::pair<std::string, Outcome>> out;
        for (const auto& [way, source] : {std::pair{"file", path}, std::pair{"HTTP", url}}) {
            auto guide = fetch_guide(source, 300, kCap);
            out.push_back({std::string("guide from ") + way,
                           guide ? Outcome{"", "", programme_count(*guide)} : Outcome{guide.error(), "", 0}});
            auto text = fetch_source(source, 45, kCap);
            out.push_back({std::string("playlist from ") + way, text ? Outcome{"", *text, 0} : Outcome{text.error(), "", 0}});
        }
        return out;
    }
};

TEST_F(GzipBomb, PastTheLimitIsRefusedWhateverTheLengthFieldSays) {
    for (const char* name : {"honest", "sayslittle", "saysthelimit", "justpast", "members", "membersjustpast", "damagedpast"}) {
        for (const auto& [way, outcome] : every_way(name)) EXPECT_EQ(outcome.error, kUnpackLimit) << name << ", " << way;
    }
}

TEST_F(GzipBomb, AtTheLimitUnpacksWholeAndDamageWithinItIsDescribed) {
    auto parsed = parse_xmltv(full_text());
    ASSERT_TRUE(parsed.ok());
    const std::size_t programmes = programme_count(*parsed);
    ASSERT_GT(programmes, 1000u);
    for (const char* name : {"full", "fullmembers"}) {
        for (const auto& [way, outcome] : every_way(name)) {
            EXPECT_EQ(outcome.error, "") << name << ", " << way;
            if (way.starts_with("guide")) EXPECT_EQ(outcome.programmes, programmes) << name << ", " << way;
            else EXPECT_TRUE(outcome.text == full_text()) << name << ", " << way;
        }
    }
    const std::string damage_text =
        "Could not unpack the .gz file: member 1 is damaged, cut short or fails its CRC-32 or length check";
    for (const char* name : {"fullsayslittle", "damaged"}) {
        for (const auto& [way, outcome] : every_way(name)) EXPECT_EQ(outcome.error, damage_text) << name << ", " << way;
    }
}

TEST_F(GzipBomb, ContentEncodingPastTheLimitIsTheAnswersLimit) {
    const std::string limit = "Download failed: the answer passes the size limit of 4000000 bytes";
    auto guide = fetch_guide(srv.url("/encoded/honest"), 300, kCap);
    ASSERT_FALSE(guide.ok());
    EXPECT_EQ(guide.error(), limit);
    auto text = fetch_source(srv.url("/encoded/honest"), 45, kCap);
    ASSERT_FALSE(text.ok());
    EXPECT_EQ(text.error(), limit);
    auto full = fetch_source(srv.url("/encoded/full"), 45, kCap);
    ASSERT_TRUE(full.ok()) << full.error();
    EXPECT_TRUE(*full == full_text());
}

// The reader of a packed guide takes its text in far slower than it unpacks: the refusal comes
// from a thread that only counts, ahead of the reader, here before it has taken anything.
TEST(GunzipStream, RefusesAheadOfTheReader) {
    GunzipStream stream(forms().at("honest"), kCap);
    EXPECT_TRUE(test::wait_until([&] { return stream.over_limit(); }));
    std::vector<char> piece(1 << 16);
    EXPECT_EQ(stream.read(piece.data(), piece.size()), 0u);
    const Status finished = stream.finish();
    ASSERT_FALSE(finished.ok());
    EXPECT_EQ(finished.error(), kLimitText);
    EXPECT_TRUE(stream.over_limit());
}

TEST(GunzipStream, ContentAtTheLimitIsHandedOutWhole) {
    const std::string& text = full_text();
    for (const std::string& packed : {gzip_member(text), in_members(text, 4), with_length(gzip_member(text), 0xFFFFFFFF)}) {
        GunzipStream stream(packed, kCap);
        std::string got;
        std::vector<char> piece(1000);
        for (std::size_t n; (n = stream.read(piece.data(), piece.size())) > 0;) got.append(piece.data(), n);
        const Status finished = stream.finish();
        EXPECT_FALSE(stream.over_limit());
        if (packed.substr(packed.size() - 4) == "\xFF\xFF\xFF\xFF") {
            EXPECT_FALSE(finished.ok());  // the length check, not the limit
            continue;
        }
        EXPECT_TRUE(finished.ok()) << finished.error();
        EXPECT_EQ(got, text);
    }
}

}  // namespace
}  // namespace morvane
