/*
 * Draws the download rows and turns clicks into filled optional slots for the caller to act on;
 * only the toolbar's two buttons act at once, on the folder and on the list itself. downloads_list
 * walks the entries from last to first, and download_list_row sets each info column beside its
 * buttons. State comes from download_status and progress from two shared byte counters, read anew
 * whenever a row is drawn. The text and size formatting below work on plain values and draw
 * nothing. Lookups by address go by the newest match, so an older row for the same address has no
 * say.
 */
#include "pages/downloads.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include <imgui.h>

#include "app/text_fill.hpp"
#include "app/widgets.hpp"
#include "pages/list_parts.hpp"
#include "pages/settings.hpp"
#include "platform/url_handler.hpp"
#include "toolkit/controls.hpp"
#include "toolkit/fonts.hpp"

namespace morvane {
namespace {

constexpr ImU32 kGrey = IM_COL32(170, 170, 170, 255);
constexpr ImU32 kGreen = IM_COL32(124, 211, 124, 255);
constexpr ImU32 kRed = IM_COL32(229, 72, 72, 255);

// A null cell reads as 0, and a total of 0 is what the progress bar and the status text take for
// an unknown size.
std::uint64_t counter(const std::shared_ptr<std::atomic<std::uint64_t>>& cell) { return cell ? cell->load() : 0; }

// Running and cancelled rows both fall through to grey.
ImU32 status_colour(const DownloadStatus& status) {
    if (std::holds_alternative<DownloadStatus::Done>(status.state)) return kGreen;
    if (std::holds_alternative<DownloadStatus::Failed>(status.state)) return kRed;
    return kGrey;
}

}  // namespace

void downloads_toolbar(const std::string& folder_text, std::vector<DownloadEntry>& downloads) {
    const std::string folder = fill("Folder: {}", folder_text);
    // A folder too long to stand beside the buttons takes a line (or more) of its own above them.
    ImGui::PushFont(toolkit::font(toolkit::kProportional, 13.0f));
    const ImGuiStyle& style = ImGui::GetStyle();
    // The two captions, the padding on both sides of two buttons (4) and the gap before each of
    // them (2): with padding and spacing of 8 that adds 48 to the captions. The captions are
    // measured in the pushed 13 px font, the folder text after the pop in the surrounding one.
    const float buttons = ImGui::CalcTextSize(" Open downloads folder ").x + ImGui::CalcTextSize(" Clear finished ").x +
                          4.0f * style.FramePadding.x + 2.0f * style.ItemSpacing.x;
    ImGui::PopFont();
    const bool beside = ImGui::CalcTextSize(folder.c_str()).x + buttons <= ImGui::GetContentRegionAvail().x;
    if (!beside) {
        toolkit::push_text_wrap_at_edge();
        grey_text(folder);
        ImGui::PopTextWrapPos();
    }
    toolkit::CentredRow row(34.0f);
    if (beside) {
        row.next(toolkit::CentredRow::text_height());
        grey_text(folder);
    }
    row.next(34.0f);
    if (styled_button(" Open downloads folder ")) {
        // The error_code overload keeps a failed creation from throwing out of the middle of a
        // frame; the open is attempted either way.
        std::error_code ignored;
        std::filesystem::create_directories(folder_text, ignored);
        (void)open_folder(folder_text);  // nothing to report when no file manager starts
    }
    row.next(34.0f);
    // This erases from the vector on the spot, so pointers and iterators taken into it before the
    // toolbar is drawn must not be used after it.
    if (styled_button(" Clear finished ")) clear_finished_downloads(downloads);
}

void downloads_list(std::vector<DownloadEntry>& downloads, std::optional<std::uint64_t>& download_cancel,
                    std::optional<PlayRequest>& play_request, std::optional<std::uint64_t>& download_removal) {
    if (downloads.empty()) {
        grey_text("Nothing downloaded yet.");
        return;
    }
    // The lower bound keeps the height positive when the window has no room left below the
    // toolbar.
    toolkit::fit_scroll_area("download_rows", std::max(ImGui::GetContentRegionAvail().y, 1.0f), [&] {
        download_entries(downloads, download_cancel, play_request, download_removal);
    });
}

void download_entries(const std::vector<DownloadEntry>& downloads, std::optional<std::uint64_t>& download_cancel,
                      std::optional<PlayRequest>& play_request, std::optional<std::uint64_t>& download_removal) {
    for (auto it = downloads.rbegin(); it != downloads.rend(); ++it) {
        // Rows repeat the same button captions, which ImGui tells apart only by the id scope
        // around them. Keying it by the entry's id rather than its position keeps a row's widgets
        // the same when other rows come or go.
        RecordId id(it->id);
        download_list_row(*it, download_cancel, play_request, download_removal);
        ImGui::Separator();
    }
}

void download_list_row(const DownloadEntry& entry, std::optional<std::uint64_t>& download_cancel,
                       std::optional<PlayRequest>& play_request, std::optional<std::uint64_t>& download_removal) {
    // The buttons sit centred beside the info column, whose height is known once it is drawn. They
    // are lowered by a spacer inside their own group, so the row ends where its taller part ends.
    const float top = ImGui::GetCursorScreenPos().y;
    ImGui::BeginGroup();
    // The 250 left over is the room for the buttons to the right. In a window narrower than that
    // the width goes negative, which download_list_row_info catches.
    download_list_row_info(entry, ImGui::GetContentRegionAvail().x - 250.0f);
    ImGui::EndGroup();
    const float info_height = ImGui::GetItemRectMax().y - top;
    ImGui::SameLine();
    ImGui::BeginGroup();
    constexpr float button_height = 34.0f;
    const float gap = ImGui::GetStyle().ItemSpacing.y;
    // ImGui adds its own item spacing below the spacer, so that is taken off first: an info column
    // 80 high gives lower = 23, and with a gap of 4 the spacer is 19 and the buttons start at 23.
    // When lower is no more than the gap, the buttons stay at the top.
    if (const float lower = (info_height - button_height) * 0.5f; lower > gap) ImGui::Dummy(ImVec2(0.0f, lower - gap));
    // One reading of the status decides all the buttons, so a download that ends meanwhile cannot
    // show Cancel and Play together. A running row offers only Cancel and must stop before it can
    // be removed; failed and cancelled rows offer only Remove.
    const DownloadStatus status = download_status(entry);
    bool removable = true;
    if (status.running()) {
        if (styled_button(" Cancel ")) download_cancel = entry.id;
        removable = false;
    } else if (std::holds_alternative<DownloadStatus::Done>(status.state)) {
        // Play gets the path of the local file, not the address it was downloaded from.
        if (styled_button(" ▶ Play ")) play_request = PlayRequest{entry.path.string(), entry.title};
        ImGui::SameLine();
    }
    if (removable && styled_button(" Remove from list ")) download_removal = entry.id;
    ImGui::EndGroup();
}

void download_list_row_info(const DownloadEntry& entry, float width) {
    // ImGui takes a negative wrap position as no wrapping and 0 as the window's edge, so a width
    // of -50 from a narrow window must not reach it.
    width = std::max(width, 1.0f);
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width);
    styled_label({entry.title, toolkit::to_imgui(toolkit::kStrongText), 15.0f});
    download_row(entry, width);
    styled_label({entry.path.string(), kGrey, 11.0f});
    ImGui::PopTextWrapPos();
    ImGui::Dummy(ImVec2(width, 0.0f));  // the column keeps its width when its texts are short
}

