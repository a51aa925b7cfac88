#pragma once
// A private X server on a free display (Xvfb picks it and tells its number), for tests whose
// window must not get events from other tests' windows; or the display the test run already has.
#include <cstdlib>
#include <memory>
#include <span>
#include <string>

#include "platform/process.hpp"

namespace morvane::test {

class XServer {
public:
    enum class Use { RunsDisplay, Private };
    explicit XServer(Use use = Use::RunsDisplay) {
        if (const char* d = std::getenv("DISPLAY"); use == Use::RunsDisplay && d && *d) {
            display_ = d;
            return;
        }
        // -noreset: the server stays as it is when its last client goes, for the next window.
        auto started = Process::start("/usr/bin/Xvfb",
                                      {"-displayfd", "1", "-screen", "0", "1600x1000x24", "-nolisten", "tcp", "-noreset"},
                                      StdStreams{StdStream::Null, StdStream::Pipe, StdStream::Null});
        if (!started) return;
        server_ = *started;
        InputPipe out = server_->take_stdout();
        std::string number;
        char c;
        while (true) {
            Result<std::size_t> got = out.read_some(std::span<char>(&c, 1));
            if (!got || *got == 0 || c == '\n') break;
            number.push_back(c);
        }
        if (!number.empty()) display_ = ":" + number;
    }
    ~XServer() {
        if (server_) (void)server_->kill();
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    // Empty when no server could be had.
    const std::string& display() const { return display_; }

private:
    std::shared_ptr<Process> server_;
    std::string display_;
};

}  // namespace morvane::test
