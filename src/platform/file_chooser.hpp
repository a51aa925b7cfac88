#pragma once
// The desktop's file and folder choosers: zenity (GTK), else kdialog (KDE), started from an
// argument list through the process layer. A chooser runs on a thread of its own so that the
// window keeps drawing while the user chooses; its answer is taken in a later frame.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/result.hpp"

namespace morvane {

// A named set of file-name extensions, without the dot. No extension at all means every file.
struct FileFilter {
    std::string name;
    std::vector<std::string> extensions;
};

// One file (with its filters) or one folder; an empty title leaves the chooser's own.
struct ChooserQuestion {
    bool folder = false;
    std::string title;
    std::vector<FileFilter> filters;
};

// The chosen path, nothing when the user cancelled, or why no chooser could be shown.
using ChooserAnswer = Result<std::optional<std::filesystem::path>>;

// Shows the chooser and waits until it closes.
ChooserAnswer ask_chooser(const ChooserQuestion& question);

// A chooser shown on a thread of its own. `on_answer` runs on that thread once the answer is
// ready (a repaint request). Destroying the object closes a chooser that is still open.
class OpenChooser {
public:
    OpenChooser(ChooserQuestion question, std::function<void()> on_answer);
    ~OpenChooser();
    OpenChooser(OpenChooser&&) noexcept = default;
    OpenChooser& operator=(OpenChooser&&) noexcept;
    OpenChooser(const OpenChooser&) = delete;
    OpenChooser& operator=(const OpenChooser&) = delete;

    // The answer once the chooser has closed, handed over once; nothing while it is open.
    std::optional<ChooserAnswer> take_answer();

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace morvane
