#include "providers/http.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <charconv>
#include <exception>
#include <memory>
#include <mutex>

#include "common/ascii_text.hpp"

namespace morvane {
namespace {

std::once_flag g_curl_once;

// A kept body grows in place up to this size or the room its Content-Length held; past it, in
// pieces of this size joined once at the end. Growing one buffer copies it into a larger one,
// holding it twice for the copy's length, which near the size limit is gigabytes.
constexpr std::size_t kBodyPieceBytes = std::size_t{16} << 20;

// State of one transfer, reached from libcurl's callbacks.
struct Transfer {
    CURL* curl = nullptr;
    HttpResponse response;
    const HttpBodyCallback* on_body = nullptr;  // streamed; else the body is kept
    const HttpHeadCallback* on_head = nullptr;
    const std::function<bool()>* keep_going = nullptr;
    std::uint64_t max_body = 0;
    std::uint64_t kept = 0;                  // body bytes kept, in the body and the pieces
    std::vector<std::string> pieces;         // what follows the body, in order
    bool head_sent = false;
    bool over_limit = false;
    bool cancelled = false;
    // An exception of a callback (or of keeping the body: it may run out of memory) must not pass
    // through libcurl's frames: it ends the transfer there and comes out of perform.
    std::exception_ptr error;
};

// f() for a libcurl callback; when it throws, the exception is kept and `abort` tells libcurl to
// end the transfer.
template <class Result, class F>
Result guarded(Transfer& t, Result abort, F f) noexcept {
    try {
        return f();
    } catch (...) {
        t.error = std::current_exception();
        return abort;
    }
}

// Reached from the first body piece and again from perform after the transfer; head_sent makes the
// second call a no-op, so on_head runs at most once. The status is fetched here because on_head
// needs it before perform stores the final one.
bool send_head(Transfer& t) {
    if (t.head_sent) return true;
    t.head_sent = true;
    curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &t.response.status);
    // A whole body of a known length is kept without regrowing (a guide can be a gigabyte);
    // with a packed encoding the length is a lower bound, still a good start.
    if (!t.on_body) {
        const auto length = t.response.content_length();
        if (length && *length <= t.max_body) t.response.body.reserve(static_cast<std::size_t>(*length));
    }
    if (t.on_head && *t.on_head && !(*t.on_head)(t.response)) {
        t.cancelled = true;
        return false;
    }
    return true;
}

std::size_t keep_header_line(Transfer& t, char* data, std::size_t size, std::size_t count) {
    std::string_view line(data, size * count);
    // Each answer of a redirect chain starts with its status line; keep only the last answer's.
    if (line.size() >= 5 && line.substr(0, 5) == "HTTP/") {
        t.response.headers.clear();
        return size * count;
    }
    auto colon = line.find(':');
    if (colon != std::string_view::npos && colon > 0) {
        t.response.headers.emplace_back(std::string(trim_ascii_space(line.substr(0, colon))),
                                        std::string(trim_ascii_space(line.substr(colon + 1))));
    }
    return size * count;
}

std::size_t on_header_line(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    return guarded(t, std::size_t{0}, [&] { return keep_header_line(t, data, size, count); });
}

std::size_t take_body_piece(Transfer& t, char* data, std::size_t size, std::size_t count) {
    const std::size_t n = size * count;
    if (!send_head(t)) return 0;
    if (t.on_body) {
        if (*t.on_body && !(*t.on_body)(std::string_view(data, n))) {
            t.cancelled = true;
            return 0;
        }
        return n;
    }
    if (t.kept + n > t.max_body) {
        t.over_limit = true;
        return 0;
    }
    t.kept += n;
    std::string& body = t.response.body;
    if (t.pieces.empty() && (body.size() + n <= body.capacity() || body.size() + n <= kBodyPieceBytes)) {
        body.append(data, n);
        return n;
    }
    if (t.pieces.empty() || t.pieces.back().size() + n > t.pieces.back().capacity()) {
        t.pieces.emplace_back();
        t.pieces.back().reserve(std::max(kBodyPieceBytes, n));
    }
    t.pieces.back().append(data, n);
    return n;
}

std::size_t on_body_piece(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    return guarded(t, std::size_t{0}, [&] { return take_body_piece(t, data, size, count); });
}

// The body and its pieces as one text, each piece let go once copied, so the whole is held
// about once.
void join_body(Transfer& t) {
    if (t.pieces.empty()) return;
    std::string whole;
    whole.reserve(static_cast<std::size_t>(t.kept));
    whole.append(t.response.body);
    std::string().swap(t.response.body);
    for (std::string& piece : t.pieces) {
        whole.append(piece);
        std::string().swap(piece);
    }
    t.pieces.clear();
    t.response.body = std::move(whole);
}

// libcurl calls this about once a second even when no data moves, so a cancel takes effect
// while the server is stalled.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto& t = *static_cast<Transfer*>(user);
    return guarded(t, 1, [&] {
        if ((*t.keep_going)()) return 0;
        t.cancelled = true;
        return 1;
    });
}

