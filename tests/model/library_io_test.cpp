// library.json: its document form, and its save and load with the protected passwords.
#include <gtest/gtest.h>

#include <chrono>

#include "model/base64.hpp"
#include "model/data_files.hpp"
#include "model/files_test_support.hpp"
#include "model/ids.hpp"
#include "model/library_io.hpp"

namespace {

using namespace morvane;
using morvane::test::DataFolderTest;
using namespace std::chrono_literals;

UtcTime utc(std::chrono::sys_days day, std::chrono::nanoseconds since_midnight) { return UtcTime(day) + since_midnight; }

// Fills the record types with values that are hard to store: a non-ASCII password, quotes and a
// backslash in a name, a line break in a plot, and channel numbers of both -1 and none. The second
// provider has no password, so a save meets both the protected and the empty case. The highest id
// is 30 and next_id is 40, so raising next_id on load leaves it alone and a loaded copy can equal
// the saved one.
Library sample_library() {
    using namespace std::chrono;
    Library lib;
    lib.next_id = 40;
    Provider x;
    x.id = 1;
    x.name = "Main";
    x.kind = ProviderKind::Xtream;
    x.base_url = "http://example.test:8080";
    x.username = "user";
    x.password = "s3cret \xC3\xA9";
    x.enabled = true;
    x.last_sync = utc(2024y / March / 5, 18h + 7min + 9s + 250ms);
    Provider m;
    m.id = 2;
    m.name = "Playlist";
    m.kind = ProviderKind::M3u;
    m.playlist_url = "/home/u/list.m3u";
    m.epg_url = "http://example.test/epg.xml.gz";
    lib.providers = {x, m};
    lib.categories = {{1, "7", "News", ContentKind::Live}, {1, "9", "Films", ContentKind::Movie},
                      {2, "e", "Ep", ContentKind::Episode}};
    lib.channels = {{10, 1, "100", "BBC One", "http://l/1.png", "http://s/1.ts", "7", -1, true, "bbc1.uk"},
                    {11, 1, "101", "Zed \"Quoted\"\\", "", "http://s/2.ts", "7", std::nullopt, false, ""}};
    lib.movies = {{20, 1, "m1", "9", "A Film", "plot\nline", "http://p", "Drama", "1999", "7.5", "http://s/m1.mp4"}};
    lib.series = {{30, 1, "s1", "5", "A Series", "", "", "", "", ""}};
    lib.favorites = {{1, ContentKind::Live, "100", "BBC One", "http://s/1.ts"},
                     {1, ContentKind::Series, "s1", "A Series", ""}};
    return lib;
}

// Takes the library by value, so the caller's copy keeps its passwords. Only the plain password is
// cleared; password_enc stays and is still compared.
Library without_passwords(Library lib) {
    for (auto& p : lib.providers) p.password.clear();
    return lib;
}

// Pins the exact bytes: key order, no whitespace, and empty lists written out as [] instead of
// being left out. Reading is looser, as the second half shows: a missing key takes its default, so
// "{}" gives the same library as Library{}.
TEST(LibraryJson, EmptyLibraryIsNinetySevenBytes) {
    std::string text = write_library_json(Library{});
    EXPECT_EQ(text, R"({"next_id":0,"providers":[],"categories":[],"channels":[],"movies":[],"series":[],"favorites":[]})");
    EXPECT_EQ(text.size(), 97u);
    EXPECT_EQ(read_library_json_text("{}"), Library{});
    auto only = read_library_json_text(R"({"next_id":12})");
    ASSERT_TRUE(only);
    EXPECT_EQ(only->next_id, 12u);
    EXPECT_TRUE(only->providers.empty() && only->favorites.empty());
}

TEST(LibraryJson, RoundTripGivesAnEqualLibraryWithoutPlainPasswords) {
    Library lib = sample_library();
    // Set by hand because the writer and reader only carry this text along; the protection runs in
    // save_library and load_library. The round trip therefore needs no key file.
    lib.providers[0].password_enc = "c2VjcmV0";
    std::string text = write_library_json(lib);
    // The closing quote is part of the search, so the "password_enc" key does not match and only a
    // plain password key would fail the test.
    EXPECT_EQ(text.find("\"password\""), std::string::npos);
    auto back = read_library_json_text(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, without_passwords(lib));
    // Writing what was read must give the same bytes again, which also catches a field that the
    // equality check might not cover.
    EXPECT_EQ(write_library_json(*back), text);
}

TEST(LibraryJson, ProviderForms) {
    Provider p;
    p.id = 3;
    Library lib;
    lib.providers = {p};
    std::string text = write_library_json(lib);
    // The closing brace in the search text shows that last_sync is the last key of a provider, and
    // that no time is written as null instead of being dropped.
    EXPECT_NE(text.find(R"("enabled":false,"last_sync":null})"), std::string::npos) << text;

    auto read = read_library_json_text(R"({"providers":[{"id":4,"password":"plain","name":"n"}]})");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->providers[0].kind, ProviderKind::Xtream);
    EXPECT_FALSE(read->providers[0].enabled);
    EXPECT_TRUE(read->providers[0].password.empty());  // the plain "password" key is ignored
    EXPECT_FALSE(read->providers[0].last_sync);

