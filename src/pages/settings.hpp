#pragma once
// The Settings page; it saves settings.json and replaces the live settings itself.
#include <cstdint>
#include <optional>
#include <string>

#include "app/app.hpp"
#include "toolkit/text_fit.hpp"

namespace morvane {

// The page body, 760 wide. A " Browse " leaves the field to choose for in `browse` (the page
// router opens the chooser).
void settings_page(RecorderShared& shared, Settings& settings_form, std::string& settings_message,
                   std::optional<ChooserTarget>& browse);

// --- what the page decides ---

// "  Save  " with the form as it stands: the two checks, the recording folder created (a failure
// ignored), settings.json written, and only then the live copy replaced, under the shared lock
// (which must not be held by the caller). Returns the message for beside the button.
std::string save_settings_form(RecorderShared& shared, const Settings& settings_form);

inline constexpr const char* kSettingsSaved = "Settings saved.";

// "Settings saved." stands only beside the values it saved: once the form differs from the live
// copy (a field edited, a folder chosen), the message goes. Other messages stay. Locks the shared
// state (which must not be held by the caller).
void drop_outdated_saved_message(RecorderShared& shared, const Settings& settings_form,
                                 std::string& settings_message);

// " Find VLC ": the found path goes into the player field; the message either way. Saves nothing.
void find_vlc_for_form(std::string& player_path, std::string& settings_message);

// "Morvane — Version 3001 (production)".
std::string settings_version_text();

// --- the page's pieces ---

void recording_settings(Settings& settings_form, std::optional<ChooserTarget>& browse);
void playback_settings(Settings& settings_form, std::string& settings_message, std::optional<ChooserTarget>& browse);
void recording_folder_field(std::string& folder, std::optional<ChooserTarget>& browse);
void download_folder_field(std::string& folder, std::optional<ChooserTarget>& browse);
void player_path_field(std::string& player_path, std::string& settings_message, std::optional<ChooserTarget>& browse);
void save_settings_button(RecorderShared& shared, const Settings& settings_form, std::string& settings_message);

// A text with the colour (ImU32) and size it is shown in.
struct StyledLabel {
    std::string text;
    std::uint32_t colour = 0;
    float size = 13.0f;
    int max_lines = toolkit::kDefaultTextLines;
};

// The FFmpeg line of the Settings page and the New timer form: where find_ffmpeg finds it, in grey
// at 11 points, or the not-found advice in red. Probes the file system on every call.
StyledLabel ffmpeg_status_label();
// Draws a styled text as a label.
void styled_label(const StyledLabel& label);

// Inside an open drop-down: 30 to 480 minutes in steps of 30; a click sets the minutes.
void duration_choices(std::uint32_t& minutes);

}  // namespace morvane
