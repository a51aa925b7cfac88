#pragma once
// Child processes started from an argument list (never through a shell), without waiting.
// Every child is reaped: one that nobody waits for is collected by a background reaper.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"

namespace morvane {

// Where a child's standard stream goes. Inherit shares the parent's stream.
enum class StdStream { Null, Pipe, Inherit };

struct StdStreams {
    StdStream in = StdStream::Null;
    StdStream out = StdStream::Null;
    StdStream err = StdStream::Null;
};

// The read end of a pipe from a child; closed when the object goes.
class InputPipe {
public:
    InputPipe() = default;
    explicit InputPipe(int fd) : fd_(fd) {}
    InputPipe(InputPipe&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    InputPipe& operator=(InputPipe&& other) noexcept;
    InputPipe(const InputPipe&) = delete;
    InputPipe& operator=(const InputPipe&) = delete;
    ~InputPipe();

    bool is_open() const { return fd_ >= 0; }
    // Bytes read, 0 at the end of the stream, or an error text. Blocks until data arrives.
    Result<std::size_t> read_some(std::span<char> buffer);
    void close();

private:
    int fd_ = -1;
};

class Process {
public:
    struct State;  // shared with the reaper

    // Starts `program` with `args` (argv[0] is the program path). Does not wait.
    static Result<std::shared_ptr<Process>> start(const std::filesystem::path& program,
                                                  const std::vector<std::string>& args,
                                                  StdStreams streams = {});
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    ~Process();  // an unreaped child is handed to the reaper

    int pid() const;
    // The exit status when the child has ended, without waiting; read once and kept.
    // Exit code for a normal end, 128 + the signal number when a signal ended it, -1 when the
    // state could not be queried (counted as ended).
    std::optional<int> try_wait();
    // Waits for the end; with a timeout, an error when the child is still running after it.
    Result<int> wait(std::optional<std::chrono::milliseconds> timeout = std::nullopt);
    // SIGTERM now and SIGKILL if it is still running a few seconds later; returns at once.
    Status terminate();
    // terminate(), then waits (bounded) until the child has ended.
    Status kill();

    // Hands over the read end of the child's stdout / stderr pipe (empty when not piped or
    // already taken).
    InputPipe take_stdout();
    InputPipe take_stderr();

private:
    explicit Process(std::shared_ptr<State> state, int out_fd, int err_fd);
    std::shared_ptr<State> state_;
    int out_fd_ = -1;
    int err_fd_ = -1;
};

// Starts a program that runs on its own (player, URL handler): standard streams on the null
// device, in a session of its own, reaped in the background when it ends.
Status spawn_detached(const std::filesystem::path& program, const std::vector<std::string>& args);

// Broken pipes give EPIPE instead of killing the program; main calls this once at start-up.
// Children get the default disposition back.
void ignore_broken_pipe_signal();

// A search path (PATH) split the way the platform does: at ':', an empty entry is the current folder.
std::vector<std::filesystem::path> split_search_path(std::string_view value);

// An existing regular file (symlinks followed) that the user may execute.
bool is_executable_file(const std::filesystem::path& path);

// The first executable file named `name` in the folders of PATH (empty entries mean the current
// folder); nothing when there is none.
std::optional<std::filesystem::path> find_on_path(std::string_view name);

}  // namespace morvane