std::string describe_failure(CURLcode code, const Transfer& t) {
    // The fixed text for the code, not libcurl's detailed error buffer, which can name the host.
    const std::string detail = curl_easy_strerror(code);
    switch (code) {
        case CURLE_HTTP_RETURNED_ERROR: return "the server answered with HTTP status " + std::to_string(t.response.status);
        case CURLE_OPERATION_TIMEDOUT: return "the transfer timed out (" + detail + ")";
        case CURLE_TOO_MANY_REDIRECTS: return "too many redirects (" + detail + ")";
        case CURLE_COULDNT_RESOLVE_HOST: return "the server name could not be resolved (" + detail + ")";
        case CURLE_COULDNT_CONNECT: return "the server could not be reached (" + detail + ")";
        case CURLE_UNSUPPORTED_PROTOCOL: return "only http and https addresses are supported (" + detail + ")";
        case CURLE_URL_MALFORMAT: return "the address is not valid (" + detail + ")";
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CACERT_BADFILE: return "the secure connection failed (" + detail + ")";
        case CURLE_WRITE_ERROR:
            if (t.over_limit)
                return "the answer passes the size limit of " + std::to_string(t.max_body) + " bytes";
            return "the body could not be kept (" + detail + ")";
        case CURLE_RECV_ERROR:
        case CURLE_PARTIAL_FILE:
        case CURLE_GOT_NOTHING: return "the answer could not be read (" + detail + ")";
        default: return detail;
    }
}

Result<HttpResponse> perform(const HttpRequest& req, Transfer& t) {
    http_global_init();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl) return make_error("the HTTP client could not be set up");
    CURL* c = curl.get();
    t.curl = c;
    curl_easy_setopt(c, CURLOPT_URL, req.url.c_str());
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_USERAGENT, req.user_agent.c_str());
    // Local paths are read by our own code; the client speaks only http and https, also on redirects.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, req.max_redirects > 0 ? 1L : 0L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, req.max_redirects);
    curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
    if (req.total_seconds > 0) curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(req.total_seconds * 1000));
    if (req.connect_seconds > 0)
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(req.connect_seconds * 1000));
    if (req.low_speed_seconds > 0) {
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(req.low_speed_seconds));
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(req.low_speed_bytes));
    }
    if (req.accept_gzip) curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "gzip");
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &on_header_line);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &on_body_piece);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    if (req.keep_going) {
        t.keep_going = &req.keep_going;
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &on_progress);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    }

    const CURLcode code = curl_easy_perform(c);
    if (t.error) std::rethrow_exception(t.error);
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &t.response.status);
    if (t.cancelled) {
        t.response.cancelled = true;
        join_body(t);
        return std::move(t.response);
    }
    if (code != CURLE_OK) return make_error(describe_failure(code, t));
    if (t.response.status >= 400)
        return make_error("the server answered with HTTP status " + std::to_string(t.response.status));
    if (!send_head(t)) {  // an answer without a body still shows its head
        t.response.cancelled = true;
    }
    join_body(t);
    return std::move(t.response);
}

}  // namespace

void http_global_init() {
    std::call_once(g_curl_once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::optional<std::string> HttpResponse::header(std::string_view name) const {
    for (const auto& [key, value] : headers)
        if (equals_ascii_ci(key, name)) return value;
    return std::nullopt;
}

std::optional<std::uint64_t> HttpResponse::content_length() const {
    auto v = header("Content-Length");
    if (!v || v->empty()) return std::nullopt;
    std::uint64_t n = 0;
    auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), n);
    // The whole value must be digits: "42" gives 42, while "42, 42", "-1" or a number beyond 64
    // bits gives nothing.
    if (ec != std::errc() || end != v->data() + v->size()) return std::nullopt;
    return n;
}

Result<HttpResponse> http_get(const HttpRequest& request) {
    Transfer t;
    t.max_body = request.max_body_bytes;
    return perform(request, t);
}

Result<HttpResponse> http_get_streamed(const HttpRequest& request, const HttpBodyCallback& on_body,
                                       const HttpHeadCallback& on_head) {
    // max_body stays 0 here without effect, since on_body_piece returns from its streaming branch
    // before the limit is tested.
    Transfer t;
    t.on_body = &on_body;
    t.on_head = &on_head;
    return perform(request, t);
}

}  // namespace morvane
