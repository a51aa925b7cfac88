#include "platform/process.hpp"

#include "platform/os_error.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>

extern char** environ;

namespace morvane {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kill_grace = std::chrono::seconds(3);     // SIGTERM to SIGKILL
constexpr auto kill_settle = std::chrono::seconds(2);    // SIGKILL to giving up
constexpr auto poll_step = std::chrono::milliseconds(20);

// SIGKILL is signal 9 and so gives 137; an exit code of 3 stays 3.
int decode_status(int raw) {
    if (WIFEXITED(raw)) return WEXITSTATUS(raw);
    if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
    return -1;
}

}  // namespace

// Per-child state. The pid is only signalled while `status` is empty: until we reap it the
// pid cannot be reused, so a signal never reaches a stranger.
struct Process::State {
    std::mutex mutex;
    pid_t pid = -1;
    std::optional<int> status;

    // Lock held.
    std::optional<int> poll_locked() {
        // A stored status ends the matter: waitpid must not run again, since the pid may by then
        // name another child.
        if (status) return status;
        int raw = 0;
        pid_t r;
        do {
            r = ::waitpid(pid, &raw, WNOHANG);
        } while (r < 0 && errno == EINTR);
        if (r == pid) status = decode_status(raw);
        else if (r < 0) status = -1;  // cannot be queried: counts as ended
        return status;
    }
    std::optional<int> poll() {
        std::lock_guard lock(mutex);
        return poll_locked();
    }
    void signal(int sig) {
        std::lock_guard lock(mutex);
        // The check and the signal share one hold of the lock, so no other thread can reap the
        // child between them.
        if (!poll_locked()) ::kill(pid, sig);
    }
};

namespace {

// Collects children nobody waits for and carries out the SIGKILL of a terminate().
class Reaper {
public:
    static Reaper& instance() {
        static Reaper* r = new Reaper;  // lives as long as the program; its thread never ends
        return *r;
    }

    void adopt(std::shared_ptr<Process::State> state, std::optional<Clock::time_point> kill_at) {
        {
            std::lock_guard lock(mutex_);
            // A child may be handed over twice, by terminate() and then by ~Process(). The second
            // call brings no kill time and so leaves the first one standing; of two times the
            // earlier wins.
            for (auto& e : entries_) {
                if (e.state == state) {
                    if (kill_at && (!e.kill_at || *kill_at < *e.kill_at)) e.kill_at = kill_at;
                    cv_.notify_one();
                    return;
                }
            }
            entries_.push_back({std::move(state), kill_at});
            // The thread starts with the first child, under the lock, so two callers cannot both
            // start one.
            if (!started_) {
                started_ = true;
                std::thread([this] { run(); }).detach();
            }
        }
        cv_.notify_one();
    }

private:
    struct Entry {
        std::shared_ptr<Process::State> state;
        std::optional<Clock::time_point> kill_at;
    };

    [[noreturn]] void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            cv_.wait(lock, [this] { return !entries_.empty(); });
            auto batch = entries_;  // work without our lock: State::poll takes the child's own
            lock.unlock();
            std::vector<std::shared_ptr<Process::State>> done;
            auto now = Clock::now();
            for (auto& e : batch) {
                if (e.state->poll()) {
                    done.push_back(e.state);
                } else if (e.kill_at && now >= *e.kill_at) {
                    e.state->signal(SIGKILL);
                }
            }
            lock.lock();
            for (auto it = entries_.begin(); it != entries_.end();) {
                bool finished = std::find(done.begin(), done.end(), it->state) != done.end();
                // Uses the same now as the pass above, so only entries whose SIGKILL was due there
                // lose their kill time. They stay listed until a later poll reaps them.
                if (!finished && it->kill_at && now >= *it->kill_at) it->kill_at.reset();
                if (finished) it = entries_.erase(it);
                else ++it;
            }
            // Nothing here announces a child's end, so the list is polled about every 100 ms; a
            // new entry wakes the thread sooner.
            if (!entries_.empty()) cv_.wait_for(lock, std::chrono::milliseconds(100));
        }
    }

    std::mutex mutex_;
    std::condition_variable cv_;
    std::list<Entry> entries_;
    bool started_ = false;
};

struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    // Set after each init succeeds, so an early return destroys only what exists.
    bool actions_ok = false, attr_ok = false;
    ~SpawnSetup() {
        if (actions_ok) posix_spawn_file_actions_destroy(&actions);
        if (attr_ok) posix_spawnattr_destroy(&attr);
    }
};

