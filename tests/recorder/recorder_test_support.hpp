#pragma once
// Shared pieces of the recorder tests: a fresh folder and environment per test, local times,
// and stub programs (shell scripts) that stand in for FFmpeg and the player.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "model/timers.hpp"
#include "platform/process.hpp"
#include "recorder/recorder_shared.hpp"
#include "support/files.hpp"
#include "support/scoped_env.hpp"
#include "support/stub_program.hpp"
#include "support/temp_folder.hpp"
#include "support/wait.hpp"

namespace morvane::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline LocalDateTime local(int y, unsigned mo, unsigned d, int h, int mi, int s = 0,
                           std::chrono::microseconds frac = {}) {
    using namespace std::chrono;
    return local_days(year{y} / month{mo} / day{d}) + hours(h) + minutes(mi) + seconds(s) + frac;
}

// What a stub FFmpeg does: record its arguments, write bytes to its last argument, print error
// lines, wait, exit.
struct StubFfmpeg {
    int bytes = 1000;
    std::vector<std::string> error_lines;
    double seconds = 0;  // how long it runs after writing
    int exit_code = 0;
};

// A fresh folder, the environment pointed into it, PATH holding only its bin folder.
class RecorderTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir_ / "bin");
        fs::create_directories(dir_ / "home");
        fs::create_directories(dir_ / "ready");
        env_.set("MORVANE_DATA_DIR", (dir_ / "data").c_str());
        env_.set("XDG_DATA_HOME", (dir_ / "xdg-data").c_str());
        env_.set("XDG_CONFIG_HOME", (dir_ / "xdg-config").c_str());
        env_.set("HOME", (dir_ / "home").c_str());
        env_.set("TZ", "UTC");
        env_.set("PATH", bin().c_str());
        for (const char* v : {"ProgramFiles", "ProgramFiles(x86)", "ProgramW6432"}) env_.set(v, nullptr);
    }

    fs::path dir() const { return dir_; }
    // The scheduler thread never ends and reads TZ on every pass: leave the environment as the
    // test set it until the process exits.
    void keep_environment_until_exit() { env_.release(); }
    fs::path bin() const { return dir_ / "bin"; }
    fs::path args_file() const { return dir_ / "ffmpeg-args.txt"; }
    // One empty file per stub run that has written its bytes and lines.
    fs::path ready_dir() const { return dir_ / "ready"; }
    void use_system_path() { setenv("PATH", environment_at_start("PATH").value_or("").c_str(), 1); }

    void write_ffmpeg(const StubFfmpeg& s) {
        std::string body = "eval out=\\${$#}\n";
        if (s.bytes > 0) body += "/usr/bin/head -c " + std::to_string(s.bytes) + " /dev/zero > \"$out\"\n";
        for (auto& l : s.error_lines) body += "printf '%s\\n' " + shell_quote(l) + " >&2\n";
        // Last before waiting: once the file is there, the bytes and lines are out.
        body += list_arguments_to(args_file());
        body += ": > " + shell_quote(ready_dir().string()) + "/$$\n";
        if (s.seconds > 0) body += "/bin/sleep " + std::to_string(s.seconds) + " </dev/null >/dev/null 2>&1\n";
        body += "exit " + std::to_string(s.exit_code) + "\n";
        write_script(bin() / "ffmpeg", body);
    }

    // Waits (bounded) until `runs` stub runs have written their output.
    void wait_ready(int runs) const {
        auto count = [&] {
            std::error_code ec;
            auto n = std::distance(fs::directory_iterator(ready_dir(), ec), fs::directory_iterator());
            return ec ? 0 : static_cast<int>(n);
        };
        wait_until([&] { return count() >= runs; }, 20s);
    }
    void reset_ready() const {
        fs::remove_all(ready_dir());
        fs::create_directories(ready_dir());
    }

    // Waits (bounded) until every running recording's process has ended and its error line
    // reader has caught up.
    static void wait_all_ended(RecorderShared& shared) {
        std::lock_guard lock(shared.mutex);
        for (auto& r : shared.recordings) {
            auto deadline = std::chrono::steady_clock::now() + 20s;
            while (!r.process->try_wait() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(10ms);
            ASSERT_TRUE(r.process->try_wait().has_value()) << "a stub did not end";
            // The reader drops its reference to the line when the pipe has ended.
            while (r.last_error.use_count() > 1 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(5ms);
        }
    }

private:
    TempFolder folder_{"morvane-rec"};
    fs::path dir_ = folder_.path();
    ScopedEnv env_;
};

}  // namespace morvane::test
