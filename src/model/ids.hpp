#pragma once
// Id allocation: a new record takes the counter plus one, and the counter becomes that value.
#include <cstdint>
#include <limits>
#include <optional>

namespace morvane {

// The next id, or nothing when the counter is at its largest value (never wraps to 0).
inline std::optional<std::uint64_t> take_next_id(std::uint64_t& next_id) {
    if (next_id == std::numeric_limits<std::uint64_t>::max()) return std::nullopt;
    return ++next_id;
}

// Raises a loaded counter to at least id, so the next id handed out is not one already in use.
inline void raise_next_id(std::uint64_t& next_id, std::uint64_t id) {
    if (id > next_id) next_id = id;
}

}  // namespace morvane