void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Spawns with the given streams; fills the parent's pipe ends. Returns the pid or an error.
Result<pid_t> spawn(const std::filesystem::path& program, const std::vector<std::string>& args,
                    StdStreams streams, bool own_session, int& out_read, int& err_read) {
    out_read = err_read = -1;
    SpawnSetup s;
    if (int e = posix_spawn_file_actions_init(&s.actions)) return make_error(os_error_text(e));
    s.actions_ok = true;
    if (int e = posix_spawnattr_init(&s.attr)) return make_error(os_error_text(e));
    s.attr_ok = true;

    int child_ends[3] = {-1, -1, -1};
    int parent_ends[3] = {-1, -1, -1};
    auto cleanup = [&] {
        for (int i = 0; i < 3; ++i) {
            close_fd(child_ends[i]);
            close_fd(parent_ends[i]);
        }
    };
    // File actions run in the order they are added: the three streams are set up first, and
    // closing everything from 3 up comes last, once the pipe ends have been duplicated.
    const StdStream kinds[3] = {streams.in, streams.out, streams.err};
    for (int fd = 0; fd < 3; ++fd) {
        int e = 0;
        switch (kinds[fd]) {
            case StdStream::Null:
                e = posix_spawn_file_actions_addopen(&s.actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
                break;
            case StdStream::Pipe: {
                int p[2];
                // Close-on-exec keeps these ends out of children that another thread may be
                // starting meanwhile.
                if (::pipe2(p, O_CLOEXEC) != 0) {
                    e = errno;
                    break;
                }
                // stdin: the child reads p[0]; stdout/stderr: the child writes p[1].
                child_ends[fd] = fd == 0 ? p[0] : p[1];
                parent_ends[fd] = fd == 0 ? p[1] : p[0];
                e = posix_spawn_file_actions_adddup2(&s.actions, child_ends[fd], fd);  // clears CLOEXEC
                break;
            }
            case StdStream::Inherit:
                break;
        }
        if (e) {
            cleanup();
            return make_error(os_error_text(e));
        }
    }
    // Nothing of ours beyond the three streams reaches the child.
    if (int e = posix_spawn_file_actions_addclosefrom_np(&s.actions, 3)) {
        cleanup();
        return make_error(os_error_text(e));
    }
    sigset_t empty, defaults;
    sigemptyset(&empty);
    sigemptyset(&defaults);
    // An ignored signal stays ignored across exec, so without this a child would inherit the
    // SIG_IGN set by ignore_broken_pipe_signal().
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (own_session) flags |= POSIX_SPAWN_SETSID;
    posix_spawnattr_setsigmask(&s.attr, &empty);
    posix_spawnattr_setsigdefault(&s.attr, &defaults);
    posix_spawnattr_setflags(&s.attr, flags);

    std::vector<std::string> argv_store;
    argv_store.reserve(args.size() + 1);
    argv_store.push_back(program.string());
    argv_store.insert(argv_store.end(), args.begin(), args.end());
    // These pointers reach into argv_store, which must not change until posix_spawn returns.
    std::vector<char*> argv;
    for (auto& a : argv_store) argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_t pid = -1;
    // The error comes as the return value, not in errno, and the path is used as given without a
    // search of PATH.
    int e = posix_spawn(&pid, argv_store[0].c_str(), &s.actions, &s.attr, argv.data(), environ);
    // If the parent kept a write end open, a reader of that pipe would never see the end of the
    // stream.
    for (int i = 0; i < 3; ++i) close_fd(child_ends[i]);
    if (e) {
        for (int i = 0; i < 3; ++i) close_fd(parent_ends[i]);
        return make_error(os_error_text(e));
    }
    close_fd(parent_ends[0]);  // nobody writes to a child's stdin yet: it sees end of input
    out_read = parent_ends[1];
    err_read = parent_ends[2];
    return pid;
}

}  // namespace

InputPipe& InputPipe::operator=(InputPipe&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

InputPipe::~InputPipe() { close(); }

void InputPipe::close() { close_fd(fd_); }

Result<std::size_t> InputPipe::read_some(std::span<char> buffer) {
    if (fd_ < 0) return make_error("The pipe is closed.");
    for (;;) {
        ssize_t n = ::read(fd_, buffer.data(), buffer.size());
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) return make_error(os_error_text(errno));
    }
}

Process::Process(std::shared_ptr<State> state, int out_fd, int err_fd)
    : state_(std::move(state)), out_fd_(out_fd), err_fd_(err_fd) {}

Result<std::shared_ptr<Process>> Process::start(const std::filesystem::path& program,
                                                const std::vector<std::string>& args, StdStreams streams) {
    int out_fd = -1, err_fd = -1;
    auto pid = spawn(program, args, streams, false, out_fd, err_fd);
    if (!pid) return make_error(pid.error());
    auto state = std::make_shared<State>();
    state->pid = *pid;
    return std::shared_ptr<Process>(new Process(std::move(state), out_fd, err_fd));
}