void download_row(const DownloadEntry& entry, float width) {
    const DownloadStatus status = download_status(entry);
    if (status.running()) {
        const std::uint64_t total = counter(entry.total_bytes);
        if (total > 0) {
            const double part = static_cast<double>(counter(entry.done_bytes)) / static_cast<double>(total);
            // The bar stops at full even if more bytes arrive than the total announced. A height
            // of 0 gives ImGui's frame height, the same as the busy bar below, so the row keeps
            // its height when the total becomes known.
            ImGui::ProgressBar(static_cast<float>(std::min(part, 1.0)), ImVec2(width, 0.0f));
        } else {
            toolkit::busy_bar(width, ImGui::GetFrameHeight());
        }
    }
    styled_label({download_status_text(entry), status_colour(status), 12.0f});
}

std::string download_status_text(const DownloadEntry& entry) {
    return download_status_text(download_status(entry), counter(entry.done_bytes), counter(entry.total_bytes),
                                entry.started, download_finished_at(entry), DownloadClock::now());
}

std::string download_status_text(const DownloadStatus& status, std::uint64_t done_bytes, std::uint64_t total_bytes,
                                 DownloadClock::time_point started,
                                 std::optional<DownloadClock::time_point> finished_at, DownloadClock::time_point now) {
    const double done = static_cast<double>(done_bytes);
    return std::visit(
        [&](const auto& state) -> std::string {
            using State = std::decay_t<decltype(state)>;
            if constexpr (std::is_same_v<State, DownloadStatus::Done>) {
                return fill("Downloaded {}", format_bytes(done));
            } else if constexpr (std::is_same_v<State, DownloadStatus::Failed>) {
                return fill("Failed: {}", state.message);
            } else if constexpr (std::is_same_v<State, DownloadStatus::Cancelled>) {
                return "Cancelled";
            } else {
                // With 1,234,567 of 5,000,000 bytes this reads "1.2 MB of 5.0 MB"; without a
                // total, just "1.2 MB".
                const std::string size =
                    total_bytes > 0
                        ? fill("{} of {}", format_bytes(done), format_bytes(static_cast<double>(total_bytes)))
                        : format_bytes(done);
                const DownloadClock::time_point end = finished_at.value_or(now);
                // A clock that reads earlier than the start counts as no time passed. The
                // half-second floor below then avoids a division by zero and wild early speeds:
                // 100,000 bytes after 0.1 s show as 200 KB/s, not 1.0 MB/s.
                const double elapsed =
                    end < started ? 0.0 : std::chrono::duration<double>(end - started).count();
                return fill("Downloading… {}  ({}/s)", size, format_bytes(done / std::max(elapsed, 0.5)));
            }
        },
        status.state);
}

