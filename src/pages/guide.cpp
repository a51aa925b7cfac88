/*
 * Draws the guide grid in immediate mode and decides what each row has to show. Control runs from
 * guide_rows, which resolves a row's channel id to a programme list, through guide_list_entry and
 * guide_visible_blocks, to programme_blocks, which takes the input first and paints afterwards.
 * Work that would repeat from frame to frame is kept in the app's GuideListCache, so
 * guide_list_entry has to check an entry against its list before the block and time functions use
 * that entry. A block's clickable area and its painting share one GuideBlockSpan, which keeps them
 * aligned.
 */
#include "pages/guide.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include <imgui.h>
#include <imgui_stdlib.h>

#include "app/text_fill.hpp"
#include "app/widgets.hpp"
#include "model/local_time.hpp"
#include "pages/record_id.hpp"
#include "platform/local_zone.hpp"
#include "toolkit/controls.hpp"
#include "toolkit/fonts.hpp"
#include "toolkit/item_label.hpp"
#include "toolkit/strokes.hpp"
#include "toolkit/text.hpp"
#include "toolkit/text_fit.hpp"

namespace morvane {
namespace {

constexpr ImU32 kWhite = IM_COL32(255, 255, 255, 255);

std::int64_t unix_of(std::chrono::sys_seconds t) { return t.time_since_epoch().count(); }

std::int64_t unix_now() {
    return std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now())
        .time_since_epoch()
        .count();
}

// Asked before local_from_unix wherever a time comes from guide data or from moving the view,
// since such a time may lie outside the range of dates.
bool representable(std::int64_t unix_seconds) { return local_fields_of_unix(unix_seconds).has_value(); }

// On one line, as far as the clip in force lets it show.
void draw_text(ImDrawList* draw, ImFont* font, ImVec2 at, ImU32 colour, std::string_view text) {
    // Declared outside the call because the returned view may point into it, so it has to live
    // until AddText has run.
    std::string buffer;
    const std::string_view line =
        toolkit::one_line_view(text, draw->GetClipRectMax().x - at.x, buffer, font, font->FontSize);
    draw->AddText(font, font->FontSize, at, colour, line.data(), line.data() + line.size());
}

// Clipped to a rectangle, on top of the clip already in force.
class Clip {
public:
    Clip(ImDrawList* draw, ImVec2 min, ImVec2 max) : draw_(draw) { draw_->PushClipRect(min, max, true); }
    ~Clip() { draw_->PopClipRect(); }
    // A copy would pop the same clip rectangle a second time and unbalance the draw list's stack.
    Clip(const Clip&) = delete;
    Clip& operator=(const Clip&) = delete;

private:
    ImDrawList* draw_;
};

}  // namespace

std::string guide_window_text(std::size_t mapped_channels, std::chrono::sys_seconds window_start,
                              std::int64_t window_length) {
    const std::int64_t start = unix_of(window_start);
    // Only the start carries the weekday and date. A six-hour window from 6:00 PM ends its line
    // with "6:00 PM – 12:00 AM".
    return fill("{} mapped channels • {} – {}", mapped_channels,
                format_local(guide_local_time(start), "%a %b %-d, %-I:%M %p"),
                format_local(guide_local_time(start + window_length), "%-I:%M %p"));
}

