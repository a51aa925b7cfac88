// Known folders in their XDG form, and the system error text.
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/folders.hpp"
#include "platform/os_error.hpp"
#include "platform_test_support.hpp"

namespace {

using namespace morvane;
using morvane::test::HomeFolder;

// The checks share one environment and build on each other: first HOME alone decides, then
// absolute XDG values take over, then the fallbacks are removed one by one.
TEST(Folders, DataAndConfigFolders) {
    HomeFolder h;
    EXPECT_EQ(local_app_data_dir(), h.home() / ".local" / "share");
    EXPECT_EQ(user_config_dir(), h.home() / ".config");
    h.set("XDG_DATA_HOME", "/xdg/data");
    h.set("XDG_CONFIG_HOME", "/xdg/config");
    EXPECT_EQ(local_app_data_dir(), std::filesystem::path("/xdg/data"));
    EXPECT_EQ(user_config_dir(), std::filesystem::path("/xdg/config"));
    h.set("XDG_DATA_HOME", "relative");  // relative values are ignored
    EXPECT_EQ(local_app_data_dir(), h.home() / ".local" / "share");
    // XDG_DATA_HOME is still "relative" here, so with HOME unset nothing is left to build a path
    // from. An empty HOME counts the same as none.
    h.set("HOME", nullptr);
    EXPECT_EQ(local_app_data_dir(), std::nullopt);
    h.set("HOME", "");
    EXPECT_EQ(local_app_data_dir(), std::nullopt);
}

TEST(Folders, VideosFromUserDirs) {
    HomeFolder h;
    auto dirs = h.home() / ".config" / "user-dirs.dirs";
    EXPECT_EQ(videos_dir(), h.home() / "Videos");  // no user-dirs.dirs
    // Each case overwrites the same file. A value that is neither absolute nor under $HOME, or has
    // no quotes, falls back to Videos, and so does "$HOME/", which names the home folder itself.
    struct Case {
        const char* what;
        std::string file;
        std::filesystem::path expected;
    } cases[] = {
        {"home-relative", "# comment\nXDG_MUSIC_DIR=\"$HOME/Music\"\nXDG_VIDEOS_DIR=\"$HOME/Filme\"\n", h.home() / "Filme"},
        {"absolute with escapes", "XDG_VIDEOS_DIR=\"/media/my \\\"tv\\\"\"\n", "/media/my \"tv\""},
        {"later line wins", "XDG_VIDEOS_DIR=\"$HOME/A\"\nXDG_VIDEOS_DIR=\"$HOME/B\"\n", h.home() / "B"},
        {"switched off", "XDG_VIDEOS_DIR=\"$HOME/\"\n", h.home() / "Videos"},
        {"relative value refused", "XDG_VIDEOS_DIR=\"Videos2\"\n", h.home() / "Videos"},
        {"unquoted refused", "XDG_VIDEOS_DIR=$HOME/X\n", h.home() / "Videos"},
    };
    for (const auto& c : cases) {
        h.write(dirs, c.file);
        EXPECT_EQ(videos_dir(), c.expected) << c.what;
    }
    // The config folder follows XDG_CONFIG_HOME.
    h.set("XDG_CONFIG_HOME", (h.root() / "cfg").c_str());
    // The file in .config still holds the last, refused case, which would give Videos, so Cfg can
    // only come from the new config folder.
    h.write(h.root() / "cfg" / "user-dirs.dirs", "XDG_VIDEOS_DIR=\"$HOME/Cfg\"\n");
    EXPECT_EQ(videos_dir(), h.home() / "Cfg");
    // Both the Cfg line and the Videos default start from HOME, so without it there is no answer,
    // even though the file is still found.
    h.set("HOME", nullptr);
    EXPECT_EQ(videos_dir(), std::nullopt);
}

// This ties the test to its executable's name: it has to be built as test_platform.
TEST(Folders, ProgramDirHoldsTheTestProgram) {
    auto dir = program_dir();
    ASSERT_FALSE(dir.empty());
    EXPECT_TRUE(std::filesystem::exists(dir / "test_platform"));
}

// The system's message comes first and the number follows in brackets. ENOENT is 2, EACCES 13 and
// ENOTDIR 20 on Linux.
TEST(OsError, MessageAndCode) {
    EXPECT_EQ(os_error_text(ENOENT), "No such file or directory (os error 2)");
    EXPECT_EQ(os_error_text(EACCES), "Permission denied (os error 13)");
    EXPECT_EQ(error_code_text(std::error_code(ENOTDIR, std::system_category())), "Not a directory (os error 20)");
}

}  // namespace
