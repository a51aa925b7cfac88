// The Settings page in the shell's real frame: Save with its checks, the live copy, settings.json,
// Find VLC, the length list and the folder and player choosers.
#include "pages/settings.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>

#include "app/widgets.hpp"
#include "model/settings_io.hpp"
#include "providers_settings_support.hpp"

namespace morvane {
namespace {

namespace fs = std::filesystem;
using SettingsPage = test::PageTest;

// The copy is made while the lock is held, since the return value is built before the guard is
// destroyed. Callers therefore compare a snapshot and never hold the mutex during a frame or a
// Save click.
Settings live_settings(RecorderShared& shared) {
    std::lock_guard lock(shared.mutex);
    return shared.settings;
}

// Calls save_settings_form directly, with no page started. GoogleTest builds a new fixture object
// for each test, so `shared` begins unchanged every time, and the tests read it without the lock.
class SettingsSave : public test::PageTest {
protected:
    // A form that passes both checks, so a test changes only what it is about. The recording
    // folder is two missing levels deep, which makes a successful save create the parent as well.
    // An empty player path counts as valid.
    Settings valid() {
        Settings s = default_settings();
        s.recording_folder = (root / "rec" / "deep").string();
        s.external_player_path = "";
        return s;
    }
    RecorderShared shared;
};

// Each case replaces the two checked fields of a valid form. The second case has both wrong, an
// empty folder and a missing player, and expects the folder's message, which fixes the order of
// the checks.
TEST_F(SettingsSave, ChecksComeFirstAndLeaveEverythingAsItWas) {
    const fs::path player = bin / "player";
    test::write_script(player, "exit 0\n");
    // Exists but is not a script that can be run, so a check for mere existence would let this
    // case through.
    test::write_file(root / "notes.txt", "not a program");
    fs::create_directories(root / "VLC");
    const struct {
        const char* name;
        std::string recording_folder;
        std::string player;
        const char* message;
    } cases[] = {
        {"blank recording folder", " \t ", player.string(), "Choose a recording folder."},
        {"recording folder checked before the player", "", (root / "missing").string(), "Choose a recording folder."},
        {"a folder is no player", "rec", (root / "VLC").string(),
         "Choose a valid external player executable, such as vlc.exe."},
        {"a missing player", "rec", (root / "missing").string(),
         "Choose a valid external player executable, such as vlc.exe."},
        {"a file that cannot be run", "rec", (root / "notes.txt").string(),
         "Choose a valid external player executable, such as vlc.exe."},
    };
    const Settings before = shared.settings;
    for (const auto& c : cases) {
        Settings form = valid();
        form.recording_folder = c.recording_folder;
        form.external_player_path = c.player;
        EXPECT_EQ(save_settings_form(shared, form), c.message) << c.name;
        // Compared inside the loop, so a form that leaks into the live copy is reported under the
        // name of its own case.
        EXPECT_EQ(shared.settings, before) << c.name;
    }
    EXPECT_FALSE(fs::exists(data / "settings.json"));
    // The player cases use the relative folder "rec", which would appear in the working directory
    // if the folder were created before the player was checked.
    EXPECT_FALSE(fs::exists("rec"));
}

TEST_F(SettingsSave, SuccessWritesIndentedJsonCreatesTheFolderAndReplacesTheLiveCopy) {
    const fs::path player = bin / "vlc";
    test::write_script(player, "exit 0\n");
    Settings form = valid();
    // The file's real path has no surrounding blanks, so the check has to ignore them, while the
    // value that is stored, written and loaded again keeps them.
    form.external_player_path = "  " + player.string() + " ";  // kept with its blanks
    form.default_duration_minutes = 45;
    form.use_external_player = false;  // no control, saved unchanged
    EXPECT_EQ(save_settings_form(shared, form), "Settings saved.");
    EXPECT_EQ(shared.settings, form) << "all seven fields, exactly as typed";
    EXPECT_TRUE(fs::is_directory(root / "rec" / "deep"));
    const std::string text = test::read_file(data / "settings.json");
    EXPECT_TRUE(text.starts_with("{\n  \"recording_folder\": ")) << text;
    // The leading newline and two spaces in the searched text prove that the key stands on a line
    // of its own, indented.
    EXPECT_NE(text.find("\n  \"external_player_path\": \"  " + player.string() + " \""), std::string::npos) << text;
    EXPECT_EQ(load_settings(), form);
    // No temporary file may stay beside the finished one.
    EXPECT_FALSE(fs::exists(data / "settings.json.tmp"));
}

// Fixes the order of the steps after the checks: the folder is created first, then the file is
// written, and the live copy changes only once the write has succeeded. A failure in the middle
// therefore leaves a new folder but the old settings.
TEST_F(SettingsSave, AFailedWriteKeepsTheLiveCopyButTheFolderIsMade) {
    block_data_folder();
    const Settings before = shared.settings;
    const Settings form = valid();
    const std::string message = save_settings_form(shared, form);
    EXPECT_TRUE(message.starts_with("Could not save: ")) << message;
    // A message that is only the prefix would pass the check above, so the length shows that
    // something follows it.
    EXPECT_GT(message.size(), std::string("Could not save: ").size()) << "with the error's text";
    EXPECT_EQ(shared.settings, before);
    EXPECT_TRUE(fs::is_directory(root / "rec" / "deep"));
}

TEST_F(SettingsPage, SaveThroughThePageShowsItsMessage) {
    App a = fresh_app();
    // Blank, so that the first click on Save is refused and the live copy can be compared across
    // the later edit.
    a.settings_form.recording_folder = "";
    start_on(Page::Settings, std::move(a));
    EXPECT_TRUE(shows("Morvane — Version 3001 (production)")) << all_texts();
    const Settings live_before = live_settings(*app().shared);

    ASSERT_TRUE(window.click("  Save  "));
    EXPECT_TRUE(shows("Choose a recording folder.")) << all_texts();

    const fs::path folder = root / "My Recordings";
    ASSERT_TRUE(window.type_into("Recording folder box", folder.string()));
    EXPECT_EQ(live_settings(*app().shared), live_before) << "edits stay on the page until saved";
    ASSERT_TRUE(window.click("  Save  "));
    EXPECT_TRUE(shows("Settings saved.")) << all_texts();
    EXPECT_EQ(live_settings(*app().shared).recording_folder, folder.string());
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(load_settings().recording_folder, folder.string());

    // Blocked only now, because the save before it had to succeed. That save left the download
    // folder alone, so live_before still holds the right value for it.
    block_data_folder();
    ASSERT_TRUE(window.click("Download folder box"));
    // Moves the caret to the end so that "/x" is appended, giving the old folder plus "/x" as
    // expected below.
    window.press_key(toolkit::Key::End);
    window.type_text("/x");
    ASSERT_TRUE(window.click("  Save  "));
    EXPECT_TRUE(shows_starting("Could not save: ")) << all_texts();
    EXPECT_EQ(live_settings(*app().shared).download_folder, live_before.download_folder);
    EXPECT_EQ(app().settings_form.download_folder, live_before.download_folder + "/x") << "the page keeps the edit";
}

TEST_F(SettingsPage, SettingsSavedGoesOnceAValueDiffersFromWhatWasSaved) {
    const struct {
        const char* edit;
        std::function<void()> make;
    } edits[] = {
        {"a letter typed into a folder", [this] { ASSERT_TRUE(window.type_into("Recording folder box", "x")); }},
        {"another length picked",
         [this] {
             ASSERT_TRUE(window.click("Default length box"));
             ASSERT_TRUE(window.click("2 hours"));
         }},
        {"a folder chosen through Browse",
         [this] {
             // Sets the form field directly instead of running a chooser. The message depends on
             // the values, not on how they were changed.
             app().settings_form.download_folder = "/chosen";
             window.run_frame();
         }},
    };
    // Every edit gets a new app and its own successful save, so one edit cannot clear the message
    // for the next.
    for (const auto& e : edits) {
        SCOPED_TRACE(e.edit);
        App a = fresh_app();
        a.settings_form.recording_folder = (root / "rec").string();
        a.settings_form.external_player_path = "";
        start_on(Page::Settings, std::move(a));
        ASSERT_TRUE(window.click("  Save  "));
        ASSERT_TRUE(shows("Settings saved.")) << all_texts();
        // Further frames without an edit, to show that redrawing alone does not clear the message.
        window.run_frames(2);
        EXPECT_TRUE(shows("Settings saved.")) << "the message stays while the values are the saved ones";
        e.make();
        window.run_frame();
        EXPECT_FALSE(shows("Settings saved.")) << all_texts();
        EXPECT_TRUE(app().settings_message.empty()) << app().settings_message;
    }
    // Other messages are not about the values: a Find VLC result stays beside an edit.
    for (const char* name : {"ProgramFiles", "ProgramFiles(x86)", "ProgramW6432"}) env.set(name, nullptr);
    ASSERT_TRUE(window.click(" Find VLC "));
    // Kept as shown instead of spelled out, since only its staying the same matters here.
    const std::string not_found = app().settings_message;
    ASSERT_FALSE(not_found.empty());
    ASSERT_TRUE(window.type_into("Recording folder box", "y"));
    EXPECT_EQ(app().settings_message, not_found);
}

TEST_F(SettingsPage, FindVlcFillsThePlayerOrSaysItWasNotFoundAndSavesNothing) {
    // PATH holds only the stub folder, which has no vlc yet. With these variables cleared too, a
    // VLC installed on the machine running the test cannot be found.
    for (const char* name : {"ProgramFiles", "ProgramFiles(x86)", "ProgramW6432"}) env.set(name, nullptr);
    App a = fresh_app();
    a.settings_form.external_player_path = "/opt/kept";
    start_on(Page::Settings, std::move(a));
    ASSERT_TRUE(window.click(" Find VLC "));
    // A failed search must not wipe the path already entered.
    EXPECT_EQ(app().settings_form.external_player_path, "/opt/kept");
    EXPECT_TRUE(shows("VLC was not found in the standard Program Files locations. Use Browse to select vlc.exe."))
        << all_texts();

    // The same page finds the stub on the second click, so each click searches again and no
    // earlier result is reused.
    test::write_script(bin / "vlc", "exit 0\n");
    ASSERT_TRUE(window.click(" Find VLC "));
    EXPECT_EQ(app().settings_form.external_player_path, (bin / "vlc").string());
    EXPECT_TRUE(shows("VLC found: " + (bin / "vlc").string())) << all_texts();
    // Find VLC fills the form only; the live copy changes through Save.
    EXPECT_EQ(live_settings(*app().shared).external_player_path, "");
    EXPECT_FALSE(fs::exists(data / "settings.json")) << "nothing is saved";
}

TEST_F(SettingsPage, LengthListHasSixteenEntriesAndAStoredOddLengthShowsByItsText) {
    App a = fresh_app();
    // 45 is not a multiple of 30, so it matches no entry of the list and has to be shown from its
    // own value.
    a.settings_form.default_duration_minutes = 45;
    start_on(Page::Settings, std::move(a));
    EXPECT_TRUE(shows("45 minutes")) << all_texts();
    ASSERT_TRUE(window.click("Default length box"));
    std::vector<std::string> entries;
    // From 30 to 480 in steps of 30 gives 480 / 30 = 16 lengths. Index 2 is 30 + 2 × 30 = 90
    // minutes, hence "1½ hours" below.
    for (std::uint32_t m = 30; m <= 480; m += 30) {
        entries.push_back(duration_text(m));
        EXPECT_TRUE(window.find(duration_text(m))) << m << ": " << all_texts();
    }
    EXPECT_EQ(entries.size(), 16u);
    EXPECT_EQ(entries.front(), "30 minutes");
    EXPECT_EQ(entries[2], "1½ hours");
    EXPECT_EQ(entries.back(), "8 hours");
    ASSERT_TRUE(window.click("1 hour"));
    EXPECT_EQ(app().settings_form.default_duration_minutes, 60u);
    EXPECT_TRUE(shows("1 hour"));
    EXPECT_FALSE(shows("45 minutes"));
}

TEST_F(SettingsPage, BrowseButtonsFillTheirFieldWithTheirOwnQuestion) {
    App a = fresh_app();
    a.settings_form.download_folder = "/old/downloads";
    start_on(Page::Settings, std::move(a));
    const struct {
        const char* button;
        const char* picked;
        std::vector<std::string> args;
        // A pointer to member lets one loop check a different form field for each button.
        std::string Settings::*field;
    } cases[] = {
        {"Recording folder Browse", "/media/tv recordings",
         {"--file-selection", "--directory", "--title=Choose a recording folder"}, &Settings::recording_folder},
        {"Download folder Browse", "/media/films", {"--file-selection", "--directory", "--title=Choose a download folder"},
         &Settings::download_folder},
        {"Media player Browse", "/usr/local/bin/mpv", {"--file-selection", "--file-filter=Applications | *"},
         &Settings::external_player_path},
    };
    for (const auto& c : cases) {
        // Rewrites the stub before each click, so its answer belongs to the button under test.
        chooser_stub(c.picked);
        ASSERT_TRUE(window.click(c.button)) << c.button << ": " << all_texts();
        // The answer comes from a separate program, so frames must run until it has been taken;
        // the field is not filled right after the click.
        ASSERT_TRUE(wait_for_chooser()) << c.button;
        EXPECT_EQ(app().settings_form.*c.field, c.picked) << c.button;
        // One argument per line, so a title with spaces must arrive as a single argument. This
        // also tells the two folder buttons apart, which differ only in their question.
        EXPECT_EQ(test::read_lines(chooser_args), c.args) << c.button;
    }
    // Exit status 1 with an empty answer stands for a cancelled chooser. The field must keep
    // "/media/films", picked in the second case, and not become empty.
    chooser_stub("", 1);
    ASSERT_TRUE(window.click("Download folder Browse"));
    ASSERT_TRUE(wait_for_chooser());
    EXPECT_EQ(app().settings_form.download_folder, "/media/films") << "a cancel changes nothing";
    EXPECT_FALSE(fs::exists(data / "settings.json")) << "choosing saves nothing";
}

}  // namespace
}  // namespace morvane