bool guide_toolbar(const GuideIndex& guide_index, std::chrono::sys_seconds& guide_view_start, std::string& guide_find,
                   std::int64_t window_length) {
    // Screen x of the content's right edge, in the same coordinates as the item rectangles it is
    // compared with below.
    const float right = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
    // Optional so that emplace can end this row and begin another when the find box does not fit.
    std::optional<toolkit::CentredRow> row(std::in_place, 34.0f);
    row->next(34.0f);
    const bool earlier = styled_button("  ◀ Earlier  ");
    // A step of 10,800 seconds is half of kGuideWindowSeconds, so two neighbouring views of that
    // length share three hours.
    if (earlier) guide_view_start -= std::chrono::seconds(kGuideStepSeconds);
    row->next(34.0f);
    const bool now = styled_button("  Now  ");
    if (now) guide_view_start = guide_start_for(unix_now());
    row->next(34.0f);
    const bool later = styled_button("  Later ▶  ");
    if (later) guide_view_start += std::chrono::seconds(kGuideStepSeconds);
    // After the buttons, so that a click shows in the same frame.
    const std::string line = guide_window_text(guide_index.size(), guide_view_start, window_length);
    row->next(toolkit::CentredRow::text_height());
    ImGui::TextUnformatted(line.c_str());
    // On a narrow page the find box goes on a row of its own rather than past the edge.
    const float find_width = 12.0f + ImGui::CalcTextSize("Find:").x + ImGui::GetStyle().ItemSpacing.x + 180.0f;
    // The last item here is still the window line, so this has to be tested before another item is
    // submitted.
    if (ImGui::GetItemRectMax().x + find_width > right) {
        row.emplace(ImGui::GetFrameHeight());
        row->next(toolkit::CentredRow::text_height());
    } else {
        row->next(toolkit::CentredRow::text_height());
        // Replaces only the x that next() chose, for a 12-pixel gap; the y it centred for this
        // height is kept.
        ImGui::SetCursorScreenPos(ImVec2(ImGui::GetItemRectMax().x + 12.0f, ImGui::GetCursorScreenPos().y));
    }
    ImGui::TextUnformatted("Find:");
    row->next(ImGui::GetFrameHeight());
    ImGui::SetNextItemWidth(180.0f);
    ImGui::InputText("##guide_find", &guide_find);
    toolkit::label_last_item("guide_find");
    // Typing in the find box is not reported: it changes guide_find but leaves the window where it
    // was.
    return earlier || now || later;
}

void guide_empty_notice() {
    ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(170, 170, 170, 255));
    // A wrap position of 0 means the right edge of the content region.
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(kGuideEmptyNotice);
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
}

std::vector<std::string> guide_ruler_labels(std::chrono::sys_seconds window_start, std::int64_t window_length) {
    std::vector<std::string> labels;
    // Whole ticks only: 21,600 / 1,800 gives 12 labels, for ticks 0 to 11, and the window's end
    // gets none.
    for (std::int64_t i = 0; i < window_length / kGuideTickSeconds; ++i) {
        const std::int64_t tick = unix_of(window_start) + i * kGuideTickSeconds;
        // The empty text holds the tick's place, because guide_time_ruler derives each label's x
        // from its index.
        labels.push_back(representable(tick) ? format_local(local_from_unix(tick), "%-I:%M %p") : std::string());
    }
    return labels;
}

void guide_time_ruler(std::chrono::sys_seconds window_start, std::int64_t window_length) {
    const ImVec2 min = ImGui::GetCursorScreenPos();
    const ImVec2 max(min.x + kGuideGridWidth, min.y + kGuideRulerHeight);
    // Drawing through the draw list does not move the cursor, so the ruler's space is reserved
    // here.
    ImGui::Dummy(ImVec2(kGuideGridWidth, kGuideRulerHeight));
    ImDrawList* draw = ImGui::GetWindowDrawList();
    Clip clip(draw, min, max);
    ImFont* font = toolkit::font(toolkit::kProportional, 12.0f);
    // The labels change only with the view and the zone, not from frame to frame.
    struct Labels {
        std::chrono::sys_seconds start{};
        // No real window has this length, so the first call builds the labels.
        std::int64_t length = -1;
        std::uint64_t zone = 0;
        std::vector<std::string> texts;
    };
    // One set for the whole program, so rulers with different windows drawn in the same frame
    // would rebuild it in turn.
    static Labels cached;
    const std::uint64_t zone = local_zone_stamp();
    if (cached.start != window_start || cached.length != window_length || cached.zone != zone) {
        cached = {window_start, window_length, zone, guide_ruler_labels(window_start, window_length)};
    }
    const std::vector<std::string>& labels = cached.texts;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        // Tick 3 lies 3 × 1,800 / 3,600 × 240 = 360 pixels into the programme area, so ticks are
        // 120 pixels apart.
        const float offset = static_cast<float>(i) * static_cast<float>(kGuideTickSeconds) / 3600.0f * kGuideHourWidth;
        const float x = min.x + kGuideChannelColumn + offset;
        draw_text(draw, font, ImVec2(x + 5.0f, min.y + (kGuideRulerHeight - font->FontSize) * 0.5f), kWhite,
                  labels[i]);
        toolkit::vertical_line(draw, x, min.y, max.y, IM_COL32(80, 80, 80, 255), 1.0f);
    }
}

