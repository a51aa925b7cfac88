#pragma once
// RFC 3339 text of a UTC instant, as library.json keeps last_sync.
#include <optional>
#include <string>
#include <string_view>

#include "model/library.hpp"

namespace morvane {

// "2024-03-05T18:07:09Z", with ".250", six or nine fraction digits only when the part below the
// second is not zero (the shortest of the three that is exact).
std::string format_rfc3339(UtcTime t);

// A date-time with "T", "t" or a space between date and time, an optional fraction of the second
// (digits beyond nanoseconds are dropped) and "Z", "z" or a "+hh:mm"/"-hh:mm" offset; converted to
// UTC; second 60 counts as the next second, and an instant outside UtcTime's range (about 1677 to
// 2262) is held at the nearest end of it. Nothing for any other text.
std::optional<UtcTime> parse_rfc3339(std::string_view text);

}  // namespace morvane
