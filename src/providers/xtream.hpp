#pragma once
// The client of the Xtream Codes player API: server addresses, request and stream addresses with
// percent-encoded credentials, one request with its JSON answer, and the account check.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "model/library.hpp"
#include "providers/xtream_json.hpp"

namespace morvane {


// Trimmed, trailing slashes removed, letter case kept; refused without an http or https scheme.
Result<std::string> normalize_server_url(std::string_view typed);

// Unreserved ASCII (A-Z a-z 0-9 - . _ ~) is kept; every other byte becomes %XX (upper-case hex).
std::string percent_encode(std::string_view text);
// The same, appended to `out`.
void append_percent_encoded(std::string& out, std::string_view text);

// "{server}/{kind}/{user}/{password}/{stream_id}.{extension}". The server is trimmed of spaces and
// trailing slashes; every other part is percent-encoded, so a server-sent id cannot change the path.
std::string xtream_stream_url(std::string_view server, std::string_view kind, std::string_view username,
                              std::string_view password, std::string_view stream_id,
                              std::string_view extension);

// "{server}/player_api.php?username=..&password=..[&action=..]{extra}" for a normalised server.
// The extra part must already be encoded by the caller (see xtream_query_param).
std::string xtream_api_url(std::string_view server, std::string_view username, std::string_view password,
                           std::string_view action, std::string_view extra);

// "&{name}={percent-encoded value}", for the extra part of a request.
std::string xtream_query_param(std::string_view name, std::string_view value);

// One GET of player_api.php (60 s, 5 redirects, gzip) and its body as read (at most
// 1,000,000,000 bytes, cut there without an error).
Result<AnswerBody> xtream_fetch(const Provider& provider, std::string_view action, std::string_view extra);
// The same into the memory of an earlier answer's body.
Result<AnswerBody> xtream_fetch(const Provider& provider, std::string_view action, std::string_view extra,
                                AnswerBody reused);
// The same, showing `arrived` the body so far after each piece of it, with the length the server
// announced, up to the cap (0 when it did not; for a packed answer, the packed length).
using AnswerArrived = std::function<void(const AnswerBody& so_far, std::uint64_t announced)>;
Result<AnswerBody> xtream_fetch(const Provider& provider, std::string_view action, std::string_view extra,
                                AnswerBody reused, const AnswerArrived& arrived);

// xtream_fetch and its answer read whole as JSON.
Result<JsonDocument> xtream_request(const Provider& provider, std::string_view action,
                                    std::string_view extra);

// The account check's texts from an account answer: "Login successful." with its expiry and
// connection parts, or the failure text as the error.
Result<std::string> xtream_account_text(simdjson::dom::element answer);

// xtream_request with no action, then xtream_account_text.
Result<std::string> check_xtream_account(const Provider& provider);

}  // namespace morvane
