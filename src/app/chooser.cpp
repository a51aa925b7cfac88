/*
 * Keeps the desktop's chooser and the overlay popup in step through app.chooser, which holds a
 * value while a chooser is open. open_chooser fills it, take_chooser_answer polls it at the start
 * of a frame and empties it once an answer has come, and chooser_overlay opens or closes the popup
 * to match. ChooserTarget ties the two ends together: it picks the question on the way out and the
 * text field on the way back.
 */
#include "app/chooser.hpp"

#include <utility>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/app.hpp"
#include "app/text_fill.hpp"
#include "toolkit/controls.hpp"

namespace morvane {
namespace {

// ImGui takes the id from the part after ###; opening, finding and closing the popup must all use
// this same id.
constexpr const char* overlay_id = "Browse###chooser_overlay";

}  // namespace

ChooserQuestion chooser_question(ChooserTarget target) {
    switch (target) {
        case ChooserTarget::Playlist:
            return {false, "", {{"Playlist", {"m3u", "m3u8", "txt"}}}};
        case ChooserTarget::Guide:
            return {false, "", {{"XMLTV", {"xml", "gz", "xmltv"}}}};
        case ChooserTarget::RecordingFolder:
            return {true, "Choose a recording folder", {}};
        case ChooserTarget::DownloadFolder:
            return {true, "Choose a download folder", {}};
        case ChooserTarget::PlayerPath:
            // Programs here carry no extension (".exe" would hide every player), so the filter
            // shows every file.
            return {false, "", {{"Applications", {}}}};
    }
    return {};
}

std::string& chooser_field(App& app, ChooserTarget target) {
    switch (target) {
        case ChooserTarget::Playlist:
            return app.provider_form.playlist;
        case ChooserTarget::Guide:
            return app.provider_form.guide;
        case ChooserTarget::RecordingFolder:
            return app.settings_form.recording_folder;
        case ChooserTarget::DownloadFolder:
            return app.settings_form.download_folder;
        case ChooserTarget::PlayerPath:
            break;
    }
    // PlayerPath leaves the switch by break, so this return serves it and gives the function a
    // result on every path.
    return app.settings_form.external_player_path;
}

void open_chooser(App& app, ChooserTarget target) {
    if (app.chooser) return;
    app.chooser.emplace(ActiveChooser{target, OpenChooser(chooser_question(target), app.repaint)});
}

void take_chooser_answer(App& app) {
    if (!app.chooser) return;
    std::optional<ChooserAnswer> answer = app.chooser->chooser.take_answer();
    if (!answer) return;
    // Copied first, because the reset destroys the ActiveChooser that holds it.
    const ChooserTarget target = app.chooser->target;
    app.chooser.reset();
    // An answer without a path is a cancel and matches neither branch.
    if (!answer->ok()) {
        app.notification =
            Notification{fill("The file chooser could not be opened: {}", answer->error()), true, "Browse"};
    } else if (const auto& path = answer->value()) {
        chooser_field(app, target) = path->string();
    }
}

void chooser_overlay(const App& app) {
    const bool open = ImGui::IsPopupOpen(overlay_id);
    if (!app.chooser) {
        // Closed at once, in the frame the answer came: a last empty frame of it would still
        // stand over the page.
        if (open) {
            const ImGuiID id = ImGui::GetID(overlay_id);
            const ImGuiContext& g = *ImGui::GetCurrentContext();
            for (int level = 0; level < g.OpenPopupStack.Size; ++level) {
                if (g.OpenPopupStack[level].PopupId == id) {
                    // The first argument is the number of popups to keep: found at level 1, the
                    // popup at level 0 stays, and this one closes with any above it. The true
                    // gives the focus back to the window underneath.
                    ImGui::ClosePopupToLevel(level, true);
                    break;
                }
            }
        }
        return;
    }
    if (!open) {
        ImGui::OpenPopup(overlay_id);
        toolkit::request_next_frame();  // an auto-sized window is measured first, drawn next
    }
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos(ImVec2(display.x * 0.5f, display.y * 0.5f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                       ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings;
    // EndPopup stays inside the if, since ImGui allows it only after a true return.
    if (ImGui::BeginPopupModal(overlay_id, nullptr, flags)) {
        const bool folder = chooser_question(app.chooser->target).folder;
        ImGui::TextUnformatted(folder ? "Choose a folder in the window that opened."
                                      : "Choose a file in the window that opened.");
        ImGui::EndPopup();
    }
}

}  // namespace morvane
