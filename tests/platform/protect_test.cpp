// User data protection: only this user's key turns a blob back.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "platform/protect.hpp"
#include "platform_test_support.hpp"

namespace {

using namespace morvane;
using morvane::test::HomeFolder;

TEST(Protect, RoundTripsUnderTheUsersKey) {
    HomeFolder h;
    h.set("XDG_CONFIG_HOME", (h.root() / "config").c_str());
    for (std::string plain : {std::string("p"), std::string("s3cret \xC3\xA9"), std::string(1000, '\0')}) {
        auto blob = protect_bytes(plain);
        ASSERT_TRUE(blob) << blob.error();
        // A one-byte plain turns up by chance in random bytes; a longer one would mean no cipher.
        if (plain.size() > 1) {
            EXPECT_EQ(blob->find(plain), std::string::npos);
        }
        auto back = unprotect_bytes(*blob);
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, plain);
    }
    // A fresh nonce each time: the same input never gives the same blob.
    EXPECT_NE(protect_bytes("same").value(), protect_bytes("same").value());

    auto key = h.root() / "config" / "Morvane" / "protect.key";
    struct stat st {};
    ASSERT_EQ(::stat(key.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 32);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(key.parent_path()), {}), 1);  // no temporary left
}

TEST(Protect, AnythingThatDoesNotAuthenticateFails) {
    HomeFolder h;
    h.set("XDG_CONFIG_HOME", (h.root() / "alice").c_str());
    auto blob = protect_bytes("password").value();

    std::string flipped = blob;
    flipped[flipped.size() / 2] ^= 1;
    std::string truncated = blob.substr(0, blob.size() - 1);
    std::string retagged = blob;
    retagged[0] = 'X';
    for (const std::string& bad : {flipped, truncated, retagged, std::string(), std::string("MVP1"),
                                   std::string(64, 'A')}) {
        EXPECT_FALSE(unprotect_bytes(bad));
    }

    // Another user's key.
    h.set("XDG_CONFIG_HOME", (h.root() / "bob").c_str());
    EXPECT_FALSE(unprotect_bytes(blob));  // bob has no key yet, and none is made by unprotecting
    EXPECT_FALSE(std::filesystem::exists(h.root() / "bob" / "Morvane" / "protect.key"));
    ASSERT_TRUE(protect_bytes("x"));
    EXPECT_FALSE(unprotect_bytes(blob));
}

TEST(Protect, AKeyOthersCanReadIsRefused) {
    HomeFolder h;
    h.set("XDG_CONFIG_HOME", (h.root() / "config").c_str());
    auto blob = protect_bytes("pw").value();
    auto key = h.root() / "config" / "Morvane" / "protect.key";
    ASSERT_EQ(::chmod(key.c_str(), 0644), 0);
    EXPECT_FALSE(unprotect_bytes(blob));
    EXPECT_FALSE(protect_bytes("pw"));
    ASSERT_EQ(::chmod(key.c_str(), 0600), 0);
    EXPECT_EQ(unprotect_bytes(blob).value(), "pw");
}

TEST(Protect, UsersStartingAtOnceShareOneKey) {
    HomeFolder h;
    // Fresh folders, so each round races to create the key; every blob must open under the key
    // that won, and no temporary file may be left behind.
    for (int round = 0; round < 5; ++round) {
        auto config = h.root() / ("config" + std::to_string(round));
        h.set("XDG_CONFIG_HOME", config.c_str());
        constexpr int kThreads = 8;
        std::latch start(kThreads);
        std::vector<std::string> blobs(kThreads);
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i) {
            threads.emplace_back([&, i] {
                start.arrive_and_wait();
                auto blob = protect_bytes("pw" + std::to_string(i));
                if (blob) blobs[i] = *blob;
            });
        }
        for (auto& t : threads) t.join();
        for (int i = 0; i < kThreads; ++i) {
            ASSERT_FALSE(blobs[i].empty()) << "round " << round << " thread " << i;
            auto back = unprotect_bytes(blobs[i]);
            ASSERT_TRUE(back) << "round " << round << " thread " << i;
            EXPECT_EQ(*back, "pw" + std::to_string(i));
        }
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(config / "Morvane"), {}), 1);
    }
}

TEST(Protect, TemporaryKeysLeftByAKillAreRemoved) {
    HomeFolder h;
    h.set("XDG_CONFIG_HOME", (h.root() / "config").c_str());
    const auto folder = h.root() / "config" / "Morvane";
    // What a kill between making the temporary key and linking it leaves, before the first key...
    h.write(folder / "protect.key.Ab3xYz", std::string(32, 'k'));
    // ...and files that only look alike, which are not ours to remove.
    for (const char* other : {"protect.key.bak", "protect.key.Ab3xY", "protect.key.Ab3-Yz", "notes.txt"})
        h.write(folder / other, "keep");
    auto blob = protect_bytes("pw");
    ASSERT_TRUE(blob) << blob.error();
    EXPECT_FALSE(std::filesystem::exists(folder / "protect.key.Ab3xYz"));

    // One left behind later goes at the next opening of the key.
    h.write(folder / "protect.key.Q1w2E3", "");
    EXPECT_EQ(unprotect_bytes(*blob).value(), "pw");
    EXPECT_FALSE(std::filesystem::exists(folder / "protect.key.Q1w2E3"));
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(folder)) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"notes.txt", "protect.key", "protect.key.Ab3-Yz", "protect.key.Ab3xY",
                                              "protect.key.bak"}));
}

TEST(Protect, NoConfigFolderMeansNoProtection) {
    HomeFolder h;
    h.set("HOME", nullptr);
    EXPECT_FALSE(protect_bytes("pw"));
}

}  // namespace
