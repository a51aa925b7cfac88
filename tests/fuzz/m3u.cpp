// Any bytes into the playlist reader: no crash, and every channel names a category that exists.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <unordered_set>

#include "providers/m3u.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto playlist = morvane::read_m3u_playlist(text, 1);
    if (playlist) {
        std::unordered_set<std::string> ids;
        for (const auto& c : playlist->categories) ids.insert(c.external_id);
        for (const auto& ch : playlist->channels)
            if (!ids.count(ch.category_id) || ch.stream_url.empty()) std::abort();
    }
    (void)morvane::m3u_attribute(text.substr(0, 512), "tvg-id");
    return 0;
}
