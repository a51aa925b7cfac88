// The desktop's choosers, against stub zenity and kdialog programs on PATH.
#include "platform/file_chooser.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "support/files.hpp"
#include "support/scoped_env.hpp"
#include "support/stub_program.hpp"
#include "support/temp_folder.hpp"
#include "support/wait.hpp"

namespace morvane {
namespace {

namespace fs = std::filesystem;

// The first member asks for a folder when true, then come the title and the filters. An empty
// title, as here, puts no title argument in the chooser's list.
const ChooserQuestion playlist{false, "", {{"Playlist", {"m3u", "m3u8", "txt"}}}};
const ChooserQuestion recording_folder{true, "Choose a recording folder", {}};

// PATH holds only a folder of stub programs, so no real chooser can answer.
class Chooser : public ::testing::Test {
protected:
    // With PATH naming only bin, the stub scripts have to call other programs by full path, such
    // as /bin/sleep.
    void SetUp() override {
        fs::create_directories(bin);
        env.set("PATH", bin.c_str());
    }
    // A stub that lists its arguments, then prints `output` and ends with `status`.
    void stub(const std::string& name, const std::string& output, int status) {
        // The arguments are recorded before anything is printed, and printf '%s' adds no line
        // break of its own, so the chooser's output is exactly what the test gave.
        test::write_script(bin / name, test::list_arguments_to(args_file) + "printf '%s' " +
                                           test::shell_quote(output) + "\nexit " + std::to_string(status) + "\n");
    }

    test::TempFolder folder{"morvane-chooser"};
    fs::path bin = folder.path() / "bin";
    fs::path args_file = folder.path() / "args";
    // Declared last so that it is destroyed first: PATH stops naming bin before the folder holding
    // it goes.
    test::ScopedEnv env;
};

TEST_F(Chooser, ZenityGetsTheFiltersWithUpperCaseExtensionsAndThePathComesBack) {
    stub("zenity", "/media/lists/My Channels.M3U\n", 0);
    const ChooserAnswer answer = ask_chooser(playlist);
    ASSERT_TRUE(answer.ok()) << answer.error();
    ASSERT_TRUE(answer.value());
    EXPECT_EQ(*answer.value(), fs::path("/media/lists/My Channels.M3U")) << "only the last line break is dropped";
    // Each extension gives its own spelling and then the upper-case one, m3u becoming *.m3u *.M3U,
    // so files named either way are offered.
    EXPECT_EQ(test::read_lines(args_file), (std::vector<std::string>{
                                       "--file-selection",
                                       "--file-filter=Playlist | *.m3u *.M3U *.m3u8 *.M3U8 *.txt *.TXT",
                                   }));
}

// A filter with no extensions becomes a bare *. An extension already in upper case gives one
// pattern, not two: xml and GZ make *.xml *.XML *.GZ. kdialog also gets "." as its start folder,
// which zenity does not.
TEST_F(Chooser, ArgumentListsForFoldersFiltersOfEveryFileAndKdialog) {
    const struct {
        const char* name;
        const char* program;
        ChooserQuestion question;
        std::vector<std::string> args;
    } cases[] = {
        {"zenity folder with a title", "zenity", recording_folder,
         {"--file-selection", "--directory", "--title=Choose a recording folder"}},
        {"zenity, a filter of every file and one of two spellings", "zenity",
         {false, "", {{"Applications", {}}, {"XMLTV", {"xml", "GZ"}}}},
         {"--file-selection", "--file-filter=Applications | *", "--file-filter=XMLTV | *.xml *.XML *.GZ"}},
        {"kdialog file", "kdialog", playlist,
         {"--getopenfilename", ".", "*.m3u *.M3U *.m3u8 *.M3U8 *.txt *.TXT|Playlist"}},
        {"kdialog folder with a title", "kdialog", recording_folder,
         {"--title", "Choose a recording folder", "--getexistingdirectory", "."}},
    };
    for (const auto& c : cases) {
        // Both stubs go before each case because zenity wins when present, and one left from an
        // earlier case would answer the kdialog cases. Removing a file that is not there does no
        // harm: fs::remove just returns false.
        fs::remove(bin / "zenity");
        fs::remove(bin / "kdialog");
        stub(c.program, "/home/me/picked\n", 0);
        const ChooserAnswer answer = ask_chooser(c.question);
        ASSERT_TRUE(answer.ok()) << c.name << ": " << answer.error();
        // Comparing the optional itself, without dereferencing it, makes a missing path an
        // ordinary mismatch.
        EXPECT_EQ(answer.value(), fs::path("/home/me/picked")) << c.name;
        // kdialog takes its filters as one argument, one filter a line.
        EXPECT_EQ(test::read_lines(args_file), c.args) << c.name;
    }
}

// Both stubs would succeed but print different paths, so the path that comes back shows which one
// ran.
TEST_F(Chooser, ZenityIsPreferredWhenBothArePresent) {
    stub("zenity", "/from/zenity\n", 0);
    test::write_script(bin / "kdialog", "printf '/from/kdialog\\n'\n");
    const ChooserAnswer answer = ask_chooser(recording_folder);
    ASSERT_TRUE(answer.ok());
    EXPECT_EQ(answer.value(), fs::path("/from/zenity"));
}

// Status 1 and an empty output with status 0 both count as no choice: the answer is ok but holds
// no path. Another status, such as 5, becomes an error that names the program and the number.
TEST_F(Chooser, CancelGivesNothingAndOtherEndingsAreErrors) {
    const struct {
        const char* name;
        const char* output;
        int status;
        bool ok;
        const char* error;
    } cases[] = {
        {"cancelled", "", 1, true, ""},
        {"chosen nothing", "", 0, true, ""},
        {"a failing chooser", "", 5, false, "zenity ended with status 5"},
    };
    for (const auto& c : cases) {
        stub("zenity", c.output, c.status);
        const ChooserAnswer answer = ask_chooser(playlist);
        ASSERT_EQ(answer.ok(), c.ok) << c.name;
        if (c.ok) EXPECT_FALSE(answer.value()) << c.name;
        else EXPECT_EQ(answer.error(), c.error) << c.name;
    }
}

// No stub is written here, so bin stays empty and the search finds neither name.
TEST_F(Chooser, NeitherProgramPresentIsAnError) {
    const ChooserAnswer answer = ask_chooser(playlist);
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error(), "neither zenity nor kdialog was found on PATH");

