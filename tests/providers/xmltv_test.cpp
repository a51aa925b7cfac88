// XMLTV times, the tokenizer's attribute and entity rules, and the guide reader.
#include <gtest/gtest.h>

#include <algorithm>

#include "common/unicode.hpp"
#include "providers/fetch.hpp"
#include "providers/xml_tokenizer.hpp"
#include "providers/xmltv.hpp"
#include "sources_test_util.hpp"

namespace morvane {
namespace {

// These tests drive the guide reader from its smallest rules up to whole imports. Tables first
// check time parsing, attribute lookup and entity decoding on short strings. Inline documents then
// go through parse_ok and list_of, which turn a parse result into a Guide and one channel's
// programmes. After that, captured guides are counted, the same documents are fed in small pieces,
// and files are written to a temporary folder and read back through fetch_guide. The parser's
// rules for damage build on each other: a document with no finished programme gives an error,
// while one cut after finished programmes keeps them.
constexpr std::int64_t kNoon2024 = 1704110400;  // 2024-01-01 12:00:00 UTC

// Times become UTC seconds by subtracting the offset, so a positive offset gives an earlier
// instant: 12:00 +0100 is 11:00 UTC, noon minus 3600. For -0530 the shift is 5 * 3600 + 30 * 60 =
// 19800 seconds forward. The digit run must be 10, 12 or 14 long, since 8, 13 and 15 are refused.
// What follows counts as an offset from five bytes on: "+1" and "UTC" are shorter and leave the
// time in UTC, while "+01x0" is long enough and fails the whole time.
TEST(XmltvTime, Table) {
    const struct {
        const char* text;
        std::optional<std::int64_t> expected;
        const char* shows;
    } cases[] = {
        {"20240101120000 +0100", kNoon2024 - 3600, "positive offset"},
        {"20240101120000 -0530", kNoon2024 + 19800, "negative offset with minutes"},
        {"20240101120000", kNoon2024, "no offset is UTC"},
        {"2024010112", kNoon2024, "10 digits"},
        {"202401011200", kNoon2024, "12 digits"},
        {"20240101120000+0100", kNoon2024 - 3600, "offset right after the digits"},
        {"  20240101120000   +0100  ", kNoon2024 - 3600, "white space around"},
        {"20240101120000 +1", kNoon2024, "rest shorter than 5 bytes ignored"},
        {"20240101120000 UTC", kNoon2024, "zone name ignored"},
        {"20240101120000 ++530", kNoon2024 - 19800, "hour as sign and digit"},
        {"20240101120000 +0100 extra", kNoon2024 - 3600, "text after the offset ignored"},
        {"20240101120000 +01x0", std::nullopt, "offset minute not a number"},
        {"20240101120000 +\xC3\xA9" "00", std::nullopt, "non-ASCII inside the offset"},
        {"20240101120000 +010\xC3\xA9", std::nullopt, "non-ASCII straddling the fifth byte"},
        {"20240101", std::nullopt, "8 digits"},
        {"2024010112000", std::nullopt, "13 digits"},
        {"202401011200000", std::nullopt, "15 digits"},
        {"20241301120000", std::nullopt, "month 13"},
        {"20240230120000", std::nullopt, "30 February"},
        {"20230229120000", std::nullopt, "29 February outside a leap year"},
        {"20240229120000", kNoon2024 + 59 * 86400, "29 February of a leap year"},
        {"20240101240000", std::nullopt, "hour 24"},
        {"20240101126000", std::nullopt, "minute 60"},
        {"20240101120060", kNoon2024 + 59, "second 60 reads as 59"},
        {"20240101120061", std::nullopt, "second 61"},
        {"19691231235959", -1, "before 1970"},
        {"", std::nullopt, "empty"},
        {"x20240101120000", std::nullopt, "no leading digits"},
    };
    // A refused time is an empty optional rather than a special number, because -1 is a real
    // result here: the last second before 1970.
    for (const auto& c : cases) EXPECT_EQ(parse_xmltv_time(c.text), c.expected) << c.shows;
}

// The result is a plain string, so a missing attribute, an unknown entity and bytes that are not
// UTF-8 come back alike as "". A caller cannot tell these cases from an attribute that is really
// empty. Malformed parts such as a bare name or an unquoted value are stepped over, and the search
// goes on to later attributes.
TEST(XmlAttr, WalksAttributesInOrder) {
    const struct {
        const char* attributes;
        const char* name;
        const char* expected;
        const char* shows;
    } cases[] = {
        {R"( id="a" id="b")", "id", "a", "first of repeats wins"},
        {R"( xid="x" id="y")", "id", "y", "names compare whole"},
        {R"( ID="x" id="y")", "id", "y", "case-sensitive"},
        {R"( xml:lang="en")", "lang", "", "prefix is part of the name"},
        {R"( xml:lang="en")", "xml:lang", "en", "prefixed name"},
        {R"( id = 'single' )", "id", "single", "single quotes and spaces"},
        {R"( flag id="v")", "id", "v", "attribute without value skipped"},
        {R"( id=bare id="quoted")", "id", "quoted", "unquoted value skipped"},
        {R"( title="a &amp; b &#65;&#x42;")", "title", "a & b AB", "entities"},
        {R"( title="a &nbsp; b")", "title", "", "unknown entity reads empty"},
        {" title=\"caf\xE9\"", "title", "", "invalid UTF-8 reads empty"},
        {R"( other="1")", "id", "", "absent"},
    };
    for (const auto& c : cases) {
        // The tag is built by hand from a name and the raw attribute text, so these cases test the
        // attribute walk without the tokenizer having to find the tag first.
        XmlTag tag{"x", c.attributes};
        EXPECT_EQ(xml_attr(tag, c.name), c.expected) << c.shows;
    }
}

// Decoding is all or nothing: one bad reference fails the whole text, which is why a stray
// ampersand in "a & b" is refused rather than copied. Numeric references must name a real
// character, so zero, the surrogate D800 and 110000, one past the last Unicode code point, fail.
// The 20-digit number does not fit in 64 bits and must fail instead of wrapping round to some
// valid character.
TEST(XmlUnescape, OnlyTheFiveEntitiesAndCharacterReferences) {
    const struct {
        const char* raw;
        const char* expected;  // nullptr: failure
    } cases[] = {
        {"&lt;&gt;&amp;&apos;&quot;", "<>&'\""},
        {"&#233;&#xE9;&#x1F600;", "\xC3\xA9\xC3\xA9\xF0\x9F\x98\x80"},
        {"&#X41;", nullptr},        // upper-case X
        {"&#0;", nullptr},
        {"&#xD800;", nullptr},
        {"&#x110000;", nullptr},
        {"&#99999999999999999999;", nullptr},
        {"a & b", nullptr},         // no semicolon
        {"&nbsp;", nullptr},
        {"&;", nullptr},
        {"&#;", nullptr},
        {"plain", "plain"},
    };
    for (const auto& c : cases) {
        std::string out;
        const bool ok = xml_unescape(c.raw, out);
        EXPECT_EQ(ok, c.expected != nullptr) << c.raw;
        // The output string is compared after a success alone; what it holds after a failure is
        // left open by this test.
        if (ok && c.expected) {
            EXPECT_EQ(out, c.expected) << c.raw;
        }
    }
}

// A failure is recorded with EXPECT, as the fatal ASSERT macros need a function returning void.
// The caller then goes on with an empty Guide, so a later lookup with at() may throw as a second
// symptom; the message logged here is the one to read first.
Guide parse_ok(std::string_view doc) {
    auto r = parse_xmltv(doc);
    EXPECT_TRUE(r.ok()) << r.error();
    return r.ok() ? *r : Guide{};
}

// A missing key gives an empty list, so tests can ask for the size of a channel that should not
// exist. The empty list is static because a reference is returned. For a key that is found, the
// reference points into the guide, which must outlive it; a temporary guide is fine within a
// single expression.
const std::vector<Programme>& list_of(const Guide& g, const std::string& key) {
    static const std::vector<Programme> none;
    auto it = g.programmes.find(key);
    return it == g.programmes.end() ? none : it->second;
}

TEST(ParseXmltv, EmptyAndNonGuides) {
    // An empty but well-formed guide is a success equal to a default Guide, which keeps "nothing
    // on" apart from "not a guide".
    EXPECT_EQ(parse_ok("<tv/>"), Guide{});
    // The byte order mark, the XML declaration and the document type are passed over before the
    // root element.
    EXPECT_EQ(parse_ok("\xEF\xBB\xBF<?xml version=\"1.0\"?><!DOCTYPE tv SYSTEM \"xmltv.dtd\"><tv></tv>"), Guide{});
    // These inputs hold no tv element and get one fixed message, unlike the broken guides below,
    // whose message has a fixed start followed by details.
    for (const char* doc : {"", "<html><body/></html>", "just text"}) {
        auto r = parse_xmltv(doc);
        ASSERT_FALSE(r.ok()) << doc;
        EXPECT_EQ(r.error(), "That file is not an XMLTV guide.");
    }
    // The display name is complete before the mismatched end tag, yet the result is an error: a
    // channel name alone does not save a damaged document, a finished programme does.
    auto broken = parse_xmltv("<tv><channel id=\"a\"><display-name>A</display-name></chanel></tv>");
    ASSERT_FALSE(broken.ok());
    // rfind with position 0 can match at the very start only, so this is a "starts with" check
    // that leaves the details after the prefix free to change.
    EXPECT_EQ(broken.error().rfind("Not a readable XMLTV guide: ", 0), 0u) << broken.error();
    auto cut = parse_xmltv("<tv><programme start=\"2024010112\"");
    ASSERT_FALSE(cut.ok());
    EXPECT_EQ(cut.error().rfind("Not a readable XMLTV guide: ", 0), 0u);
}

// One document mixes the ordinary rules with the odd ones. Of several titles or display names the
// first counts, and plain text loses its outer white space. A programme whose start time cannot be
// read is dropped. An entity declared in the document type is treated as unknown, so the
// self-referring "boom" cannot grow.
TEST(ParseXmltv, ChannelsAndProgrammes) {
    const Guide g = parse_ok(R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE tv [ <!ENTITY boom "&boom;&boom;"> ]>
<tv generator-info-name="x">
  <!-- a comment with <programme> inside -->
  <channel id="one"><display-name>First  </display-name><display-name>Second</display-name></channel>
  <channel><display-name>No id</display-name></channel>
  <programme start="20240101130000 +0000" stop="20240101140000 +0000" channel="one">
    <title lang="en">  Later  </title><title>Other</title>
    <sub-title>Sub &amp; more</sub-title><desc>About &quot;it&quot;</desc><category>News</category>
  </programme>
  <programme start="20240101120000 +0000" stop="20240101130000 +0000" channel="one"><title>Earlier</title></programme>
  <programme start="bad" stop="20240101130000" channel="one"><title>Skipped</title></programme>
  <programme start="20240101120000" stop="20240101130000"><title></title></programme>
  <programme start="20240101120000" stop="20240101130000" channel="one"><title>Same start</title></programme>
  <programme start="20240101120000" stop="20240101130000" channel=" two "><title>&nbsp;</title><desc>&boom;</desc></programme>
</tv>)");
    EXPECT_EQ(g.names.at("one"), "First");
    // A channel without an id is filed under the empty key, the same key that a programme without
    // a channel attribute gets.
    EXPECT_EQ(g.names.at(""), "No id");
    const auto& one = list_of(g, "one");
    // Four programmes name channel "one", but the one with start="bad" is left out, hence three.
    ASSERT_EQ(one.size(), 3u);
    // Programmes are sorted by start: "Later" stands first in the document with 13:00 and ends up
    // last, behind the two that start at 12:00.
    EXPECT_EQ(one[0].title, "Earlier");
    EXPECT_EQ(one[1].title, "Same start");  // equal starts keep document order
    EXPECT_EQ(one[2].title, "Later");
    EXPECT_EQ(one[2].subtitle, "Sub & more");
    EXPECT_EQ(one[2].description, "About \"it\"");
    EXPECT_EQ(one[2].category, "News");
    EXPECT_EQ(one[2].start, kNoon2024 + 3600);
    EXPECT_EQ(one[2].stop, kNoon2024 + 7200);
    ASSERT_EQ(list_of(g, "").size(), 1u);  // no channel attribute: the empty key
    // An empty title is replaced by "Untitled". The same happens below, where the unknown entity
    // &nbsp; first turns the whole title into an empty text.
    EXPECT_EQ(list_of(g, "")[0].title, "Untitled");
    ASSERT_EQ(list_of(g, " two ").size(), 1u);  // keys are not trimmed
    EXPECT_EQ(list_of(g, " two ")[0].title, "Untitled");
    EXPECT_EQ(list_of(g, " two ")[0].description, "");  // undefined entity: empty, never expanded
}

// CDATA is taken as it stands: outer spaces survive, and the bare ampersand, which would spoil
// ordinary text, is kept. In the other elements it is ignored.
TEST(ParseXmltv, CdataGoesToTitleAndDescriptionOnly) {
    const Guide g = parse_ok(R"(<tv><programme start="2024010112" stop="2024010113" channel="c">
<title><![CDATA[  Tom & Jerry  ]]></title><desc><![CDATA[<b>bold</b>]]></desc>
<category><![CDATA[Kids]]></category><sub-title><![CDATA[Sub]]></sub-title></programme>
<channel id="c"><display-name><![CDATA[Ignored]]></display-name></channel></tv>)");
    const auto& p = list_of(g, "c").at(0);
    EXPECT_EQ(p.title, "  Tom & Jerry  ");
    EXPECT_EQ(p.description, "<b>bold</b>");
    EXPECT_EQ(p.category, "");
    EXPECT_EQ(p.subtitle, "");
    // The name is absent rather than empty, because an ignored CDATA section delivers no text. A
    // text that was delivered but unreadable does record an empty name, as the Latin-1 case
    // further down shows.
    EXPECT_EQ(g.names.count("c"), 0u);
}

// A scanner that stopped at the first '>' would cut these tags short and lose the attributes
// behind it, such as the times after x="a>b". Both kinds of quote must be tracked, and each may
// stand next to the other in one tag.
TEST(ParseXmltv, QuotedGreaterThanSignsStayInsideTheTag) {
    const Guide g = parse_ok(R"(<tv>
<programme x="a>b" start="2024010112" stop="2024010113" channel="c"><title>One</title></programme>
<programme channel='d>e' y="1>" z='2>' start="2024010112" stop="2024010113"><title>Two</title></programme>
<programme start="2024010112" stop="2024010113" channel="f" w="last>"/><title>Three</title>
</tv>)");
    EXPECT_EQ(list_of(g, "c").at(0).title, "One");
    EXPECT_EQ(list_of(g, "d>e").at(0).title, "Two");
    EXPECT_EQ(list_of(g, "f").size(), 0u);  // never closed
    // Many attributes on one tag read through to the last one.
    std::string many = "<tv><programme";
    // Each round adds 13 bytes, so the tag grows to about 260,000 bytes with 40,000 attributes
    // ahead of the three that matter. Repeated names and the quoted '>' in each round must not end
    // the walk early.
    for (int i = 0; i < 20000; ++i) many += " a=\"1>\" b='2'";
    many += R"( start="2024010112" stop="2024010113" channel="m"><title>Many</title></programme></tv>)";
    EXPECT_EQ(list_of(parse_ok(many), "m").at(0).title, "Many");
}

// A self-closed programme tag opens a programme but does not close it. "lost" is therefore still
// open when "kept" begins and is replaced. The next tag has an invalid start and replaces nothing,
// so its title lands in "kept", and its end tag is what completes "kept". With no programme open
// any more, the display name of "z" is read normally.
TEST(ParseXmltv, EmptyElementTags) {
    // <title/> makes title the current element until the next end tag; <title></title> does not.
    const Guide g = parse_ok(R"(<tv>
<programme start="2024010112" stop="2024010113" channel="a"><title/>Loose text<desc>D</desc></programme>
<programme start="2024010114" stop="2024010115" channel="b"><title></title>Loose text</programme>
<programme start="2024010116" stop="2024010117" channel="lost"/>
<programme start="2024010118" stop="2024010119" channel="kept"/>
<programme start="invalid" stop="2024010119" channel="other"><title>Into kept</title></programme>
<channel id="z"><display-name>Z</display-name></channel>
</tv>)");
    EXPECT_EQ(list_of(g, "a").at(0).title, "Loose text");
    // Here the end tag has already ended the title, so the loose text belongs to no element and
    // the title stays empty until it becomes "Untitled".
    EXPECT_EQ(list_of(g, "b").at(0).title, "Untitled");
    EXPECT_EQ(list_of(g, "lost").size(), 0u);  // replaced by the next open programme
    ASSERT_EQ(list_of(g, "kept").size(), 1u);
    EXPECT_EQ(list_of(g, "kept")[0].title, "Into kept");
    EXPECT_EQ(list_of(g, "other").size(), 0u);
    EXPECT_EQ(g.names.at("z"), "Z");
}

// While a programme is open, channel names are not collected. The self-closed tag leaves "p" open
// to the end of the document, which costs both the name of "c" and the programme itself.
TEST(ParseXmltv, OpenProgrammeHidesDisplayNames) {
    const Guide g = parse_ok(R"(<tv><programme start="2024010112" stop="2024010113" channel="p"/>
<channel id="c"><display-name>Hidden</display-name></channel></tv>)");
    EXPECT_EQ(g.names.count("c"), 0u);
    EXPECT_EQ(list_of(g, "p").size(), 0u);  // never closed: dropped at the end
}

// The declared encoding has no effect on how bytes are read. A text with invalid UTF-8 is dropped
// as a whole, not repaired, while its neighbours in the same programme are kept.
TEST(ParseXmltv, EncodingsAndDamage) {
    // Latin-1 bytes are not UTF-8: such texts count as empty, ASCII reads normally.
    const Guide latin = parse_ok("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><tv>"
                                 "<channel id=\"c\"><display-name>Caf\xE9</display-name></channel>"
                                 "<channel id=\"d\"><display-name>Plain</display-name></channel>"
                                 "<programme start=\"2024010112\" stop=\"2024010113\" channel=\"c\">"
                                 "<title>T\xE9l\xE9</title><desc>ascii</desc></programme></tv>");
    EXPECT_EQ(latin.names.at("c"), "");  // the first display name claims the id even when empty
    EXPECT_EQ(latin.names.at("d"), "Plain");
    EXPECT_EQ(list_of(latin, "c").at(0).title, "Untitled");
    EXPECT_EQ(list_of(latin, "c").at(0).description, "ascii");

    // The base text holds one named channel and two finished programmes but no closing tv tag.
    // That makes the damage added behind it tolerable, where the same kind of cut before a first
    // finished programme is an error.
    const std::string two = R"(<tv><channel id="c"><display-name>C</display-name></channel>
<programme start="2024010112" stop="2024010113" channel="c"><title>One</title></programme>
<programme start="2024010113" stop="2024010114" channel="c"><title>Two</title></programme>)";
    // Cut off inside the next programme, or a mismatched end tag after it: keep what was read.
    for (const std::string& damaged : {two + "<programme start=\"2024", two + "<programme></wrong>",
                                       two + "<programme start=\"2024010114\" stop=\"2024010115\" channel=\"c\"><title>Thr"}) {
        const Guide g = parse_ok(damaged);
        // The third variant has valid times and part of a title, but without its end tag that
        // programme is not counted.
        EXPECT_EQ(list_of(g, "c").size(), 2u) << damaged;
        EXPECT_EQ(g.names.at("c"), "C");
    }
}

TEST(ParseXmltv, PublicFixtures) {
    // Every public guide, the packed ones through fetch_source. XMLTV allows a programme without
    // a stop time; such programmes are skipped, so some guides bring only channel names.
    const struct {
        const char* file;
        // The three counts are the channels with a name, the distinct channel keys among the
        // programmes, and the programmes in total. They vary independently: amp.xml has a
        // programme but no names, and test.xml has two names but no programmes.
        std::size_t names, keys, programmes;
    } cases[] = {
        {"amp.xml", 0, 1, 1}, {"attrs.xml", 0, 1, 1}, {"base.guide.xml", 4, 3, 6},
        {"chaines-tv.orange.fr.epg.xml.gz", 1, 1, 2}, {"clump.xml", 0, 1, 2}, {"clump_extract.xml", 0, 1, 2},
        {"clump_extract_1.xml", 0, 1, 3}, {"custom_channels.guide.xml", 5, 4, 10}, {"dstv.com.epg.xml", 1, 1, 14},
        {"dups.xml", 0, 1, 1}, {"empty.xml", 0, 0, 0}, {"epg.xml", 2, 2, 46}, {"intervals.xml", 0, 1, 5},
        {"iptv-org-epg_gzip_guide.xml", 3, 3, 3}, {"iptv-org-epg_gzip_guide.xml.gz", 3, 3, 3},
        {"iptv-org-epg_workers_load_guide.xml", 1, 1, 27}, {"length.xml", 0, 1, 1},
        {"multilang.guide.xml", 2, 2, 4}, {"multiple_channels.guide.xml", 6, 5, 12}, {"overlap.xml", 0, 4, 8},
        {"simple.xml", 0, 0, 0}, {"sort.xml", 0, 2, 2}, {"sort1.xml", 0, 1, 2}, {"sort2.xml", 0, 1, 1},
        {"test.xml", 2, 0, 0}, {"test_empty.xml", 0, 0, 0}, {"test_livre.xml", 0, 0, 0},
        {"test_remove_some_overlapping.xml", 0, 1, 12}, {"test_sort_by_channel.xml", 0, 1, 2},
        {"tv_augment_automatic_type_5-2.xml", 1, 1, 99}, {"whitespace.xml", 0, 0, 0}, {"x-whatever.xml", 0, 0, 0},
    };
    for (const auto& c : cases) {
        auto bytes = fetch_source(std::string(MORVANE_FIXTURES_DIR) + "/xmltv/" + c.file, 300);
        ASSERT_TRUE(bytes.ok()) << bytes.error();
        auto g = parse_xmltv(*bytes);
        ASSERT_TRUE(g.ok()) << c.file << ": " << g.error();
        std::size_t programmes = 0;
        for (const auto& [key, list] : g->programmes) {
            // A key exists only together with at least one programme, so a channel whose
            // programmes were skipped must leave no empty list behind.
            EXPECT_FALSE(list.empty()) << c.file;
            programmes += list.size();
            for (std::size_t i = 0; i < list.size(); ++i) {
                // This holds for real guides too because empty titles are filled in as "Untitled".
                EXPECT_FALSE(list[i].title.empty()) << c.file;
                EXPECT_TRUE(is_valid_utf8(list[i].title) && is_valid_utf8(list[i].description)) << c.file;
                if (i > 0) {
                    // Equal starts are allowed, so the comparison is "less or equal" rather than
                    // strict.
                    EXPECT_LE(list[i - 1].start, list[i].start) << c.file;
                }
            }
        }
        EXPECT_EQ(g->names.size(), c.names) << c.file;
        EXPECT_EQ(g->programmes.size(), c.keys) << c.file;
        EXPECT_EQ(programmes, c.programmes) << c.file;
    }
    // The packed guide reads exactly as its plain copy.
    auto plain = parse_xmltv(test::fixture("xmltv/iptv-org-epg_gzip_guide.xml"));
    auto packed = fetch_source(std::string(MORVANE_FIXTURES_DIR) + "/xmltv/iptv-org-epg_gzip_guide.xml.gz", 300);
    ASSERT_TRUE(plain.ok() && packed.ok());
    // Guide equality covers names, keys, order and texts at once, which is stronger than the
    // matching counts in the table above.
    EXPECT_EQ(*plain, *parse_xmltv(*packed));
    // A few values read through: offsets, entities and Cyrillic text.
    auto orange = parse_xmltv(*fetch_source(std::string(MORVANE_FIXTURES_DIR) + "/xmltv/chaines-tv.orange.fr.epg.xml.gz"));
    ASSERT_TRUE(orange.ok());
    EXPECT_EQ(orange->names.at("CNNInternationalEurope.us"), "CNN International");
    EXPECT_EQ(orange->programmes.at("CNNInternationalEurope.us").at(1).title, "Connecting Africa. 114-я серия");
    auto amp = parse_xmltv(test::fixture("xmltv/amp.xml"));
    ASSERT_TRUE(amp.ok());
    // 09:00 at +0100 is 08:00 UTC, and 1034236800 is that hour on 10 October 2002.
    EXPECT_EQ(amp->programmes.at("TA").at(0).start, 1034236800);  // 09:00 +0100
    // The document type definition is not a guide.
    auto dtd = parse_xmltv(test::fixture("xmltv/xmltv.dtd"));
    // The definition contains markup declarations but no guide, and it ends in the "not readable"
    // error rather than the fixed message for other documents.
    ASSERT_FALSE(dtd.ok());
    EXPECT_EQ(dtd.error().rfind("Not a readable XMLTV guide: ", 0), 0u) << dtd.error();
}

// A document handed over in pieces reads exactly as the same document whole, wherever the pieces
// break (inside a tag, an entity, a CDATA section or a UTF-8 sequence).
TEST(ParseXmltv, PiecesReadAsTheWhole) {
    // The set mixes sound documents with ones that fail, so the comparison covers error texts as
    // well as guides.
    std::vector<std::string> docs;
    for (const char* file : {"base.guide.xml", "epg.xml", "tv_augment_automatic_type_5-2.xml", "amp.xml",
                             "custom_channels.guide.xml", "xmltv.dtd"})
        docs.push_back(test::fixture(std::string("xmltv/") + file));
    // This document packs the awkward break points together: a byte order mark, a CDATA section,
    // invalid bytes, a four-byte character, references and a comment.
    docs.push_back("\xEF\xBB\xBF<tv><channel id=\"c\"><display-name>Caf\xC3\xA9 <![CDATA[x]]></display-name></channel>"
                   "<programme start=\"2024010112\" stop=\"2024010113\" channel=\"c\"><title>T\xE9l\xE9</title>"
                   "<desc>&#x1F600; &amp; \xF0\x9F\x98\x80</desc></programme><!-- end --></tv>");
    docs.push_back("<tv><programme start=\"2024010112\" stop=\"2024010113\"><title>Cut");
    for (const std::string& doc : docs) {
        const auto whole = parse_xmltv(doc);
        // Pieces of one byte put a break at every possible position; the larger sizes check breaks
        // that fall at varying places inside a token.
        for (std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{4096}}) {
            std::size_t pos = 0;
            const auto pieces = parse_xmltv(XmlSource([&](char* into, std::size_t room) {
                // The source may hand over less than the room offered and signals the end by
                // returning 0. A document of 20 bytes with pieces of 7 arrives as 7, 7, 6 and then
                // 0.
                const std::size_t n = std::min({piece, room, doc.size() - pos});
                std::copy_n(doc.data() + pos, n, into);
                pos += n;
                return n;
            }));
            // Success must match before the contents are compared, since the next line reads the
            // guide out of both results.
            ASSERT_EQ(pieces.ok(), whole.ok()) << piece;
            if (whole.ok()) EXPECT_EQ(*pieces, *whole) << piece;
            else EXPECT_EQ(pieces.error(), whole.error()) << piece;
        }
    }
}

// A packed guide is unpacked while it is read: the same guide as its plain text, and any damage
// to the packed stream fails the import, also past the point where the reader stopped.
TEST(FetchGuide, PackedGuidesReadAsTheirPlainText) {
    // The programmes share one start time and are spread over seven channels, so the later
    // comparisons also prove that document order survives unpacking.
    std::string text = "<tv>";
    for (int i = 0; i < 30000; ++i)  // a few MiB: several pieces of the unpacking thread
        text += "<programme start=\"2024010112\" stop=\"2024010113\" channel=\"c" + std::to_string(i % 7) +
                "\"><title>Number " + std::to_string(i) + " &amp; more</title><desc>" + std::string(100, 'd') +
                "</desc></programme>\n";
    text += "</tv>";
    const Guide plain = parse_ok(text);
    test::TempDir dir;
    // The text is split by byte count, without regard to the markup, and packed as two gzip
    // members. The reader must join them into one stream, as the gzip format allows, or the guide
    // would end halfway.
    const std::string half = text.substr(0, text.size() / 2);
    const auto joined = dir.write("two.xml.gz", test::gzip_member(half) + test::gzip_member(text.substr(half.size())));
    auto read = fetch_guide(joined);
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(*read, plain);
    EXPECT_EQ(*fetch_guide(dir.write("plain.xml", text)), plain);

    // Damage after finished programmes is normally forgiven, so a bad checksum could go unnoticed
    // if unpacking stopped with the parser. The 3 MiB of spaces keep the checksum well behind the
    // point where parsing ends.
    std::string damaged = test::gzip_member(text + "</oops>" + std::string(3 << 20, ' '));
    // A gzip member ends with four bytes of CRC-32 and four of length, so the sixth byte from the
    // end belongs to the checksum. The exclusive or with a non-zero value is certain to change it.
    damaged[damaged.size() - 6] ^= 0x55;  // the CRC-32, far past the broken end tag
    const struct {
        // The error column leaves out the common prefix, which is added in the comparison below.
        std::string name, content, error;
    } failures[] = {
        {"damaged.gz", damaged, "member 1 is damaged, cut short or fails its CRC-32 or length check"},
        {"trailing.gz", test::gzip_member(text) + "junk", "member 2 does not start with a gzip header"},
        {"cut.gz", test::gzip_member(text).substr(0, 5000), "member 1 is damaged, cut short or fails its CRC-32 or length check"},
    };
    for (const auto& f : failures) {
        auto r = fetch_guide(dir.write(f.name, f.content));
        ASSERT_FALSE(r.ok()) << f.name;
        EXPECT_EQ(r.error(), "Could not unpack the .gz file: " + f.error) << f.name;
    }
    // The limit counts unpacked bytes summed over both members, not the size of the file. It is
    // inclusive: one byte less than the text fails, and exactly its size passes.
    auto over = fetch_guide(joined, 300, text.size() - 1);
    ASSERT_FALSE(over.ok());
    EXPECT_EQ(over.error(), "Could not unpack the .gz file: the unpacked content passes the size limit of " +
                                std::to_string(text.size() - 1) + " bytes");
    EXPECT_TRUE(fetch_guide(joined, 300, text.size()).ok());
    // The packing is sound here and the XML is not, so the parser's own error must come through
    // instead of an unpacking error.
    auto broken = fetch_guide(dir.write("broken.gz", test::gzip_member("<tv><a></b></tv>")));
    ASSERT_FALSE(broken.ok());
    EXPECT_EQ(broken.error().rfind("Not a readable XMLTV guide: ", 0), 0u) << broken.error();
    auto missing = fetch_guide((dir.path() / "none.xml").string());
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().rfind("Could not read ", 0), 0u) << missing.error();
    // A plain file is read in pieces too, with the limits and errors of a whole read.
    const std::string plain_path = dir.write("limit.xml", text);
    // The same limit applies to a plain file, but the message names the path and speaks of the
    // file instead of the unpacked content.
    auto too_big = fetch_guide(plain_path, 300, text.size() - 1);
    ASSERT_FALSE(too_big.ok());
    EXPECT_EQ(too_big.error(), "Could not read " + plain_path + ": the file passes the size limit of " +
                                   std::to_string(text.size() - 1) + " bytes");
    // A folder must fail as a read error and not pass for an empty file. The expected text is the
    // system's own, where 21 is the number Linux gives to "Is a directory".
    auto folder = fetch_guide(dir.path().string());
    ASSERT_FALSE(folder.ok());
    EXPECT_EQ(folder.error(), "Could not read " + dir.path().string() + ": Is a directory (os error 21)");
}

}  // namespace
}  // namespace morvane
