#pragma once
// Test helpers for the data-file tests: a chosen time zone, and date-times written as text.
#include <cstdlib>
#include <ctime>
#include <optional>
#include <stdexcept>
#include <string>

#include "model/local_time.hpp"

namespace morvane::test {

// Sets TZ for the life of the object and puts the previous value back.
class ScopedZone {
public:
    explicit ScopedZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) old_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedZone() {
        if (old_) setenv("TZ", old_->c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }
    ScopedZone(const ScopedZone&) = delete;
    ScopedZone& operator=(const ScopedZone&) = delete;

private:
    std::optional<std::string> old_;
};

// A date-time the test spells out; a typo in the test fails loudly.
inline LocalDateTime ldt(const char* text) {
    const auto t = parse_local_date_time(text);
    if (!t) throw std::invalid_argument(text);
    return *t;
}

// Central European time as a POSIX rule, so the test needs no zone database.
inline constexpr const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

}  // namespace morvane::test