std::vector<std::uint64_t> guide_channel_matches_filter(const std::vector<Channel>& channels,
                                                        const std::vector<std::string>& lowered_names,
                                                        const GuideIndex& guide_index, const std::string& lowered_find) {
    std::vector<std::uint64_t> ids;
    // Stops at the shorter of the two lists, so a channel without a lowered name is left out
    // rather than read past the end.
    for (std::size_t i = 0; i < channels.size() && i < lowered_names.size(); ++i) {
        if (guide_index.contains(channels[i].id) && lowered_contains(lowered_names[i], lowered_find)) {
            ids.push_back(channels[i].id);
        }
    }
    return ids;
}

std::optional<GuideBlockSpan> guide_block_span(std::int64_t start, std::int64_t stop, std::int64_t window_start,
                                               std::int64_t window_end) {
    // Times are half-open: a programme that stops exactly at the window start is outside, and one
    // that starts a second before the window end is inside.
    if (stop <= window_start || start >= window_end) return std::nullopt;
    const auto offset = [&](std::int64_t t) {
        // The subtraction is done in integers before the cast. A float near today's Unix times has
        // steps of 128 seconds, which would shift blocks visibly.
        return static_cast<float>(t - window_start) / 3600.0f * kGuideHourWidth;
    };
    const float left = offset(std::max(start, window_start));
    const float right = offset(std::min(stop, window_end));
    // Three pixels are taken off as the gap to the next block. From 1,800 to 5,400 seconds into
    // the window, left is 120, right is 360 and the width 237. Five minutes span 20 pixels, so the
    // minimum of 36 applies; such a block can cover the start of its neighbour or pass the grid's
    // right edge.
    return GuideBlockSpan{left, std::max(right - left - 3.0f, kGuideMinBlockWidth)};
}

std::vector<std::int64_t> latest_stops(const std::vector<Programme>& programmes) {
    std::vector<std::int64_t> latest;
    latest.reserve(programmes.size());
    // A running maximum: stops of 100, 300, 200 give 100, 300, 300. The result never decreases,
    // which the binary search in programmes_in_window relies on even where programmes overlap.
    for (const Programme& p : programmes) latest.push_back(latest.empty() ? p.stop : std::max(latest.back(), p.stop));
    return latest;
}

std::vector<std::size_t> programmes_in_window(const std::vector<Programme>& programmes,
                                              const std::vector<std::int64_t>& latest_stop, std::int64_t window_start,
                                              std::int64_t window_end) {
    std::vector<std::size_t> shown;
    // Every programme before this one stops at or before the window start.
    std::size_t i = static_cast<std::size_t>(
        std::upper_bound(latest_stop.begin(), latest_stop.end(), window_start) - latest_stop.begin());
    // Starts are in order, so the first one at or after the window end finishes the scan.
    for (; i < programmes.size() && programmes[i].start < window_end; ++i) {
        // Still needed after the search. With stops 100, 500, 200 and a window start of 250, the
        // scan begins at the second programme, and the third, already over, is dropped here.
        if (programmes[i].stop > window_start) shown.push_back(i);
    }
    return shown;
}

