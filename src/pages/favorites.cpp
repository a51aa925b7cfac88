/*
 * Draws the favourites as rows of equal height and reports each click through an optional slot,
 * leaving the list itself unchanged. favorites_page opens the scroll area, favorite_list picks the
 * rows in view, and favorite_row draws the tag, the name and the buttons that favorite_buttons
 * allows. The equal height matters: the list computes which rows to draw from button_row_pitch, so
 * a change to a row's height must reach both.
 */
#include "pages/favorites.hpp"

#include <algorithm>

#include <imgui.h>

#include "app/widgets.hpp"
#include "pages/record_id.hpp"
#include "toolkit/controls.hpp"
#include "toolkit/text.hpp"
#include "toolkit/text_fit.hpp"

namespace morvane {
namespace {

constexpr float kRowHeight = 34.0f;  // the height of a styled button

}  // namespace

// With no default case, compilers can warn about an enumerator without a tag; the empty return
// only serves values outside the enumeration.
std::string_view content_tag(ContentKind content) {
    switch (content) {
        case ContentKind::Live:
            return "Channel";
        case ContentKind::Movie:
            return "Movie";
        case ContentKind::Series:
            return "Series";
        case ContentKind::Episode:
            return "Episode";
    }
    return "";
}

// Play depends on the address alone, whatever the kind; Download also needs a film.
FavoriteButtons favorite_buttons(const Favorite& favorite) {
    const bool has_address = !favorite.stream_url.empty();
    return {has_address, has_address && favorite.content == ContentKind::Movie};
}

// The spacing is read from the current style, so call this under the same style the rows are drawn
// with. A spacing of 4 gives a pitch of 38.
float button_row_pitch() { return kRowHeight + ImGui::GetStyle().ItemSpacing.y; }

// The widest set of buttons a tagged row has after its name (Search's channel rows).
constexpr float kRowButtonsRoom = 340.0f;

void tagged_row_name(toolkit::CentredRow& row, std::string_view tag, std::string_view name) {
    row.next(24.0f);
    ImGui::PushStyleColor(ImGuiCol_Text, toolkit::to_imgui(toolkit::kGreyText));
    compact_cell(tag);
    ImGui::PopStyleColor();
    row.next(toolkit::CentredRow::text_height());
    ImGui::PushStyleColor(ImGuiCol_Text, toolkit::to_imgui(toolkit::kStrongText));
    // A name too long for the row ends where the row's buttons still have room after it.
    const float visible = ImGui::GetWindowDrawList()->GetClipRectMax().x - ImGui::GetCursorScreenPos().x;
    // With 800 visible the name gets 460. With 400 it gets the minimum of 120 instead of 60, and
    // the buttons may then pass the right edge.
    const std::string line = toolkit::one_line_text(name, std::max(visible - kRowButtonsRoom, 120.0f));
    ImGui::TextUnformatted(line.data(), line.data() + line.size());
    ImGui::PopStyleColor();
}

// The row's last button reports the position it was given, which is an index into the list as
// drawn and means nothing once that list changes.
void favorite_row(const Favorite& favorite, std::size_t position, std::optional<PlayRequest>& play_request,
                  std::optional<DownloadRequest>& download_request, std::optional<std::size_t>& favorite_removal) {
    const FavoriteButtons buttons = favorite_buttons(favorite);
    toolkit::CentredRow row(kRowHeight);
    tagged_row_name(row, content_tag(favorite.content), favorite.title);
    if (buttons.play) {
        row.next(kRowHeight);
        if (styled_button(" ▶ Play ")) play_request = PlayRequest{favorite.stream_url, favorite.title};
    }
    if (buttons.download) {
        row.next(kRowHeight);
        if (styled_button(" ⬇ Download ")) download_request = DownloadRequest{favorite.title, favorite.stream_url};
    }
    row.next(kRowHeight);
    if (styled_button(" Remove ")) favorite_removal = position;
}

void favorite_list(const std::vector<Favorite>& favorites, std::optional<PlayRequest>& play_request,
                   std::optional<DownloadRequest>& download_request, std::optional<std::size_t>& favorite_removal) {
    ImGuiListClipper clipper;
    // Given the pitch up front, the clipper need not measure a first row: at 38 per row, a view
    // 600 high needs about 16 rows, however long the list is.
    clipper.Begin(static_cast<int>(favorites.size()), button_row_pitch());
    while (clipper.Step()) {
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
            const auto position = static_cast<std::size_t>(i);
            // The scope keeps the equal captions of different rows apart, even for two favourites
            // with the same title. Each push needs its PopID before the next row.
            push_record_id(position);
            favorite_row(favorites[position], position, play_request, download_request, favorite_removal);
            ImGui::PopID();
        }
    }
}

void favorites_page(const std::vector<Favorite>& favorites, std::optional<PlayRequest>& play_request,
                    std::optional<DownloadRequest>& download_request, std::optional<std::size_t>& favorite_removal) {
    // There is no early return: an empty list still gets its scroll area, in which the clipper
    // takes no step.
    if (favorites.empty()) grey_text("No favorites yet. Use ☆ Favorite on a channel, movie or series.");
    // A long title scrolls the list sideways rather than pushing its buttons out of reach.
    toolkit::fit_scroll_area("favorite_list", ImGui::GetContentRegionAvail().y, [&] {
        favorite_list(favorites, play_request, download_request, favorite_removal);
    }, false, 0.0f, true);
}

}  // namespace morvane
