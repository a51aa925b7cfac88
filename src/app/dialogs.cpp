/*
 * Draws up to four small centred windows over the page, each for as long as its field in App is
 * set. Three bodies only report clicks, through references to locals of draw_windows, which acts
 * on them after ImGui::End and then clears the field. The close dialog's buttons act at once on
 * App and the frame instead. In update_frame this runs after refuse_close, so a refused close
 * shows its window in the same frame.
 */
#include "app/dialogs.hpp"

#include <algorithm>
#include "app/text_fill.hpp"

#include <imgui.h>

#include "app/frame_rules.hpp"
#include "app/widgets.hpp"
#include "model/local_time.hpp"
#include "pages/settings.hpp"
#include "toolkit/fonts.hpp"
#include "toolkit/text.hpp"
#include "toolkit/text_fit.hpp"

namespace morvane {
namespace {

// Shared by all four windows. The position is set anew each frame and the size follows the
// content, so moving and resizing by hand are off; NoSavedSettings keeps the windows out of
// ImGui's ini file.
constexpr ImGuiWindowFlags dialog_flags = ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize |
                                          ImGuiWindowFlags_NoMove | ImGuiWindowFlags_AlwaysAutoResize |
                                          ImGuiWindowFlags_NoSavedSettings;

// An auto-sized window is measured in the frame it appears and drawn from the next one, which
// must then come at once.
void repaint_if_appearing(toolkit::Frame& frame) {
    if (ImGui::IsWindowAppearing()) frame.request_repaint();
}

// Anchored at the centre of the main window.
void centre_next_window() {
    const ImVec2 size = ImGui::GetIO().DisplaySize;
    // The pivot of one half puts the window's own middle, not its corner, on the point: a 1280 by
    // 720 display gives (640, 360). ImGuiCond_Always repeats this each frame, so the window stays
    // centred when either size changes.
    ImGui::SetNextWindowPos(ImVec2(size.x * 0.5f, size.y * 0.5f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
}

}  // namespace

void record_duration_choice(std::uint32_t& minutes) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Record for:");
    ImGui::SameLine();
    const std::string face = duration_text(minutes);
    ImGui::SetNextItemWidth(160.0f);
    // EndCombo may be called only when BeginCombo returned true, unlike End, which each Begin
    // needs.
    if (ImGui::BeginCombo("##record_minutes", face.c_str())) {
        duration_choices(minutes);
        ImGui::EndCombo();
    }
}

void record_dialog_buttons(bool& start, bool& cancel) {
    // The flags are raised here but not lowered, so the caller passes them in as false each frame.
    if (styled_button("  Start  ")) start = true;
    ImGui::SameLine();
    if (styled_button("  Cancel  ")) cancel = true;
}

void record_dialog_body(const std::string& channel_name, std::uint32_t& minutes, bool& start, bool& cancel) {
    ImGui::PushFont(toolkit::font(toolkit::kProportional, 18.0f));
    ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(255, 255, 255, 255));
    // The limit is the main window's width, since this auto-sized window takes its own width from
    // its content.
    const std::string name = toolkit::one_line_text(channel_name, ImGui::GetIO().DisplaySize.x);
    ImGui::TextUnformatted(name.c_str());
    ImGui::PopStyleColor();
    ImGui::PopFont();
    vertical_space(6.0f);
    record_duration_choice(minutes);
    // Worked out after the combo, from the minutes it leaves. No date is shown: 60 minutes from
    // 23:30 reads "Stops at 00:30".
    const LocalDateTime stops = local_now() + std::chrono::minutes(minutes);
    ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(0xAA, 0xAA, 0xAA, 255));
    ImGui::TextUnformatted(fill("Stops at {}", format_local(stops, "%H:%M")).c_str());
    ImGui::PopStyleColor();
    vertical_space(8.0f);
    record_dialog_buttons(start, cancel);
}

void close_dialog_buttons(App& app, toolkit::Frame& frame) {
    if (styled_button("  Stop and close  ")) {
        // Sets close_confirmed before the window is asked to close, so refuse_close has no reason
        // to turn that close down.
        stop_and_close(app);
        frame.close_window();
    }
    ImGui::SameLine();
    // Only hides the window: the work goes on, and the next close request is checked afresh.
    if (styled_button("  Keep going  ")) app.close_dialog = false;
}

