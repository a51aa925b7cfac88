#pragma once
// Helpers shared by the source, playlist and guide tests: a local HTTP server on a port chosen at
// run time, a fresh temporary folder per test, gzip members and fixture files.
#include <httplib.h>
#include <libdeflate.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "support/files.hpp"
#include "support/temp_folder.hpp"

namespace morvane::test {

class LocalServer {
public:
    httplib::Server server;

    // Routes are added before start().
    void start() {
        port_ = server.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LocalServer() {
        server.stop();
        if (thread_.joinable()) thread_.join();
    }
    int port() const { return port_; }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

private:
    int port_ = 0;
    std::thread thread_;
};

class TempDir {
public:
    const std::filesystem::path& path() const { return folder_.path(); }
    std::string write(const std::string& name, const std::string& bytes) const {
        auto p = path() / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }

private:
    TempFolder folder_{"morvane-sources"};
};

// One gzip member holding text.
inline std::string gzip_member(const std::string& text, int level = 6) {
    auto* c = libdeflate_alloc_compressor(level);
    std::string out(libdeflate_gzip_compress_bound(c, text.size()), '\0');
    out.resize(libdeflate_gzip_compress(c, text.data(), text.size(), out.data(), out.size()));
    libdeflate_free_compressor(c);
    return out;
}

inline std::string fixture(const std::string& relative) {
    return read_file(std::filesystem::path(MORVANE_FIXTURES_DIR) / relative);
}

}  // namespace morvane::test
