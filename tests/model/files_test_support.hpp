#pragma once
// Test helpers for the data-file tests: a fresh data folder and home, and date-times written as text.
#include <ostream>
#include <stdexcept>

#include "model/local_time.hpp"
#include "support/data_folder.hpp"

namespace morvane {

// Failures show a date-time as its text.
inline void PrintTo(const LocalDateTime& t, std::ostream* os) { *os << format_local_date_time(t); }

}  // namespace morvane

namespace morvane::test {

// A date-time the test spells out; a typo in the test fails loudly.
inline LocalDateTime ldt(const char* text) {
    const auto t = parse_local_date_time(text);
    if (!t) throw std::invalid_argument(text);
    return *t;
}

// Central European time as a POSIX rule, so the test needs no zone database.
inline constexpr const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

}  // namespace morvane::test
