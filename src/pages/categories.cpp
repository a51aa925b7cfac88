/*
 * Draws the category column of a page and works out which records its filter lets through. A click
 * in the column writes the caller's CategoryFilter; the matching functions read that filter later,
 * through in_category, and return positions in the record list instead of copies. The three public
 * lists and the three matchers are thin wrappers that add a label and kind, or a name accessor, to
 * one shared routine each. list_cache_key and list_filter_text turn the same filter into text, so
 * that a caller can tell when the positions must be worked out again.
 */
#include "pages/categories.hpp"

#include <optional>

#include <imgui.h>

#include "app/text_fill.hpp"
#include "common/unicode.hpp"
#include "pages/list_parts.hpp"
#include "toolkit/controls.hpp"

namespace morvane {
namespace {

// Draws the row that clears the filter, then the categories of one kind. The filter belongs to the
// caller and is changed in place; an empty choice means no category is picked.
void category_list(const std::vector<Category>& categories, ContentKind kind, std::string_view first_label,
                   CategoryFilter& filter) {
    ImGui::PushID("all");
    // The reset takes effect at once, so the category rows below are already drawn without a
    // highlight in this same frame.
    if (selectable_label(first_label, !filter.choice)) filter.choice.reset();
    ImGui::PopID();
    // Rows are chosen from the filter as it stands after the first row; a category click is
    // stored once every row is drawn.
    const std::vector<std::size_t> rows = category_rows(categories, kind);
    // Holding the click back keeps the highlight consistent within a frame. Stored inside the
    // loop, it would light the clicked row's successors by the new choice while the rows above
    // were drawn by the old one.
    std::optional<CategoryFilter::Choice> clicked;
    ImGuiListClipper clipper;
    // Giving the clipper the row height spares it measuring the first row, but it holds only while
    // each row is one text line plus spacing. A taller row would put the scroll range and the
    // visible rows out of step.
    clipper.Begin(static_cast<int>(rows.size()), ImGui::GetTextLineHeightWithSpacing());
    while (clipper.Step()) {
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
            const std::size_t at = rows[static_cast<std::size_t>(i)];
            const Category& category = categories[at];
            // Categories have no id of their own; their place in the library tells two of one name apart.
            ImGui::PushID(static_cast<int>(at));
            if (selectable_label(category.name, category_selected(filter, category))) {
                clicked = CategoryFilter::Choice{category.provider_id, category.external_id};
            }
            ImGui::PopID();
        }
    }
    clipper.End();
    if (clicked) filter.choice = std::move(clicked);
}

// Shared filter loop of the three matchers. The lowered list is used by position, so it must run
// parallel to records; when the sizes differ, the names are lowered here instead. lowered_search
// must arrive already lower-cased, since the search compares bytes: "News" would not be found in
// "world news".
template <typename Record, typename Name>
std::vector<std::size_t> matching(const std::vector<Record>& records, const std::vector<std::string>& lowered,
                                  const CategoryFilter& filter, std::string_view lowered_search, Name name) {
    // Names lowered for another version of the list are not used.
    const bool cached = lowered.size() == records.size();
    std::vector<std::size_t> positions;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const Record& r = records[i];
        // The category test comes first because it is cheap and spares the text search for records
        // of other categories.
        if (!in_category(filter, r.provider_id, r.category_id)) continue;
        if (!lowered_search.empty()) {
            const bool found = cached ? lowered[i].find(lowered_search) != std::string::npos
                                      : to_lower(name(r)).find(lowered_search) != std::string::npos;
            if (!found) continue;
        }
        positions.push_back(i);
    }
    return positions;
}

}  // namespace

void live_category_list(const std::vector<Category>& categories, CategoryFilter& live_filter) {
    category_list(categories, ContentKind::Live, "All Channels", live_filter);
}

void movie_category_list(const std::vector<Category>& categories, CategoryFilter& movie_filter) {
    category_list(categories, ContentKind::Movie, "All Movies", movie_filter);
}

void series_category_list(const std::vector<Category>& categories, CategoryFilter& series_filter) {
    category_list(categories, ContentKind::Series, "All Series", series_filter);
}

// Returns positions because a clipped list needs a row count up front and a lookup by row number.
// With kinds Live, Movie, Live, asking for Live gives 0 and 2.
std::vector<std::size_t> category_rows(const std::vector<Category>& categories, ContentKind kind) {
    std::vector<std::size_t> rows;
    for (std::size_t i = 0; i < categories.size(); ++i) {
        if (categories[i].content == kind) rows.push_back(i);
    }
    return rows;
}

bool category_selected(const CategoryFilter& filter, const Category& category) {
    return filter.choice && filter.choice->provider_id == category.provider_id &&
           filter.choice->category_id == category.external_id;
}

void category_column(const char* id, float page_height, const std::vector<Category>& categories, ContentKind kind,
                     CategoryFilter& filter) {
    // The same reduced height goes to the frame and to the scroll area, so the two must be changed
    // together.
    const float height = page_height - 20.0f;
    column_frame(id, 204.0f, height, [&] {
        toolkit::fit_scroll_area("category_rows", height, [&] {
            switch (kind) {
                case ContentKind::Live:
                    live_category_list(categories, filter);
                    break;
                case ContentKind::Movie:
                    movie_category_list(categories, filter);
                    break;
                // Any kind other than Live and Movie gets the series list.
                default:
                    series_category_list(categories, filter);
                    break;
            }
        });
    });
}

// Both ids have to match, because a category id is meaningful only within its provider: category
// "5" of provider 1 does not let through category "5" of provider 2.
bool in_category(const CategoryFilter& filter, std::uint64_t provider_id, std::string_view category_id) {
    return !filter.choice || (filter.choice->provider_id == provider_id && filter.choice->category_id == category_id);
}

std::vector<std::size_t> channel_matches_filter(const std::vector<Channel>& channels,
                                                const std::vector<std::string>& lowered,
                                                const CategoryFilter& filter, std::string_view lowered_search) {
    return matching(channels, lowered, filter, lowered_search, [](const Channel& c) -> const std::string& { return c.name; });
}

std::vector<std::size_t> movie_matches_filter(const std::vector<Movie>& movies, const std::vector<std::string>& lowered,
                                              const CategoryFilter& filter, std::string_view lowered_search) {
    return matching(movies, lowered, filter, lowered_search, [](const Movie& m) -> const std::string& { return m.title; });
}

std::vector<std::size_t> series_matches_filter(const std::vector<Series>& series,
                                               const std::vector<std::string>& lowered, const CategoryFilter& filter,
                                               std::string_view lowered_search) {
    return matching(series, lowered, filter, lowered_search, [](const Series& s) -> const std::string& { return s.title; });
}

// The search is the lowered one, so changing only the case of the typed text leaves the key as it
// was and the rows are not rebuilt.
std::string list_cache_key(std::uint64_t generation, const CategoryFilter& filter, std::string_view lowered_search) {
    return fill("{}|{}|{}", generation, category_filter_text(filter), lowered_search);
}

std::string list_filter_text(const CategoryFilter& filter, std::string_view search) {
    return fill("{}|{}", category_filter_text(filter), search);
}

}  // namespace morvane
