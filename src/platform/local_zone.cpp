#include "platform/local_zone.hpp"

#include <stdlib.h>
#include <time.h>

namespace morvane {

std::optional<std::tm> local_fields_of_unix(std::int64_t unix_seconds) {
    const auto t = static_cast<std::time_t>(unix_seconds);
    if (static_cast<std::int64_t>(t) != unix_seconds) return std::nullopt;
    // localtime_r need not look at TZ again by itself.
    tzset();
    std::tm out{};
    if (localtime_r(&t, &out) == nullptr) return std::nullopt;
    return out;
}

std::optional<std::int64_t> unix_of_local_fields(const std::tm& fields) {
    std::tm in = fields;
    in.tm_isdst = -1;
    in.tm_wday = -1;  // mktime writes it on success; -1 left there means failure
    const std::time_t t = mktime(&in);
    if (t == static_cast<std::time_t>(-1) && in.tm_wday == -1) return std::nullopt;
    return static_cast<std::int64_t>(t);
}

std::string local_zone_id() {
    const char* zone = getenv("TZ");
    return zone ? std::string("=") + zone : std::string();
}

}  // namespace morvane