std::vector<std::size_t> guide_visible_blocks(const std::vector<Programme>& programmes,
                                              const std::vector<std::int64_t>& latest_stop, std::int64_t window_start,
                                              std::int64_t window_end, float pixel_phase) {
    std::vector<std::size_t> order = programmes_in_window(programmes, latest_stop, window_start, window_end);
    // The list is ordered by start: only runs of one start need ordering, the longer first.
    for (std::size_t run = 0; run < order.size();) {
        std::size_t next = run + 1;
        while (next < order.size() && programmes[order[next]].start == programmes[order[run]].start) ++next;
        if (next - run > 1) {
            // The shorter programme ends up later in the order and so on top, where it stays
            // reachable. Equal stops keep their list order, which makes the result the same on
            // each call.
            std::stable_sort(order.begin() + static_cast<std::ptrdiff_t>(run),
                             order.begin() + static_cast<std::ptrdiff_t>(next),
                             [&](std::size_t a, std::size_t b) { return programmes[a].stop > programmes[b].stop; });
        }
        run = next;
    }
    // Pixel columns of the programme area, a block's width beyond its right edge included; a
    // block fills the columns whose centres it covers. From the top block down, `free` leads from
    // a column to the first one no block above has filled yet.
    const int columns = static_cast<int>(std::ceil(6.0f * kGuideHourWidth + kGuideMinBlockWidth)) + 2;
    // With 6 × 240 + 36 + 2 there are 1,478 columns. The one entry beyond them is never filled and
    // always points to itself, so a search that finds no free column ends there.
    std::vector<int> free(static_cast<std::size_t>(columns) + 1);
    for (int c = 0; c <= columns; ++c) free[static_cast<std::size_t>(c)] = c;
    // A union-find lookup. The first loop follows the links to the free column; the second points
    // each column passed on the way straight at it, so that later searches over the same run are
    // short.
    const auto first_free = [&](int c) {
        int root = c;
        while (free[static_cast<std::size_t>(root)] != root) root = free[static_cast<std::size_t>(root)];
        while (free[static_cast<std::size_t>(c)] != root) c = std::exchange(free[static_cast<std::size_t>(c)], root);
        return root;
    };
    std::vector<bool> shows(order.size());
    // Backwards through the painting order, so the topmost block claims its columns first.
    for (std::size_t i = order.size(); i-- > 0;) {
        const Programme& p = programmes[order[i]];
        // Always has a value: programmes_in_window applied the same window test to these
        // programmes.
        const GuideBlockSpan span = *guide_block_span(p.start, p.stop, window_start, window_end);
        // Column c has its centre at c + 0.5, hence the half pixel. With phase 0, left 120 and
        // width 237, the block fills columns 120 to 356, which is 237 columns.
        const float left = pixel_phase + span.left - 0.5f;
        // The clamps keep both indices inside `free`, whatever rounding does at the edges.
        const int first = std::clamp(static_cast<int>(std::ceil(left)), 0, columns - 1);
        const int last = std::clamp(static_cast<int>(std::ceil(left + span.width)) - 1, first, columns - 1);
        for (int c = first_free(first); c <= last; c = first_free(c)) {
            shows[i] = true;
            // Links the filled column to its right neighbour, so first_free jumps over the whole
            // filled run. Each column is filled at most once in a row, however many blocks
            // overlap.
            free[static_cast<std::size_t>(c)] = c + 1;
        }
    }
    std::vector<std::size_t> visible;
    // Forwards again, which restores the painting order.
    for (std::size_t i = 0; i < order.size(); ++i)
        if (shows[i]) visible.push_back(order[i]);
    return visible;
}

const std::vector<std::size_t>& guide_visible_blocks(GuideListCache::List& entry,
                                                     const std::vector<Programme>& programmes,
                                                     std::int64_t window_start, std::int64_t window_end,
                                                     float pixel_phase) {
    GuideVisibleBlocks& v = entry.visible;
    // The programme list itself is not compared here; the entry has to come from guide_list_entry,
    // which resets this part when the list changes. The exact comparison of the phase is enough,
    // since an unmoved row yields the same value again.
    if (!v.built || v.window_start != window_start || v.window_end != window_end || v.pixel_phase != pixel_phase) {
        v = {true, window_start, window_end, pixel_phase,
             guide_visible_blocks(programmes, entry.latest_stop, window_start, window_end, pixel_phase)};
    }
    return v.positions;
}

GuideListCache::List& guide_list_entry(GuideListCache& cache, std::uint64_t generation, const std::string& zone,
                                       const std::string& key, const std::vector<Programme>& programmes) {
    // The zone counts because the entries hold formatted local times.
    if (cache.generation != generation || cache.zone != zone) {
        cache.lists.clear();
        cache.generation = generation;
        cache.zone = zone;
    }
    // Creates an entry when the key is new; the comparison below then fills it.
    GuideListCache::List& entry = cache.lists[key];
    // Address and length stand for the list's identity. Contents changed in place at the same
    // length go unnoticed here, so such a change has to come with a new generation.
    if (entry.data != programmes.data() || entry.size != programmes.size() ||
        entry.latest_stop.size() != programmes.size() || entry.times.size() != programmes.size()) {
        // The time texts start empty and are formatted one by one in guide_block_times; the last
        // member resets the visible blocks.
        entry = {programmes.data(), programmes.size(), latest_stops(programmes),
                 std::vector<std::string>(programmes.size()), {}};
    }
    return entry;
}

LocalDateTime guide_local_time(std::int64_t unix_seconds) {
    return local_from_unix(representable(unix_seconds) ? unix_seconds : 0);
}

std::string guide_block_times(const Programme& programme) {
    return fill("{}–{}", format_local(guide_local_time(programme.start), "%-I:%M"),
                format_local(guide_local_time(programme.stop), "%-I:%M %p"));
}