void close_dialog_body(App& app, toolkit::Frame& frame) {
    ImGui::TextUnformatted(
        "Closing stops the recordings and downloads that are running, and timers won't start until you open the "
        "app again.");
    vertical_space(8.0f);
    close_dialog_buttons(app, frame);
}

void yes_no_buttons(std::optional<YesNo>& answer) {
    // Without a click the answer stays empty, which the caller reads as not answered yet.
    if (styled_button("   Yes   ")) answer = YesNo::Yes;
    ImGui::SameLine();
    if (styled_button("   No   ")) answer = YesNo::No;
}

void stop_recording_dialog(const std::string& channel_name, std::optional<YesNo>& answer) {
    const std::string name = toolkit::one_line_text(channel_name, ImGui::GetIO().DisplaySize.x);
    ImGui::TextUnformatted(fill("Stop recording {}?", name).c_str());
    vertical_space(8.0f);
    yes_no_buttons(answer);
}

void notification_dialog(const std::string& message, bool is_error, bool& ok) {
    ImGui::PushStyleColor(ImGuiCol_Text, is_error ? IM_COL32(0xE5, 0x48, 0x48, 255) : IM_COL32(0xE6, 0xE6, 0xE6, 255));
    toolkit::text(message);
    ImGui::PopStyleColor();
    vertical_space(8.0f);
    if (styled_button("   OK   ")) ok = true;
}

void draw_windows(App& app, toolkit::Frame& frame) {
    if (app.record_dialog) {
        const auto& channels = app.library.channels;
        // Looked up again each frame, because a job result applied between frames can change the
        // channel list. If the id is gone, the dialog is dropped without a message.
        const auto channel = std::find_if(channels.begin(), channels.end(),
                                          [&](const Channel& c) { return c.id == app.record_dialog->channel_id; });
        if (channel == channels.end()) {
            app.record_dialog.reset();
        } else {
            // ImGui clears open when the title bar's close box is clicked; that counts as a
            // cancel.
            bool open = true, start = false, cancel = false;
            centre_next_window();
            if (ImGui::Begin("Record###record_now", &open, dialog_flags)) {
                repaint_if_appearing(frame);
                record_dialog_body(channel->name, app.record_dialog->minutes, start, cancel);
            }
            ImGui::End();
            if (start) {
                const RecordDialog chosen = *app.record_dialog;
                // Sets app.notification whether or not the recording started, and the block
                // further down draws it in this same frame.
                record_now(app, chosen.channel_id, chosen.minutes);
                app.record_dialog.reset();
            } else if (cancel || !open) {
                app.record_dialog.reset();
            }
        }
    }
    if (app.close_dialog) {
        centre_next_window();
        if (ImGui::Begin("Still working###still_working", nullptr, dialog_flags)) {
            repaint_if_appearing(frame);
            close_dialog_body(app, frame);
        }
        ImGui::End();
    }
    if (app.stop_confirm) {
        std::optional<YesNo> answer;
        centre_next_window();
        if (ImGui::Begin("Recording###stop_confirm", nullptr, dialog_flags)) {
            repaint_if_appearing(frame);
            stop_recording_dialog(app.stop_confirm->channel_name, answer);
        }
        ImGui::End();
        // An empty answer compares unequal to Yes. The call reads the confirmation by reference,
        // so the reset has to come after it.
        if (answer == YesNo::Yes) confirm_stop_recording(app, *app.stop_confirm);
        if (answer) app.stop_confirm.reset();
    }
    if (app.notification) {
        bool ok = false;
        centre_next_window();
        // ImGui takes the window's identity from the part starting at ###, so it stays the same
        // window whatever the title.
        const std::string window = fill("{}###notification", app.notification->title);
        if (ImGui::Begin(window.c_str(), nullptr, dialog_flags)) {
            repaint_if_appearing(frame);
            notification_dialog(app.notification->message, app.notification->is_error, ok);
        }
        ImGui::End();
        // Cleared only here, after the body has finished with its references to the message.
        if (ok) app.notification.reset();
    }
}

}  // namespace morvane
