#pragma once
// The Settings page; it saves settings.json and replaces the live settings itself.
#include <cstdint>
#include <string>

#include "app/app.hpp"

namespace morvane {

void settings_page(RecorderShared& shared, Settings& settings_form, std::string& settings_message);

// A text with the colour (ImU32) and size it is shown in.
struct StyledLabel {
    std::string text;
    std::uint32_t colour = 0;
    float size = 13.0f;
};

// The FFmpeg line of the Settings page and the New timer form: where find_ffmpeg finds it, in grey
// at 11 points, or the not-found advice in red. Probes the file system on every call.
StyledLabel ffmpeg_status_label();
// Draws a styled text as a label.
void styled_label(const StyledLabel& label);

// Inside an open drop-down: 30 to 480 minutes in steps of 30; a click sets the minutes.
void duration_choices(std::uint32_t& minutes);

}  // namespace morvane