    // The array form holds the ten stored values: no element for the plain password.
    auto arr = read_library_json_text(R"({"providers":[[5,"n","M3u","b","u","","pl","e",true,null]]})");
    ASSERT_TRUE(arr);
    EXPECT_EQ(arr->providers[0].kind, ProviderKind::M3u);
    EXPECT_EQ(arr->providers[0].playlist_url, "pl");
    EXPECT_TRUE(arr->providers[0].enabled);
    // Eleven values, with "x" where a plain password would stand after the username. The length
    // must match exactly; otherwise every later value would land one field too far along.
    EXPECT_FALSE(read_library_json_text(R"({"providers":[[5,"n","M3u","b","u","x","","pl","e",true,null]]})"));

    // Each text has one wrong value, and that is enough to refuse the whole document. Kinds are
    // case-sensitive: "M3u" reads, "M3U" does not. An id must be a whole, non-negative number, so
    // even 1.0 fails, and 18446744073709551616 is 2^64, one more than 64 bits hold. Null is
    // accepted for last_sync but not for a name.
    for (const char* bad : {R"({"providers":[{"kind":"xtream"}]})", R"({"providers":[{"kind":"M3U"}]})",
                            R"({"providers":[{"id":-1}]})", R"({"providers":[{"id":1.0}]})",
                            R"({"next_id":18446744073709551616})", R"({"providers":[{"name":null}]})",
                            R"({"providers":[{"enabled":"true"}]})", R"({"providers":[{"last_sync":5}]})",
                            R"({"providers":[{"last_sync":"yesterday"}]})", R"({"providers":{}})"}) {
        EXPECT_FALSE(read_library_json_text(bad)) << bad;
    }
}

