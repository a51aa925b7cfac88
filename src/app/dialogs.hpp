#pragma once
// The bodies of the four small windows. Only "Still working" acts itself; the others set answer
// flags for the frame loop.
#include <cstdint>
#include <optional>
#include <string>

#include "app/app.hpp"
#include "toolkit/window.hpp"

namespace morvane {

enum class YesNo { Yes, No };

void record_dialog_body(const std::string& channel_name, std::uint32_t& minutes, bool& start, bool& cancel);
void record_duration_choice(std::uint32_t& minutes);
void record_dialog_buttons(bool& start, bool& cancel);

void close_dialog_body(App& app, toolkit::Frame& frame);
void close_dialog_buttons(App& app, toolkit::Frame& frame);

void stop_recording_dialog(const std::string& channel_name, std::optional<YesNo>& answer);
void yes_no_buttons(std::optional<YesNo>& answer);

void notification_dialog(const std::string& message, bool is_error, bool& ok);

// Draws whichever of the four windows are open and acts on their answers.
void draw_windows(App& app, toolkit::Frame& frame);

}  // namespace morvane
