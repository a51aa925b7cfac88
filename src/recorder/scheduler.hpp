#pragma once
// The timer scheduler: once a second it reaps ended recordings, settles, starts and skips timers,
// queues messages and writes timers.json.
#include <functional>
#include <memory>

#include "recorder/recorder_shared.hpp"

namespace morvane {

// One pass at the local time `now`; takes the RecorderShared lock for the whole pass (never
// call it with the lock held). Returns true when `messages` is not empty afterwards (the caller
// asks for a repaint).
bool scheduler_pass(RecorderShared& shared, LocalDateTime now);

// The scheduler thread's body: a pass at once, then one pass per second plus the pass time.
// Never returns.
[[noreturn]] void recorder_loop(std::shared_ptr<RecorderShared> shared, std::function<void()> repaint);
// Starts recorder_loop on a detached thread.
void start_scheduler(std::shared_ptr<RecorderShared> shared, std::function<void()> repaint);

}  // namespace morvane