const std::string& guide_block_times(GuideListCache::List& entry, const std::vector<Programme>& programmes,
                                     std::size_t position) {
    // Empty means not formatted yet, as a finished text holds at least the dash. The position
    // counts in the programme list, not among the visible blocks.
    std::string& text = entry.times[position];
    if (text.empty()) text = guide_block_times(programmes[position]);
    return text;
}

namespace {

// The fonts are looked up when guide_rows creates this, once per call rather than for each block.
struct RowFonts {
    ImFont* channel = toolkit::font(toolkit::kProportional, 14.0f);
    ImFont* title = toolkit::font(toolkit::kProportional, 13.0f);
    ImFont* times = toolkit::font(toolkit::kProportional, 12.0f);
};

struct Block {
    std::size_t position;  // in the channel's list: the block's identity
    GuideBlockSpan span;
    // Set by block_button and read when painting, so the buttons have to come first.
    bool hovered = false;
};

// The block's clickable area; true when clicked.
bool block_button(ImVec2 row_min, Block& block) {
    ImGui::SetCursorScreenPos(ImVec2(row_min.x + kGuideChannelColumn + block.span.left, row_min.y + 3.0f));
    // All blocks share one label, so the position tells them apart within the row; guide_rows has
    // already pushed the channel's id.
    push_record_id(block.position);
    // ImGui does not accept a button of zero width; the minimum block width rules that out. The
    // height of 66 matches the painted rectangle, from 3 to 69.
    const bool clicked = ImGui::InvisibleButton("##programme", ImVec2(block.span.width, 66.0f));
    ImGui::PopID();
    // Refers to the last submitted item, so nothing may be submitted between the button and this
    // call.
    block.hovered = ImGui::IsItemHovered();
    return clicked;
}

void paint_block(ImDrawList* draw, const RowFonts& fonts, ImVec2 row_min, const Programme& programme,
                 const std::string& times, const Block& block, bool selected, std::int64_t now) {
    const ImVec2 min(row_min.x + kGuideChannelColumn + block.span.left, row_min.y + 3.0f);
    const ImVec2 max(min.x + block.span.width, row_min.y + 69.0f);
    // Selection wins over hovering, so a selected block does not change under the pointer.
    const ImU32 fill_colour = selected        ? IM_COL32(58, 111, 154, 255)
                              : block.hovered ? IM_COL32(62, 88, 108, 255)
                                              : IM_COL32(49, 72, 89, 255);
    draw->AddRectFilled(min, max, fill_colour);
    // The programme on air gets the thicker border. The stop is excluded, so of two back-to-back
    // programmes only one has it.
    const float stroke = programme.start <= now && now < programme.stop ? 2.0f : 1.0f;
    toolkit::stroke_inside(draw, min, max, IM_COL32(70, 95, 112, 255), stroke);
    // Keeps long texts off the border, which is up to 2 pixels wide.
    Clip clip(draw, ImVec2(min.x + 2.0f, min.y + 2.0f), ImVec2(max.x - 2.0f, max.y - 2.0f));
    draw_text(draw, fonts.title, ImVec2(min.x + 7.0f, row_min.y + 9.0f), kWhite, programme.title);
    draw_text(draw, fonts.times, ImVec2(min.x + 7.0f, row_min.y + 29.0f), IM_COL32(220, 220, 220, 255), times);
}

void description_tooltip(const Programme& programme) {
    // Avoids an empty tooltip window.
    if (programme.description.empty()) return;
    ImGui::BeginTooltip();
    ImGui::PushTextWrapPos(ImGui::GetFontSize() * 32.0f);
    toolkit::bounded_text(programme.description, toolkit::kDescriptionLines);
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
}

// A row's blocks, given in painting order (guide_visible_blocks); the pointer goes to the block
// painted on top (ImGui gives it to the first item submitted, hence the reverse order).
void programme_blocks(ImDrawList* draw, const RowFonts& fonts, ImVec2 row_min, const Channel& channel,
                      const std::vector<Programme>& programmes, GuideListCache::List& entry,
                      const std::vector<std::size_t>& shown, App& app,
                      std::int64_t window_start, std::int64_t window_end, std::int64_t now,
                      std::optional<GuideSelection>& programme_click) {
    std::vector<Block> blocks;
    blocks.reserve(shown.size());
    for (std::size_t i : shown) {
        const Programme& p = programmes[i];
        // The span exists because `shown` was chosen for this same window.
        blocks.push_back({i, *guide_block_span(p.start, p.stop, window_start, window_end)});
    }
    for (auto block = blocks.rbegin(); block != blocks.rend(); ++block) {
        // Written only on a click, so the caller's value stands when no block in the row was
        // pressed.
        if (block_button(row_min, *block)) programme_click = GuideSelection{channel.id, programmes[block->position]};
        if (block->hovered) description_tooltip(programmes[block->position]);
    }
    const std::optional<GuideSelection>& selection = app.guide_selection;
    for (const Block& block : blocks) {
        const Programme& p = programmes[block.position];
        // Compared by value and not by position, so the highlight does not depend on where the
        // programme stands in the list. The channel is compared too, as two channels can share one
        // guide list.
        const bool selected = selection && selection->channel_id == channel.id && selection->programme == p;
        paint_block(draw, fonts, row_min, p, guide_block_times(entry, programmes, block.position), block, selected,
                    now);
    }
}

}  // namespace

