#pragma once
// All a child process writes to one of its pipes, read until the pipe ends (or fails).
#include <string>

#include "platform/process.hpp"

namespace morvane::test {

inline std::string read_all(InputPipe& pipe) {
    std::string out;
    char buf[4096];
    for (;;) {
        auto got = pipe.read_some(buf);
        if (!got || *got == 0) return out;
        out.append(buf, *got);
    }
}
inline std::string read_all(InputPipe&& pipe) { return read_all(pipe); }

}  // namespace morvane::test
