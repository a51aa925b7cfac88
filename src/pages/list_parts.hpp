#pragma once
// Drawing pieces of the browsing pages' columns and lists. UI thread, inside a frame.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "model/library.hpp"

namespace morvane {

// The pitch of the pages' list rows: a row 24 high and the theme's 6 below it.
inline constexpr float kRowHeight = 24.0f;
inline constexpr float kRowPitch = 30.0f;
// The width of a single-line text box that is given none.
inline constexpr float kTextBoxWidth = 280.0f;

// A middle column's width: the room left after the category column less `others` (the right
// column and the gaps), at least `minimum`.
float list_column_width(float width_after_categories, float others, float minimum);

// The page frame (fill (31,31,31), 1-point border (180,180,180), margin 8, square corners) around
// a content area of exactly this size.
void column_frame(const char* id, float content_width, float content_height, const std::function<void()>& body);

// The middle column of the browsing pages, exactly `width` wide: the search row, then a frame
// whose content, (width − 18) by (height − 56), is drawn by body(content width, content height).
void list_column(const char* id, float width, float available_height, const std::function<void()>& search_row,
                 const std::function<void(float, float)>& body);

// A scroll area of exactly this size over `count` rows one `pitch` apart; only the rows in view
// are drawn, by rows(first, end) for each visible range, so the cost does not grow with the list.
// It starts at its top whenever `filter` (what the rows were chosen by) differs from the last
// frame's.
void virtual_list(const char* id, float width, float height, std::size_t count, float pitch,
                  std::string_view filter, const std::function<void(std::size_t first, std::size_t end)>& rows);

// The toolkit's selectable label: the text on one line (toolkit::one_line_text), as wide as it (at least `height` high, the text centred
// vertically), highlighted while selected; true when clicked. `double_clicked` (when given) tells
// whether the click was the second of a double-click. Its id is fixed: push the row's id first.
bool selectable_label(std::string_view text, bool selected, float height = 0.0f, bool* double_clicked = nullptr);

// The library holds a favourite of this provider, kind and external id (the labels of the
// favourite buttons).
bool holds_favorite(const std::vector<Favorite>& favorites, std::uint64_t provider_id, ContentKind content,
                    std::string_view content_id);

// The record's id as the ImGui id of what is drawn while it lives, so two rows of the same title
// never share a widget.
class RecordId {
public:
    explicit RecordId(std::uint64_t id);
    ~RecordId();
    RecordId(const RecordId&) = delete;
    RecordId& operator=(const RecordId&) = delete;
};

}  // namespace morvane
