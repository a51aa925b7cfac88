/*
 * Runs play_stream against stub players, shell scripts that stand in for a real one, and checks
 * the command line they receive and the status text that comes back. The player may still be at
 * work when play_stream returns, so a test plays first, then waits for the stub's output file
 * before reading it. Which player runs depends on the chosen path and on environment variables
 * that the tests set.
 */
#include "recorder/playback.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "recorder_test_support.hpp"

namespace morvane {
namespace {

using namespace test;

class Playback : public RecorderTest {
protected:
    // A stub player that writes its arguments, one a line, to `out`.
    fs::path make_player(const fs::path& path, const fs::path& out) {
        fs::create_directories(path.parent_path());
        write_script(path, list_arguments_to(out));
        return path;
    }
    static std::vector<std::string> wait_for_args(const fs::path& out) {
        wait_until([&] { return fs::exists(out); }, 10s);
        return read_lines(out);
    }
    std::string play(const std::string& player_path, const std::string& url, const std::string& title) {
        // Fresh shared state for each call, so no setting carries over to the next; an empty
        // player_path means none is chosen.
        RecorderShared shared;
        shared.settings.external_player_path = player_path;
        return play_stream(shared, url, title);
    }
};

TEST_F(Playback, PlayerCommandLines) {
    struct Case {
        const char* shows;
        fs::path player;  // relative to the test folder
        std::vector<std::string> args;
    };
    const std::string title = "The \"Big\" Match 'live'";
    // VLC is recognised by the file name, whatever its case, and gets options of its own; a folder
    // called vlc does not count.
    const Case cases[] = {
        {"another player gets the address alone", "Tools/player", {"http://h/1.ts"}},
        {"a file name holding vlc in any case", "Apps/VLC Portable/VLCPortable", {"--network-caching=1500", "--meta-title=" + title, "http://h/1.ts"}},
        {"vlc in the folder name only", "vlc/player", {"http://h/1.ts"}},
    };
    int n = 0;
    for (const auto& c : cases) {
        // A file of its own for each case: with a shared one the wait would end at once on the
        // previous player's output.
        const fs::path out = dir() / ("args" + std::to_string(n++));
        auto player = make_player(dir() / c.player, out);
        EXPECT_EQ(play("  " + player.string() + " ", "  http://h/1.ts  ", title), "Opening " + title + "\u2026") << c.shows;
        EXPECT_EQ(wait_for_args(out), c.args) << c.shows;
    }
}

TEST_F(Playback, RefusalsAndMissingPlayers) {
    EXPECT_EQ(play("", "   ", "Film"), "This channel has no stream URL.");
    // Once trimmed, the address starts with a dash, which a player could take for an option.
    EXPECT_EQ(play("", " --play-and-exit", "Film"), "Playback could not be started: the address begins with \"-\".");
    EXPECT_EQ(play((dir() / "missing.exe").string(), "http://h/1.ts", "Film"),
              "No media player found. Install VLC, or choose a player in Settings.");
    fs::create_directories(dir() / "folder");
    EXPECT_EQ(play((dir() / "folder").string(), "http://h/1.ts", "Film"),
              "No media player found. Install VLC, or choose a player in Settings.");
    // A chosen file that cannot be run: the system's error.
    std::ofstream(dir() / "notrunnable") << "x";
    // The file exists, so there is no fallback to VLC; starting it fails with EACCES, number 13 on
    // Linux.
    auto r = play((dir() / "notrunnable").string(), "http://h/1.ts", "Film");
    EXPECT_EQ(r.rfind("Playback could not be started: ", 0), 0u) << r;
    EXPECT_NE(r.find("(os error 13)"), std::string::npos) << r;
}

TEST_F(Playback, MissingChosenPlayerFallsBackToVlc) {
    const fs::path out = dir() / "vlc-args";
    make_player(dir() / "w64" / "VideoLAN" / "VLC" / "vlc.exe", out);
    setenv("ProgramW6432", (dir() / "w64").c_str(), 1);
    EXPECT_EQ(find_vlc(), dir() / "w64" / "VideoLAN" / "VLC" / "vlc.exe");
    EXPECT_EQ(play((dir() / "missing").string(), "http://h/1.ts", "News"), "Opening News\u2026");
    EXPECT_EQ(wait_for_args(out), (std::vector<std::string>{"--network-caching=1500", "--meta-title=News", "http://h/1.ts"}));
}

TEST_F(Playback, FindVlcOrder) {
    EXPECT_EQ(find_vlc(), std::nullopt);
    // The steps below add places that rank higher and leave the earlier ones standing, so each
    // change of result shows the order: PATH, then ProgramFiles, then ProgramFiles(x86).
    make_player(dir() / "pf" / "VideoLAN" / "VLC" / "vlc.exe", dir() / "unused");
    make_player(dir() / "x86" / "VideoLAN" / "VLC" / "vlc.exe", dir() / "unused");
    setenv("ProgramFiles(x86)", (dir() / "x86").c_str(), 1);
    EXPECT_EQ(find_vlc(), dir() / "x86" / "VideoLAN" / "VLC" / "vlc.exe");
    setenv("ProgramFiles", (dir() / "pf").c_str(), 1);
    EXPECT_EQ(find_vlc(), dir() / "pf" / "VideoLAN" / "VLC" / "vlc.exe");
    make_player(bin() / "vlc", dir() / "unused");  // PATH comes first
    EXPECT_EQ(find_vlc(), bin() / "vlc");
}

// Players complain on both outputs about an address they cannot open, account included: none of it
// may reach our own output (a session log keeps it), and the player reads no input of ours.
TEST_F(Playback, PlayerWritesNothingIntoOurOwnOutput) {
    const fs::path seen = dir() / "streams", aside = dir() / "streams.part";
    const fs::path player = dir() / "player";
    // $$ is the script's own process even inside $(...), so the links name the script's streams
    // and not readlink's pipe. The list is written aside and then moved, so the awaited file is
    // complete once it appears.
    write_script(player, "echo \"cannot open $1\" >&2\necho \"playing $1\"\n"
                         "in=$(/bin/readlink /proc/$$/fd/0); out=$(/bin/readlink /proc/$$/fd/1); err=$(/bin/readlink /proc/$$/fd/2)\n"
                         "printf '%s\\n' \"$in\" \"$out\" \"$err\" > " + shell_quote(aside.string()) + "\n"
                         "/bin/mv " + shell_quote(aside.string()) + " " + shell_quote(seen.string()) + "\n");
    const fs::path captured = dir() / "our-output";
    // Text still buffered from before could otherwise end up in the captured file.
    std::fflush(stdout);
    std::fflush(stderr);
    const int file = ::open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(file, 0);
    const int saved_out = ::dup(1), saved_err = ::dup(2);
    ::dup2(file, 1);
    ::dup2(file, 2);
    // No checks until the streams are restored: a failure message would land in the captured file.
    const std::string status = play(player.string(), "http://h/live/u/PASS/1.ts", "News");
    // The script writes its two complaint lines before this file appears, so the capture can be
    // judged once the wait is over.
    wait_until([&] { return fs::exists(seen); }, 10s);
    ::dup2(saved_out, 1);
    ::dup2(saved_err, 2);
    for (int fd : {saved_out, saved_err, file}) ::close(fd);

    EXPECT_EQ(status, "Opening News\u2026");
    EXPECT_EQ(read_lines(seen), (std::vector<std::string>{"/dev/null", "/dev/null", "/dev/null"}));
    EXPECT_EQ(read_file(captured), "");
}

TEST(PlayerArguments, TitleIsOneArgument) {
    // Quotes and blanks in the title stay as they are, since it is one element of the argument
    // list and not part of a shell line.
    EXPECT_EQ(player_arguments("/usr/bin/vlc", "u", "a b \"c\""),
              (std::vector<std::string>{"--network-caching=1500", "--meta-title=a b \"c\"", "u"}));
    EXPECT_EQ(player_arguments("/usr/bin/mpv", " u ", "t"), std::vector<std::string>{"u"});
}

}  // namespace
}  // namespace morvane
