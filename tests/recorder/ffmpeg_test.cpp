/*
 * Checks how a title becomes a file name, how an output path is reserved, how a runnable ffmpeg is
 * found and given its arguments, and how accounts in stream addresses are hidden. The text rules
 * are tables of input and expected output; path and program lookups run on real files in the
 * fixture's folder. mask_stream_address keeps an address readable with its account starred out,
 * while address_origin cuts it down to scheme and host. address_origins_in makes that cut for
 * addresses inside a log line.
 */
#include "recorder/ffmpeg.hpp"

#include "recorder_test_support.hpp"

namespace morvane {
namespace {

using namespace test;

TEST(ShortenFileStem, CutsWholeCharactersWithinTheLimit) {
    // The limit is in bytes. Nine a's and a two-byte é make 11, so a limit of 10 falls inside the
    // é and it goes whole, leaving 9; with eight a's it just fits. Blanks and dots are trimmed
    // only after a cut: the News row is cut to ten bytes and then back to four, while the Film row
    // is short enough to keep both.
    const std::string e_acute = "\xc3\xa9";
    struct Case {
        const char* shows;
        std::string in;
        std::size_t max;
        std::string out;
    } cases[] = {
        {"within the limit: unchanged, trailing dot and all", "Film. ", 10, "Film. "},
        {"cut on a character boundary", std::string(9, 'a') + e_acute + "bc", 10, std::string(9, 'a')},
        {"cut right after a whole character", std::string(8, 'a') + e_acute + "bc", 10, std::string(8, 'a') + e_acute},
        {"blanks and dots left at the cut go", "News ...  tail", 10, "News"},
    };
    for (const auto& c : cases) EXPECT_EQ(shorten_file_stem(c.in, c.max), c.out) << c.shows;
    EXPECT_EQ(shorten_file_stem(std::string(500, 'x')).size(), kMaxFileStemBytes);
}

TEST(SanitizeFileName, Cases) {
    struct Case {
        const char* shows;
        std::string in;
        std::string out;
    };
    // A reserved or control character becomes one underscore, even when it takes two bytes as C2
    // 85 does. White space at the ends is trimmed first, then the dots at the end, once: "Show .
    // ." loses its last dot and keeps the blank that is now last. The result may be empty.
    const Case cases[] = {
        {"reserved characters", "News: 20/20?", "News_ 20_20_"},
        {"all nine", "a\"b*c/d:e<f>g?h\\i|j", "a_b_c_d_e_f_g_h_i_j"},
        {"dots and blanks at the end", "  Film...  ", "Film"},
        {"blank before the last dot stays", "Show . .", "Show . "},
        {"only dots", "...", ""},
        {"only blanks", "   ", ""},
        {"tab and line break inside", "a\tb\nc", "a_b_c"},
        {"C1 control", "a\xc2\x85" "b", "a_b"},
        {"letters outside ASCII stay", "Caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac", "Caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac"},
        {"Unicode white space trimmed", "\xe2\x80\x83Name\xc2\xa0", "Name"},
    };
    for (const auto& c : cases) EXPECT_EQ(sanitize_file_name(c.in), c.out) << c.shows;
}

class UniquePath : public RecorderTest {};

// The first free number is taken, starting from 2. The call also creates the file, so a second
// request for the same name moves on to (4) although nothing was written to (3) in between.
TEST_F(UniquePath, NumbersTakenNamesAndReservesTheResult) {
    std::ofstream(dir() / "2024-05-01 2000 - News.ts") << "x";
    std::ofstream(dir() / "2024-05-01 2000 - News (2).ts") << "x";
    auto p = unique_output_path(dir() / "2024-05-01 2000 - News.ts");
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(*p, dir() / "2024-05-01 2000 - News (3).ts");
    EXPECT_TRUE(fs::exists(*p));  // reserved
    auto again = unique_output_path(dir() / "2024-05-01 2000 - News.ts");
    EXPECT_EQ(*again, dir() / "2024-05-01 2000 - News (4).ts");

    // The number goes before the last extension, so the dot inside the stem does not attract it.
    std::ofstream(dir() / "a.b.ts") << "x";
    EXPECT_EQ(*unique_output_path(dir() / "a.b.ts"), dir() / "a.b (2).ts");
    EXPECT_EQ(*unique_output_path(dir() / "free.ts"), dir() / "free.ts");
    fs::create_directory(dir() / "folder.ts");
    EXPECT_EQ(*unique_output_path(dir() / "folder.ts"), dir() / "folder (2).ts");
    // fs::exists follows a link and reports false for a dangling one, so a check by it alone would
    // take this name for free.
    fs::create_symlink(dir() / "nowhere", dir() / "dangling.ts");
    EXPECT_EQ(*unique_output_path(dir() / "dangling.ts"), dir() / "dangling (2).ts");
}

TEST_F(UniquePath, UnwritableFolderIsAnError) {
    // The folder is never created, so reserving fails with ENOENT, number 2 on Linux. The call
    // must report that and not go on trying further numbers.
    auto p = unique_output_path(dir() / "missing-folder" / "x.ts");
    ASSERT_FALSE(p.ok());
    EXPECT_NE(p.error().find("(os error 2)"), std::string::npos) << p.error();
}

TEST(FfmpegCandidates, OrderBesideTheProgramThenPath) {
    // Beside the program, both .exe names come before both plain ones; within a PATH folder the
    // .exe comes first too. The empty PATH entry between the two colons stands for the current
    // folder and gives the ./ names.
    auto c = ffmpeg_candidates("/app", std::string("/a::/d"));
    EXPECT_EQ(c, (std::vector<fs::path>{"/app/ffmpeg/ffmpeg.exe", "/app/ffmpeg.exe", "/app/ffmpeg/ffmpeg", "/app/ffmpeg",
                                        "/a/ffmpeg.exe", "/a/ffmpeg", "./ffmpeg.exe", "./ffmpeg", "/d/ffmpeg.exe",
                                        "/d/ffmpeg"}));
    // An empty program folder, unlike an empty PATH entry, adds nothing.
    EXPECT_EQ(ffmpeg_candidates("", std::nullopt), std::vector<fs::path>{});
}

class FindFfmpeg : public RecorderTest {};

TEST_F(FindFfmpeg, PassesOverFoldersAndFilesThatCannotRun) {
    fs::create_directories(dir() / "p1" / "ffmpeg");          // a folder named ffmpeg
    fs::create_directories(dir() / "p2");
    std::ofstream(dir() / "p2" / "ffmpeg") << "not runnable";  // no execute bit
    fs::create_directories(dir() / "p3");
    write_script(dir() / "p3" / "ffmpeg", "exit 0\n");
    // p1 and p2 come first, so the search has to step past a folder and a file without the execute
    // bit before it reaches the script in p3.
    setenv("PATH", ((dir() / "p1").string() + ":" + (dir() / "p2").string() + ":" + (dir() / "p3").string()).c_str(), 1);
    EXPECT_EQ(find_ffmpeg(), dir() / "p3" / "ffmpeg");
    setenv("PATH", (dir() / "p1").c_str(), 1);
    EXPECT_EQ(find_ffmpeg(), std::nullopt);
}

TEST(MaskStreamAddress, Forms) {
    struct Case {
        const char* shows;
        std::string in;
        std::string out;
    };
    // User and password each give way to their own ***, so the host, the stream's file name and
    // other query fields stay readable. Without a scheme, the part before the path must look like
    // a host for the path to be masked: host.example and localhost:8080 do; films, film.2020, C:
    // and host.example:ab do not. Query credentials are masked even with no host at all.
    const Case cases[] = {
        {"xtream live", "http://h:8080/live/bob/pw/12.ts", "http://h:8080/live/***/***/12.ts"},
        {"xtream movie", "https://h/movie/bob/pw/7.mkv", "https://h/movie/***/***/7.mkv"},
        {"xtream series", "http://h/series/bob/pw/9.mp4?x=1", "http://h/series/***/***/9.mp4?x=1"},
        {"short live form", "http://h:80/bob/pw/12", "http://h:80/***/***/12"},
        {"user info", "http://bob:pw@h/stream.m3u8", "http://***:***@h/stream.m3u8"},
        {"query credentials", "http://h/get.php?username=bob&password=pw&type=m3u", "http://h/get.php?username=***&password=***&type=m3u"},
        {"nothing to hide", "http://h/channel/news.m3u8", "http://h/channel/news.m3u8"},
        {"not an address", "/local/file.ts", "/local/file.ts"},
        // Written without a scheme: a host before the path or query makes it an address.
        {"no scheme, IPv4 and port", "127.0.0.1:1/live/user/PASS/1.ts", "127.0.0.1:1/live/***/***/1.ts"},
        {"no scheme, a dotted name", "host.example/live/u/p/1.ts", "host.example/live/***/***/1.ts"},
        {"no scheme, short live form", "localhost:8080/bob/pw/12", "localhost:8080/***/***/12"},
        {"no scheme, IPv6", "[::1]:81/movie/bob/pw/7.mkv", "[::1]:81/movie/***/***/7.mkv"},
        {"no scheme, user info", "bob:pw@cdn.example.tv/news.ts", "***:***@cdn.example.tv/news.ts"},
        {"no scheme, query credentials", "127.0.0.1:1/xmltv.php?username=bob&password=PASS",
         "127.0.0.1:1/xmltv.php?username=***&password=***"},
        {"no host, query credentials", "xmltv.php?user=bob&pass=PASS#x", "xmltv.php?user=***&pass=***#x"},
        // Bare words and folders are no hosts: their paths stay as written.
        {"a relative folder", "films/live/a/b/1.ts", "films/live/a/b/1.ts"},
        {"a numbered folder", "film.2020/bob/pw/12", "film.2020/bob/pw/12"},
        {"a drive letter", "C:/live/a/b/1.ts", "C:/live/a/b/1.ts"},
        {"a name and a question", "What? Why=not", "What? Why=not"},
        {"a host alone", "host.example", "host.example"},
        {"a host with a port that is no number", "host.example:ab/live/u/p/1.ts", "host.example:ab/live/u/p/1.ts"},
    };
    for (const auto& c : cases) EXPECT_EQ(mask_stream_address(c.in), c.out) << c.shows;
}

TEST(AddressOrigin, KeepsSchemeAndHostOnly) {
    struct Case {
        const char* shows;
        std::string in;
        std::string out;
    };
    // The host starts after the @ even when a slash comes before it: cutting bob:p/w@h:81 at its
    // first slash would leave bob:p, part of the password. The scheme keeps its case. Where no
    // host is found the result falls back to masking, so local paths stay whole but for
    // credentials.
    const Case cases[] = {
        {"xtream live", "http://h:8080/live/bob/pw/12.ts", "http://h:8080"},
        {"account in another path form", "http://h/hls/bob/pw/1.ts", "http://h"},
        {"user info", "http://bob:pw@h/stream.m3u8", "http://h"},
        {"an unescaped slash in the password", "http://bob:p/w@h:81/x.ts", "http://h:81"},
        {"a query holding a token", "https://h/play.m3u8?token=abc&x=1", "https://h"},
        {"a fragment", "http://h#pw", "http://h"},
        {"an IPv6 host", "http://[::1]:8080/bob/pw/1", "http://[::1]:8080"},
        {"an upper-case scheme", "HTTP://bob:pw@h/x", "HTTP://h"},
        {"no host: the account masking", "file://bob:pw@/live/bob/pw/1.ts", "file://***:***@/live/***/***/1.ts"},
        {"a file address", "file:///tmp/a.ts", "file:///tmp/a.ts"},
        {"not an address", "/local/file.ts", "/local/file.ts"},
        {"no scheme: the host", "127.0.0.1:1/hls/user/PASS/1.ts", "127.0.0.1:1"},
        {"no scheme, user info", "bob:pw@host.example/x.ts?token=t", "host.example"},
        {"no host: the query masking", "/srv/xmltv?password=PASS", "/srv/xmltv?password=***"},
        {"a relative folder", "films/a.ts", "films/a.ts"},
    };
    for (const auto& c : cases) EXPECT_EQ(address_origin(c.in), c.out) << c.shows;
}

TEST(AddressOrigin, EveryAddressInALine) {
    struct Case {
        const char* shows;
        std::string text;
        std::string own;
        std::string out;
    };
    // The own address is matched as a whole, since a scan that ends at a blank would leave
    // "chan/u/pw.ts" of the one with a space in it. Where the text runs on, as x.ts2/u/pw does
    // beyond x.ts, the cut must reach the end of the longer address; replacing just the own part
    // would leave 2/u/pw in the line. Punctuation after an address stays.
    const Case cases[] = {
        {"the own address, given with blanks, wherever it stands", "a http://h/live/u/p/1.ts b http://h/live/u/p/1.ts.",
         " http://h/live/u/p/1.ts ", "a http://h b http://h."},
        {"FFmpeg's 404 line", "http://127.0.0.1:8/hls/user/SECRETPW/1.ts: Server returned 404 Not Found",
         "http://127.0.0.1:8/hls/user/SECRETPW/1.ts", "http://127.0.0.1:8: Server returned 404 Not Found"},
        {"an own address with a space in it", "Opening 'http://h/my chan/u/pw.ts' failed", "http://h/my chan/u/pw.ts",
         "Opening 'http://h' failed"},
        // Other addresses FFmpeg names (HLS segments, redirect targets) carry the same account.
        {"segment and redirect addresses",
         "[hls @ 0x1] keepalive request failed for 'http://cdn:81/live/alice/s3cret/55_7.ts' with error: 'End of "
         "file', redirect to https://bob:pw@h2/x?password=pw&n=1: 404",
         "http://h/live/alice/s3cret/55.m3u8",
         "[hls @ 0x1] keepalive request failed for 'http://cdn:81' with error: 'End of file', redirect to "
         "https://h2: 404"},
        {"a longer address that begins with the own one is cut whole", "to http://h/x.ts2/u/pw now", "http://h/x.ts",
         "to http://h now"},
        {"no address", "no address :// here, file:///tmp/a.ts", "http://h/x.ts", "no address :// here, file:///tmp/a.ts"},
        {"a local path as the own address", "Could not open /films/a b.mkv: gone", "/films/a b.mkv",
         "Could not open /films/a b.mkv: gone"},
        // FFmpeg's two lines for an address without a scheme.
        {"no scheme, protocol not found", "127.0.0.1:1/live/user/PASS/1.ts: Protocol not found",
         "127.0.0.1:1/live/user/PASS/1.ts", "127.0.0.1:1: Protocol not found"},
        {"no scheme, the file suggestion", "Did you mean file:127.0.0.1:1/live/user/PASS/1.ts?",
         " 127.0.0.1:1/live/user/PASS/1.ts", "Did you mean file:127.0.0.1:1?"},
    };
    for (const auto& c : cases) EXPECT_EQ(address_origins_in(c.text, c.own), c.out) << c.shows;
}

TEST(FfmpegArguments, DownloadLine) {
    // The address is trimmed and the output path comes last. -y lets FFmpeg write to a file that
    // already exists, as a path reserved by unique_output_path does.
    EXPECT_EQ(ffmpeg_download_arguments(" http://h/a.m3u8 ", "/x/y.mp4"),
              (std::vector<std::string>{"-hide_banner", "-loglevel", "error", "-y", "-i", "http://h/a.m3u8", "-map", "0", "-c",
                                        "copy", "/x/y.mp4"}));
    // A path starting with a dash would be read as an option, so ./ is put before it.
    EXPECT_EQ(ffmpeg_record_arguments("u", 5, "-odd/a.ts").back(), "./-odd/a.ts");
}

}  // namespace
}  // namespace morvane
