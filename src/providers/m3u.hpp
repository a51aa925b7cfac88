#pragma once
// M3U playlists: #EXTINF entries with their address lines become live channels, their groups
// live categories; the header line may name the guide.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "model/library.hpp"
#include "providers/job_result.hpp"

namespace morvane {

// Reads the playlist (45 s limit) and, when a guide address is known, the guide (300 s); a
// guide failure only shows in the summary. Runs on a job thread.
Result<ImportResult> refresh_m3u_provider(Provider provider);

struct M3uPlaylist {
    std::vector<Category> categories;  // sorted by name, plain byte order
    std::vector<Channel> channels;     // playlist order, id 0
    std::optional<std::string> guide_url;  // url-tvg, else x-tvg-url, of the first line
};

// The playlist bytes read into records of the given provider. Fails only when the text holds
// no "#EXTINF".
Result<M3uPlaylist> read_m3u_playlist(std::string_view bytes, std::uint64_t provider_id);

// The value of name="value" on a line; the name is found without regard to ASCII case, also
// inside a longer word.
std::optional<std::string> m3u_attribute(std::string_view line, std::string_view name);

// The first 12 bytes of the text's SHA-256 as 24 upper-case hexadecimal digits.
std::string short_hash_id(std::string_view text);

}  // namespace morvane
