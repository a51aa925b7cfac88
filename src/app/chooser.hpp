#pragma once
// The " Browse " buttons of the Providers and Settings pages: what each asks the desktop's chooser,
// the field its answer fills, and the wait while it is open. One chooser is open at a time; while
// it is, a modal overlay keeps the window from taking input, and the window goes on drawing.
#include <string>

#include "platform/file_chooser.hpp"

namespace morvane {

struct App;

// The field a chooser fills.
enum class ChooserTarget { Playlist, Guide, RecordingFolder, DownloadFolder, PlayerPath };

struct ActiveChooser {
    ChooserTarget target;
    OpenChooser chooser;
};

// The filters and titles of each " Browse ".
ChooserQuestion chooser_question(ChooserTarget target);

// The App's text a chooser's path replaces.
std::string& chooser_field(App& app, ChooserTarget target);

// Opens the chooser for a field, unless one is open already.
void open_chooser(App& app, ChooserTarget target);

// Start of a frame: the path of a chooser that closed replaces its field's whole text; a chooser
// that could not be shown opens the notification "The file chooser could not be opened: {}". A
// cancel changes nothing.
void take_chooser_answer(App& app);

// End of a frame, outside every window: the modal overlay while a chooser is open.
void chooser_overlay(const App& app);

}  // namespace morvane
