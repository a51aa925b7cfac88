#include "providers/fetch.hpp"

#include "common/address_mask.hpp"
#include "common/ascii_text.hpp"
#include "common/unicode.hpp"
#include "platform/files.hpp"
#include "providers/gzip.hpp"
#include "providers/http.hpp"
#include "providers/xmltv.hpp"

namespace morvane {
namespace {

constexpr const char* kUnpackError = "Could not unpack the .gz file: ";

// The bytes as read from the address or the file, before any unpacking.
Result<std::string> read_source(const std::string& source, std::uint64_t seconds, std::uint64_t max_bytes) {
    const std::string trimmed(trim(source));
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
        return std::move(response->body);
    }
    auto read = read_file(trimmed, max_bytes);
    // A mistyped scheme ("htp://user:pass@…") lands here as a path: never show its account.
    if (!read) return make_error("Could not read " + mask_stream_address(trimmed) + ": " + read.error());
    return std::move(*read);
}

}  // namespace

Result<std::string> fetch_source(const std::string& source, std::uint64_t seconds) {
    return fetch_source(source, seconds, kSourceByteLimit);
}

Result<std::string> fetch_source(const std::string& source, std::uint64_t seconds, std::uint64_t max_bytes) {
    auto bytes = read_source(source, seconds, max_bytes);
    if (!bytes || !is_gzip_content(*bytes)) return bytes;
    auto unpacked = gunzip(*bytes, max_bytes);
    if (!unpacked) return make_error(kUnpackError + unpacked.error());
    return std::move(*unpacked);
}

Result<Guide> fetch_guide(const std::string& source, std::uint64_t seconds, std::uint64_t max_bytes) {
    auto bytes = read_source(source, seconds, max_bytes);
    if (!bytes) return make_error(bytes.error());
    if (!is_gzip_content(*bytes)) return parse_xmltv(*bytes);
    // Unpacked on a thread of its own while the reader takes it in, a piece at a time. A damaged
    // stream fails the whole import even when the reader stopped early, as a whole unpack would.
    Result<Guide> guide = [&] {
        GunzipStream stream(*bytes, max_bytes);
        Result<Guide> read = parse_xmltv(XmlSource([&](char* into, std::size_t room) { return stream.read(into, room); }));
        if (auto st = stream.finish(); !st) return Result<Guide>(make_error(kUnpackError + st.error()));
        return read;
    }();
    return guide;
}

}  // namespace morvane
