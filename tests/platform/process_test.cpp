/*
 * Runs small system programs as real children and checks what a caller sees of them: arguments,
 * piped output, exit status, signals and cleanup. Most tests start a child with start_ok, take its
 * pipe if it has one, read that to the end and then wait. A child ended by a signal reports 128
 * plus the signal's number. Two closing tests cover splitting a search path and recognising an
 * executable file.
 */
#include "platform/process.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "support/process_output.hpp"
#include "support/temp_folder.hpp"
#include "support/wait.hpp"

namespace morvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using test::read_all;

// A failed start is recorded as a test failure but still returns null, so callers assert the
// pointer before using it.
std::shared_ptr<Process> start_ok(const fs::path& program, const std::vector<std::string>& args, StdStreams s = {}) {
    auto p = Process::start(program, args, s);
    EXPECT_TRUE(p.ok()) << (p.ok() ? "" : p.error());
    return p.ok() ? *p : nullptr;
}

// Children of this test process running `name`, in any state (a zombie is one never waited for).
int children_named(const std::string& name) {
    int count = 0;
    const std::string me = std::to_string(::getpid());
    for (auto& e : fs::directory_iterator("/proc")) {
        std::ifstream in(e.path() / "stat");
        std::string line;
        // Entries that are not processes, and processes gone since the listing, have no stat to
        // read.
        if (!std::getline(in, line)) continue;
        auto open = line.find('(');
        // The name may itself hold spaces or brackets, so it ends at the last bracket. In "42
        // (true) Z 7" the brackets are at 3 and 8: the name is the 4 characters from 4, and the
        // state starts at 10.
        auto close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        std::string state, ppid;
        rest >> state >> ppid;
        (void)state;
        if (ppid == me && line.substr(open + 1, close - open - 1) == name) ++count;
    }
    return count;
}

TEST(Process, PassesArgumentsVerbatimWithoutAShell) {
    const std::vector<std::string> args = {"a b", "\"quoted\"", "$HOME", "; echo no", "", "*"};
    // printf reuses its format until the arguments run out, so each comes back on its own line and
    // the empty one as a blank line.
    std::vector<std::string> printf_args = {"%s\\n"};
    printf_args.insert(printf_args.end(), args.begin(), args.end());
    // The streams are given in the order stdin, stdout, stderr.
    auto p = start_ok("/usr/bin/printf", printf_args, {StdStream::Null, StdStream::Pipe, StdStream::Null});
    ASSERT_TRUE(p);
    auto out = p->take_stdout();
    // The pipe is read to its end before the wait, since a child that fills an unread pipe blocks
    // and never exits.
    EXPECT_EQ(read_all(out), "a b\n\"quoted\"\n$HOME\n; echo no\n\n*\n");
    auto st = p->wait();
    ASSERT_TRUE(st.ok());
    EXPECT_EQ(*st, 0);
}

TEST(Process, ExitStatusIsReadOnceAndKept) {
    auto p = start_ok("/bin/sh", {"-c", "exit 7"});
    ASSERT_TRUE(p);
    auto st = p->wait(10s);
    ASSERT_TRUE(st.ok());
    EXPECT_EQ(*st, 7);
    // The system gives out a child's status once only, so these later calls have to return the
    // stored 7.
    EXPECT_EQ(p->try_wait(), 7);
    EXPECT_EQ(p->try_wait(), 7);
    EXPECT_EQ(*p->wait(), 7);
    EXPECT_TRUE(p->kill().ok());  // an ended child is not signalled again
}

TEST(Process, TryWaitDoesNotBlockAndWaitTimesOut) {
    auto p = start_ok("/bin/sleep", {"30"});
    ASSERT_TRUE(p);
    EXPECT_FALSE(p->try_wait().has_value());
    EXPECT_FALSE(p->wait(50ms).ok());
    ASSERT_TRUE(p->kill().ok());
    // A status straight after kill shows that kill itself waited for the end. SIGTERM is 15, so it
    // reads 143.
    EXPECT_EQ(p->try_wait(), 128 + 15);
}

// The failure comes from start itself, not as an exit status of a child. Error 2 is ENOENT.
TEST(Process, MissingProgramGivesTheSystemError) {
    auto p = Process::start("/nonexistent/program", {});
    ASSERT_FALSE(p.ok());
    EXPECT_NE(p.error().find("(os error 2)"), std::string::npos) << p.error();
}

TEST(Process, KillEscalatesToSigkillWithinABoundedTime) {
    // The shell ignores SIGTERM, so only SIGKILL, which cannot be ignored, ends it, giving 128 + 9
    // = 137.
    auto p = start_ok("/bin/sh", {"-c", "trap '' TERM; while :; do /bin/sleep 0.05; done"});
    ASSERT_TRUE(p);
    std::this_thread::sleep_for(200ms);  // let the shell set its trap
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_TRUE(p->kill().ok());
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 10s);
    EXPECT_EQ(p->try_wait(), 128 + 9);
}

