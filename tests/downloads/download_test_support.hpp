#pragma once
// Helpers of the download tests: a fresh folder per test with its own home, a local HTTP server
// on a port chosen at run time, a raw server for hand-written answers, and waiting for a row.
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "downloads/download.hpp"
#include "downloads/worker.hpp"
#include "recorder/recorder_shared.hpp"
#include "support/data_folder.hpp"
#include "support/files.hpp"
#include "support/local_server.hpp"
#include "support/wait.hpp"

namespace morvane::test {

namespace fs = std::filesystem;

// The shared fresh folder (data folder, home and XDG folders inside it), with a Videos
// folder for the default download folder and a fixed zone.
class TempHome : public DataFolderTest {
public:
    TempHome() {
        fs::create_directories(root() / "home" / "Videos");
        env().set("TZ", "UTC");
    }
};

// Bytes that show a misplaced or repeated chunk.
inline std::string known_bytes(std::size_t n) {
    std::string s(n, '\0');
    std::uint32_t x = 2463534242u;
    for (std::size_t i = 0; i < n; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        s[i] = static_cast<char>(x);
    }
    return s;
}

// The names of the entries of a folder.
inline std::set<std::string> folder_names(const fs::path& folder) {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) names.insert(e.path().filename().string());
    return names;
}

// Answers every connection with the same hand-written bytes and closes it: for headers that
// a regular server library would not send. A holding server keeps the connection open after
// the bytes, sending nothing more, until it is destroyed: a stalled transfer.
class RawServer {
public:
    explicit RawServer(std::string answer, bool hold = false) : answer_(std::move(answer)), hold_(hold) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 8) != 0)
            throw std::runtime_error("raw server");
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~RawServer() {
        stop_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        if (thread_.joinable()) thread_.join();
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    // How many answers have been sent whole.
    int answered() const { return answered_.load(); }

private:
    void serve() {
        while (!stop_) {
            int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) return;
            // Read the request head before answering, so the client never sees a reset.
            std::string request;
            char buf[4096];
            while (request.find("\r\n\r\n") == std::string::npos) {
                ssize_t n = ::recv(c, buf, sizeof buf, 0);
                if (n <= 0) break;
                request.append(buf, static_cast<std::size_t>(n));
            }
            std::size_t sent = 0;
            while (sent < answer_.size()) {
                ssize_t n = ::send(c, answer_.data() + sent, answer_.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += static_cast<std::size_t>(n);
            }
            ++answered_;
            while (hold_ && !stop_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            ::shutdown(c, SHUT_WR);
            while (::recv(c, buf, sizeof buf, 0) > 0) {
            }
            ::close(c);
        }
    }

    std::string answer_;
    bool hold_ = false;
    std::atomic<int> answered_{0};
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A gate that handlers wait at until the test opens it (LocalServer::before_stop at the latest).
class Gate {
public:
    void open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        cv_.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [this] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool open_ = false;
};

// Polls until the row has left Running; gives up after a minute.
inline DownloadStatus wait_for_end(const DownloadEntry& entry) {
    wait_until([&] { return !download_status(entry).running(); });
    return download_status(entry);
}

inline DownloadStatus failed(std::string message) { return DownloadStatus{DownloadStatus::Failed{std::move(message)}}; }
inline DownloadStatus done() { return DownloadStatus{DownloadStatus::Done{}}; }
inline DownloadStatus cancelled() { return DownloadStatus{DownloadStatus::Cancelled{}}; }

inline std::string status_text(const DownloadStatus& s) {
    if (std::holds_alternative<DownloadStatus::Running>(s.state)) return "Running";
    if (std::holds_alternative<DownloadStatus::Done>(s.state)) return "Done";
    if (std::holds_alternative<DownloadStatus::Cancelled>(s.state)) return "Cancelled";
    return "Failed: " + std::get<DownloadStatus::Failed>(s.state).message;
}

// One test's download state: the shared recorder state pointing at a fresh download folder,
// the App's two download fields, and a repaint counter.
struct DownloadBench {
    TempHome home;
    fs::path folder = home.root() / "downloads";
    std::shared_ptr<RecorderShared> shared = std::make_shared<RecorderShared>();
    std::vector<DownloadEntry> downloads;
    std::uint64_t next_id = 0;
    std::shared_ptr<std::atomic<int>> repaints = std::make_shared<std::atomic<int>>(0);

    DownloadBench() { shared->settings.download_folder = folder.string(); }
    ~DownloadBench() {
        // Workers may still run after a failed expectation: stop them before the folder goes.
        cancel_all_downloads(downloads);
        for (auto& d : downloads) wait_for_end(d);
    }

    DownloadStart start(const std::string& title, const std::string& url) {
        auto counter = repaints;
        return start_download(downloads, next_id, *shared, DownloadRequest{title, url}, [counter] { ++*counter; });
    }
    // Starts one download that must be accepted and waits for its end.
    DownloadStatus run(const std::string& title, const std::string& url) {
        auto started = start(title, url);
        if (started.error) return failed("start refused: " + started.status);
        return wait_for_end(downloads.back());
    }
};

// A row for calling run_download directly.
struct JobCells {
    DownloadEntry entry = new_download_entry(1, "T", "", "");
    DownloadJob job(const std::string& url, const fs::path& dest, bool use_ffmpeg = false) {
        entry.url = url;
        entry.path = dest;
        return download_job(entry, use_ffmpeg, {});
    }
};

}  // namespace morvane::test