// The written fraction uses the shortest of no, three, six or nine digits that loses nothing: 250
// ms gives .250, 250001 us gives .250001, and a single nanosecond needs all nine. The reader is
// tried separately below, because it takes more forms than the writer produces.
TEST(LibraryJson, LastSyncForms) {
    using namespace std::chrono;
    const sys_days day = 2024y / March / 5;
    struct Case {
        nanoseconds at;
        const char* written;
    } cases[] = {
        {18h + 7min + 9s, "2024-03-05T18:07:09Z"},
        {18h + 7min + 9s + 250ms, "2024-03-05T18:07:09.250Z"},
        {18h + 7min + 9s + 250001us, "2024-03-05T18:07:09.250001Z"},
        {18h + 7min + 9s + 1ns, "2024-03-05T18:07:09.000000001Z"},
    };
    for (const auto& c : cases) {
        Library lib;
        lib.providers.push_back(Provider{});
        lib.providers[0].last_sync = utc(day, c.at);
        std::string text = write_library_json(lib);
        EXPECT_NE(text.find(std::string("\"last_sync\":\"") + c.written + "\""), std::string::npos) << text;
        auto back = read_library_json_text(text);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->providers[0].last_sync, lib.providers[0].last_sync);
    }
    // An empty time means the text must be refused. Offsets are taken away to reach UTC:
    // 20:07:09+02:00 is 18:07:09, and 18:07:09.5-01:30 is 19:37:09.5. The separator may be T, t or
    // a space, but the zone is required and its offset needs the colon.
    struct Read {
        const char* text;
        std::optional<UtcTime> at;
    } reads[] = {
        {"2024-03-05T20:07:09+02:00", utc(day, 18h + 7min + 9s)},
        {"2024-03-05t18:07:09z", utc(day, 18h + 7min + 9s)},
        {"2024-03-05 18:07:09.5-01:30", utc(day, 19h + 37min + 9s + 500ms)},
        {"2024-02-30T00:00:00Z", std::nullopt},
        {"2024-03-05T24:00:00Z", std::nullopt},
        {"2024-03-05T18:07:09", std::nullopt},
        {"2024-03-05T18:07:09+0200", std::nullopt},
        {"2024-03-05T18:07:61Z", std::nullopt},
        // Valid, though beyond what the in-memory time holds: kept at the nearest end, so one odd
        // value never makes the whole library unreadable.
        {"9999-12-31T23:59:59Z", UtcTime::max()},
        {"0001-01-01T00:00:00Z", UtcTime::min()},
        // A leap second counts as the next second.
        {"2016-12-31T23:59:60Z", UtcTime(sys_days(2017y / January / 1))},
    };
    for (const auto& r : reads) {
        auto lib = read_library_json_text(std::string(R"({"providers":[{"last_sync":")") + r.text + "\"}]}");
        // One unreadable time makes the whole read fail, so the presence of a library stands for
        // the presence of a time.
        EXPECT_EQ(lib.has_value(), r.at.has_value()) << r.text;
        if (lib && r.at) {
            EXPECT_EQ(lib->providers[0].last_sync, r.at) << r.text;
        }
    }
}

// Splitting a time into whole seconds and a fraction is delicate at these values. One nanosecond
// after 23:59:59 on the last day of 1969 is -999999999 ns; cutting that towards zero gives second
// 0, in 1970, while rounding down gives second -1 plus 1 ns. At the minimum, the rounded-down
// second lies below what 64-bit nanoseconds can hold, so joining the parts again must not overflow
// on the way.
TEST(LibraryJson, LastSyncAtTheEndsOfTheRangeWritesAndReadsBack) {
    using namespace std::chrono;
    for (UtcTime t : {UtcTime::min(), UtcTime::max(), UtcTime(sys_days(1677y / September / 21) + 12h),
                      UtcTime(sys_days(1969y / December / 31) + 23h + 59min + 59s + 1ns)}) {
        Library lib;
        lib.providers.push_back(Provider{});
        lib.providers[0].last_sync = t;
        auto back = read_library_json_text(write_library_json(lib));
        ASSERT_TRUE(back) << write_library_json(lib);
        EXPECT_EQ(back->providers[0].last_sync, t) << write_library_json(lib);
    }
    // A round trip alone could hide a writer and a reader that make the same mistake, so the text
    // itself is compared here.
    Library before_1970;
    before_1970.providers.push_back(Provider{});
    before_1970.providers[0].last_sync = UtcTime(sys_days(1969y / December / 31) + 23h + 59min + 59s + 1ns);
    EXPECT_NE(write_library_json(before_1970).find("\"1969-12-31T23:59:59.000000001Z\""), std::string::npos);
}