TEST(Process, TerminateReturnsAtOnceAndTheChildEnds) {
    auto p = start_ok("/bin/sleep", {"30"});
    ASSERT_TRUE(p);
    ASSERT_TRUE(p->terminate().ok());
    // terminate only sends the signal, so the status has to be collected by a wait.
    auto st = p->wait(10s);
    ASSERT_TRUE(st.ok());
    EXPECT_EQ(*st, 128 + 15);
}

TEST(Process, ChildSeesOnlyItsThreeStreams) {
    // A descriptor of ours without close-on-exec, and another child's pipe, must not leak.
    int leaky = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(leaky, 0);
    // This child stays alive so that our ends of its pipes are open while ls starts.
    auto other = start_ok("/bin/sleep", {"5"}, {StdStream::Null, StdStream::Pipe, StdStream::Pipe});
    auto p = start_ok("/bin/ls", {"/proc/self/fd"}, {StdStream::Null, StdStream::Pipe, StdStream::Null});
    ASSERT_TRUE(p);
    auto out = p->take_stdout();
    std::set<std::string> fds;
    // ls writes one name a line when its output is a pipe, so each line is one descriptor.
    std::istringstream in(read_all(out));
    for (std::string line; std::getline(in, line);) fds.insert(line);
    // ls itself holds the folder open as descriptor 3.
    EXPECT_EQ(fds, (std::set<std::string>{"0", "1", "2", "3"}));
    ::close(leaky);
    (void)other->kill();
}

TEST(Process, ChildGetsTheDefaultBrokenPipeSignal) {
    // An ignored signal stays ignored across exec, so the child would inherit this setting unless
    // it is reset on starting.
    ignore_broken_pipe_signal();
    auto p = start_ok("/bin/grep", {"^SigIgn", "/proc/self/status"}, {StdStream::Null, StdStream::Pipe, StdStream::Null});
    ASSERT_TRUE(p);
    auto out = p->take_stdout();
    std::string line = read_all(out);
    // The search starts at 7, just past the label "SigIgn:".
    auto hex = line.substr(line.find_first_of("0123456789abcdef", 7));
    unsigned long long mask = std::stoull(hex, nullptr, 16);
    // Signal n is bit n - 1 of the mask, so SIGPIPE is bit 12, or 0x1000.
    EXPECT_EQ(mask & (1ull << (13 - 1)), 0u) << line;  // SIGPIPE is 13
}

TEST(Process, ChildrenNobodyWaitsForAreReaped) {
    {
        // The last handle goes at the end of this block without a wait, leaving the child to be
        // reaped by other means.
        auto p = start_ok("/bin/true", {});
    }
    ASSERT_TRUE(spawn_detached("/bin/true", {}).ok());
    // children_named counts zombies too, so zero means the children were waited for, not merely
    // that they ended.
    test::wait_until([] { return children_named("true") == 0; }, 10s);
    EXPECT_EQ(children_named("true"), 0);
}

TEST(Process, StderrPipeDeliversAndEnds) {
    auto p = start_ok("/bin/sh", {"-c", "echo one >&2; echo two >&2"}, {StdStream::Null, StdStream::Null, StdStream::Pipe});
    ASSERT_TRUE(p);
    auto err = p->take_stderr();
    EXPECT_EQ(read_all(err), "one\ntwo\n");
    // The pipe is handed over once; a second take gives a closed one.
    EXPECT_FALSE(p->take_stderr().is_open());
    EXPECT_EQ(*p->wait(10s), 0);
}

TEST(SearchPath, SplitsAtColonsWithEmptyEntriesAsTheCurrentFolder) {
    // The gap between the two colons and the one after the last each give ".", making four
    // entries.
    auto parts = split_search_path("/a::/b c:");
    EXPECT_EQ(parts, (std::vector<fs::path>{"/a", ".", "/b c", "."}));
}

TEST(ExecutableFile, NeedsARegularFileWithTheExecuteBit) {
    const test::TempFolder temp("morvane-exec");
    const fs::path& dir = temp.path();
    // Folders normally carry execute bits too, so the bit alone would let this one through.
    fs::create_directories(dir / "folder");
    std::ofstream(dir / "plain") << "x";
    std::ofstream(dir / "tool") << "#!/bin/sh\n";
    fs::permissions(dir / "tool", fs::perms::owner_all);
    EXPECT_FALSE(is_executable_file(dir / "plain"));
    EXPECT_FALSE(is_executable_file(dir / "folder"));
    EXPECT_FALSE(is_executable_file(dir / "missing"));
    EXPECT_TRUE(is_executable_file(dir / "tool"));
}

}  // namespace
}  // namespace morvane
