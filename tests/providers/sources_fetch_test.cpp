// fetch_source and the HTTP wrapper against a local server and real files.
#include <gtest/gtest.h>

#include <stdexcept>

#include <atomic>
#include <chrono>

#include "providers/fetch.hpp"
#include "providers/gzip.hpp"
#include "providers/http.hpp"
#include "sources_test_util.hpp"

namespace morvane {
namespace {

using test::gzip_member;
using test::LocalServer;
using test::TempDir;

class FetchServer : public ::testing::Test {
protected:
    LocalServer srv;
    std::string seen_agent, seen_encoding, seen_path;
    // /hold sends one piece, then nothing until released (or 10 s pass).
    std::atomic<bool> release{false}, hold_served_all{false};

    void SetUp() override {
        auto& s = srv.server;
        s.Get("/plain", [this](const httplib::Request& req, httplib::Response& res) {
            seen_agent = req.get_header_value("User-Agent");
            seen_encoding = req.get_header_value("Accept-Encoding");
            seen_path = req.path;
            res.set_content("#EXTM3U\n", "text/plain");
        });
        s.Get("/MixedCase/List.m3u", [this](const httplib::Request& req, httplib::Response& res) {
            seen_path = req.path;
            res.set_content("mixed", "text/plain");
        });
        s.Get(R"(/hop/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            const int n = std::stoi(req.matches[1]);
            if (n == 0) res.set_content("arrived", "text/plain");
            else res.set_redirect("/hop/" + std::to_string(n - 1));
        });
        s.Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("file:///etc/hostname");
        });
        s.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("not here", "text/plain");
        });
        s.Get("/encoded", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Content-Encoding", "gzip");
            res.set_content(gzip_member("unpacked by the client"), "text/xml");
        });
        s.Get("/gz-file", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(gzip_member("<tv/>"), "application/octet-stream");
        });
        s.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(5000, 'x'), "text/plain");
        });
        s.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
                if (offset >= 40) { sink.done(); return true; }
                std::this_thread::sleep_for(std::chrono::milliseconds(150));
                return sink.write("x", 1);
            });
        });
        s.Get("/stall", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
                if (offset == 0) return sink.write("first", 5);
                for (int i = 0; i < 50 && sink.is_writable(); ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                sink.done();
                return true;
            });
        });
        s.Get("/hold", [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("text/plain", [this](size_t offset, httplib::DataSink& sink) {
                if (offset == 0) return sink.write("first", 5);
                for (int i = 0; i < 200 && !release && sink.is_writable(); ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                hold_served_all = sink.is_writable();
                sink.done();
                return true;
            });
        });
        srv.start();
    }
    void TearDown() override { release = true; }
};

TEST_F(FetchServer, SendsTheUserAgentAndAsksForGzip) {
    auto r = fetch_source(srv.url("/plain"), 45);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(*r, "#EXTM3U\n");
    EXPECT_EQ(seen_agent, "Mozilla/5.0 (Windows NT 10.0; Win64; x64)");
    EXPECT_EQ(seen_encoding, "gzip");
}

TEST_F(FetchServer, CapitalSchemeAndSpacesKeepTheAddressCase) {
    auto r = fetch_source("  HTTP://127.0.0.1:" + std::to_string(srv.port()) + "/MixedCase/List.m3u \t", 45);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(*r, "mixed");
    EXPECT_EQ(seen_path, "/MixedCase/List.m3u");
}

TEST_F(FetchServer, FollowsFiveRedirectsButNotSix) {
    auto five = fetch_source(srv.url("/hop/5"), 45);
    ASSERT_TRUE(five.ok()) << five.error();
    EXPECT_EQ(*five, "arrived");
    auto six = fetch_source(srv.url("/hop/6"), 45);
    ASSERT_FALSE(six.ok());
    EXPECT_EQ(six.error().rfind("Download failed: too many redirects", 0), 0u) << six.error();
    // A redirect never leads the client to a local file.
    auto local = fetch_source(srv.url("/to-file"), 45);
    ASSERT_FALSE(local.ok());
    EXPECT_EQ(local.error().rfind("Download failed: only http and https", 0), 0u) << local.error();
}

TEST_F(FetchServer, ErrorStatusNamesTheCodeButNeverTheAddressOrCredentials) {
    const std::string with_query = srv.url("/missing") + "?username=alice&password=s3cr3t";
    const std::string with_userinfo = "http://alice:s3cr3t@127.0.0.1:" + std::to_string(srv.port()) + "/missing";
    for (const auto& address : {with_query, with_userinfo}) {
        auto r = fetch_source(address, 45);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), "Download failed: the server answered with HTTP status 404");
    }
    // An unreachable server: the description says so without the host or the password.
    // Port 1 on the loopback refuses connections.
    auto r = fetch_source("http://alice:s3cr3t@127.0.0.1:1/x?password=s3cr3t", 45);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().rfind("Download failed: the server could not be reached", 0), 0u) << r.error();
    EXPECT_EQ(r.error().find("s3cr3t"), std::string::npos);
    EXPECT_EQ(r.error().find("127.0.0.1"), std::string::npos);
}