void guide_rows(std::size_t first_row, std::size_t end_row, const std::vector<std::uint64_t>& rows, App& app,
                const std::vector<std::uint64_t>& recording_ids, std::chrono::sys_seconds window_start,
                std::chrono::sys_seconds window_end, std::int64_t now,
                std::optional<GuideSelection>& programme_click) {
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const RowFonts fonts;
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const std::int64_t start = unix_of(window_start), end = unix_of(window_end);
    const std::string zone = local_zone_id();
    end_row = std::min(end_row, rows.size());
    for (std::size_t r = first_row; r < end_row; ++r) {
        const Channel* channel = channel_by_id(app.library, app.names, rows[r]);
        // Skipping comes before the id is pushed, so pushes and pops stay balanced.
        if (!channel) continue;  // gone from the library: its place stays empty
        // Measured from first_row, not from row 0: the caller places the cursor where the first
        // drawn row belongs.
        const ImVec2 min(origin.x, origin.y + static_cast<float>(r - first_row) * kGuideRowPitch);
        const ImVec2 max(min.x + kGuideGridWidth, min.y + kGuideRowHeight);
        push_record_id(channel->id);
        Clip row_clip(draw, min, max);
        draw->AddRectFilled(min, max, IM_COL32(30, 30, 30, 255));
        draw->AddRectFilled(min, ImVec2(min.x + kGuideChannelColumn, max.y), IM_COL32(24, 24, 24, 255));
        {
            const bool recording =
                std::find(recording_ids.begin(), recording_ids.end(), channel->id) != recording_ids.end();
            // Ends with the enclosing braces; if it stayed in force, the programme blocks would be
            // clipped to the channel column.
            Clip cell_clip(draw, ImVec2(min.x + 2.0f, min.y + 2.0f),
                           ImVec2(min.x + kGuideChannelColumn - 2.0f, max.y - 2.0f));
            draw_text(draw, fonts.channel, ImVec2(min.x + 10.0f, min.y + 36.0f - fonts.channel->FontSize * 0.5f),
                      recording ? IM_COL32(229, 72, 72, 255) : kWhite,
                      recording ? fill("● {}", channel->name) : channel->name);
        }
        // Two lookups, from channel id to guide key and from key to list. A miss in either gives
        // the same end iterator, and the row then shows only its channel.
        const auto key = app.guide_index.find(channel->id);
        const auto list = key == app.guide_index.end() ? app.guide.programmes.end()
                                                       : app.guide.programmes.find(key->second);
        if (list != app.guide.programmes.end()) {
            const std::vector<Programme>& programmes = list->second;
            GuideListCache::List& entry =
                guide_list_entry(app.guide_list_cache, app.guide_generation, zone, list->first, programmes);
            // The channel column is a whole 220 pixels wide, so the programme area has the same
            // fraction as the row: 100.25 gives 0.25.
            const float phase = min.x - std::floor(min.x);
            programme_blocks(draw, fonts, min, *channel, programmes, entry,
                             guide_visible_blocks(entry, programmes, start, end, phase), app, start, end, now,
                             programme_click);
        }
        ImGui::PopID();
        // The buttons moved the cursor about, so it goes back to the row's corner before the row's
        // full size is submitted for layout.
        ImGui::SetCursorScreenPos(min);
        ImGui::Dummy(ImVec2(kGuideGridWidth, kGuideRowHeight));
    }
}

}  // namespace morvane
