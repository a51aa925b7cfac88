/*
 * Checks the job channel with real threads: order per sender, and what send reports once nobody
 * can receive.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "common/channel.hpp"

namespace morvane {
namespace {

TEST(JobChannelQueue, ManySendersOneReceiverKeepsEachSendersOrder) {
    auto [sender, receiver] = make_channel<std::pair<int, int>>();
    constexpr int senders = 8, per_sender = 2000;
    std::vector<std::thread> threads;
    for (int s = 0; s < senders; ++s) {
        threads.emplace_back([tx = sender, s] {
            for (int i = 0; i < per_sender; ++i) ASSERT_TRUE(tx.send({s, i}));
        });
    }
    std::vector<int> next(senders, 0);
    int received = 0;
    while (received < senders * per_sender) {
        if (auto m = receiver.try_receive()) {
            // next[s] is the number due from sender s, so senders may interleave freely while a
            // lost, repeated or swapped message fails.
            EXPECT_EQ(m->second, next[m->first]++);
            ++received;
        } else {
            std::this_thread::yield();
        }
    }
    for (auto& t : threads) t.join();
    EXPECT_FALSE(receiver.try_receive());
}

TEST(JobChannelQueue, SendAfterTheReceiverIsGoneIsDropped) {
    // Outlives the pair made below, whose receiver is destroyed at the end of the inner block with
    // "waiting" still unread.
    ChannelSender<std::string> kept;
    {
        auto ends = make_channel<std::string>();
        kept = ends.sender;
        EXPECT_TRUE(kept.send("waiting"));
    }
    EXPECT_FALSE(kept.send("late"));
    EXPECT_FALSE(ChannelSender<std::string>().send("nowhere"));
}

}  // namespace
}  // namespace morvane
