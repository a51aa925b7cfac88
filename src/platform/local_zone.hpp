#pragma once
// The local time zone (named by TZ, as the C library reads it): broken-down wall-clock fields for a
// Unix time and back. A changed TZ takes effect at once; the system zone that an unset TZ names
// is read again at most once a second.
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

namespace morvane {

// The local wall-clock fields of a Unix time; nothing when the C library cannot convert it.
std::optional<std::tm> local_fields_of_unix(std::int64_t unix_seconds);

// The Unix time of local wall-clock fields (tm_isdst is ignored: the zone decides). A time in a
// daylight-saving gap or overlap gets the C library's choice. Nothing when it cannot convert.
std::optional<std::int64_t> unix_of_local_fields(const std::tm& fields);

// Changes whenever the zone is read again (a changed TZ, or once a second): a text made from a
// local time stays right while this stays the same.
std::uint64_t local_zone_stamp();

// What names the local zone now: the TZ variable as set ("" when unset, which means the system's
// zone, read once). A text made from a local time stays right while this stays the same.
std::string local_zone_id();

}  // namespace morvane
