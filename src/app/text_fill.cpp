/*
 * Builds a text in one pass over the pattern, and inserted pieces are not scanned again, so a "{}"
 * inside a piece stays as text.
 */
#include "app/text_fill.hpp"

namespace morvane::detail {

std::string fill_pieces(std::string_view pattern, std::initializer_list<std::string> pieces) {
    std::string out;
    out.reserve(pattern.size() + 16 * pieces.size());
    auto next = pieces.begin();
    std::size_t at = 0;
    while (at < pattern.size()) {
        const std::size_t open = pattern.find("{}", at);
        // Pieces left when the placeholders run out are dropped.
        if (open == std::string_view::npos || next == pieces.end()) {
            out.append(pattern.substr(at));
            break;
        }
        out.append(pattern.substr(at, open - at));
        out.append(*next++);
        at = open + 2;
    }
    return out;
}

}  // namespace morvane::detail
