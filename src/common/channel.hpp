#pragma once
// An unbounded multi-producer, single-consumer queue. Senders are copyable and never wait; a send
// after the receiver has gone is dropped. The receiver only polls (the UI thread drains it once a
// frame). The shell's job channel carries JobResult (app/jobs.hpp).
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace morvane {

namespace detail {
template <typename T>
struct ChannelState {
    std::mutex mutex;
    std::deque<T> queue;
    bool receiver_alive = true;
};
}  // namespace detail

template <typename T>
class ChannelSender {
public:
    ChannelSender() = default;
    explicit ChannelSender(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}

    // False when the message was dropped (no receiver, or a sender that belongs to no channel).
    bool send(T message) const {
        if (!state_) return false;
        std::lock_guard lock(state_->mutex);
        if (!state_->receiver_alive) return false;
        state_->queue.push_back(std::move(message));
        return true;
    }

private:
    std::shared_ptr<detail::ChannelState<T>> state_;
};

template <typename T>
class ChannelReceiver {
public:
    ChannelReceiver() = default;
    explicit ChannelReceiver(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}
    ChannelReceiver(ChannelReceiver&&) noexcept = default;
    ChannelReceiver& operator=(ChannelReceiver&& other) noexcept {
        if (this != &other) {
            close();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    ChannelReceiver(const ChannelReceiver&) = delete;
    ChannelReceiver& operator=(const ChannelReceiver&) = delete;
    ~ChannelReceiver() { close(); }

    // The oldest waiting message, or nothing; never blocks.
    std::optional<T> try_receive() {
        if (!state_) return std::nullopt;
        std::lock_guard lock(state_->mutex);
        if (state_->queue.empty()) return std::nullopt;
        std::optional<T> message(std::move(state_->queue.front()));
        state_->queue.pop_front();
        return message;
    }

private:
    void close() {
        if (!state_) return;
        std::deque<T> dropped;
        {
            std::lock_guard lock(state_->mutex);
            state_->receiver_alive = false;
            dropped.swap(state_->queue);
        }
        state_.reset();
    }

    std::shared_ptr<detail::ChannelState<T>> state_;
};

template <typename T>
struct ChannelEnds {
    ChannelSender<T> sender;
    ChannelReceiver<T> receiver;
};

template <typename T>
ChannelEnds<T> make_channel() {
    auto state = std::make_shared<detail::ChannelState<T>>();
    return ChannelEnds<T>{ChannelSender<T>(state), ChannelReceiver<T>(state)};
}

}  // namespace morvane
