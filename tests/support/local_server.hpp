#pragma once
// A cpp-httplib server on 127.0.0.1 at a port chosen at run time, served from a thread of its own
// until the object goes. Routes are added to `server` before start().
#include <httplib.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

namespace morvane::test {

class LocalServer {
public:
    httplib::Server server;
    // Runs before the server stops: opens the gates its handlers may be waiting at.
    std::function<void()> before_stop;

    LocalServer() = default;
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;
    ~LocalServer() {
        if (before_stop) before_stop();
        server.stop();
        if (thread_.joinable()) thread_.join();
    }

    void start() {
        port_ = server.bind_to_any_port("127.0.0.1");
        if (port_ <= 0) throw std::runtime_error("cannot bind 127.0.0.1");
        thread_ = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    int port() const { return port_; }
    std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::string url(const std::string& path) const { return origin() + path; }

private:
    int port_ = 0;
    std::thread thread_;
};

}  // namespace morvane::test
