#pragma once
// The programme guide: the body of guide.json.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace morvane {

struct Programme {
    std::string title;
    std::string subtitle;
    std::string description;
    std::string category;
    std::int64_t start = 0;  // Unix seconds, UTC
    std::int64_t stop = 0;
    bool operator==(const Programme&) const = default;
};

struct Guide {
    std::unordered_map<std::string, std::string> names;                   // guide channel id -> display name
    std::unordered_map<std::string, std::vector<Programme>> programmes;   // guide channel id -> programmes by start
    bool operator==(const Guide&) const = default;
};

// Library channel id -> key of that channel's list in Guide::programmes.
using GuideIndex = std::unordered_map<std::uint64_t, std::string>;

}  // namespace morvane
