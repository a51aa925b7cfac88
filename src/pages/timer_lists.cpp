// The Timers page's right column: what records now, the scheduled timers and the finished ones.
// It draws from a copy of the shared state and then acts on the shared state by id, so the
// scheduler never waits for a drawing pass.
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/text_fill.hpp"
#include "app/widgets.hpp"
#include "model/local_time.hpp"
#include "model/timer_rules.hpp"
#include "pages/settings.hpp"
#include "pages/timer_labels.hpp"
#include "pages/timers.hpp"
#include "platform/url_handler.hpp"
#include "toolkit/controls.hpp"
#include "toolkit/fonts.hpp"
#include "toolkit/item_label.hpp"

namespace morvane {
namespace {

using namespace timer_labels;

// Reads the height from the font itself, so a caller can centre a text without pushing its font
// first.
float line_height(float size) { return toolkit::font(toolkit::kProportional, size)->FontSize; }

// The right edge of the column as it shows unscrolled, in the column's own x: ImGui's content
// region maximum moves with the sideways scroll, which would reshape a row while it scrolls.
float column_edge() { return ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x; }

// Moves the cursor down so an item `item_height` high sits in the middle of a `row_height` row.
void centre_in_row(float row_height, float item_height) {
    // Call it right before drawing the item. An item 20 high in a row of 34 moves down by 7; one
    // as high as the row or higher stays at the top, as a negative offset would push it into the
    // row above.
    if (row_height > item_height) ImGui::SetCursorPosY(ImGui::GetCursorPosY() + (row_height - item_height) * 0.5f);
}

// Keeps an ImGui id pushed for as long as the object lives. The number is pushed as text because
// the integer form of PushID takes an int, in which 64-bit ids such as 1 and 4294967297 could fall
// together. Copying is ruled out since each copy would pop once more than was pushed.
class ScopedId {
public:
    explicit ScopedId(std::uint64_t id) {
        const std::string text = std::to_string(id);
        ImGui::PushID(text.c_str());
    }
    ~ScopedId() { ImGui::PopID(); }
    ScopedId(const ScopedId&) = delete;
    ScopedId& operator=(const ScopedId&) = delete;
};

void recording_now_row(const RecordingRow& recording, TimerListRequests& requests) {
    {
        toolkit::CentredRow row(34.0f);
        const float text = toolkit::CentredRow::text_height();
        row.next(text);
        label("●", kRed);
        row.next(text);
        strong_label(recording_display_name(recording.channel_name, recording.title));
        row.next(text);
        grey_label(fill("since {}, until {}", format_local(recording.start, "%H:%M"),
                        format_local(recording.planned_end, "%H:%M")));
        row.next(34.0f);
        // The stop request carries the channel's id, unlike the toggle and remove requests, which
        // carry a timer's id.
        if (styled_button(" ■ Stop ")) requests.stop = recording.channel_id;
    }
    // Drawn after the row's block has closed, so the path gets a line of its own below.
    grey_label(recording.path, 11.0f);
}

// Names and messages wrap inside the Channel column, so a long one is never cut off.
void timer_name_cell(const Timer& timer) {
    // A wrap position of 0 means the right edge of the current column. What is drawn here has to
    // match name_cell_height in texts, sizes and order, or the row's cells are centred on a wrong
    // height.
    ImGui::PushTextWrapPos(0.0f);
    strong_label(timer_display_name(timer));
    if (!timer.message.empty()) grey_label(timer.message, 11.0f);
    ImGui::PopTextWrapPos();
}

float wrapped_height(const std::string& text, float size, float width, int max_lines) {
    ImGui::PushFont(toolkit::font(toolkit::kProportional, size));
    // What the label draws of it (styled_label's cut).
    const std::string shown = toolkit::lines_that_fit(text, width, width, max_lines);
    const float height = ImGui::CalcTextSize(shown.c_str(), nullptr, false, width).y;
    ImGui::PopFont();
    return height;
}

float name_cell_height(const Timer& timer, float width) {
    float height = wrapped_height(timer_display_name(timer), 13.0f, width, toolkit::kTitleLines);
    if (!timer.message.empty()) {
        height += ImGui::GetStyle().ItemSpacing.y + wrapped_height(timer.message, 11.0f, width, toolkit::kDefaultTextLines);
    }
    return height;
}

float text_width(std::string_view text, float size) {
    ImGui::PushFont(toolkit::font(toolkit::kProportional, size));
    const float width = ImGui::CalcTextSize(text.data(), text.data() + text.size()).x;
    ImGui::PopFont();
    return width;
}

// The table's width with the Channel column at its narrowest: the other columns as wide as their
// widest cell, each cell with its padding.
float scheduled_table_min_width(const std::vector<const Timer*>& timers, float cell_padding) {
    float when = text_width("When", 12.0f), length = text_width("Length", 12.0f);
    float repeat = text_width("Repeat", 12.0f);
    for (const Timer* timer : timers) {
        when = std::max(when, text_width(format_local(timer->start, "%a %d %b  %H:%M"), 13.0f));
        length = std::max(length, text_width(duration_text(timer->minutes), 13.0f));
        repeat = std::max(repeat, text_width(repeat_display_name(timer->repeat), 13.0f));
    }
    const float on = std::max(text_width("On", 12.0f), ImGui::GetFrameHeight());
    const float button = text_width(" Delete ", 13.0f) + 2.0f * ImGui::GetStyle().FramePadding.x;
    return when + kTimerChannelColumnMinWidth + length + repeat + on + button + 6.0f * 2.0f * cell_padding;
}

void scheduled_timers_table(const std::vector<const Timer*>& timers, TimerListRequests& requests) {
    constexpr float cell_padding = 7.0f;
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(cell_padding, 3.0f));  // 14 across, 6 down
    ImGui::PushStyleColor(ImGuiCol_TableRowBg, IM_COL32(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_TableRowBgAlt, toolkit::to_imgui(toolkit::kFaintFill));
    // As wide as the column, or wider where the column is too narrow for the Channel column's least.
    const float width = std::max(ImGui::GetContentRegionAvail().x, std::ceil(scheduled_table_min_width(timers, cell_padding)));
    if (ImGui::BeginTable("scheduled_timers", 6, ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingFixedFit,
                          ImVec2(width, 0.0f))) {
        ImGui::TableSetupColumn("When");
        ImGui::TableSetupColumn("Channel", ImGuiTableColumnFlags_WidthStretch);
        ImGui::TableSetupColumn("Length");
        ImGui::TableSetupColumn("Repeat");
        ImGui::TableSetupColumn("On");
        ImGui::TableSetupColumn("");
        // The header is a plain row, so that the stripes count it as row 0.
        ImGui::TableNextRow();
        for (const char* heading : {"When", "Channel", "Length", "Repeat", "On", ""}) {
            ImGui::TableNextColumn();
            grey_label(heading, 12.0f);
        }
        const float text = line_height(13.0f);
        const float box = ImGui::GetFrameHeight();
        for (const Timer* timer : timers) {
            const ScopedId id(timer->id);
            ImGui::TableNextRow();
            // The Channel cell's width gives its height, which the other cells are centred on.
            ImGui::TableSetColumnIndex(1);
            const float name_height = name_cell_height(*timer, ImGui::GetContentRegionAvail().x);
            const float row_height = std::max(34.0f, name_height);
            ImGui::TableSetColumnIndex(0);
            centre_in_row(row_height, text);
            ImGui::TextUnformatted(format_local(timer->start, "%a %d %b  %H:%M").c_str());
            ImGui::TableNextColumn();
            centre_in_row(row_height, name_height);
            timer_name_cell(*timer);
            ImGui::TableNextColumn();
            centre_in_row(row_height, text);
            ImGui::TextUnformatted(duration_text(timer->minutes).c_str());
            ImGui::TableNextColumn();
            centre_in_row(row_height, text);
            const std::string repeat(repeat_display_name(timer->repeat));
            ImGui::TextUnformatted(repeat.c_str());
            ImGui::TableNextColumn();
            centre_in_row(row_height, box);
            bool enabled = timer->enabled;
            if (ImGui::Checkbox("##on", &enabled)) requests.toggle = timer->id;
            toolkit::label_last_item(fill("timer {} on", timer->id));
            ImGui::TableNextColumn();
            centre_in_row(row_height, 34.0f);
            if (styled_button(" Delete ")) requests.remove = timer->id;
            toolkit::label_last_item(fill("delete timer {}", timer->id));
        }
        ImGui::EndTable();
    }
    ImGui::PopStyleColor(2);
    ImGui::PopStyleVar();
}

void finished_timers_header(TimerListRequests& requests) {
    toolkit::CentredRow row(34.0f);
    row.next(toolkit::font("bold", 21.0f)->FontSize);
    section_heading("Finished");
    row.next(34.0f);
    if (styled_button(" Open recordings folder ")) requests.open_folder = true;
    row.next(34.0f);
    if (styled_button(" Clear finished ")) requests.clear_finished = true;
}

void finished_timer_row(const Timer& timer, TimerListRequests& requests) {
    const StatusLook look = finished_status_look(timer.status);
    label(look.text, look.colour);
    ImGui::SameLine();
    ImGui::TextUnformatted(format_local(timer.start, "%a %d %b %H:%M").c_str());
    ImGui::SameLine();
    strong_label(timer_display_name(timer));
    ImGui::SameLine();
    // A long message (FFmpeg's last line) wraps short of the column's edge, so "✖" stays in view.
    const bool removable = timer.status != TimerStatus::Recording;
    const ImGuiStyle& style = ImGui::GetStyle();
    const float button = removable ? ImGui::CalcTextSize("✖").x + 2.0f * style.FramePadding.x + style.ItemSpacing.x : 0.0f;
    ImGui::PushTextWrapPos(std::max(ImGui::GetCursorPosX() + 120.0f, column_edge() - button));
    grey_label(timer.message);
    ImGui::PopTextWrapPos();
    if (removable) {
        ImGui::SameLine();
        if (ImGui::SmallButton("✖")) requests.remove = timer.id;
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("Remove from the list");
        toolkit::label_last_item(fill("remove timer {}", timer.id));
    }
    if (!timer.last_file.empty()) grey_label(timer.last_file, 11.0f);
}

void open_recordings_folder(const std::string& folder) {
    // Neither a folder that cannot be made nor a file manager that cannot start is reported.
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    (void)open_folder(folder);
}

}  // namespace

void timer_lists(App& app) {
    const TimerListsView view = timer_lists_view(*app.shared);
    TimerListRequests requests;

    section_heading("Recording now");
    if (view.recordings.empty()) grey_label("Nothing is recording.");
    for (const RecordingRow& recording : view.recordings) {
        const ScopedId id(recording.channel_id);
        recording_now_row(recording, requests);
    }

    vertical_space(12.0f);
    section_heading("Scheduled");
    const std::vector<const Timer*> scheduled = scheduled_timers(view.timers);
    if (scheduled.empty()) {
        toolkit::push_text_wrap_at_edge();
        grey_label("No timers yet. Pick a channel and a time on the left, or use “Record this programme” in the Guide.");
        ImGui::PopTextWrapPos();
    } else {
        scheduled_timers_table(scheduled, requests);
    }

    vertical_space(12.0f);
    finished_timers_header(requests);
    const std::vector<const Timer*> finished = finished_timers(view.timers);
    if (finished.empty()) grey_label("Nothing yet.");
    for (const Timer* timer : finished) {
        const ScopedId id(timer->id);
        finished_timer_row(*timer, requests);
    }

    const bool any = requests.stop || requests.toggle || requests.remove || requests.clear_finished || requests.open_folder;
    if (!any) return;
    TimerListOutcome outcome = carry_out_timer_requests(*app.shared, requests);
    if (outcome.status) app.status = std::move(*outcome.status);
    if (outcome.folder) open_recordings_folder(*outcome.folder);
    toolkit::request_next_frame();  // this frame showed the lists as they were before the change
}

}  // namespace morvane