    // The same failure has to reach an OpenChooser's owner by the usual route: the callback fires,
    // then take_answer hands over the error. The flag is atomic because the callback may run on
    // another thread.
    std::atomic<bool> told{false};
    OpenChooser open(playlist, [&] { told = true; });
    ASSERT_TRUE(test::wait_until([&] { return told.load(); }));
    const auto taken = open.take_answer();
    ASSERT_TRUE(taken);
    EXPECT_FALSE(taken->ok());
}

TEST_F(Chooser, OpenChooserAnswersInALaterCallAndOnlyOnce) {
    const fs::path go = folder.path() / "go";
    // The stub loops until the file go exists, which keeps the chooser open for as long as the
    // test needs. The first take_answer below therefore comes before there is an answer, without
    // relying on timing.
    test::write_script(bin / "zenity", "while [ ! -e " + test::shell_quote(go.string()) +
                                           " ]; do /bin/sleep 0.02; done\nprintf '/picked/file.m3u\\n'\n");
    std::atomic<int> told{0};
    // Declared after told, so it is destroyed first and its callback never refers to a counter
    // that has gone.
    OpenChooser open(playlist, [&] { ++told; });
    EXPECT_FALSE(open.take_answer()) << "still open";
    test::write_file(go, "");
    // The answer is taken only after the callback, which is the signal that it is ready.
    ASSERT_TRUE(test::wait_until([&] { return told.load() == 1; }));
    const auto taken = open.take_answer();
    ASSERT_TRUE(taken && taken->ok());
    EXPECT_EQ(taken->value(), fs::path("/picked/file.m3u"));
    EXPECT_FALSE(open.take_answer()) << "handed over once";
}

TEST_F(Chooser, ClosingTheOwnerClosesTheChooser) {
    const fs::path pid_file = folder.path() / "pid";
    // exec keeps the process id, so the number the shell writes is also that of the sleep that
    // replaces it.
    test::write_script(bin / "zenity", "echo $$ > " + test::shell_quote(pid_file.string()) + "\nexec /bin/sleep 600\n");
    std::atomic<bool> told{false};
    {
        OpenChooser open(playlist, [&] { told = true; });
        // The shell creates the file before echo fills it, so existing is not enough: reading its
        // first line too early would find none.
        ASSERT_TRUE(test::wait_until([&] { return fs::exists(pid_file) && !test::read_file(pid_file).empty(); }));
        // The command line in /proc shows sleep only after the exec. Waiting for that means the
        // owner closes while the long sleep is running, not while the shell is still starting.
        ASSERT_TRUE(test::wait_until([&] {
            return test::read_file(fs::path("/proc") / test::read_lines(pid_file).at(0) / "cmdline").find("sleep") !=
                   std::string::npos;
        }));
    }
    // A zombie keeps its folder in /proc until its parent waits for it, so the folder's
    // disappearance proves more than that the process was killed.
    const fs::path proc = fs::path("/proc") / test::read_lines(pid_file).at(0);
    EXPECT_TRUE(test::wait_until([&] { return !fs::exists(proc); })) << "the chooser was ended and reaped";
    EXPECT_FALSE(told.load()) << "nobody is told once the owner has gone";
}

}  // namespace
}  // namespace morvane
