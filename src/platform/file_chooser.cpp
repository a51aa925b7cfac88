#include "platform/file_chooser.hpp"

#include <algorithm>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/process.hpp"

namespace morvane {
namespace {

std::string ascii_upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return text;
}

// "*.m3u *.M3U *.txt *.TXT": the choosers match patterns case-sensitively, and files from other
// systems often carry upper-case extensions.
std::string patterns(const FileFilter& filter) {
    if (filter.extensions.empty()) return "*";
    std::vector<std::string> list;
    for (const std::string& ext : filter.extensions) {
        for (const std::string& form : {ext, ascii_upper(ext)}) {
            std::string pattern = "*." + form;
            if (std::find(list.begin(), list.end(), pattern) == list.end()) list.push_back(std::move(pattern));
        }
    }
    std::string out;
    for (const std::string& pattern : list) out += (out.empty() ? "" : " ") + pattern;
    return out;
}

std::vector<std::string> zenity_arguments(const ChooserQuestion& q) {
    std::vector<std::string> args{"--file-selection"};
    if (q.folder) args.push_back("--directory");
    if (!q.title.empty()) args.push_back("--title=" + q.title);
    if (!q.folder) {
        for (const FileFilter& f : q.filters) args.push_back("--file-filter=" + f.name + " | " + patterns(f));
    }
    return args;
}

std::vector<std::string> kdialog_arguments(const ChooserQuestion& q) {
    std::vector<std::string> args;
    if (!q.title.empty()) {
        args.push_back("--title");
        args.push_back(q.title);
    }
    // Both start in the current folder, as zenity does.
    if (q.folder) {
        args.insert(args.end(), {"--getexistingdirectory", "."});
        return args;
    }
    args.insert(args.end(), {"--getopenfilename", "."});
    std::string filters;  // "patterns|Name", one filter a line
    for (const FileFilter& f : q.filters) {
        if (!filters.empty()) filters += '\n';
        filters += patterns(f) + "|" + f.name;
    }
    if (!filters.empty()) args.push_back(filters);
    return args;
}

// Shows the chooser; `started` is told the running child and answers false when it must close at
// once (its owner is gone).
ChooserAnswer run_chooser(const ChooserQuestion& question,
                          const std::function<bool(const std::shared_ptr<Process>&)>& started) {
    std::string name = "zenity";
    std::optional<std::filesystem::path> program = find_on_path(name);
    std::vector<std::string> args;
    if (program) {
        args = zenity_arguments(question);
    } else if ((program = find_on_path("kdialog"))) {
        name = "kdialog";
        args = kdialog_arguments(question);
    } else {
        return make_error("neither zenity nor kdialog was found on PATH");
    }
    // Only the chosen path is read; the toolkit warnings a chooser prints are of no use here.
    auto child = Process::start(*program, args, {StdStream::Null, StdStream::Pipe, StdStream::Null});
    if (!child) return make_error(child.error());
    std::shared_ptr<Process> process = std::move(child).value();
    if (!started(process)) {
        (void)process->kill();
        return std::optional<std::filesystem::path>{};
    }
    InputPipe out = process->take_stdout();
    std::string text;
    char buffer[4096];
    for (;;) {
        Result<std::size_t> got = out.read_some(buffer);
        if (!got || *got == 0) break;
        text.append(buffer, *got);
    }
    Result<int> status = process->wait();
    if (!status) return make_error(status.error());
    // 0: chosen; 1: cancelled or closed. Anything else is a failure of the chooser itself.
    if (*status == 1) return std::optional<std::filesystem::path>{};
    if (*status != 0) return make_error(name + " ended with status " + std::to_string(*status));
    if (text.ends_with('\n')) text.pop_back();
    if (text.empty()) return std::optional<std::filesystem::path>{};
    return std::optional<std::filesystem::path>{std::filesystem::path(text)};
}

}  // namespace

struct OpenChooser::State {
    std::mutex mutex;
    std::shared_ptr<Process> process;  // while the chooser is open
    bool owner_gone = false;
    std::optional<ChooserAnswer> answer;
};

ChooserAnswer ask_chooser(const ChooserQuestion& question) {
    return run_chooser(question, [](const std::shared_ptr<Process>&) { return true; });
}

OpenChooser::OpenChooser(ChooserQuestion question, std::function<void()> on_answer)
    : state_(std::make_shared<State>()) {
    auto body = [state = state_, question = std::move(question), on_answer = std::move(on_answer)] {
        ChooserAnswer answer = run_chooser(question, [&](const std::shared_ptr<Process>& process) {
            std::lock_guard lock(state->mutex);
            state->process = process;
            return !state->owner_gone;
        });
        bool wanted = false;
        {
            std::lock_guard lock(state->mutex);
            state->process.reset();
            state->answer = std::move(answer);
            wanted = !state->owner_gone;
        }
        // Nobody is left to repaint for once the owner has gone.
        if (wanted && on_answer) on_answer();
    };
    try {
        std::thread(std::move(body)).detach();
    } catch (const std::system_error& e) {
        state_->answer = ChooserAnswer(make_error(e.what()));
    }
}

OpenChooser& OpenChooser::operator=(OpenChooser&& other) noexcept {
    if (this != &other) {
        OpenChooser gone(std::move(*this));
        state_ = std::move(other.state_);
    }
    return *this;
}

OpenChooser::~OpenChooser() {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    state_->owner_gone = true;
    // The thread sees the end of the child's output and finishes by itself.
    if (state_->process) (void)state_->process->terminate();
}

std::optional<ChooserAnswer> OpenChooser::take_answer() {
    if (!state_) return std::nullopt;
    std::lock_guard lock(state_->mutex);
    if (!state_->answer) return std::nullopt;
    std::optional<ChooserAnswer> answer = std::move(state_->answer);
    state_->answer.reset();
    return answer;
}

}  // namespace morvane
