#pragma once
// Whole journeys through the window: the program's real start-up, shell and pages in headless
// frames, driven by the texts they draw, with the scheduler thread, job threads, a fresh data
// folder, servers on 127.0.0.1, the real FFmpeg and a stand-in media player.
//
// Steps are written as the user's: open_app, go_to("Movies"), click(" Import "), see("…").
// A step that cannot go on reports where it was written and ends the journey.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <source_location>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/frame.hpp"
#include "platform/process.hpp"
#include "support/files.hpp"
#include "support/local_server.hpp"
#include "support/scoped_env.hpp"
#include "support/stub_program.hpp"
#include "support/temp_folder.hpp"
#include "toolkit/headless.hpp"

namespace morvane::journey {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Where = std::source_location;

struct StepFailed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Reports the failure at the journey's own line and ends the journey.
[[noreturn]] inline void fail_step(const Where& at, const std::string& what) {
    ADD_FAILURE_AT(at.file_name(), static_cast<int>(at.line())) << what;
    throw StepFailed(what);
}

inline fs::path fixture(const std::string& relative) { return fs::path(MORVANE_FIXTURES_DIR) / relative; }

// The text without its blanks, as the headless driver compares labels.
inline std::string without_blanks(std::string_view text) {
    std::string out;
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\n') out.push_back(c);
    return out;
}

// Runs a program to its end; its exit status, or -1 when it could not run.
inline int run_program(const fs::path& program, const std::vector<std::string>& args) {
    auto p = Process::start(program, args, {StdStream::Null, StdStream::Null, StdStream::Null});
    if (!p) return -1;
    auto status = (*p)->wait(std::chrono::milliseconds(120000));
    return status ? *status : -1;
}

// A small moving test picture as MPEG-TS, made once per run by the real FFmpeg: two minutes,
// longer than any journey records.
const std::string& test_stream();

// Serves the test stream at about its own pace under /live/, as a live channel would.
class StreamServer {
public:
    StreamServer();
    std::string origin() const { return http_.origin(); }
    std::string url(std::size_t n) const { return http_.url("/live/" + std::to_string(n) + ".ts"); }

private:
    std::atomic<bool> stopping_{false};
    test::LocalServer http_;
};

// The playlist with every stream address replaced by one of the local stream: the public
// playlists point at channels on the internet.
std::string with_local_streams(const std::string& playlist, const StreamServer& streams);

// An XMLTV guide moved in time by `shift` seconds (every start and stop, written in UTC), with
// guide channel ids renamed: the public guides were captured years ago for channels that the
// public playlists carry under other ids.
std::string moved_guide(const std::string& xmltv, std::int64_t shift,
                        const std::vector<std::pair<std::string, std::string>>& renamed_ids);
// The start of the guide's first programme, in Unix seconds.
std::int64_t first_programme_start(const std::string& xmltv);

inline std::int64_t unix_now() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

class JourneyTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // --- the program ---
    // The user starts the program (on the data folder of this journey).
    void open_app(const Where& at = Where::current());
    // The user closes the window; with nothing running the program ends at once.
    void close_app(const Where& at = Where::current());
    App& app();
    toolkit::HeadlessWindow& window();

    // --- the user's steps ---
    // A navigation entry of the side panel.
    void go_to(std::string_view entry, const Where& at = Where::current());
    void click(std::string_view label, const Where& at = Where::current());
    void double_click(std::string_view label, const Where& at = Where::current());
    // The button of this label in the row that shows `row_text` (every row has one of its own).
    void click_in_row(std::string_view label, std::string_view row_text, const Where& at = Where::current());
    // Clicks into the text box and types; `old_length` characters are deleted first.
    void type_into(std::string_view box, std::string_view text, std::size_t old_length = 0,
                   const Where& at = Where::current());
    // Double-clicks a number field into text entry and enters the value.
    void enter_number(std::string_view field, std::string_view value, const Where& at = Where::current());

    // --- what the user sees ---
    // A text drawn in the last frame (blanks do not count, as for the driver).
    bool shows(std::string_view text) const;
    // A drawn text that holds this one (the driver joins texts drawn side by side on one line).
    bool shows_part(std::string_view text) const;
    void see(std::string_view text, const Where& at = Where::current());
    void see_part(std::string_view text, const Where& at = Where::current());
    void do_not_see(std::string_view text, const Where& at = Where::current());
    std::string drawn() const;
    // Runs frames, as the program does while the user waits, until the text is drawn.
    void wait_to_see(std::string_view text, std::chrono::milliseconds limit = 30s, const Where& at = Where::current());
    void wait_to_see_part(std::string_view text, std::chrono::milliseconds limit = 30s,
                          const Where& at = Where::current());
    template <typename Pred>
    void wait_for(Pred pred, std::string_view what, std::chrono::milliseconds limit = 30s,
                  const Where& at = Where::current()) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            window().run_frame();
            if (pred()) return;
            if (std::chrono::steady_clock::now() > deadline) fail_step(at, "waited in vain for " + std::string(what) + "; drawn: " + drawn());
            std::this_thread::sleep_for(2ms);
        }
    }

    // Waits until the background job started by the last click has reported (the busy text is gone).
    void wait_for_job(const Where& at = Where::current());

    // --- the user's setting-up ---
    // Providers page: a playlist typed as a file path, imported under a name.
    void import_playlist(const fs::path& playlist, std::string_view name, const Where& at = Where::current());
    // Providers page: an Xtream Codes account, login tested, then imported.
    void import_xtream(const std::string& server, std::string_view name, std::string_view username,
                       std::string_view password, const Where& at = Where::current());
    // Providers page: "Import a guide only" with an address or a file.
    void import_guide(const std::string& guide, const Where& at = Where::current());
    // A playlist the user imported in an earlier run: the Providers page's own import job, applied
    // as a frame applies its result, saved in the data folder. For journeys about something else.
    void imported_earlier(const fs::path& playlist, const std::string& name, const Where& at = Where::current());
    // Settings page: the player, and the recording and download folders, saved.
    void choose_settings(const fs::path& player, const fs::path& recordings, const fs::path& downloads,
                         const Where& at = Where::current());

    // --- the world around the program ---
    fs::path root() const { return root_; }
    fs::path data() const { return root_ / "data"; }
    fs::path home() const { return root_ / "home"; }
    fs::path bin() const { return root_ / "bin"; }
    // The stand-in media player: it writes its arguments, one a line, for played().
    fs::path player() const { return bin() / "player"; }
    // Waits for the player the program started and gives its arguments.
    std::vector<std::string> played(const Where& at = Where::current());
    // PATH without FFmpeg on it.
    void hide_ffmpeg();
    // A zone whose offset carries seconds, chosen so that the local clock reads `second` seconds
    // past the minute `after` from now: a one-minute timer for the current minute then records
    // only the rest of that minute.
    void use_zone_with_local_second(int second, std::chrono::seconds after);
    test::ScopedEnv& env() { return env_; }

private:
    void settle();
    void press(const std::optional<toolkit::ItemRect>& item, bool twice, const std::string& what, const Where& at);
    std::optional<toolkit::ItemRect> find_clickable(std::string_view label, const toolkit::ItemRect& region) const;

    test::TempFolder folder_{"morvane-journey"};
    fs::path root_ = folder_.path();
    test::ScopedEnv env_;
    std::unique_ptr<toolkit::HeadlessWindow> window_;
};

}  // namespace morvane::journey
