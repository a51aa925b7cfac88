#pragma once
// The state that the UI thread and the scheduler thread share, behind one (non-recursive) mutex.
// Every read or change of a field, and every timers.json write, happens with `mutex` held.
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "model/settings.hpp"
#include "model/timers.hpp"

namespace morvane {

class Process;  // platform/process.hpp

// The last non-blank line FFmpeg wrote to its error output; shared with the thread reading it.
// Lock order: RecorderShared::mutex first, then this one.
struct LastErrorLine {
    std::mutex mutex;
    std::string text;
    bool finished = false;  // the reader has reached the end of the stream
};

struct ActiveRecording {
    std::optional<std::uint64_t> timer_id;
    std::shared_ptr<Process> process;
    std::string channel_name;
    std::string title;
    std::string path;
    std::shared_ptr<LastErrorLine> last_error;
    std::uint64_t channel_id = 0;
    LocalDateTime start{};
    LocalDateTime planned_end{};
    bool stopping = false;
    // Seen ended while its error reader was still draining the pipe: reaped at the next pass
    // whatever the reader's state, so FFmpeg's last line is not lost to a race.
    bool reap_deferred = false;
};

struct RecorderShared {
    std::mutex mutex;
    TimerList timers;
    std::vector<ActiveRecording> recordings;
    Settings settings;  // the live copy
    std::vector<std::string> messages;
    bool shutting_down = false;  // set at exit: the scheduler starts nothing new
};

}  // namespace morvane
