#pragma once
// The one HTTP client of the program (libcurl): GET only, over http and https, for imports and
// downloads. Every call builds its own transfer; nothing (connections, cookies) outlives it.
// Error texts describe the failure by its kind and status code and never repeat the address,
// which can carry account credentials.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result.hpp"

namespace morvane {

inline constexpr const char* kUserAgent = "Mozilla/5.0 (Windows NT 10.0; Win64; x64)";

// Once at start-up, before any thread starts a transfer. Calling it again does nothing; a
// transfer started without it initialises the library itself (thread-safely).
void http_global_init();

struct HttpRequest {
    std::string url;
    std::string user_agent = kUserAgent;
    std::uint64_t total_seconds = 0;    // whole transfer, redirects and body included; 0: none
    std::uint64_t connect_seconds = 30; // 0: libcurl's default
    long max_redirects = 5;
    bool accept_gzip = false;           // "Accept-Encoding: gzip", unpacked transparently
    // Read limit: the transfer fails when fewer than low_speed_bytes arrive within any
    // low_speed_seconds. 0 seconds: off.
    std::uint64_t low_speed_seconds = 0;
    std::uint64_t low_speed_bytes = 1;
    // http_get only: a body (after unpacking) longer than this is an error, not a silent cut.
    std::uint64_t max_body_bytes = 1'000'000'000;
    // When set, asked often while data moves and about once a second while none does
    // (connecting, a stalled server): false cancels then, as a callback's false does, rather
    // than at the next piece or the read limit. Runs on the calling thread; keep it cheap.
    std::function<bool()> keep_going;
};

struct HttpResponse {
    long status = 0;
    // Headers of the final answer (after redirects), in the order sent.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;        // http_get only
    bool cancelled = false;  // a callback or keep_going asked to stop

    // First header of that name, compared without regard to ASCII case; value trimmed.
    std::optional<std::string> header(std::string_view name) const;
    // The Content-Length header as a number, when present and well formed.
    std::optional<std::uint64_t> content_length() const;
};

// Called once with the status and headers of the final answer before any of its body; return
// false to cancel.
using HttpHeadCallback = std::function<bool(const HttpResponse& head)>;
// Called for each piece of the body as it arrives; return false to cancel.
using HttpBodyCallback = std::function<bool(std::string_view piece)>;

// Reads the whole body into the response. A status of 400 or above is an error naming the
// status. A keep_going cancel gives the response with cancelled set and the body read so far.
Result<HttpResponse> http_get(const HttpRequest& request);

// Streams the body to on_body (nothing is kept in the response's body). A cancel by either
// callback or by keep_going is not an error: the response comes back with cancelled set. An
// error status never reaches the callbacks.
Result<HttpResponse> http_get_streamed(const HttpRequest& request, const HttpBodyCallback& on_body,
                                       const HttpHeadCallback& on_head = {});

}  // namespace morvane