TEST(LibraryJson, RecordDetails) {
    // Records may leave out nearly everything. A missing content kind reads as Live, for
    // categories and favorites alike.
    auto lib = read_library_json_text(R"({"categories":[{"name":"x"}],"favorites":[{"content_id":"c"}]})");
    ASSERT_TRUE(lib);
    EXPECT_EQ(lib->categories[0].content, ContentKind::Live);
    EXPECT_EQ(lib->favorites[0].content, ContentKind::Live);

    Library numbers;
    numbers.channels = {Channel{}, Channel{}};
    // -1 is a real channel number and must stay distinct from no number, which the second channel
    // writes as null.
    numbers.channels[0].number = -1;
    std::string text = write_library_json(numbers);
    EXPECT_NE(text.find("\"number\":-1,"), std::string::npos);
    EXPECT_NE(text.find("\"number\":null,"), std::string::npos);
    // 2147483648 is one more than a signed 32-bit number holds. It is refused, not wrapped to a
    // negative number or cut to the maximum.
    EXPECT_FALSE(read_library_json_text(R"({"channels":[{"number":2147483648}]})"));
    EXPECT_FALSE(read_library_json_text(R"({"channels":[{"number":"1"}]})"));

    Library titled;
    titled.movies.push_back(Movie{});
    titled.movies[0].title = "a\"b\\c\td\x1f\xC3\xA9";
    EXPECT_NE(write_library_json(titled).find(R"("title":"a\"b\\c\td\u001f)"
                                              "\xC3\xA9\""),
              std::string::npos);
}

// Holds the data folder support as a member, so each test works in its own root and environment
// and reaches them through t.
class LibraryFileTest : public ::testing::Test {
protected:
    DataFolderTest t;
    // Where the protection keeps its key under the test's home folder. This only builds the path;
    // whether the file exists tells a test if the protection ran.
    std::filesystem::path key_file() const { return t.root() / "home" / ".config" / "Morvane" / "protect.key"; }
    // A missing file reads as empty text, in which a search for a password finds nothing. Tests
    // must therefore check that the save succeeded before they rely on such a search.
    std::string file_text() const { return DataFolderTest::read(t.data() / "library.json").value_or(""); }
};

