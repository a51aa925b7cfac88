#include "pages/list_parts.hpp"
#include "pages/record_id.hpp"

#include <algorithm>
#include <climits>

#include <imgui.h>

#include "app/widgets.hpp"
#include "toolkit/controls.hpp"
#include "toolkit/text.hpp"
#include "toolkit/text_fit.hpp"

namespace morvane {
namespace {

// A region of exactly this size, without fill or margin: rows that want more room are cut at its
// edge rather than pushing the next column away.
void exact_column(const char* id, float width, float height, const std::function<void()>& body) {
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    const bool open = ImGui::BeginChild(id, ImVec2(std::max(width, 1.0f), std::max(height, 1.0f)), false,
                                        ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollbar |
                                            ImGuiWindowFlags_NoScrollWithMouse);
    // Popped before the body runs, so windows opened inside get the theme's padding and not this
    // zero.
    ImGui::PopStyleVar();
    // A closed region skips its body, but EndChild must follow BeginChild in either case.
    if (open) body();
    ImGui::EndChild();
}

}  // namespace

// With 340 for the others and a minimum of 300, a width of 1,000 gives 660, while 500 gives 300
// and the columns together are wider than the room.
float list_column_width(float width_after_categories, float others, float minimum) {
    return std::max(width_after_categories - others, minimum);
}

void column_frame(const char* id, float content_width, float content_height, const std::function<void()>& body) {
    constexpr float margins = 16.0f;
    // Adds 8 on each side, and framed_panel takes the height before the width: content 100 wide
    // and 50 high is passed as 66, 116.
    framed_panel(id, body, std::max(content_height, 1.0f) + margins, std::max(content_width, 1.0f) + margins);
}

void list_column(const char* id, float width, float available_height, const std::function<void()>& search_row,
                 const std::function<void(float, float)>& body) {
    const float list_width = width - 18.0f;
    ImGui::PushID(id);
    exact_column("column", width, available_height, [&] {
        const float top = ImGui::GetCursorPosY();
        search_row();
        // A search row that needed a second line (a narrow column) takes it from the list.
        const float one_line = ImGui::GetFrameHeight() + ImGui::GetStyle().ItemSpacing.y;
        const float extra = std::max(ImGui::GetCursorPosY() - top - one_line, 0.0f);
        const float list_height = available_height - 56.0f - (extra > 0.5f ? extra : 0.0f);
        column_frame("frame", list_width, list_height, [&] { body(list_width, list_height); });
    });
    ImGui::PopID();
}

void virtual_list(const char* id, float width, float height, std::size_t count, float pitch,
                  std::string_view filter, const std::function<void(std::size_t first, std::size_t end)>& rows) {
    toolkit::scroll_home_on_change(id, filter, false, true);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    const bool open = ImGui::BeginChild(id, ImVec2(std::max(width, 1.0f), std::max(height, 1.0f)), false,
                                        ImGuiWindowFlags_NoBackground);
    ImGui::PopStyleVar();
    if (open && count > 0) {
        ImGuiListClipper clipper;
        clipper.Begin(static_cast<int>(std::min<std::size_t>(count, INT_MAX)), pitch);
        while (clipper.Step()) {
            if (clipper.DisplayStart < clipper.DisplayEnd) {
                rows(static_cast<std::size_t>(clipper.DisplayStart), static_cast<std::size_t>(clipper.DisplayEnd));
            }
        }
        clipper.End();
    }
    ImGui::EndChild();
}

bool selectable_label(std::string_view text, bool selected, float height, bool* double_clicked) {
    // Taken before the item: a selectable's rectangle reaches half the item spacing beyond it.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // The text is drawn apart from the item, so a name holding "##" is shown whole and never
    // changes the widget's id.
    const std::string line = toolkit::one_line_text(text, ImGui::GetWindowDrawList()->GetClipRectMax().x - at.x);
    const ImVec2 size = ImGui::CalcTextSize(line.data(), line.data() + line.size());
    const float item_height = std::max(height, size.y);
    const ImGuiSelectableFlags flags = double_clicked ? ImGuiSelectableFlags_AllowDoubleClick : 0;
    const bool clicked = ImGui::Selectable("##label", selected, flags, ImVec2(std::max(size.x, 1.0f), item_height));
    ImGui::GetWindowDrawList()->AddText(ImVec2(at.x, at.y + (item_height - size.y) * 0.5f),
                                        ImGui::GetColorU32(ImGuiCol_Text), line.data(), line.data() + line.size());
    if (double_clicked) *double_clicked = clicked && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
    return clicked;
}

// All three must match, as the same external id may occur under another provider or kind. The
// search is linear and stops at the first match.
bool holds_favorite(const std::vector<Favorite>& favorites, std::uint64_t provider_id, ContentKind content,
                    std::string_view content_id) {
    return std::any_of(favorites.begin(), favorites.end(), [&](const Favorite& f) {
        return f.provider_id == provider_id && f.content == content && f.content_id == content_id;
    });
}

// Use it as a named local: a temporary would pop the id before the row is drawn. It must also end
// before the window it was made in is closed.
RecordId::RecordId(std::uint64_t id) { push_record_id(id); }

RecordId::~RecordId() { ImGui::PopID(); }

}  // namespace morvane
