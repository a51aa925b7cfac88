// HTTP downloads against a local server: whole bodies, refusals, short and empty bodies, cancel,
// Content-Length forms and two downloads of one title.
#include <gtest/gtest.h>

#include "download_test_support.hpp"

namespace morvane {
namespace {

namespace fs = std::filesystem;

using test::DownloadBench;
using test::folder_names;
using Names = std::set<std::string>;

TEST(HttpDownload, KnownBytesArriveWhole) {
    DownloadBench b;
    test::LocalServer server;
    // Not a multiple of any buffer size, so the last short chunk counts.
    const std::string body = test::known_bytes(3 * 1024 * 1024 + 17);
    server.server.Get("/movie/user/pass/42.mkv", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(body, "video/x-matroska");
    });
    server.start();
    EXPECT_EQ(b.run("Big Film", server.url("/movie/user/pass/42.mkv?x=1")), test::done());
    const auto& row = b.downloads[0];
    EXPECT_EQ(row.path, b.folder / "Big Film.mkv");
    EXPECT_EQ(test::read_file(row.path), body);
    EXPECT_EQ(folder_names(b.folder), Names{"Big Film.mkv"}) << "the partial file took the final name";
    EXPECT_EQ(row.done_bytes->load(), body.size());
    EXPECT_EQ(row.total_bytes->load(), body.size());
    EXPECT_GE(b.repaints->load(), 1) << "the end asks for a repaint";
}

TEST(HttpDownload, FailuresLeaveNoFileAndNoAddress) {
    DownloadBench b;
    test::LocalServer server;
    server.server.Get("/empty.mp4", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("", "video/mp4");
    });
    server.server.Get("/short.mp4", [](const httplib::Request&, httplib::Response& res) {
        // Announces 100000 bytes, sends 40000 and closes the connection.
        res.set_content_provider(100000, "video/mp4", [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
            if (offset >= 40000) return false;
            const std::string piece = test::known_bytes(40000);
            sink.write(piece.data(), piece.size());
            return true;
        });
    });
    server.start();
    const std::string secret = "s3cr3tPass";
    struct Case {
        const char* what;
        std::string url;
        std::string prefix;
    } cases[] = {
        {"404", server.url("/movie/someone/" + secret + "/1.mp4"),
         "The server refused the download: the server answered with HTTP status 404"},
        {"empty body", server.url("/empty.mp4?password=" + secret), "The server sent an empty file."},
        {"short body", server.url("/short.mp4?password=" + secret), "The download stopped: "},
        {"nobody listening", "http://127.0.0.1:1/x.mp4?password=" + secret, "The server refused the download: "},
    };
    for (const auto& c : cases) {
        auto end = b.run(c.what, c.url);
        const std::string text = test::status_text(end);
        EXPECT_EQ(text.rfind("Failed: " + c.prefix, 0), 0u) << c.what << ": " << text;
        EXPECT_EQ(text.find(secret), std::string::npos) << c.what << ": " << text;
        EXPECT_EQ(text.find("127.0.0.1"), std::string::npos) << c.what << ": " << text;
        EXPECT_EQ(b.downloads.back().total_bytes->load(), std::string(c.what) == "short body" ? 100000u : 0u)
            << c.what;
    }
    EXPECT_EQ(folder_names(b.folder), Names{}) << "no partial file, no film";
}

TEST(HttpDownload, AnAccountInAnyAddressFormIsNotShown) {
    DownloadBench b;
    test::LocalServer server;  // answers 404 to every address
    server.start();
    const std::string authority = server.origin().substr(std::string("http://").size());
    const struct {
        const char* form;
        std::string rest;  // the address after its scheme
    } forms[] = {
        {"Xtream", authority + "/movie/alice/s3cretpw/7.mkv"},
        {"hls path", authority + "/hls/alice/s3cretpw/7.mp4"},
        {"user info", "alice:s3cretpw@" + authority + "/films/7.mp4"},
        {"query token", authority + "/get/7.mp4?token=s3cretpw&u=alice"},
    };
    for (const auto& f : forms) {
        // Over HTTP the refusal names no address at all.
        EXPECT_EQ(test::status_text(b.run(f.form, "http://" + f.rest)),
                  "Failed: The server refused the download: the server answered with HTTP status 404")
            << f.form;
        // An upper-case scheme is opened as a path, and the failure names the address: by its server only.
        EXPECT_EQ(test::status_text(b.run(f.form, "HTTP://" + f.rest)),
                  "Failed: Could not open HTTP://" + authority + ": No such file or directory (os error 2)")
            << f.form;
    }
    EXPECT_EQ(folder_names(b.folder), Names{});
}

TEST(HttpDownload, PacedBodyCancelledMidway) {
    DownloadBench b;
    test::LocalServer server;
    std::atomic<bool> stop_serving{false};
    server.before_stop = [&] { stop_serving = true; };
    server.server.Get("/slow.mp4", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(64 * 1024 * 1000, "video/mp4",
                                 [&](std::size_t, std::size_t, httplib::DataSink& sink) {
                                     if (stop_serving) return false;
                                     std::this_thread::sleep_for(std::chrono::milliseconds(20));
                                     const std::string piece(64 * 1024, 'x');
                                     return sink.write(piece.data(), piece.size());
                                 });
    });
    server.start();
    const auto began = std::chrono::steady_clock::now();
    ASSERT_FALSE(b.start("Slow", server.url("/slow.mp4")).error);
    auto& row = b.downloads[0];
    ASSERT_TRUE(test::wait_until([&] { return row.done_bytes->load() >= 40u * 64 * 1024; }));
    EXPECT_TRUE(fs::exists(b.folder / "Slow.mp4.part"));
    row.cancel->store(true);
    EXPECT_EQ(test::wait_for_end(row), test::cancelled());
    const auto elapsed = std::chrono::steady_clock::now() - began;
    EXPECT_EQ(folder_names(b.folder), Names{});
    EXPECT_LT(row.done_bytes->load(), row.total_bytes->load());
    // At most one repaint per 400 ms while copying, and one at the end.
    const auto allowed = elapsed / kDownloadRepaintPace + 1;
    EXPECT_GE(b.repaints->load(), 1);
    EXPECT_LE(b.repaints->load(), allowed) << "repaints are paced";
}

