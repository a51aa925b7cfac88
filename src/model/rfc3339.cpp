/*
 * Converts between a 64-bit nanosecond count since 1970 and its date-time text. Formatting splits
 * the count into days, seconds and nanoseconds with floor division, then adds a fraction if one is
 * needed. Parsing moves one index through the text with two small helpers, checks the field
 * ranges, and only then does the arithmetic that brings the offset to UTC.
 */
#include "model/rfc3339.hpp"

#include <chrono>
#include <cstdint>
#include <cstdio>

namespace morvane {

namespace {

constexpr std::int64_t kNanosPerSecond = 1'000'000'000;

// Floor division and its remainder: the day and second of an instant before 1970 count down, not
// toward zero.
std::int64_t floor_div(std::int64_t a, std::int64_t b) { return a / b - (a % b < 0 ? 1 : 0); }
// Both helpers need a positive b. With a = -1 and b = 86400 the quotient is -1 and the remainder
// 86399, the last second of the day before.
std::int64_t floor_mod(std::int64_t a, std::int64_t b) { return a % b + (a % b < 0 ? b : 0); }

}  // namespace

std::string format_rfc3339(UtcTime t) {
    using namespace std::chrono;
    // Plain integers: std::chrono::floor<days> overflows near the ends of the nanosecond range.
    const std::int64_t count = t.time_since_epoch().count();
    const std::int64_t secs_total = floor_div(count, kNanosPerSecond);
    const long long ns = floor_mod(count, kNanosPerSecond);
    const std::int64_t day_number = floor_div(secs_total, 86400);
    const long long s = floor_mod(secs_total, 86400);
    year_month_day ymd{sys_days{days{day_number}}};
    char buf[64];
    int n = std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02lld:%02lld:%02lld", static_cast<int>(ymd.year()),
                          static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()), s / 3600,
                          s / 60 % 60, s % 60);
    // The text is copied out here because buf is used again for the fraction.
    std::string out(buf, static_cast<std::size_t>(n));
    // The zero padding carries the value: 500000 ns becomes ".000500", while ".500" would be half
    // a second.
    if (ns != 0) {
        if (ns % 1000000 == 0) {
            std::snprintf(buf, sizeof buf, ".%03lld", ns / 1000000);
        } else if (ns % 1000 == 0) {
            std::snprintf(buf, sizeof buf, ".%06lld", ns / 1000);
        } else {
            std::snprintf(buf, sizeof buf, ".%09lld", ns);
        }
        out += buf;
    }
    out += 'Z';
    return out;
}

std::optional<UtcTime> parse_rfc3339(std::string_view text) {
    using namespace std::chrono;
    std::size_t i = 0;
    // Takes exactly width digits. On failure neither out nor i changes.
    auto number = [&](std::size_t width, int& out) {
        if (i + width > text.size()) return false;
        int v = 0;
        for (std::size_t k = 0; k < width; ++k) {
            char c = text[i + k];
            if (c < '0' || c > '9') return false;
            v = v * 10 + (c - '0');
        }
        out = v;
        i += width;
        return true;
    };
    // A mismatch leaves i in place, so alternatives can be chained with ||.
    auto expect = [&](char c) {
        if (i < text.size() && text[i] == c) {
            ++i;
            return true;
        }
        return false;
    };
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    if (!number(4, y) || !expect('-') || !number(2, mo) || !expect('-') || !number(2, d)) return std::nullopt;
    if (!(expect('T') || expect('t') || expect(' '))) return std::nullopt;
    if (!number(2, h) || !expect(':') || !number(2, mi) || !expect(':') || !number(2, s)) return std::nullopt;
    std::int64_t frac_ns = 0;
    if (expect('.')) {
        std::size_t start = i;
        // The first digit is worth 100,000,000 ns, so "25" gives 250,000,000. After nine digits
        // scale reaches 0, and further digits are consumed but add nothing.
        std::int64_t scale = 100000000;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            frac_ns += (text[i] - '0') * scale;
            scale /= 10;
            ++i;
        }
        if (i == start) return std::nullopt;
    }
    int offset_minutes = 0;
    if (expect('Z') || expect('z')) {
    } else if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        int sign = text[i] == '-' ? -1 : 1;
        ++i;
        int oh = 0, om = 0;
        if (!number(2, oh) || !expect(':') || !number(2, om) || oh > 23 || om > 59) return std::nullopt;
        // The offset is how far the written time is ahead of UTC, so it is subtracted below: 12:00
        // at "-05:30" is -330 minutes and becomes 17:30 UTC.
        offset_minutes = sign * (oh * 60 + om);
    } else {
        return std::nullopt;
    }
    if (i != text.size()) return std::nullopt;
    year_month_day ymd{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
    // Second 60 is a leap second: POSIX time, and so this one, counts it as the next second.
    if (!ymd.ok() || h > 23 || mi > 59 || s > 60) return std::nullopt;
    // The day count is widened before multiplying, since early years pass 32 bits in seconds.
    // Four-digit years cannot overflow secs itself, only the step to nanoseconds.
    std::int64_t secs = static_cast<std::int64_t>(sys_days(ymd).time_since_epoch().count()) * 86400 + h * 3600 +
                        mi * 60 + s - static_cast<std::int64_t>(offset_minutes) * 60;
    // Nanoseconds in 64 bits reach about the years 1677 to 2262. A valid date-time beyond them (a
    // hand-written "0001-01-01T00:00:00Z") is held at the nearest end rather than make the whole
    // library unreadable.
    std::int64_t count = 0;
    if (__builtin_mul_overflow(secs, kNanosPerSecond, &count) || __builtin_add_overflow(count, frac_ns, &count)) {
        return secs < 0 ? UtcTime::min() : UtcTime::max();
    }
    return UtcTime(nanoseconds(count));
}

}  // namespace morvane