// Saving writes the protected form back into the library it was given, which is why lib must not
// be const and why it can be compared with the loaded copy afterwards.
TEST_F(LibraryFileTest, SaveAndLoadRestoreThePasswords) {
    Library lib = sample_library();
    ASSERT_TRUE(save_library(lib));
    const std::string& enc = lib.providers[0].password_enc;
    ASSERT_FALSE(enc.empty());
    EXPECT_EQ(enc.size() % 4, 0u);
    EXPECT_EQ(enc.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
              std::string::npos);
    EXPECT_EQ(lib.providers[1].password_enc, "");
    EXPECT_EQ(file_text().find("s3cret"), std::string::npos);  // never in the clear
    // Masking with perms::all leaves out the set-id and sticky bits. What remains must be exactly
    // read and write for the owner, with nothing for group or others.
    EXPECT_EQ(std::filesystem::status(key_file()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    Library back = load_library();
    EXPECT_EQ(back, lib);
    EXPECT_EQ(back.providers[0].password, "s3cret \xC3\xA9");
}

TEST_F(LibraryFileTest, EmptyPasswordNeverCallsTheProtection) {
    Library lib;
    lib.providers = {Provider{}};
    // Left over from a password that is now empty. The save has to clear it, or the file would
    // keep a protected password that the library no longer has.
    lib.providers[0].password_enc = "stale";
    ASSERT_TRUE(save_library(lib));
    EXPECT_EQ(lib.providers[0].password_enc, "");
    EXPECT_FALSE(std::filesystem::exists(key_file()));  // the protection would have made its key
    Library back = load_library();
    EXPECT_EQ(back.providers[0].password, "");
    EXPECT_FALSE(std::filesystem::exists(key_file()));
}

TEST_F(LibraryFileTest, StrictBase64FailuresEmptyOnlyThatPassword) {
    Library lib;
    lib.providers = {Provider{}};
    lib.providers[0].password = "pw";
    ASSERT_TRUE(save_library(lib));
    const std::string enc = lib.providers[0].password_enc;
    // The cases below cut the text after its fourth character, so it needs at least two groups of
    // four.
    ASSERT_GE(enc.size(), 8u);
    ASSERT_EQ(enc.back(), '=');  // the blob length leaves padding to play with

    // Every variant comes from one value that was really saved under the current key. A password
    // that fails to come back is then due to the changed text, not to a wrong key.
    struct Case {
        const char* what;
        std::string enc;
        bool restored;
    } cases[] = {
        {"as saved", enc, true},
        {"spaces and a line break around it", " \n" + enc + "\r\n\t", true},
        {"line break in the middle", enc.substr(0, 4) + "\n" + enc.substr(4), false},
        {"trailing = removed", enc.substr(0, enc.find('=')), false},
        {"an extra =", enc + "=", false},
        {"url-safe alphabet", std::string(enc).replace(0, 1, "-"), false},
    };
    // Written straight to the file, because save_library would replace each password_enc: the
    // plain passwords here are empty, and an empty password clears it.
    Library file;
    file.next_id = 100;
    for (const auto& c : cases) {
        Provider p;
        p.id = file.providers.size() + 1;
        p.name = c.what;
        p.password_enc = c.enc;
        file.providers.push_back(p);
    }
    t.write(t.data() / "library.json", write_library_json(file));
    Library back = load_library();
    ASSERT_EQ(back.providers.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // Providers keep the file's order on load, so index i is still case i. The name check
        // shows that a provider whose password is lost keeps its other fields.
        EXPECT_EQ(back.providers[i].password, cases[i].restored ? "pw" : "") << cases[i].what;
        EXPECT_EQ(back.providers[i].name, cases[i].what);
    }
}

TEST_F(LibraryFileTest, ALibraryFromAnotherKeyLoadsWithEmptyPasswords) {
    Library lib = sample_library();
    ASSERT_TRUE(save_library(lib));
    // Another user: another config folder, so another key.
    t.env().set("XDG_CONFIG_HOME", (t.root() / "other-user").c_str());
    Library back = load_library();
    ASSERT_EQ(back.providers.size(), 2u);
    EXPECT_EQ(back.providers[0].password, "");
    EXPECT_EQ(back.channels, lib.channels);
    // The password loaded as empty, so this save clears password_enc in the file as well. After
    // it, the first key can no longer restore that password either.
    ASSERT_TRUE(save_library(back));
    EXPECT_EQ(back.providers[0].password_enc, "");
    EXPECT_EQ(read_library_json_text(file_text())->providers[0].password_enc, "");
}

// The largest id in any list is 60, so next_id rises from 3 to 60 and not to 61: it holds the last
// id given out, and take_next_id adds one before it hands one over. Names sort without regard to
// case, which puts "y" before "Z".
TEST_F(LibraryFileTest, LoadSortsAndRaisesNextId) {
    t.write(t.data() / "library.json",
            R"({"next_id":3,"providers":[{"id":9,"name":"b"},{"id":2,"name":"a"}],)"
            R"("channels":[{"id":50,"name":"zebra"},{"id":4,"name":"Apple"}],"movies":[{"id":7,"title":"b"},{"id":8,"title":"A"}],)"
            R"("categories":[{"name":"Z"},{"name":"y"}],"series":[{"id":60,"title":"x"}]})");
    Library lib = load_library();
    EXPECT_EQ(lib.next_id, 60u);
    EXPECT_EQ(lib.providers[0].id, 9u);  // providers keep the file's order
    EXPECT_EQ(lib.channels[0].name, "Apple");
    EXPECT_EQ(lib.movies[0].title, "A");
    EXPECT_EQ(lib.categories[0].name, "y");
}

TEST_F(LibraryFileTest, MissingOrUnreadableFileGivesTheEmptyLibrary) {
    EXPECT_EQ(load_library(), Library{});
    // Loading has no side effect on disk: it does not even create the data folder.
    EXPECT_FALSE(std::filesystem::exists(t.data()));
    // A key given twice in one object makes the document unreadable, and then nothing of it is
    // kept, not even next_id.
    t.write(t.data() / "library.json", R"({"next_id":1,"channels":[{"name":"x","name":"y"}]})");
    EXPECT_EQ(load_library(), Library{});
}

TEST_F(LibraryFileTest, FailedSaveReportsTheSystemErrorAndKeepsTheChanges) {
    // An ordinary file stands where the data folder's parent should be, so creating the folder
    // fails whatever rights the test runs with.
    t.write(t.root() / "plain", "x");
    t.env().set("MORVANE_DATA_DIR", (t.root() / "plain" / "data").c_str());
    Library lib = sample_library();
    auto st = save_library(lib);
    ASSERT_FALSE(st);
    EXPECT_NE(st.error().find("(os error "), std::string::npos);
    EXPECT_FALSE(lib.providers[0].password_enc.empty());  // the new password_enc stays in memory
    EXPECT_EQ(lib.channels[0].name, "BBC One");
}

// The counter holds the last id given, so 0 yields 1. At the maximum it yields nothing and stays
// where it is, so later calls fail too instead of starting again at 0. Raising never lowers it: 5
// raised to 3 stays 5.
TEST(Ids, NextIdNeverWraps) {
    std::uint64_t next = 0;
    EXPECT_EQ(take_next_id(next), 1u);
    EXPECT_EQ(next, 1u);
    next = UINT64_MAX - 1;
    EXPECT_EQ(take_next_id(next), UINT64_MAX);
    EXPECT_EQ(take_next_id(next), std::nullopt);
    EXPECT_EQ(next, UINT64_MAX);
    std::uint64_t loaded = 5;
    raise_next_id(loaded, 3);
    EXPECT_EQ(loaded, 5u);
    raise_next_id(loaded, 8);
    EXPECT_EQ(loaded, 8u);
}

TEST(Base64, StrictRules) {
    EXPECT_EQ(base64_encode(""), "");
    EXPECT_EQ(base64_encode("f"), "Zg==");
    EXPECT_EQ(base64_encode("fo"), "Zm8=");
    EXPECT_EQ(base64_encode("foo"), "Zm9v");
    EXPECT_EQ(base64_encode("\xff\xfe\xfd\xfc"), "//79/A==");
    // The spare bits explain two of the refusals. "Zg==" carries 12 bits for one byte, so the last
    // four must be zero; g is 32 (100000) and passes, h is 33 (100001) and does not. In "Zm9=" two
    // bits are spare and 9 is 61 (111101), so it fails where 8, which is 60, passes. Each byte
    // string thus has just one accepted text.
    struct Case {
        const char* text;
        std::optional<std::string> bytes;
    } cases[] = {
        {"", ""},           {"Zg==", "f"},          {"Zm8=", "fo"},         {"Zm9vYmFy", "foobar"},
        {"//79/A==", "\xff\xfe\xfd\xfc"},
        {"Zg", std::nullopt},       // padding required
        {"Zg=", std::nullopt},      // not a whole group
        {"Zh==", std::nullopt},     // spare bits not zero
        {"Zm9=", std::nullopt},     // spare bits not zero
        {"Zg==Zg==", std::nullopt}, // padding only at the very end
        {"Z===", std::nullopt},
        {"====", std::nullopt},
        {"Zm 9", std::nullopt},
        {"Zm-_", std::nullopt},
        {"Zm9v\n", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(base64_decode(c.text), c.bytes) << c.text;
    std::string all;
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    // The lengths 250, 251 and 252 leave 1, 2 and 0 bytes after the last whole group of three, so
    // two, one and no padding characters are all tried. The data starts with a zero byte, which
    // must not end the text early.
    for (std::size_t n = 0; n < 10; ++n) EXPECT_EQ(base64_decode(base64_encode(all.substr(0, 250 + n % 3))), all.substr(0, 250 + n % 3));
}

}  // namespace