// A server that stops sending mid-answer: a cancel ends the download at once, not when the
// 120-second read limit runs out, and leaves no files.
TEST(HttpDownload, CancelDuringAStalledTransfer) {
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\nContent-Length: 100000\r\n\r\n";
    struct Case {
        const char* what;
        std::string answer;
    } cases[] = {
        {"headers, then nothing", head},
        {"part of the body, then nothing", head + test::known_bytes(1000)},
    };
    for (const auto& c : cases) {
        DownloadBench b;
        test::RawServer raw(c.answer, /*hold=*/true);
        ASSERT_FALSE(b.start("Stalled", raw.url("/f.mp4")).error) << c.what;
        const auto& row = b.downloads[0];
        ASSERT_TRUE(test::wait_until([&] { return raw.answered() == 1; })) << c.what;
        row.cancel->store(true);
        // Well within the read limit, so only the cancel can have ended it.
        EXPECT_TRUE(test::wait_until([&] { return !download_status(row).running(); }, std::chrono::seconds(60)))
            << c.what;
        EXPECT_EQ(download_status(row), test::cancelled()) << c.what;
        EXPECT_EQ(folder_names(b.folder), Names{}) << c.what;
    }
}

// Content-Length as the server wrote it, through a hand-written answer.
TEST(HttpDownload, ContentLengthForms) {
    const std::string body = test::known_bytes(1024);
    struct Case {
        const char* what;
        std::string headers;
        std::uint64_t total;
    } cases[] = {
        {"plain", "Content-Length: 1024\r\n", 1024},
        {"no length, body until close", "", 0},
        {"chunked", "Transfer-Encoding: chunked\r\n", 0},
    };
    for (const auto& c : cases) {
        DownloadBench b;
        std::string payload = body;
        if (c.headers.find("chunked") != std::string::npos) payload = "400\r\n" + body + "\r\n0\r\n\r\n";
        test::RawServer raw("HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\nConnection: close\r\n" + c.headers + "\r\n" +
                            payload);
        EXPECT_EQ(test::status_text(b.run("F", raw.url("/f.mp4"))), "Done") << c.what;
        EXPECT_EQ(b.downloads[0].total_bytes->load(), c.total) << c.what;
        EXPECT_EQ(test::read_file(b.folder / "F.mp4"), body) << c.what;
    }
}

// Lengths outside the strict rule: the row shows no size, and a body that libcurl may have cut
// at the digits it read never passes for a finished film.
TEST(HttpDownload, UnusualContentLength) {
    const std::string body = test::known_bytes(1024);
    struct Case {
        const char* value;
        const char* end;
        std::uint64_t total;
    } cases[] = {
        {"+1024", "Done", 1024},
        {"12a", "Failed: The download stopped: the server sent a length that could not be read", 0},
        {"99999999999999999999999", "Done", 0},  // libcurl ignores it and reads to the close
    };
    for (const auto& c : cases) {
        DownloadBench b;
        test::RawServer raw("HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\nConnection: close\r\nContent-Length: " +
                            std::string(c.value) + "\r\n\r\n" + body);
        EXPECT_EQ(test::status_text(b.run("F", raw.url("/f.mp4"))), c.end) << c.value;
        EXPECT_EQ(b.downloads[0].total_bytes->load(), c.total) << c.value;
        if (std::string(c.end) == "Done") {
            EXPECT_EQ(test::read_file(b.folder / "F.mp4"), body) << c.value;
        } else {
            EXPECT_EQ(folder_names(b.folder), Names{}) << c.value;
        }
    }
}

TEST(HttpDownload, TwoDownloadsOfOneTitleAtOnce) {
    DownloadBench b;
    test::Gate gate;
    test::LocalServer server;
    server.before_stop = [&] { gate.open(); };
    const std::string one = test::known_bytes(500000), two = test::known_bytes(700000);
    server.server.Get("/(one|two).mp4", [&](const httplib::Request& req, httplib::Response& res) {
        gate.wait();
        res.set_content(req.matches[1] == "one" ? one : two, "video/mp4");
    });
    server.start();
    ASSERT_FALSE(b.start("Same", server.url("/one.mp4")).error);
    ASSERT_FALSE(b.start("Same", server.url("/two.mp4")).error);
    EXPECT_EQ(b.downloads[0].path, b.folder / "Same.mp4");
    EXPECT_EQ(b.downloads[1].path, b.folder / "Same (2).mp4");
    EXPECT_EQ(folder_names(b.folder), (Names{"Same.mp4.part", "Same (2).mp4.part"}));
    gate.open();
    EXPECT_EQ(test::wait_for_end(b.downloads[0]), test::done());
    EXPECT_EQ(test::wait_for_end(b.downloads[1]), test::done());
    EXPECT_EQ(test::read_file(b.folder / "Same.mp4"), one);
    EXPECT_EQ(test::read_file(b.folder / "Same (2).mp4"), two);
}

}  // namespace
}  // namespace morvane
