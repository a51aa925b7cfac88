#include "providers/fetch.hpp"

#include "common/address_mask.hpp"
#include "common/ascii_text.hpp"
#include "common/unicode.hpp"
#include "platform/files.hpp"
#include "providers/gzip.hpp"
#include "providers/http.hpp"

namespace morvane {

Result<std::string> fetch_source(const std::string& source, std::uint64_t seconds) {
    return fetch_source(source, seconds, kSourceByteLimit);
}

Result<std::string> fetch_source(const std::string& source, std::uint64_t seconds, std::uint64_t max_bytes) {
    const std::string trimmed(trim(source));
    std::string bytes;
    // Lower-casing cannot turn anything but ASCII letters into the letters of these two prefixes.
    if (starts_with_ascii_ci(trimmed, "http://") || starts_with_ascii_ci(trimmed, "https://")) {
        HttpRequest request;
        request.url = trimmed;
        request.total_seconds = seconds;
        request.connect_seconds = 30;
        request.max_redirects = 5;
        request.accept_gzip = true;
        request.max_body_bytes = max_bytes;
        auto response = http_get(request);
        if (!response) return make_error("Download failed: " + response.error());
        bytes = std::move(response->body);
    } else {
        auto read = read_file(trimmed, max_bytes);
        // A mistyped scheme ("htp://user:pass@…") lands here as a path: never show its account.
        if (!read) return make_error("Could not read " + mask_stream_address(trimmed) + ": " + read.error());
        bytes = std::move(*read);
    }
    if (!is_gzip_content(bytes)) return bytes;
    auto unpacked = gunzip(bytes, max_bytes);
    if (!unpacked) return make_error("Could not unpack the .gz file: " + unpacked.error());
    return std::move(*unpacked);
}

}  // namespace morvane