Process::~Process() {
    // Once no reader is left, a child that still writes gets SIGPIPE or EPIPE instead of blocking
    // on a full pipe.
    close_fd(out_fd_);
    close_fd(err_fd_);
    if (!state_->poll()) Reaper::instance().adopt(state_, std::nullopt);
}

int Process::pid() const { return state_->pid; }

std::optional<int> Process::try_wait() { return state_->poll(); }

Result<int> Process::wait(std::optional<std::chrono::milliseconds> timeout) {
    if (!timeout) {
        // Once reaped, the pid may belong to a stranger: never wait on it again.
        if (auto st = state_->poll()) return *st;
        // Block until it has ended without reaping it, and without holding the state's lock (the
        // reaper polls it meanwhile); then reap it under the lock like every other path.
        siginfo_t info{};
        while (::waitid(P_PID, static_cast<id_t>(state_->pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
        }
        // By now the child has ended or the reaper has already stored its status, and a failed
        // query stores -1, so poll_locked() has a value to give.
        std::lock_guard lock(state_->mutex);
        return *state_->poll_locked();
    }
    // Looks every 20 ms, and at least once even for a zero timeout; a 50 ms limit runs out at the
    // look near 60 ms.
    auto deadline = Clock::now() + *timeout;
    for (;;) {
        if (auto st = state_->poll()) return *st;
        if (Clock::now() >= deadline) return make_error("The process is still running.");
        std::this_thread::sleep_for(poll_step);
    }
}

Status Process::terminate() {
    {
        std::lock_guard lock(state_->mutex);
        if (state_->poll_locked()) return {};
        if (::kill(state_->pid, SIGTERM) != 0) return make_error(os_error_text(errno));
    }
    // From here the reaper carries the SIGKILL, so it comes even if this Process is destroyed
    // first.
    Reaper::instance().adopt(state_, Clock::now() + kill_grace);
    return {};
}

Status Process::kill() {
    if (auto st = terminate(); !st) return st;
    // The SIGKILL itself comes from the reaper thread while this one waits, up to 3 + 2 = 5
    // seconds.
    auto settled = wait(std::chrono::duration_cast<std::chrono::milliseconds>(kill_grace + kill_settle));
    if (!settled) return make_error("The process did not end.");
    return {};
}

InputPipe Process::take_stdout() {
    InputPipe p(out_fd_);
    // Ownership moves to the InputPipe; -1 keeps the destructor from closing it too, and makes a
    // second call return a closed pipe.
    out_fd_ = -1;
    return p;
}

InputPipe Process::take_stderr() {
    InputPipe p(err_fd_);
    err_fd_ = -1;
    return p;
}

Status spawn_detached(const std::filesystem::path& program, const std::vector<std::string>& args) {
    int out_fd = -1, err_fd = -1;
    // Whatever such a program writes (a player names the address it could not open, account
    // included) must not land in our own output or a log kept of it.
    auto pid = spawn(program, args, StdStreams{}, true, out_fd, err_fd);
    if (!pid) return make_error(pid.error());
    auto state = std::make_shared<Process::State>();
    state->pid = *pid;
    Reaper::instance().adopt(std::move(state), std::nullopt);
    return {};
}

void ignore_broken_pipe_signal() { ::signal(SIGPIPE, SIG_IGN); }

// For example "/bin::/opt:" gives "/bin", ".", "/opt" and ".", and an empty value gives just ".".
std::vector<std::filesystem::path> split_search_path(std::string_view value) {
    std::vector<std::filesystem::path> out;
    for (;;) {
        auto colon = value.find(':');
        std::string_view entry = value.substr(0, colon);
        out.emplace_back(entry.empty() ? std::string(".") : std::string(entry));
        if (colon == std::string_view::npos) return out;
        value.remove_prefix(colon + 1);
    }
}

bool is_executable_file(const std::filesystem::path& path) {
    struct stat st {};
    // Folders often carry the execute bit as well, so access() alone would accept them.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    return ::access(path.c_str(), X_OK) == 0;
}

std::optional<std::filesystem::path> find_on_path(std::string_view name) {
    const char* path = std::getenv("PATH");
    // An unset PATH finds nothing; no built-in default is tried.
    if (!path) return std::nullopt;
    for (const auto& folder : split_search_path(path)) {
        std::filesystem::path candidate = folder / name;
        if (is_executable_file(candidate)) return candidate;
    }
    return std::nullopt;
}

}  // namespace morvane