TEST_F(FetchServer, GzipContentEncodingAndGzipContentBothUnpack) {
    auto encoded = fetch_source(srv.url("/encoded"), 300);
    ASSERT_TRUE(encoded.ok()) << encoded.error();
    EXPECT_EQ(*encoded, "unpacked by the client");
    auto by_content = fetch_source(srv.url("/gz-file"), 300);
    ASSERT_TRUE(by_content.ok()) << by_content.error();
    EXPECT_EQ(*by_content, "<tv/>");
}

TEST_F(FetchServer, SlowServerRunsOutOfTheOverallTime) {
    auto r = fetch_source(srv.url("/slow"), 1);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().rfind("Download failed: the transfer timed out", 0), 0u) << r.error();
}

TEST_F(FetchServer, BodyOverTheLimitIsAnErrorNotACut) {
    auto r = fetch_source(srv.url("/big"), 45, 4999);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "Download failed: the answer passes the size limit of 4999 bytes");
    auto exact = fetch_source(srv.url("/big"), 45, 5000);
    ASSERT_TRUE(exact.ok()) << exact.error();
    EXPECT_EQ(exact->size(), 5000u);
}

TEST_F(FetchServer, StreamedBodyShowsTheHeadAndCanCancel) {
    HttpRequest req;
    req.url = srv.url("/big");
    std::optional<std::uint64_t> length;
    long status = 0;
    std::size_t got = 0;
    auto r = http_get_streamed(
        req,
        [&](std::string_view piece) {
            got += piece.size();
            return false;  // stop after the first piece
        },
        [&](const HttpResponse& head) {
            status = head.status;
            length = head.content_length();
            return true;
        });
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_TRUE(r->cancelled);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(length, 5000u);
    EXPECT_GT(got, 0u);
    EXPECT_EQ(r->header("content-type"), "text/plain");

    // An error status never reaches the callbacks.
    req.url = srv.url("/missing");
    bool called = false;
    auto missing = http_get_streamed(req, [&](std::string_view) { return called = true; },
                                     [&](const HttpResponse&) { return called = true; });
    ASSERT_FALSE(missing.ok());
    EXPECT_FALSE(called);
}

// A callback that throws (running out of memory while keeping a body, say) ends the transfer and
// its exception comes out of the call, not through the HTTP library's own code.
TEST_F(FetchServer, ExceptionOfACallbackEndsTheTransferAndComesOut) {
    HttpRequest req;
    req.url = srv.url("/big");
    std::size_t pieces = 0;
    EXPECT_THROW(http_get_streamed(req, [&](std::string_view) -> bool {
        ++pieces;
        throw std::runtime_error("no room");
    }),
                 std::runtime_error);
    EXPECT_EQ(pieces, 1u);
    EXPECT_THROW(http_get_streamed(
                     req, [](std::string_view) { return true; },
                     [](const HttpResponse&) -> bool { throw std::length_error("head"); }),
                 std::length_error);
    req.keep_going = []() -> bool { throw std::runtime_error("asked"); };
    EXPECT_THROW(http_get(req), std::runtime_error);
    req.keep_going = {};
    auto after = http_get(req);
    ASSERT_TRUE(after.ok()) << after.error();
    EXPECT_EQ(after->body.size(), 5000u);
}

TEST_F(FetchServer, ReadLimitEndsAStalledTransfer) {
    HttpRequest req;
    req.url = srv.url("/stall");
    req.low_speed_seconds = 1;
    req.low_speed_bytes = 100;
    std::string body;
    auto r = http_get_streamed(req, [&](std::string_view p) { body.append(p); return true; });
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().rfind("the transfer timed out", 0), 0u) << r.error();
    EXPECT_EQ(body, "first");
}

TEST_F(FetchServer, KeepGoingCancelsWhileTheServerIsStalled) {
    // The body callback only raises the flag; the cancel itself must come from the poll while
    // no data moves, before the server sends the rest.
    std::atomic<bool> stop{false};
    HttpRequest req;
    req.url = srv.url("/hold");
    req.keep_going = [&] { return !stop; };
    std::string body;
    auto r = http_get_streamed(req, [&](std::string_view p) {
        body.append(p);
        stop = true;
        return true;
    });
    const bool server_done_first = hold_served_all;
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_TRUE(r->cancelled);
    EXPECT_EQ(body, "first");
    EXPECT_FALSE(server_done_first);

    // Asked before any answer: nothing reaches the callbacks.
    req.url = srv.url("/plain");
    req.keep_going = [] { return false; };
    bool called = false;
    auto early = http_get(req);
    ASSERT_TRUE(early.ok()) << early.error();
    EXPECT_TRUE(early->cancelled);
    EXPECT_TRUE(early->body.empty());
    auto streamed = http_get_streamed(req, [&](std::string_view) { return called = true; },
                                      [&](const HttpResponse&) { return called = true; });
    ASSERT_TRUE(streamed.ok()) << streamed.error();
    EXPECT_TRUE(streamed->cancelled);
    EXPECT_FALSE(called);
}

