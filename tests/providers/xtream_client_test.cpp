// The Xtream Codes client: server addresses, encoding, request and stream addresses, one request
// against a local fake server, and the account check's texts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "fake_xtream_server.hpp"
#include "providers/xtream.hpp"
#include "support/scoped_env.hpp"

namespace morvane {
namespace {

using testing::FakeAnswer;
using testing::FakeXtreamServer;
using testing::json_answer;

// Account texts hold a local date; these tests pin the zone to UTC and put the caller's back.
class XtreamClient : public ::testing::Test {
protected:
    // Runs before the test body. Without it the expected dates would follow the machine's own
    // zone: an expiry of 0 reads 1970-01-01 in UTC but 1969-12-31 anywhere west of it.
    void SetUp() override { set_zone("UTC"); }
    void set_zone(const char* tz) { env_.set("TZ", tz); }
    // A member and not a local of SetUp, because gtest builds one fixture object per test and
    // destroys it afterwards, so the setting spans the whole test body.
    test::ScopedEnv env_;
};

// The accepted rows show that outer blanks, tabs and newlines go, that a run of trailing slashes
// goes, and that a path such as /path stays. The scheme is matched in either letter case, yet the
// text keeps the case it was typed in. A scheme with nothing or just slashes after it is refused,
// as is a host without a scheme.
TEST_F(XtreamClient, NormalizeServerUrl) {
    const struct {
        const char* typed;
        const char* normalised;  // nullptr: refused
    } cases[] = {
        {"  http://host:8080///  ", "http://host:8080"},
        {"HTTP://Host.Example:80/", "HTTP://Host.Example:80"},
        {"https://host/path/", "https://host/path"},
        {"\thttps://h\n", "https://h"},
        {"http://", nullptr},
        {"https:///", nullptr},
        {"host:8080", nullptr},
        {"ftp://host", nullptr},
        {"", nullptr},
        {"   ", nullptr},
    };
    for (const auto& c : cases) {
        auto r = normalize_server_url(c.typed);
        // The expected pointer also picks the branch: nullptr means a refusal. Both branches
        // assert the outcome first, since the value may be read only on success and the error only
        // on failure.
        if (c.normalised) {
            ASSERT_TRUE(r.ok()) << c.typed;
            EXPECT_EQ(*r, c.normalised);
        } else {
            ASSERT_FALSE(r.ok()) << c.typed;
            EXPECT_EQ(r.error(), "Enter a valid Xtream server URL, for example http://server:port");
        }
    }
}

// Letters, digits and the four marks - . _ ~ pass through. Other characters become a percent sign
// and two capital hex digits for each byte, so the two-byte é gives %C3%A9. A space becomes %20
// and a plus becomes %2B, which keeps the two apart for a server that reads a bare plus as a
// space.
TEST_F(XtreamClient, PercentEncode) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"AZaz09-._~", "AZaz09-._~"},
        {"a b+c", "a%20b%2Bc"},
        {"caf\xC3\xA9", "caf%C3%A9"},
        {"&=?/#%", "%26%3D%3F%2F%23%25"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(percent_encode(c.in), c.out) << c.in;
}

TEST_F(XtreamClient, StreamAndRequestAddresses) {
    // The server address is normalised inside the call, so the padded form with two trailing
    // slashes still gives a single slash before "live". The order after it is kind, username,
    // password, then id and extension joined by a dot.
    EXPECT_EQ(xtream_stream_url(" http://h:1// ", "live", "u s", "p\xC3\xA9", "42", "ts"),
              "http://h:1/live/u%20s/p%C3%A9/42.ts");
    // A server-sent id or extension cannot reach another path or add a query.
    EXPECT_EQ(xtream_stream_url("http://h", "movie", "u", "p", "../../x?y=1", "mp4#z"),
              "http://h/movie/u/p/..%2F..%2Fx%3Fy%3D1.mp4%23z");
    // An empty action leaves out the action parameter altogether, so the address ends with the
    // password. This is the form the account check sends.
    EXPECT_EQ(xtream_api_url("http://h", "a b", "p+q", "", ""), "http://h/player_api.php?username=a%20b&password=p%2Bq");
    // The extra parameter goes through xtream_query_param, which encodes its value. "1&action=x"
    // turns into 1%26action%3Dx and stays one value, so the query still holds a single action.
    EXPECT_EQ(xtream_api_url("http://h", "u", "p", "get_series_info", xtream_query_param("series_id", "1&action=x")),
              "http://h/player_api.php?username=u&password=p&action=get_series_info&series_id=1%26action%3Dx");
}

// The rows fix what counts as a login: auth may be true, 1, "1" or "true", but not "True", and a
// status that is present must be exactly "Active". An expiry that is null, empty, a word, a
// fraction or beyond the calendar drops its sentence and the login still succeeds. Connections
// appear once a maximum is given, with a blank before the slash if the active count is missing. A
// user_info that is not an object is a failed login, while an absent one has its own text.
TEST_F(XtreamClient, AccountTexts) {
    const struct {
        const char* what;
        const char* answer;
        bool ok;
        // Compared with the value when ok is true and with the error when it is false.
        const char* text;
    } cases[] = {
        {"boolean auth, expiry and connections",
         R"({"user_info":{"auth":true,"status":"Active","exp_date":"0","max_connections":2,"active_cons":1}})", true,
         "Login successful. Expires 1970-01-01. Connections 1/2."},
        {"auth 1 without status", R"({"user_info":{"auth":"1"}})", true, "Login successful."},
        {"numeric expiry", R"({"user_info":{"auth":1,"exp_date":1550619710}})", true,
         "Login successful. Expires 2019-02-19."},
        {"signed expiry", R"({"user_info":{"auth":1,"exp_date":"+86400"}})", true, "Login successful. Expires 1970-01-02."},
        {"expiry before 1970", R"({"user_info":{"auth":1,"exp_date":"-86400"}})", true,
         "Login successful. Expires 1969-12-31."},
        {"null expiry", R"({"user_info":{"auth":1,"exp_date":null}})", true, "Login successful."},
        {"empty expiry", R"({"user_info":{"auth":1,"exp_date":""}})", true, "Login successful."},
        {"word expiry", R"({"user_info":{"auth":1,"exp_date":"never"}})", true, "Login successful."},
        {"fraction expiry", R"({"user_info":{"auth":1,"exp_date":1.5}})", true, "Login successful."},
        {"expiry past the calendar", R"({"user_info":{"auth":1,"exp_date":"9223372036854775807"}})", true,
         "Login successful."},
        {"empty max connections", R"({"user_info":{"auth":1,"max_connections":"","active_cons":"1"}})", true,
         "Login successful."},
        {"connections without active count", R"({"user_info":{"auth":1,"max_connections":"3"}})", true,
         "Login successful. Connections /3."},
        {"expired account", R"({"user_info":{"auth":"true","status":"Expired"}})", false,
         "Login failed. Account status: Expired"},
        {"status letter case counts", R"({"user_info":{"auth":1,"status":"active"}})", false,
         "Login failed. Account status: active"},
        {"auth 0", R"({"user_info":{"auth":0}})", false, "Login failed. Account status: unknown"},
        {"auth true as a word in capitals", R"({"user_info":{"auth":"True","status":"Active"}})", false,
         "Login failed. Account status: Active"},
        {"user_info not an object", R"({"user_info":"yes"})", false, "Login failed. Account status: unknown"},
        {"no user_info", R"({"server_info":{}})", false, "The server did not return Xtream user information."},
        {"an array", R"([{"user_info":{"auth":1}}])", false, "The server did not return Xtream user information."},
    };
    for (const auto& c : cases) {
        // These answers are well-formed JSON, so a refusal in this table comes from
        // xtream_account_text and not from the parser.
        auto doc = parse_json_answer(c.answer);
        ASSERT_TRUE(doc.ok()) << c.what;
        auto text = xtream_account_text(doc->root());
        // Must stop the test on a mismatch, because the next line chooses between value and error
        // by c.ok and would otherwise read the side that is not there.
        ASSERT_EQ(text.ok(), c.ok) << c.what;
        EXPECT_EQ(c.ok ? *text : text.error(), c.text) << c.what;
    }
}

// The expiry is the local date of that instant, not the UTC one.
TEST_F(XtreamClient, ExpiryDateIsTheLocalDate) {
    // Zone texts in this form count hours west of UTC, so the sign looks reversed: JST-9 is nine
    // hours ahead and EST5 five hours behind. The first and last rows share the instant 82800,
    // which is 23 × 3600 seconds, and differ just by zone.
    const struct {
        const char* zone;
        const char* exp_date;
        const char* text;
    } cases[] = {
        {"JST-9", "82800", "Login successful. Expires 1970-01-02."},   // 23:00 UTC is 08:00 the next day
        {"EST5", "3600", "Login successful. Expires 1969-12-31."},     // 01:00 UTC is 20:00 the day before
        {"UTC", "82800", "Login successful. Expires 1970-01-01."},
    };
    for (const auto& c : cases) {
        // Replaces the zone from SetUp, and has to come before xtream_account_text, which works
        // out the date.
        set_zone(c.zone);
        // The expiry is spliced between two raw string pieces and travels as a JSON string, for
        // example "exp_date":"82800".
        auto doc = parse_json_answer(std::string(R"({"user_info":{"auth":1,"exp_date":")") + c.exp_date + R"("}})");
        ASSERT_TRUE(doc.ok());
        auto text = xtream_account_text(doc->root());
        ASSERT_TRUE(text.ok()) << c.zone;
        EXPECT_EQ(*text, c.text) << c.zone;
    }
}

TEST_F(XtreamClient, RequestSendsEncodedCredentialsActionAndHeaders) {
    FakeXtreamServer server;
    server.set_answer("get_live_streams", json_answer(R"([{"stream_id":1}])"));
    // The two extra slashes show that the request normalises the stored address itself. If it did
    // not, the path checked below would start with more than one slash.
    auto answer = xtream_request(testing::xtream_provider(server.base_url() + "//", "a b+c", "p\xC3\xA9&x"), "get_live_streams", "");
    ASSERT_TRUE(answer.ok()) << answer.error();
    EXPECT_TRUE(answer->root().is_array());
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/player_api.php");
    // The raw query fixes the encoded form on the wire, and the two param checks below show that
    // the server decodes it back to the original text: %20 to a space, %2B to a plus, %26 to an
    // ampersand.
    EXPECT_EQ(requests[0].query, "username=a%20b%2Bc&password=p%C3%A9%26x&action=get_live_streams");
    EXPECT_EQ(requests[0].param("username"), "a b+c");
    EXPECT_EQ(requests[0].param("password"), "p\xC3\xA9&x");
    EXPECT_EQ(requests[0].user_agent, "Mozilla/5.0 (Windows NT 10.0; Win64; x64)");
    // Looks for gzip inside the header, so other encodings may be listed beside it.
    EXPECT_NE(requests[0].accept_encoding.find("gzip"), std::string::npos);
}

TEST_F(XtreamClient, RequestUnderAPathPrefixWithoutAction) {
    FakeXtreamServer server("/panel/api");
    // Here the server's address already contains the prefix, so player_api.php has to be appended
    // to the path and must not replace it.
    auto answer = xtream_request(testing::xtream_provider(server.base_url()), "", "");
    ASSERT_TRUE(answer.ok()) << answer.error();
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/panel/api/player_api.php");
    EXPECT_EQ(requests[0].query, "username=user&password=pass");
}

TEST_F(XtreamClient, RequestReadsGzipAnswers) {
    FakeXtreamServer server;
    FakeAnswer gz = json_answer(R"([{"name":"caf\u00e9"}])");
    gz.gzip = true;
    server.set_answer("get_vod_streams", gz);
    auto answer = xtream_request(testing::xtream_provider(server.base_url()), "get_vod_streams", "");
    ASSERT_TRUE(answer.ok()) << answer.error();
    EXPECT_EQ(json_field_text(answer->root().at(0).value(), "name"), "caf\xC3\xA9");
}

TEST_F(XtreamClient, RequestFailures) {
    FakeXtreamServer server;
    // The action names are just keys that let one server hold four different broken answers, one
    // for each request below.
    server.set_answer("status500", testing::fake_answer(500, "oops", "text/plain"));
    server.set_answer("html", testing::fake_answer(200, "<html>busy</html>", "text/html"));
    // C0 AF is an overlong form of the slash, which UTF-8 forbids. The brackets and quotes around
    // it are fine, so the encoding is the one thing wrong.
    server.set_answer("utf8", json_answer("[\"\xC0\xAF\"]"));
    server.set_answer("trailing", json_answer("[] []"));
    const Provider provider = testing::xtream_provider(server.base_url(), "user", "s3cret");

    auto status = xtream_request(provider, "status500", "");
    ASSERT_FALSE(status.ok());
    // A result of 0 from rfind with start 0 means that the text begins with this prefix. The
    // status code must follow, while the password and the host, both part of the request address,
    // must not show up in a message meant for the user.
    EXPECT_EQ(status.error().rfind("Server error: ", 0), 0u) << status.error();
    EXPECT_NE(status.error().find("500"), std::string::npos) << status.error();
    EXPECT_EQ(status.error().find("s3cret"), std::string::npos) << status.error();
    EXPECT_EQ(status.error().find("127.0.0.1"), std::string::npos) << status.error();

    auto html = xtream_request(provider, "html", "");
    ASSERT_FALSE(html.ok());
    EXPECT_EQ(html.error().rfind("The server sent something unexpected: ", 0), 0u) << html.error();
    // The parser stops at the opening angle bracket, the very first character of the page.
    EXPECT_NE(html.error().find("line 1 column 1"), std::string::npos) << html.error();

    auto utf8 = xtream_request(provider, "utf8", "");
    ASSERT_FALSE(utf8.ok());
    EXPECT_EQ(utf8.error(), "stream did not contain valid UTF-8");

    auto trailing = xtream_request(provider, "trailing", "");
    ASSERT_FALSE(trailing.ok());
    // In "[] []" the first array takes columns 1 and 2 and a space column 3, so the second value
    // starts at column 4. A complete first value does not make the answer acceptable.
    EXPECT_NE(trailing.error().find("line 1 column 4"), std::string::npos) << trailing.error();

    // The address has no scheme, so it is refused by the same rule as in NormalizeServerUrl and
    // with the same text.
    auto bad_url = xtream_request(testing::xtream_provider("server:8080"), "", "");
    ASSERT_FALSE(bad_url.ok());
    EXPECT_EQ(bad_url.error(), "Enter a valid Xtream server URL, for example http://server:port");
}

// Once the body has started, a failure is the read error's own text, with nothing before it.
TEST_F(XtreamClient, BodyCutShortIsTheReadErrorAlone) {
    FakeXtreamServer server;
    FakeAnswer cut = json_answer(R"([{"stream_id":1},{"stream_id":2},{"stream_id":3}])");
    // The full body is 49 bytes long, so a cut at 10 leaves the JSON unfinished.
    cut.cut_after = 10;
    server.set_answer("get_live_streams", cut);
    auto answer = xtream_request(testing::xtream_provider(server.base_url(), "u", "s3cret"), "get_live_streams", "");
    ASSERT_FALSE(answer.ok());
    EXPECT_FALSE(answer.error().empty());
    EXPECT_EQ(answer.error().find("Server error"), std::string::npos) << answer.error();
    // A partial body must not reach the parser, whose complaint would carry this word and blame
    // the server's data for a broken connection.
    EXPECT_EQ(answer.error().find("unexpected"), std::string::npos) << answer.error();
    EXPECT_EQ(answer.error().find("s3cret"), std::string::npos) << answer.error();
}

// A server that moved its API is followed through five redirects; a sixth is a failure.
TEST_F(XtreamClient, RedirectsAreFollowedUpToFive) {
    for (int hops : {5, 6}) {
        FakeXtreamServer server;
        for (int i = 1; i <= hops; ++i) {
            // Builds a chain: /r1 points to /r2 and so on, and the last one has an empty prefix
            // and points to the plain account path. With five hops /r5 leads there, and with six
            // /r6 does.
            const std::string next = i == hops ? "" : "/r" + std::to_string(i + 1);
            FakeAnswer moved = testing::fake_answer(302, "", "text/plain");
            // The target repeats the password, so the sixth-redirect error below would leak it if
            // it quoted the address it gave up on.
            moved.headers = {{"Location", next + "/player_api.php?username=user&password=s3cret"}};
            server.set_path("/r" + std::to_string(i) + "/player_api.php", moved);
        }
        auto answer = xtream_request(testing::xtream_provider(server.origin() + "/r1", "user", "s3cret"), "", "");
        if (hops == 5) {
            ASSERT_TRUE(answer.ok()) << answer.error();
            // The redirecting paths do not count as actions. One empty action means that the chain
            // ended in exactly one account request.
            EXPECT_EQ(server.actions(), std::vector<std::string>{""});
        } else {
            ASSERT_FALSE(answer.ok());
            EXPECT_EQ(answer.error().rfind("Server error: ", 0), 0u) << answer.error();
            EXPECT_NE(answer.error().find("redirect"), std::string::npos) << answer.error();
            EXPECT_EQ(answer.error().find("s3cret"), std::string::npos) << answer.error();
        }
    }
}

TEST_F(XtreamClient, UnreachableServerIsAServerError) {
    int port = 0;
    {
        // The inner scope ends the server before the request is made. Its port is then one that
        // was just in use and has no listener, which avoids a fixed port number.
        FakeXtreamServer gone;
        port = gone.port();
    }
    auto answer = xtream_request(testing::xtream_provider("http://127.0.0.1:" + std::to_string(port), "u", "s3cret"), "", "");
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error().rfind("Server error: ", 0), 0u) << answer.error();
    EXPECT_EQ(answer.error().find("s3cret"), std::string::npos) << answer.error();
}

TEST_F(XtreamClient, CheckAccountAgainstCapturedAnswers) {
    const struct {
        const char* folder;
        const char* text;
    } cases[] = {
        {"eternal", "Login successful. Connections 1/3."},
        {"hellraiser", "Login successful. Expires 2019-02-19. Connections 0/2."},
        {"iris", "Login successful. Expires 2018-09-24. Connections 0/3."},
        {"tnt", "Login successful. Expires 2018-10-16. Connections 0/3."},
    };
    for (const auto& c : cases) {
        FakeXtreamServer server;
        server.serve_folder(std::string(MORVANE_FIXTURES_DIR) + "/xtream/" + c.folder);
        auto text = check_xtream_account(testing::xtream_provider(server.base_url()));
        ASSERT_TRUE(text.ok()) << c.folder << ": " << text.error();
        EXPECT_EQ(*text, c.text) << c.folder;
        // One request with an empty action shows that the check needs the account answer alone and
        // loads no channel, film or series list.
        EXPECT_EQ(server.actions(), std::vector<std::string>{""});
    }
}

TEST_F(XtreamClient, CheckAccountFailures) {
    FakeXtreamServer server;
    // The empty action is the key of the account answer. Setting it again further down replaces
    // this answer, so one server serves both cases.
    server.set_answer("", json_answer(R"({"error":"no"})"));
    auto missing = check_xtream_account(testing::xtream_provider(server.base_url()));
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), "The server did not return Xtream user information.");

    server.set_answer("", json_answer(R"({"user_info":{"auth":0}})"));
    auto refused = check_xtream_account(testing::xtream_provider(server.base_url()));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "Login failed. Account status: unknown");
}

}  // namespace
}  // namespace morvane
