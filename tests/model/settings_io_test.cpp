/*
 * Checks where settings get their defaults, how they turn into JSON and back, and how they are
 * kept as settings.json in the data folder. The expected paths are built from the fixture's root
 * folder, whose home subfolder takes the place of the user's home. Reading is all or nothing: a
 * document with one unacceptable value gives the complete defaults, even for keys that were fine.
 * A missing file also gives the defaults, so loading needs no earlier save.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "files_test_support.hpp"
#include "model/settings_io.hpp"

namespace morvane {
namespace {

class SettingsTest : public ::testing::Test, protected test::DataFolderTest {
protected:
    // The folder the defaults build on as long as no user-dirs.dirs file names another one.
    std::string videos() const { return (root() / "home" / "Videos").string(); }
};

TEST_F(SettingsTest, DefaultsUnderTheVideosFolder) {
    const Settings d = default_settings();
    EXPECT_EQ(d.recording_folder, videos() + "/Morvane Recordings");
    EXPECT_EQ(d.download_folder, videos() + "/Morvane Downloads");
    EXPECT_EQ(d.default_duration_minutes, 60u);
    EXPECT_TRUE(d.use_external_player);
    EXPECT_EQ(d.external_player_path, "");
    EXPECT_EQ(d.timer_pad_before, 2u);
    EXPECT_EQ(d.timer_pad_after, 5u);
    EXPECT_FALSE(std::filesystem::exists(videos())) << "the defaults create nothing";
}

TEST_F(SettingsTest, DefaultsFollowTheUsersVideosFolder) {
    // $HOME inside the quoted value has to be expanded, so the result lies under
    // root()/home/Media/Films and not under a folder literally called $HOME.
    write(root() / "home" / ".config" / "user-dirs.dirs", "XDG_VIDEOS_DIR=\"$HOME/Media/Films\"\n");
    EXPECT_EQ(default_settings().recording_folder, (root() / "home" / "Media" / "Films").string() + "/Morvane Recordings");
}

TEST_F(SettingsTest, NoVideosFolderMeansTheCurrentFolder) {
    env().set("HOME", nullptr);
    env().set("XDG_CONFIG_HOME", nullptr);
    const Settings d = default_settings();
    // Without a home to start from, the folders come out relative. lexically_normal() removes a
    // leading "./", so the comparison holds with or without one.
    EXPECT_EQ(std::filesystem::path(d.recording_folder).lexically_normal(), "Morvane Recordings");
    EXPECT_EQ(std::filesystem::path(d.download_folder).lexically_normal(), "Morvane Downloads");
    EXPECT_TRUE(std::filesystem::path(d.recording_folder).is_relative());
}

TEST_F(SettingsTest, DefaultsSavedAreNineLinesInKeyOrder) {
    const Settings d = default_settings();
    // Seven members and two braces make the nine lines, with no line break at the end. The member
    // order is also the order of the array form and of the positional Settings{...} values below,
    // so moving a field affects all of them.
    const std::string expected = "{\n"
                                 "  \"recording_folder\": \"" + videos() + "/Morvane Recordings\",\n"
                                 "  \"default_duration_minutes\": 60,\n"
                                 "  \"use_external_player\": true,\n"
                                 "  \"external_player_path\": \"\",\n"
                                 "  \"timer_pad_before\": 2,\n"
                                 "  \"timer_pad_after\": 5,\n"
                                 "  \"download_folder\": \"" + videos() + "/Morvane Downloads\"\n"
                                 "}";
    EXPECT_EQ(settings_to_json(d), expected);
    ASSERT_TRUE(save_settings(d).ok());
    EXPECT_EQ(read(data() / "settings.json"), expected);
}

TEST_F(SettingsTest, ReadingRules) {
    const Settings d = default_settings();
    // Builds an expected value from the defaults with one change, so a case also proves that the
    // fields it doesn't name kept their defaults.
    auto with = [&](auto change) {
        Settings s = d;
        change(s);
        return s;
    };
    struct Case {
        const char* what;
        std::string doc;
        Settings expected;
    };
    // An array fills the fields from the front and may be short: one element sets only
    // recording_folder, while eight are one too many. Minutes must fit 32 unsigned bits, so
    // 4294967295 is read and 4294967296 refused. A repeated key is refused even when both values
    // agree. In the refused cases that also carry "recording_folder":"x", the x must not survive.
    const Case cases[] = {
        {"an empty object", "{}", d},
        {"an empty array", "[]", d},
        {"an array of one folder", R"(["D:\\Rec"])", with([](Settings& s) { s.recording_folder = "D:\\Rec"; })},
        {"only the minutes late", R"({"timer_pad_after":10})", with([](Settings& s) { s.timer_pad_after = 10; })},
        {"the minutes late twice", R"({"timer_pad_after":10,"timer_pad_after":10})", d},
        {"all seven as an array", R"(["r",90,false,"/usr/bin/mpv",0,120,"dl"])", with([](Settings& s) {
             s = Settings{"r", 90, false, "/usr/bin/mpv", 0, 120, "dl"};
         })},
        {"an array of eight", R"(["r",90,false,"p",0,120,"dl",1])", d},
        {"the largest minutes", R"({"default_duration_minutes":4294967295})",
         with([](Settings& s) { s.default_duration_minutes = 4294967295u; })},
        {"minutes beyond 32 bits", R"({"recording_folder":"x","default_duration_minutes":4294967296})", d},
        {"negative minutes", R"({"recording_folder":"x","default_duration_minutes":-1})", d},
        {"fractional minutes", R"({"recording_folder":"x","default_duration_minutes":1.5})", d},
        {"null minutes", R"({"recording_folder":"x","default_duration_minutes":null})", d},
        {"minutes as text", R"({"timer_pad_before":"3"})", d},
        {"minus zero", R"({"timer_pad_before":-0})", d},
        {"a flag as a number", R"({"use_external_player":0})", d},
        {"a folder null", R"({"download_folder":null})", d},
        {"a key in another case is skipped", R"({"Timer_Pad_After":10})", d},
        {"unknown keys are skipped", R"({"theme":{"dark":[1,2]},"timer_pad_before":0})",
         with([](Settings& s) { s.timer_pad_before = 0; })},
        {"blanks kept exactly", R"({"download_folder":"   "})", with([](Settings& s) { s.download_folder = "   "; })},
        {"a byte-order mark", "\xEF\xBB\xBF{\"timer_pad_after\":10}", d},
        {"a second document", R"({"timer_pad_after":10}{})", d},
        {"a comment after it", "{\"timer_pad_after\":10} // mine", d},
        {"line breaks after it", "{\"timer_pad_after\":10}\r\n\n  ", with([](Settings& s) { s.timer_pad_after = 10; })},
        {"a number at the top", "7", d},
    };
    for (const auto& c : cases) {
        write(data() / "settings.json", c.doc);
        EXPECT_EQ(load_settings(), c.expected) << c.what;
        // load_settings() hides a refusal behind the defaults, while settings_from_json() reports
        // it as an empty result; value_or(d) brings both to the same expectation.
        const auto parsed = settings_from_json(c.doc);
        EXPECT_EQ(parsed.value_or(d), c.expected) << c.what;
    }
}

TEST_F(SettingsTest, SaveThenLoadGivesTheSameSettings) {
    // This has to come before the save, while the data folder still has no settings.json.
    EXPECT_EQ(load_settings(), default_settings()) << "no file gives the defaults";
    // The quotes in the folder name need escaping in JSON, and the empty download folder must come
    // back empty instead of turning into the default one.
    const Settings s{"/mnt/tv/rec \"one\"", 480, false, "/opt/vlc/vlc", 60, 120, ""};
    ASSERT_TRUE(save_settings(s).ok());
    EXPECT_EQ(load_settings(), s);
}

TEST_F(SettingsTest, FailedSaveReturnsTheError) {
    // A plain file stands where the parent of the data folder would have to be, so the folder
    // cannot be created and the save has to fail.
    write(root() / "blocker", "a file");
    env().set("MORVANE_DATA_DIR", (root() / "blocker" / "data").c_str());
    const Status s = save_settings(default_settings());
    ASSERT_FALSE(s.ok());
    EXPECT_FALSE(s.error().empty());
}

}  // namespace
}  // namespace morvane