// Scales to whole steps of the last decimal, rounds once, then puts the point in as text:
// 1,234,567,890 / 1e7 rounds to 123 and becomes "1.23 GB". The unit is picked before rounding, so
// 999,999 reads "1000 KB".
std::string format_bytes(double bytes) {
    struct Unit {
        double from;
        double step;  // one unit of the last decimal shown
        int decimals;
        const char* name;
    };
    // Largest first, since the first row that fits is taken. The last row starts at 0, so the
    // search finds a unit for every value the next line lets through; NaN would match none and
    // leave the end iterator to be dereferenced.
    static constexpr Unit units[] = {
        {1e9, 1e7, 2, "GB"}, {1e6, 1e5, 1, "MB"}, {1e3, 1e3, 0, "KB"}, {0.0, 1.0, 0, "B"}};
    if (!std::isfinite(bytes) || bytes < 0.0) bytes = 0.0;
    const Unit& unit = *std::find_if(std::begin(units), std::end(units), [&](const Unit& u) { return bytes >= u.from; });
    // Whole steps, ties to even (the default rounding mode); a count of bytes divided by a power
    // of ten is an exact half exactly when the decimal value is.
    char digits[64];
    std::snprintf(digits, sizeof digits, "%.0f", std::nearbyint(bytes / unit.step));
    const std::string_view whole = digits;
    if (unit.decimals == 0) return fill("{} {}", whole, unit.name);
    // At 1,000,000 bytes and more there are always more digits than decimals.
    const std::size_t point = whole.size() - static_cast<std::size_t>(unit.decimals);
    return fill("{}.{} {}", whole.substr(0, point), whole.substr(point), unit.name);
}

// The pointer leads into the vector and holds only until entries are added or removed.
const DownloadEntry* newest_download_for(const std::vector<DownloadEntry>& downloads, std::string_view url) {
    for (auto it = downloads.rbegin(); it != downloads.rend(); ++it) {
        if (it->url == url) return &*it;
    }
    return nullptr;
}

bool download_running_for(const std::vector<DownloadEntry>& downloads, std::string_view url) {
    const DownloadEntry* newest = newest_download_for(downloads, url);
    // Only the newest row counts: if it has failed, the answer is false even while an older row
    // for the address runs.
    return newest && download_status(*newest).running();
}

void clear_finished_downloads(std::vector<DownloadEntry>& downloads) {
    std::erase_if(downloads, [](const DownloadEntry& d) { return !download_status(d).running(); });
}

}  // namespace morvane
