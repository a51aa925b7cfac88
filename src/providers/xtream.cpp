#include "providers/xtream.hpp"

#include "common/ascii_text.hpp"
#include "common/unicode.hpp"
#include "model/local_time.hpp"
#include "providers/http.hpp"

#include <algorithm>

namespace morvane {

namespace {

constexpr std::uint64_t kApiSeconds = 60;
// Bounds both the bytes kept and the memory reserved from a Content-Length, so a server's stated
// length cannot ask for more.
constexpr std::size_t kApiBodyCap = 1'000'000'000;

// Seconds either side of 1970 that a local date-time can hold with room for any zone offset.
constexpr std::int64_t kCalendarSeconds = 9'000'000'000'000;

std::string_view strip_trailing_slashes(std::string_view text) {
    while (!text.empty() && text.back() == '/') text.remove_suffix(1);
    return text;
}

// The leading space and final full stop let the caller append the result directly. A date that
// does not parse or is out of range gives an empty part rather than an error, since the login
// itself succeeded.
std::string expiry_part(const std::string& exp_date) {
    const auto seconds = parse_decimal_i64(exp_date);
    // The range is checked before the conversion, which could not hold a larger value.
    if (!seconds || *seconds > kCalendarSeconds || *seconds < -kCalendarSeconds) return {};
    return " Expires " + format_local(local_from_unix(*seconds), "%Y-%m-%d") + ".";
}

}  // namespace

Result<std::string> normalize_server_url(std::string_view typed) {
    const std::string_view text = strip_trailing_slashes(trim(typed));
    // Only the scheme is looked at; lower-casing the ASCII letters is enough for that.
    if (!starts_with_ascii_ci(text, "http://") && !starts_with_ascii_ci(text, "https://")) {
        return make_error("Enter a valid Xtream server URL, for example http://server:port");
    }
    return std::string(text);
}

std::string percent_encode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    append_percent_encoded(out, text);
    return out;
}

void append_percent_encoded(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0x0F]);
        }
    }
}

// The kind goes into the path as given, so it must be a plain path word. The user name "a/b"
// becomes "a%2Fb" and stays one path segment.
std::string xtream_stream_url(std::string_view server, std::string_view kind, std::string_view username,
                              std::string_view password, std::string_view stream_id,
                              std::string_view extension) {
    std::string url(strip_trailing_slashes(trim(server)));
    url.append("/").append(kind);
    url.append("/").append(percent_encode(username));
    url.append("/").append(percent_encode(password));
    url.append("/").append(percent_encode(stream_id));
    url.append(".").append(percent_encode(extension));
    return url;
}

std::string xtream_api_url(std::string_view server, std::string_view username, std::string_view password,
                           std::string_view action, std::string_view extra) {
    std::string url(server);
    url.append("/player_api.php?username=").append(percent_encode(username));
    url.append("&password=").append(percent_encode(password));
    // Action is appended as it stands and must need no encoding. Leaving it empty omits the
    // parameter, which is how the account request is made.
    if (!action.empty()) url.append("&action=").append(action);
    url.append(extra);
    return url;
}

std::string xtream_query_param(std::string_view name, std::string_view value) {
    std::string part("&");
    part.append(name).append("=").append(percent_encode(value));
    return part;
}

Result<AnswerBody> xtream_fetch(const Provider& provider, std::string_view action, std::string_view extra) {
    return xtream_fetch(provider, action, extra, AnswerBody());
}

Result<AnswerBody> xtream_fetch(const Provider& provider, std::string_view action, std::string_view extra,
                                AnswerBody reused) {
    return xtream_fetch(provider, action, extra, std::move(reused), {});
}

Result<AnswerBody> xtream_fetch(const Provider& provider, std::string_view action, std::string_view extra,
                                AnswerBody reused, const AnswerArrived& arrived) {
    auto server = normalize_server_url(provider.base_url);
    if (!server) return make_error(server.error());
    HttpRequest request;
    request.url = xtream_api_url(*server, provider.username, provider.password, action, extra);
    request.total_seconds = kApiSeconds;
    request.connect_seconds = 30;
    request.max_redirects = 5;
    request.accept_gzip = true;

    // Streamed so that a failure of the request itself (unreachable, error status) can be told
    // from one while reading the body, and so the body stops at its cap without an error.
    AnswerBody body = std::move(reused);
    body.clear();
    bool answered = false;
    std::uint64_t announced = 0;
    auto response = http_get_streamed(
        request,
        [&](std::string_view piece) {
            const std::size_t room = kApiBodyCap - body.size();
            body.append(piece.substr(0, room));
            if (arrived) arrived(body, announced);
            return body.size() < kApiBodyCap;
        },
        [&](const HttpResponse& head) {
            answered = true;
            // A known length is held from the start (a lower bound when the body comes packed).
            announced = std::min<std::uint64_t>(head.content_length().value_or(0), kApiBodyCap);
            if (announced > 0) body.reserve(static_cast<std::size_t>(announced));
            return true;
        });
    if (!response) {
        if (answered) return make_error(response.error());
        return make_error("Server error: " + response.error());
    }
    return body;
}

Result<JsonDocument> xtream_request(const Provider& provider, std::string_view action, std::string_view extra) {
    auto body = xtream_fetch(provider, action, extra);
    if (!body) return make_error(body.error());
    return parse_json_answer(*body);
}

Result<std::string> xtream_account_text(simdjson::dom::element answer) {
    simdjson::dom::element user_info;
    // In simdjson get() returns an error code, so a true value here means the key is missing.
    if (!answer.is_object() || answer.at_key("user_info").get(user_info)) {
        return make_error("The server did not return Xtream user information.");
    }
    const std::string auth = json_field_text(user_info, "auth");
    const std::string status = json_field_text(user_info, "status");
    // Comparing the field as text accepts both a JSON true and a 1.
    const bool authorised = auth == "true" || auth == "1";
    // An absent status passes, but any status other than exactly "Active" fails even when auth is
    // granted: auth 1 with "Expired" gives "Login failed. Account status: Expired".
    if (!authorised || !(status.empty() || status == "Active")) {
        return make_error("Login failed. Account status: " + (status.empty() ? std::string("unknown") : status));
    }
    std::string text = "Login successful.";
    text += expiry_part(json_field_text(user_info, "exp_date"));
    const std::string max_connections = json_field_text(user_info, "max_connections");
    // The connection part depends on the maximum alone; 1 active of 2 reads " Connections 1/2."
    if (!max_connections.empty()) {
        text += " Connections " + json_field_text(user_info, "active_cons") + "/" + max_connections + ".";
    }
    return text;
}

Result<std::string> check_xtream_account(const Provider& provider) {
    auto answer = xtream_request(provider, "", "");
    if (!answer) return make_error(answer.error());
    // The element points into the parsed document, so answer has to live until the text is built;
    // the returned string is independent of it.
    return xtream_account_text(answer->root());
}

}  // namespace morvane
