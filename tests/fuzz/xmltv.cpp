// Any bytes into the gzip unpacker and the guide reader: it must never crash or read out of bounds, and what it
// returns must keep its promises (non-empty lists ordered by start, titles never empty). The same
// document handed over in small pieces reads exactly as it does whole.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "providers/gzip.hpp"
#include "providers/xmltv.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    // gzip input goes through the unpacker first, as fetched guides do.
    morvane::Result<std::string> unpacked = std::string();
    if (morvane::is_gzip_content(text)) {
        unpacked = morvane::gunzip(text, 1 << 24);
        if (!unpacked) return 0;
        text = *unpacked;
    }
    auto guide = morvane::parse_xmltv(text);
    std::size_t pos = 0, step = size == 0 ? 1 : 1 + data[0] % 5;
    auto pieces = morvane::parse_xmltv(morvane::XmlSource([&](char* into, std::size_t room) {
        const std::size_t n = std::min({step, room, text.size() - pos});
        std::copy_n(text.data() + pos, n, into);
        pos += n;
        return n;
    }));
    if (pieces.ok() != guide.ok() || (guide && *pieces != *guide) || (!guide && pieces.error() != guide.error()))
        std::abort();
    if (guide) {
        for (const auto& [key, list] : guide->programmes) {
            if (list.empty()) std::abort();
            for (std::size_t i = 0; i < list.size(); ++i) {
                if (list[i].title.empty()) std::abort();
                if (i > 0 && list[i - 1].start > list[i].start) std::abort();
            }
        }
    }
    (void)morvane::parse_xmltv_time(text.substr(0, 64));
    return 0;
}
