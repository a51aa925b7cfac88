#pragma once
// The TV Guide's grid: the toolbar, the time ruler and the channel rows with their programme
// blocks; the page router lays the page out around them. The decisions (row filter, block
// geometry, which programmes meet the window, texts) are plain functions. UI thread.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/app.hpp"

namespace morvane {

// Fixed measures of the grid.
inline constexpr std::int64_t kGuideWindowSeconds = 21'600;  // six hours
inline constexpr std::int64_t kGuideStepSeconds = 10'800;    // Earlier / Later
inline constexpr std::int64_t kGuideTickSeconds = 1'800;
inline constexpr float kGuideChannelColumn = 220.0f;
inline constexpr float kGuideHourWidth = 240.0f;
inline constexpr float kGuideGridWidth = kGuideChannelColumn + 6.0f * kGuideHourWidth;  // 1,660
inline constexpr float kGuideRulerHeight = 24.0f;
inline constexpr float kGuideRowHeight = 72.0f;
inline constexpr float kGuideRowPitch = 73.0f;  // rows 1 apart
inline constexpr float kGuideMinBlockWidth = 36.0f;

// Earlier, Now, Later, the window line and the Find box; the buttons move guide_view_start.
// True when one of the three was pressed (the window is then shown from its start).
bool guide_toolbar(const GuideIndex& guide_index, std::chrono::sys_seconds& guide_view_start, std::string& guide_find,
                   std::int64_t window_length);

// "{} mapped channels • {} – {}": the mapped count and the window in local time.
std::string guide_window_text(std::size_t mapped_channels, std::chrono::sys_seconds window_start,
                              std::int64_t window_length);

// The notice shown instead of the grid while the guide index is empty, wrapped to the width.
inline constexpr const char* kGuideEmptyNotice =
    "No guide data yet. Import a provider with a guide, or add a guide (XMLTV) address on the Providers page.";
void guide_empty_notice();

// The ruler's tick labels, one every 30 minutes from the window start ("%-I:%M %p", local time);
// an empty text for a tick whose date cannot be formed.
std::vector<std::string> guide_ruler_labels(std::chrono::sys_seconds window_start, std::int64_t window_length);
// Draws the ruler (1,660 x 24) at the cursor.
void guide_time_ruler(std::chrono::sys_seconds window_start, std::int64_t window_length);

// The ids of the channels, in library order, that the guide index maps and whose lowered name
// (lowered_names[i] belongs to channels[i]) holds the lowered Find text.
std::vector<std::uint64_t> guide_channel_matches_filter(const std::vector<Channel>& channels,
                                                        const std::vector<std::string>& lowered_names,
                                                        const GuideIndex& guide_index, const std::string& lowered_find);

// A block's place in its row, from the row's programme area (x = 220): offset and width.
struct GuideBlockSpan {
    float left = 0.0f;
    float width = 0.0f;
    bool operator==(const GuideBlockSpan&) const = default;
};
// Nothing when the programme does not meet the window (it stops at or before its start, or
// starts at or after its end).
std::optional<GuideBlockSpan> guide_block_span(std::int64_t start, std::int64_t stop, std::int64_t window_start,
                                               std::int64_t window_end);

// The latest stop among the first i+1 programmes of a list, for each i.
std::vector<std::int64_t> latest_stops(const std::vector<Programme>& programmes);
// The positions, in list order, of every programme of a list ordered by start that meets the
// window, overlapping ones included; it looks at no programme before the first whose latest stop
// passes the window start, nor after the last that starts before the window end.
std::vector<std::size_t> programmes_in_window(const std::vector<Programme>& programmes,
                                              const std::vector<std::int64_t>& latest_stop, std::int64_t window_start,
                                              std::int64_t window_end);
// The programmes of programmes_in_window whose blocks show in at least one pixel, in painting
// order: by start, of one start the longer first, so a later block lies on top. A block every pixel
// of which a later block paints over is left out: it would change no pixel and take no click, and
// so a row never lays out more blocks than it has pixel columns, whatever the overlaps. The row's
// programme area starts `pixel_phase` (0 to 1) into a screen pixel.
std::vector<std::size_t> guide_visible_blocks(const std::vector<Programme>& programmes,
                                              const std::vector<std::int64_t>& latest_stop, std::int64_t window_start,
                                              std::int64_t window_end, float pixel_phase);
// The same, kept in the entry until the window or the phase changes.
const std::vector<std::size_t>& guide_visible_blocks(GuideListCache::List& entry,
                                                     const std::vector<Programme>& programmes,
                                                     std::int64_t window_start, std::int64_t window_end,
                                                     float pixel_phase);
// One guide key's entry, built when first asked for and kept for the generation and the local
// zone (built again when the list is another one).
GuideListCache::List& guide_list_entry(GuideListCache& cache, std::uint64_t generation, const std::string& zone,
                                       const std::string& key, const std::vector<Programme>& programmes);

// A guide time as a local date-time; the Unix epoch when it cannot be represented as a date.
LocalDateTime guide_local_time(std::int64_t unix_seconds);
// A block's time line: "{}–{}" with the start as "%-I:%M" and the stop as "%-I:%M %p"; the
// second form keeps it in the list's entry.
std::string guide_block_times(const Programme& programme);
const std::string& guide_block_times(GuideListCache::List& entry, const std::vector<Programme>& programmes,
                                     std::size_t position);

// Draws rows [first_row, end_row) of the row list from the cursor down, one every 73; a click on
// a block fills programme_click.
void guide_rows(std::size_t first_row, std::size_t end_row, const std::vector<std::uint64_t>& rows, App& app,
                const std::vector<std::uint64_t>& recording_ids, std::chrono::sys_seconds window_start,
                std::chrono::sys_seconds window_end, std::int64_t now,
                std::optional<GuideSelection>& programme_click);

}  // namespace morvane
