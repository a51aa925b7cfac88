#include "pages/settings.hpp"

#include <filesystem>
#include <mutex>
#include <system_error>

#include <imgui.h>
#include <imgui_stdlib.h>

#include "app/text_fill.hpp"
#include "app/widgets.hpp"
#include "common/unicode.hpp"
#include "model/settings_io.hpp"
#include "pages/form_grid.hpp"
#include "platform/process.hpp"
#include "recorder/ffmpeg.hpp"
#include "recorder/playback.hpp"
#include "toolkit/controls.hpp"
#include "toolkit/fonts.hpp"
#include "toolkit/item_label.hpp"
#include "toolkit/text.hpp"

namespace morvane {
namespace {

// Both grids are measured with every label of the page, so that their inputs stand in one column.
const std::initializer_list<const char*> kGridLabels{"Recording folder",      "Default length",     "Download folder",
                                                     "Timers start early by", "Timers end late by", "FFmpeg",
                                                     "Media player"};

constexpr float page_width = 760.0f;
constexpr float button_height = 34.0f;

// The row must hold the taller of its parts: with a frame height of 23 it is 34, and with a larger
// font whose frames are 40 high it becomes 40.
float button_row_height() { return std::max(ImGui::GetFrameHeight(), button_height); }

// A text box with its buttons in one row, the box centred on the buttons' height.
void folder_row(const char* id, const char* name, std::string& folder, ChooserTarget target,
                std::optional<ChooserTarget>& browse) {
    toolkit::CentredRow row(button_row_height());
    row.next(ImGui::GetFrameHeight());
    ImGui::SetNextItemWidth(420.0f);
    ImGui::InputText(id, &folder);
    toolkit::label_last_item(fill("{} box", name));
    row.next(button_height);
    // The id passed in already starts with ##, so the button's label ends in ####recording_folder,
    // for example. ImGui does not display text from ## on but uses it for the id, which keeps the
    // two Browse buttons apart.
    const std::string button = fill(" Browse ##{}", id);
    if (styled_button(button)) browse = target;
    toolkit::label_last_item(fill("{} Browse", name));
}

void minutes_field(const char* id, std::uint32_t& minutes, std::uint32_t most) {
    const std::uint32_t least = 0;
    ImGui::SetNextItemWidth(120.0f);
    // A speed of 0.25 means that dragging 40 pixels changes the value by 10 minutes. AlwaysClamp
    // applies the limits to typed numbers as well: 500 entered in a field that ends at 60 becomes
    // 60.
    ImGui::DragScalar(id, ImGuiDataType_U32, &minutes, 0.25f, &least, &most, minutes_suffix,
                      ImGuiSliderFlags_AlwaysClamp);
}

}  // namespace

// --- decisions ---

std::string save_settings_form(RecorderShared& shared, const Settings& settings_form) {
    const Settings copy = settings_form;
    if (is_blank(copy.recording_folder)) return "Choose a recording folder.";
    // Here a program must also be executable to be a player.
    if (const std::string player = trim_copy(copy.external_player_path);
        !player.empty() && !is_executable_file(player)) {
        return "Choose a valid external player executable, such as vlc.exe.";
    }
    std::error_code ignored;
    std::filesystem::create_directories(copy.recording_folder, ignored);
    if (Status saved = save_settings(copy); !saved) return fill("Could not save: {}", saved.error());
    {
        std::lock_guard lock(shared.mutex);
        shared.settings = copy;
    }
    return kSettingsSaved;
}

void drop_outdated_saved_message(RecorderShared& shared, const Settings& settings_form,
                                 std::string& settings_message) {
    if (settings_message != kSettingsSaved) return;
    std::lock_guard lock(shared.mutex);
    if (shared.settings != settings_form) settings_message.clear();
}

void find_vlc_for_form(std::string& player_path, std::string& settings_message) {
    // When nothing is found, the player field keeps what it held and only the message changes.
    if (const auto found = find_vlc()) {
        player_path = found->string();
        settings_message = fill("VLC found: {}", player_path);
    } else {
        settings_message = "VLC was not found in the standard Program Files locations. Use Browse to select vlc.exe.";
    }
}

std::string settings_version_text() { return fill("{} — Version {} (production)", "Morvane", "3001"); }

// --- the page ---

void settings_page(RecorderShared& shared, Settings& settings_form, std::string& settings_message,
                   std::optional<ChooserTarget>& browse) {
    const float left = ImGui::GetCursorPosX();
    ImGui::PushTextWrapPos(left + page_width);
    section_heading("Recording");
    recording_settings(settings_form, browse);
    vertical_space(12.0f);
    section_heading("Playback");
    playback_settings(settings_form, settings_message, browse);
    vertical_space(12.0f);
    {
        toolkit::CentredRow row(button_height);
        row.next(button_height);
        save_settings_button(shared, settings_form, settings_message);
        drop_outdated_saved_message(shared, settings_form, settings_message);
        row.next(toolkit::CentredRow::text_height());
        grey_text(settings_message);
    }
    vertical_space(12.0f);
    grey_text(settings_version_text());
    ImGui::PopTextWrapPos();
}

void recording_settings(Settings& settings_form, std::optional<ChooserTarget>& browse) {
    FormGrid grid(kGridLabels, 12.0f, 10.0f);
    const float box = ImGui::GetFrameHeight();
    const float buttons = button_row_height();
    grid.row("Recording folder", buttons, buttons,
             [&] { recording_folder_field(settings_form.recording_folder, browse); });
    grid.row("Default length", box, box, [&] {
        // A stored length that is no entry shows by its own text, with no entry marked.
        const std::string face = duration_text(settings_form.default_duration_minutes);
        ImGui::SetNextItemWidth(200.0f);
        // All sixteen lengths at once, without a scroll bar.
        if (ImGui::BeginCombo("##default_length", face.c_str(), ImGuiComboFlags_HeightLargest)) {
            duration_choices(settings_form.default_duration_minutes);
            ImGui::EndCombo();
        }
        toolkit::label_last_item("Default length box");
    });
    grid.row("Download folder", buttons, buttons,
             [&] { download_folder_field(settings_form.download_folder, browse); });
    grid.row("Timers start early by", box, box, [&] { minutes_field("##pad_before", settings_form.timer_pad_before, 60); });
    grid.row("Timers end late by", box, box, [&] { minutes_field("##pad_after", settings_form.timer_pad_after, 120); });
    // Taken once before the row, because each call searches the file system and both the row's
    // height and its content need the result.
    const StyledLabel ffmpeg = ffmpeg_status_label();
    grid.row("FFmpeg", box, ffmpeg.size, [&] { styled_label(ffmpeg); });
}

void playback_settings(Settings& settings_form, std::string& settings_message, std::optional<ChooserTarget>& browse) {
    // Measured with the labels of the grid above, so that the two grids' inputs stand in one column.
    FormGrid grid(kGridLabels, 12.0f, 10.0f);
    const float buttons = button_row_height();
    grid.row("Media player", buttons, buttons,
             [&] { player_path_field(settings_form.external_player_path, settings_message, browse); });
}

void recording_folder_field(std::string& folder, std::optional<ChooserTarget>& browse) {
    folder_row("##recording_folder", "Recording folder", folder, ChooserTarget::RecordingFolder, browse);
}

void download_folder_field(std::string& folder, std::optional<ChooserTarget>& browse) {
    folder_row("##download_folder", "Download folder", folder, ChooserTarget::DownloadFolder, browse);
}

void player_path_field(std::string& player_path, std::string& settings_message, std::optional<ChooserTarget>& browse) {
    toolkit::CentredRow row(button_row_height());
    row.next(ImGui::GetFrameHeight());
    ImGui::SetNextItemWidth(360.0f);
    ImGui::InputTextWithHint("##player_path", "VLC is used when empty", &player_path);
    toolkit::label_last_item("Media player box");
    row.next(button_height);
    if (styled_button(" Browse ##player_path")) browse = ChooserTarget::PlayerPath;
    toolkit::label_last_item("Media player Browse");
    row.next(button_height);
    // The box was drawn before this button, so a found path appears in it from the next frame on.
    if (styled_button(" Find VLC ")) find_vlc_for_form(player_path, settings_message);
}

void save_settings_button(RecorderShared& shared, const Settings& settings_form, std::string& settings_message) {
    if (styled_button("  Save  ")) settings_message = save_settings_form(shared, settings_form);
}

StyledLabel ffmpeg_status_label() {
    if (const auto found = find_ffmpeg()) {
        return {fill("FFmpeg: {}", found->string()), IM_COL32(170, 170, 170, 255), 11.0f};
    }
    return {"FFmpeg: Not found. Put ffmpeg.exe beside this program or add FFmpeg to PATH before recording.",
            IM_COL32(229, 72, 72, 255), 11.0f};
}

void styled_label(const StyledLabel& label) {
    ImGui::PushFont(toolkit::font(toolkit::kProportional, label.size));
    ImGui::PushStyleColor(ImGuiCol_Text, label.colour);
    toolkit::bounded_text(label.text, label.max_lines);
    ImGui::PopStyleColor();
    ImGui::PopFont();
}

void duration_choices(std::uint32_t& minutes) {
    // Runs from 30 to 480, which makes sixteen entries. A current length of 45 equals none of
    // them, so nothing is marked and the value stays until an entry is clicked.
    for (std::uint32_t choice = 30; choice <= 480; choice += 30) {
        const std::string label = duration_text(choice);
        if (ImGui::Selectable(label.c_str(), choice == minutes)) minutes = choice;
    }
}

}  // namespace morvane
