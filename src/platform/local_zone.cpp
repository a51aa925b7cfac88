#include "platform/local_zone.hpp"

#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <mutex>
#include <string>

namespace morvane {
namespace {

std::uint64_t zone_reads = 0;  // under the mutex below

// localtime_r need not look at TZ again by itself. tzset() with TZ set only compares it with the
// value it read last, but with TZ unset it reads the state of /etc/localtime on every call: that
// zone is read again at most once a second, so that a zone changed while the program runs still
// takes effect. Every change of TZ is read at once. Gives the count of reads so far.
std::uint64_t read_zone_when_due() {
    static std::mutex mutex;
    static bool read = false;
    static bool had_tz = false;
    static std::string last_tz;
    static std::chrono::steady_clock::time_point last_read;
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(mutex);
    if (const char* tz = getenv("TZ")) {
        tzset();
        if (!read || !had_tz || last_tz != tz) {
            read = had_tz = true;
            last_tz = tz;
            ++zone_reads;
        }
        return zone_reads;
    }
    if (read && !had_tz && now - last_read < std::chrono::seconds(1)) return zone_reads;
    tzset();
    read = true;
    had_tz = false;
    last_read = now;
    return ++zone_reads;
}

}  // namespace

std::optional<std::tm> local_fields_of_unix(std::int64_t unix_seconds) {
    const auto t = static_cast<std::time_t>(unix_seconds);
    if (static_cast<std::int64_t>(t) != unix_seconds) return std::nullopt;
    read_zone_when_due();
    std::tm out{};
    if (localtime_r(&t, &out) == nullptr) return std::nullopt;
    return out;
}

std::optional<std::int64_t> unix_of_local_fields(const std::tm& fields) {
    read_zone_when_due();  // mktime reads the zone itself; this keeps the record of what was read right
    std::tm in = fields;
    in.tm_isdst = -1;
    in.tm_wday = -1;  // mktime writes it on success; -1 left there means failure
    const std::time_t t = mktime(&in);
    if (t == static_cast<std::time_t>(-1) && in.tm_wday == -1) return std::nullopt;
    return static_cast<std::int64_t>(t);
}

std::uint64_t local_zone_stamp() { return read_zone_when_due(); }

std::string local_zone_id() {
    const char* zone = getenv("TZ");
    return zone ? std::string("=") + zone : std::string();
}

}  // namespace morvane
