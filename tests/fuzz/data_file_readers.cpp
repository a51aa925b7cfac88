// Any bytes into the readers of library.json, guide.json, settings.json and timers.json, the local
// date-time form and the RFC 3339 form of last_sync: none may crash, overflow or read out of
// bounds, and what a reader accepts must read back equal after writing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "model/guide_io.hpp"
#include "model/library_io.hpp"
#include "model/local_time.hpp"
#include "model/rfc3339.hpp"
#include "model/settings_io.hpp"
#include "model/timers_io.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto t = morvane::parse_local_date_time(text)) {
        if (morvane::parse_local_date_time(morvane::format_local_date_time(*t)) != t) std::abort();
    }
    if (const auto list = morvane::timers_from_json(text)) {
        if (morvane::timers_from_json(morvane::timers_to_json(*list)) != list) std::abort();
    }
    if (const auto guide = morvane::guide_from_json(text)) {
        if (morvane::guide_from_json(morvane::guide_to_json(*guide)) != guide) std::abort();
    }
    if (const auto t = morvane::parse_rfc3339(text)) {
        if (morvane::parse_rfc3339(morvane::format_rfc3339(*t)) != t) std::abort();
    }
    if (const auto library = morvane::read_library_json_text(text)) {
        if (morvane::read_library_json_text(morvane::write_library_json(*library)) != library) std::abort();
    }
    {
        // Any bytes in a text field, valid UTF-8 or not, still give a file that reads back.
        morvane::Library library;
        library.providers.emplace_back().name = std::string(text);
        if (!morvane::read_library_json_text(morvane::write_library_json(library))) std::abort();
    }
    (void)morvane::settings_from_json(text);
    return 0;
}