TEST(FetchFile, OtherSchemesAndBareNamesAreFilePaths) {
    for (const std::string source : {"ftp://example.com/list.m3u", "example.com/list.m3u"}) {
        auto r = fetch_source("  " + source + " ", 45);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), "Could not read " + source + ": No such file or directory (os error 2)");
    }
    // A mistyped scheme is read as a path, and its account never shows in the text.
    auto typo = fetch_source("htp://joe:s3cret@example.com/get.php?username=joe&password=s3cret", 45);
    ASSERT_FALSE(typo.ok());
    EXPECT_EQ(typo.error().find("s3cret"), std::string::npos) << typo.error();
    EXPECT_EQ(typo.error(),
              "Could not read htp://***:***@example.com/get.php?username=***&password=***: "
              "No such file or directory (os error 2)");
    TempDir dir;
    auto folder = fetch_source(dir.path().string(), 45);
    ASSERT_FALSE(folder.ok());
    EXPECT_EQ(folder.error(), "Could not read " + dir.path().string() + ": Is a directory (os error 21)");
}

TEST(FetchFile, GzipIsJudgedByContent) {
    TempDir dir;
    const std::string one = gzip_member("first part, ");
    const std::string two = gzip_member("second part");
    std::string damaged = gzip_member("some guide text that is long enough");
    damaged[damaged.size() - 6] ^= 0x55;  // inside the CRC-32
    const struct {
        const char* name;
        std::string content;
        std::string expected;  // value, or the error when ok is false
        bool ok;
    } cases[] = {
        {"plain.xml.gz", "<tv></tv>", "<tv></tv>", true},            // .gz name, plain content
        {"named.txt", gzip_member("<tv/>"), "<tv/>", true},          // any name, gzip content
        {"two.gz", one + two, "first part, second part", true},      // members joined
        {"magic-only.gz", "\x1f\x8b", "\x1f\x8b", true},             // too short to be gzip
        {"empty.gz", "", "", true},
        {"damaged.gz", damaged, "Could not unpack the .gz file: member 1 is damaged, cut short or fails its CRC-32 or length check", false},
        {"cut.gz", one.substr(0, one.size() - 3), "Could not unpack the .gz file: member 1 is damaged, cut short or fails its CRC-32 or length check", false},
        {"trailing.gz", one + "junk", "Could not unpack the .gz file: member 2 does not start with a gzip header", false},
    };
    for (const auto& c : cases) {
        auto r = fetch_source(dir.write(c.name, c.content), 45);
        ASSERT_EQ(r.ok(), c.ok) << c.name << ": " << (r.ok() ? *r : r.error());
        EXPECT_EQ(c.ok ? *r : r.error(), c.expected) << c.name;
    }
}

TEST(FetchFile, FilesAndUnpackedContentOverTheLimitAreErrors) {
    TempDir dir;
    const auto plain = dir.write("big.m3u", std::string(11, '#'));
    auto too_big = fetch_source(plain, 45, 10);
    ASSERT_FALSE(too_big.ok());
    EXPECT_EQ(too_big.error(), "Could not read " + plain + ": the file passes the size limit of 10 bytes");
    EXPECT_TRUE(fetch_source(plain, 45, 11).ok());

    const std::string text(100000, 'a');  // packs to a few hundred bytes
    const auto path = dir.write("bomb.gz", gzip_member(text) + gzip_member(text));
    auto over = fetch_source(path, 45, 150000);
    ASSERT_FALSE(over.ok());
    EXPECT_EQ(over.error(), "Could not unpack the .gz file: the unpacked content passes the size limit of 150000 bytes");
    auto exact = fetch_source(path, 45, 200000);
    ASSERT_TRUE(exact.ok()) << exact.error();
    EXPECT_EQ(exact->size(), 200000u);
}

TEST(FetchFile, PublicGzipGuideMatchesItsPlainCopy) {
    auto packed = fetch_source(std::string(MORVANE_FIXTURES_DIR) + "/xmltv/iptv-org-epg_gzip_guide.xml.gz", 300);
    ASSERT_TRUE(packed.ok()) << packed.error();
    EXPECT_EQ(*packed, test::fixture("xmltv/iptv-org-epg_gzip_guide.xml"));
}

}  // namespace
}  // namespace morvane
