#pragma once
// Waiting for something another thread or process does, with a bound so a fault fails the test
// instead of hanging it.
#include <chrono>
#include <thread>

namespace morvane::test {

// Polls until pred() holds; false when the limit passed first.
template <typename Pred>
bool wait_until(Pred pred, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace morvane::test
