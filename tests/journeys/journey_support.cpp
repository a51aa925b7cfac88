/*
 * Lets a journey drive the real program through headless frames, with an environment, media and
 * helper programs that it controls. SetUp points the environment at a temporary folder before
 * open_app creates the window, and TearDown closes what is still open. A click goes from a label
 * through find_clickable to a rectangle, and press then clicks its centre and runs one more frame,
 * so that the next check reads the page as it has settled. Checks read the texts of the last
 * frame, while waits run frames until a condition holds. The free functions prepare input: a paced
 * video stream, playlists that point to it, and guides moved in time.
 */
#include "journey_support.hpp"

#include <cfloat>
#include <cstdio>
#include <regex>
#include <sstream>

#include "app/job_results.hpp"
#include "model/ids.hpp"
#include "providers/jobs.hpp"
#include "recorder/ffmpeg.hpp"

namespace morvane::journey {

namespace {

// Used both to make the stream and to work out its byte rate, so the pacing stays right when the
// length changes.
constexpr int kStreamSeconds = 120;
// Must stay above the 256 KiB blocks in which FFmpeg writes, or a recording would stay empty until
// the paced part had filled the first block.
constexpr std::size_t kBurstBytes = 320 * 1024;
constexpr float kSidePanelWidth = 218.0f;

toolkit::ItemRect everywhere() { return {-FLT_MAX, -FLT_MAX, FLT_MAX, FLT_MAX}; }

// The Unix time of an XMLTV time of 12 or 14 digits with an optional "+hhmm" offset.
std::int64_t xmltv_unix(const std::string& digits, const std::string& offset) {
    using namespace std::chrono;
    // stoi throws on text that is not a number, so callers pass only digits that one of the two
    // guide patterns has matched.
    const auto number = [&](std::size_t at, std::size_t n) { return std::stoi(digits.substr(at, n)); };
    const year_month_day day{year{number(0, 4)}, month{static_cast<unsigned>(number(4, 2))},
                             std::chrono::day{static_cast<unsigned>(number(6, 2))}};
    // Days since 1970 become seconds first, then the clock time is added as if it were UTC; the
    // offset is taken off below.
    std::int64_t t = sys_days(day).time_since_epoch().count() * 86400 + number(8, 2) * 3600 + number(10, 2) * 60;
    if (digits.size() == 14) t += number(12, 2);
    // An offset group that did not match arrives as an empty string, and the time then counts as
    // UTC.
    if (offset.size() == 5) {
        const std::int64_t minutes = std::stoi(offset.substr(1, 2)) * 60 + std::stoi(offset.substr(3, 2));
        // The offset says how far local time is ahead of UTC, so it is subtracted: 14:00 +0200
        // loses 120 minutes and gives 12:00 UTC, while 14:00 -0500 gains 300 and gives 19:00.
        t -= (offset[0] == '-' ? -1 : 1) * minutes * 60;
    }
    return t;
}

std::string xmltv_time(std::int64_t unix_seconds) {
    using namespace std::chrono;
    const sys_seconds t{seconds{unix_seconds}};
    // floor rounds down for times before 1970 too, which keeps the time of day below from being
    // negative.
    const auto day = floor<days>(t);
    const year_month_day ymd{day};
    const hh_mm_ss time{t - day};
    char buf[64];
    // Writes the 14-digit form in UTC with zero padding, so the result can be read again by the
    // same pattern and by xmltv_unix.
    std::snprintf(buf, sizeof buf, "%04d%02u%02u%02ld%02ld%02ld +0000", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<long>(time.hours().count()), static_cast<long>(time.minutes().count()),
                  static_cast<long>(time.seconds().count()));
    return buf;
}

const std::regex& time_attribute() {
    // The closing quote is part of the match: with 14 digits the 12-digit choice fails at the
    // quote or blank that must follow, and the longer one is taken. Groups 1 to 3 are the
    // attribute name, the digits and the optional offset.
    static const std::regex re(R"re((start|stop)="(\d{12}|\d{14})(?: ([+-]\d{4}))?")re");
    return re;
}

}  // namespace

const std::string& test_stream() {
    // A static initialiser runs once, so later callers share the bytes. If it throws, the variable
    // stays uninitialised and the next call tries again.
    static const std::string bytes = [] {
        test::TempFolder folder("morvane-stream");
        const fs::path out = folder.path() / "stream.ts";
        const auto ffmpeg = find_ffmpeg();
        if (!ffmpeg) throw std::runtime_error("ffmpeg is installed by scripts/install-deps.sh");
        // At 10 pictures a second, a group length of 10 gives a key picture about every second, so
        // a reader can start decoding soon after it joins.
        const int status = run_program(
            *ffmpeg, {"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                      "testsrc2=duration=" + std::to_string(kStreamSeconds) + ":size=160x120:rate=10", "-c:v",
                      "mpeg2video", "-b:v", "100k", "-g", "10", "-f", "mpegts", out.string()});
        if (status != 0) throw std::runtime_error("ffmpeg could not make the test stream");
        return test::read_file(out);
    }();
    return bytes;
}

StreamServer::StreamServer() {
    const std::string& stream = test_stream();
    // The flag ends the provider loop below; without it a request could go on sending for up to
    // the whole two minutes while the server is being stopped.
    http_.before_stop = [this] { stopping_ = true; };
    // The stream can be captured by reference because it is a static that outlives this server.
    // The number in the address is ignored: each one gives the same bytes.
    http_.server.Get(R"(/live/.*)", [this, &stream](const httplib::Request&, httplib::Response& res) {
        // Taken per request, so each connection starts at byte 0 with its own burst and its own
        // clock.
        const auto begun = std::chrono::steady_clock::now();
        res.set_chunked_content_provider("video/mp2t", [this, &stream, begun](std::size_t offset,
                                                                              httplib::DataSink& sink) {
            const double rate = static_cast<double>(stream.size()) / kStreamSeconds;
            while (!stopping_) {
                if (offset >= stream.size()) {
                    sink.done();
                    return true;
                }
                const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
                // The server's buffer first, then at the stream's own pace: FFmpeg reads seconds of a
                // stream before it writes, and then writes in blocks of 256 KiB.
                const auto allowed = static_cast<std::size_t>(elapsed * rate) + kBurstBytes;
                // The allowance is a total since the request began, not a step. With a stream of
                // 1,800,000 bytes the rate is 15,000 a second, so after 2 seconds 30,000 + 327,680
                // = 357,680 bytes may have been sent.
                if (allowed > offset) {
                    // One write is at most 32 KiB and ends this call; the library calls again with
                    // the advanced offset, which also gives the loop a fresh look at the stop
                    // flag.
                    const std::size_t n = std::min<std::size_t>({allowed - offset, 32768, stream.size() - offset});
                    return sink.write(stream.data() + offset, n);
                }
                // A client that has gone away is noticed here while there is nothing to send;
                // false ends the response as failed.
                if (!sink.is_writable()) return false;
                std::this_thread::sleep_for(20ms);
            }
            return false;
        });
    });
    http_.start();
}

std::string with_local_streams(const std::string& playlist, const StreamServer& streams) {
    std::istringstream in(playlist);
    std::string out;
    std::size_t n = 0;
    for (std::string line; std::getline(in, line);) {
        const auto first = line.find_first_not_of(" \t\r");
        // In an M3U file a line that is neither blank nor starts with '#' is an address. The
        // counter goes up only for these, so the first becomes /live/1.ts and each entry keeps an
        // address of its own.
        if (first != std::string::npos && line[first] != '#') line = streams.url(++n);
        out += line + "\n";
    }
    return out;
}

std::string moved_guide(const std::string& xmltv, std::int64_t shift,
                        const std::vector<std::pair<std::string, std::string>>& renamed_ids) {
    std::string out;
    auto last = xmltv.cbegin();
    for (std::sregex_iterator it(xmltv.begin(), xmltv.end(), time_attribute()), end; it != end; ++it) {
        const std::smatch& m = *it;
        // Copies the text between the previous match and this one unchanged; the rest after the
        // last match is added behind the loop.
        out.append(last, m[0].first);
        out += m[1].str() + "=\"" + xmltv_time(xmltv_unix(m[2].str(), m[3].str()) + shift) + "\"";
        last = m[0].second;
    }
    out.append(last, xmltv.cend());
    for (const auto& [from, to] : renamed_ids) {
        // The quotes on both sides make the whole id match, so renaming "a1" leaves "a10" alone.
        // Pairs apply in order to the same text: a later pair also renames an id that an earlier
        // one has produced.
        for (const std::string attribute : {"id=\"", "channel=\""}) {
            const std::string was = attribute + from + "\"", now = attribute + to + "\"";
            // The search goes on behind the new text, so a pair with two equal ids still comes to
            // an end.
            for (std::size_t at = out.find(was); at != std::string::npos; at = out.find(was, at + now.size())) {
                out.replace(at, was.size(), now);
            }
        }
    }
    return out;
}

std::int64_t first_programme_start(const std::string& xmltv) {
    std::smatch m;
    // Finds the first programme in file order, not the earliest in time, and needs start to be the
    // first attribute of the element.
    const std::regex start(R"re(<programme start="(\d{12}|\d{14})(?: ([+-]\d{4}))?")re");
    if (!std::regex_search(xmltv, m, start)) throw std::runtime_error("the guide has no programme");
    return xmltv_unix(m[1].str(), m[2].str());
}

// --- the fixture ---

void JourneyTest::SetUp() {
    for (const fs::path& p : {home(), bin(), root_ / "xdg-config", root_ / "xdg-data"}) fs::create_directories(p);
    env_.set("MORVANE_DATA_DIR", data().c_str());
    env_.set("HOME", home().c_str());
    env_.set("XDG_CONFIG_HOME", (root_ / "xdg-config").c_str());
    env_.set("XDG_DATA_HOME", (root_ / "xdg-data").c_str());
    // Local times on the pages then do not depend on the machine's zone.
    env_.set("TZ", "UTC");
    // TearDown leaves the environment as it was, so the current PATH may be the empty folder of an
    // earlier hide_ffmpeg; the one from the start of the process is used instead.
    env_.set("PATH", test::environment_at_start("PATH").value_or("/usr/bin:/bin").c_str());
    for (const char* v : {"ProgramFiles", "ProgramFiles(x86)", "ProgramW6432"}) env_.set(v, nullptr);
    test::write_script(player(), test::list_arguments_to(root_ / "player-args.txt"));
}

void JourneyTest::TearDown() {
    if (window_ && !window_->closed()) window_->request_close();
    // The close request takes effect in a frame. If the program holds it back because something is
    // running, the reset below still ends it.
    if (window_) window_->run_frame();
    window_.reset();  // shuts the program down: recordings stopped, downloads cancelled
    // The scheduler thread of every start never ends and reads TZ on every pass: the
    // environment stays as the journey left it until the process exits.
    env_.release();
}

void JourneyTest::open_app(const Where& at) {
    if (window_) fail_step(at, "the program is already open");
    window_ = std::make_unique<toolkit::HeadlessWindow>();
    window_->start([](const toolkit::RepaintHandle& ctx) -> std::unique_ptr<toolkit::Application> {
        return create_app(ctx, {"morvane"}, std::nullopt);
    });
    window_->run_frames(2);  // a new small window is measured in its first frame
}

void JourneyTest::close_app(const Where& at) {
    if (!window_) fail_step(at, "the program is not open");
    window_->request_close();
    window_->run_frame();
    // A program with a recording or download running asks first and stays open, so this step is
    // only for journeys where nothing runs.
    if (!window_->closed()) fail_step(at, "the window did not close; drawn: " + drawn());
    window_.reset();
}

// The cast holds because open_app is the one place that starts an application in this window, and
// it uses create_app.
App& JourneyTest::app() { return static_cast<MorvaneApplication*>(window().app())->app(); }

toolkit::HeadlessWindow& JourneyTest::window() {
    if (!window_) fail_step(Where::current(), "the program is not open");
    return *window_;
}

// Areas that fit their content take the height they measured in the frame before: a page shown
// for the first time settles in its second frame, as the program draws it at once.
void JourneyTest::settle() { window().run_frame(); }

void JourneyTest::press(const std::optional<toolkit::ItemRect>& item, bool twice, const std::string& what,
                        const Where& at) {
    // Callers hand over the result of their search unchecked; an empty one ends the journey here
    // with the texts that were drawn.
    if (!item) fail_step(at, what + "; drawn: " + drawn());
    if (twice) window().double_click_at(item->center_x(), item->center_y());
    else window().click_at(item->center_x(), item->center_y());
    settle();
}

void JourneyTest::go_to(std::string_view entry, const Where& at) {
    // Searches only the strip of the side panel, so a heading or button with the same words on the
    // page is not clicked.
    press(find_clickable(entry, {0.0f, 0.0f, kSidePanelWidth, FLT_MAX}), false,
          "no navigation entry " + std::string(entry), at);
}

void JourneyTest::click(std::string_view label, const Where& at) {
    press(find_clickable(label, everywhere()), false, "nothing to click reads \"" + std::string(label) + "\"", at);
}

void JourneyTest::double_click(std::string_view label, const Where& at) {
    press(find_clickable(label, everywhere()), true, "nothing to double-click reads \"" + std::string(label) + "\"",
          at);
}

void JourneyTest::click_in_row(std::string_view label, std::string_view row_text, const Where& at) {
    auto row = window().find(row_text);
    // A row text with wider gaps is drawn as pieces: its first piece stands for the row.
    if (!row && row_text.find("  ") != std::string_view::npos) {
        const std::string_view first = row_text.substr(0, row_text.find("  "));
        if (!first.empty()) row = window().find(first);
    }
    if (!row) fail_step(at, "no row shows \"" + std::string(row_text) + "\"; drawn: " + drawn());
    // A row is taken as 16 units above and below the centre of its text: a text centred at 300
    // searches from 284 to 316 over the full width. Rows drawn closer together than this could
    // give a neighbour's button.
    const toolkit::ItemRect band{-FLT_MAX, row->center_y() - 16.0f, FLT_MAX, row->center_y() + 16.0f};
    press(find_clickable(label, band), false,
          "the row of \"" + std::string(row_text) + "\" has no \"" + std::string(label) + "\"", at);
}

std::optional<toolkit::ItemRect> JourneyTest::find_clickable(std::string_view label,
                                                              const toolkit::ItemRect& region) const {
    if (auto whole = window_->find_in(label, region)) return whole;
    // A symbol before the words is drawn in a font of its own: the words alone are the button's
    // text as the driver reads it.
    std::string_view rest = label;
    // Drops one leading word per pass and tries what is left. "●  Record" is tried whole, then as
    // "  Record", and then ends because no further word follows. A longer label can therefore
    // match a button that reads only its last words, so labels should be distinct in their
    // endings.
    for (;;) {
        const auto first = rest.find_first_not_of(' ');
        if (first == std::string_view::npos) return std::nullopt;
        const auto blank = rest.find(' ', first);
        if (blank == std::string_view::npos) return std::nullopt;
        rest = rest.substr(blank);
        if (rest.find_first_not_of(' ') == std::string_view::npos) return std::nullopt;
        if (auto words = window_->find_in(rest, region)) return words;
    }
}

void JourneyTest::type_into(std::string_view box, std::string_view text, std::size_t old_length, const Where& at) {
    if (!window().click(box)) fail_step(at, "no text box " + std::string(box) + "; drawn: " + drawn());
    // Callers pass the size of the form's string, which counts bytes and so is at least the number
    // of characters; surplus presses meet an empty box.
    if (old_length > 0) {
        window().press_key(toolkit::Key::End);
        for (std::size_t i = 0; i < old_length; ++i) window().press_key(toolkit::Key::Backspace);
    }
    window().type_text(text);
}

void JourneyTest::enter_number(std::string_view field, std::string_view value, const Where& at) {
    if (!window().double_click(field)) fail_step(at, "no number field " + std::string(field) + "; drawn: " + drawn());
    window().press_key(toolkit::Key::End);
    // Ten presses clear a value of up to ten characters, so the caller need not know the old one.
    // Enter then commits the new value.
    for (int i = 0; i < 10; ++i) window().press_key(toolkit::Key::Backspace);
    window().type_text(value);
    window().press_key(toolkit::Key::Enter);
}

// The driver ends a drawn text where the font changes (a symbol before a word) or more than one
// blank stands: a text is also found as several drawn one after the other.
bool JourneyTest::shows(std::string_view text) const {
    const std::string want = without_blanks(text);
    if (want.empty()) return false;
    std::vector<std::string> texts = window_->visible_texts();
    // Tries each drawn text as the start of a run. For "●  Record" the wanted text is "●Record",
    // which the neighbours "●" and "Record" make together. The run has to end exactly with the
    // wanted text, so "News" is not found in a drawn "News at Ten".
    for (std::size_t i = 0; i < texts.size(); ++i) {
        std::string joined;
        for (std::size_t j = i; j < texts.size() && joined.size() < want.size(); ++j) {
            joined += without_blanks(texts[j]);
            if (joined == want) return true;
            // Stops as soon as the joined text is no longer a beginning of the wanted one, since
            // adding more cannot mend it.
            if (want.compare(0, joined.size(), joined) != 0) break;
        }
    }
    return false;
}

bool JourneyTest::shows_part(std::string_view text) const {
    const std::string want = without_blanks(text);
    std::vector<std::string> texts = window_->visible_texts();
    for (std::size_t i = 0; i < texts.size(); ++i) {
        std::string joined;
        // Here the match may start and end inside a text, so no early stop is possible; a run of
        // eight texts bounds the search instead. A wanted text spread over more pieces is not
        // found.
        for (std::size_t j = i; j < texts.size() && j < i + 8; ++j) {
            joined += without_blanks(texts[j]);
            if (joined.find(want) != std::string::npos) return true;
        }
    }
    return false;
}

void JourneyTest::see(std::string_view text, const Where& at) {
    if (!shows(text)) fail_step(at, "not drawn: \"" + std::string(text) + "\"; drawn: " + drawn());
}

void JourneyTest::see_part(std::string_view text, const Where& at) {
    if (!shows_part(text)) fail_step(at, "not drawn: \"" + std::string(text) + "\"; drawn: " + drawn());
}

void JourneyTest::do_not_see(std::string_view text, const Where& at) {
    // Looks for the whole text, so this passes while a longer drawn text merely contains it. It
    // runs no frame of its own and judges the last one.
    if (shows(text)) fail_step(at, "drawn, but should not be: \"" + std::string(text) + "\"");
}

std::string JourneyTest::drawn() const {
    std::string s;
    // Failure messages call this even when no window is open.
    if (!window_) return s;
    for (const auto& t : window_->visible_texts()) s += "'" + t + "' ";
    return s;
}

void JourneyTest::wait_to_see(std::string_view text, std::chrono::milliseconds limit, const Where& at) {
    wait_for([&] { return shows(text); }, "\"" + std::string(text) + "\"", limit, at);
}

void JourneyTest::wait_to_see_part(std::string_view text, std::chrono::milliseconds limit, const Where& at) {
    wait_for([&] { return shows_part(text); }, "\"" + std::string(text) + "\"", limit, at);
}

void JourneyTest::wait_for_job(const Where& at) {
    // A quick job may have reported already within the frames of the click.
    wait_for([&] { return !app().busy; }, "the background job", 30s, at);
}

std::vector<std::string> JourneyTest::played(const Where& at) {
    const fs::path file = root_ / "player-args.txt";
    wait_for([&] { return fs::exists(file); }, "the player to start", 10s, at);
    std::vector<std::string> args = test::read_lines(file);
    // Removing the file makes the next call wait for a new start of the player rather than read
    // the old arguments again.
    fs::remove(file);
    return args;
}

void JourneyTest::import_playlist(const fs::path& playlist, std::string_view name, const Where& at) {
    go_to("Providers", at);
    click("M3U playlist", at);
    // The length comes from the form's current value, so a name left there by an earlier import is
    // deleted before typing.
    type_into("Name box", name, app().provider_form.name.size(), at);
    type_into("Playlist box", playlist.string(), app().provider_form.playlist.size(), at);
    click(" Import ", at);
    wait_for_job(at);
    see_part(std::string(name) + " imported: ", at);
}

void JourneyTest::import_xtream(const std::string& server, std::string_view name, std::string_view username,
                                std::string_view password, const Where& at) {
    go_to("Providers", at);
    click("Xtream Codes", at);
    ProviderForm& form = app().provider_form;
    type_into("Name box", name, form.name.size(), at);
    type_into("Server box", server, form.server.size(), at);
    type_into("Username box", username, form.username.size(), at);
    type_into("Password box", password, form.password.size(), at);
    click(" Test login ", at);
    // The login test is a background job too: it has to report before its result can be checked
    // and before Import is clicked.
    wait_for_job(at);
    see_part("Login successful.", at);
    click(" Import ", at);
    wait_for_job(at);
    see_part(std::string(name) + " imported: ", at);
}

void JourneyTest::import_guide(const std::string& guide, const Where& at) {
    go_to("Providers", at);
    type_into("Guide only box", guide, app().provider_form.guide.size(), at);
    click(" Import guide ", at);
    // Checks no result text, unlike the other imports, so the journey itself has to look at what
    // came of the guide.
    wait_for_job(at);
}

void JourneyTest::imported_earlier(const fs::path& playlist, const std::string& name, const Where& at) {
    if (window_) fail_step(at, "an earlier run, so before the program opens");
    App earlier = load_app_state([] {}, std::nullopt);
    Provider provider;
    provider.id = *take_next_id(earlier.library.next_id);
    provider.name = name;
    provider.kind = ProviderKind::M3u;
    provider.playlist_url = playlist.string();
    provider.enabled = true;
    // The job is called directly on this thread, so it has finished when its result is applied and
    // no frames are needed.
    apply_job_result(earlier, import_provider_job(provider)());
    // The status must begin with this text; a failed import leaves another message, which is
    // passed on in the failure.
    if (earlier.status.find(name + " imported: ") != 0) fail_step(at, "the earlier import: " + earlier.status);
}

void JourneyTest::choose_settings(const fs::path& player, const fs::path& recordings, const fs::path& downloads,
                                  const Where& at) {
    go_to("Settings", at);
    Settings& form = app().settings_form;
    type_into("Recording folder box", recordings.string(), form.recording_folder.size(), at);
    type_into("Download folder box", downloads.string(), form.download_folder.size(), at);
    type_into("Media player box", player.string(), form.external_player_path.size(), at);
    click("  Save  ", at);
    see("Settings saved.", at);
}

void JourneyTest::hide_ffmpeg() {
    const fs::path empty = root_ / "no-ffmpeg";
    fs::create_directories(empty);
    // Only programs looked up after this call are affected; the next journey's SetUp sets PATH
    // again.
    env_.set("PATH", empty.c_str());
}

void JourneyTest::use_zone_with_local_second(int second, std::chrono::seconds after) {
    const std::int64_t at = unix_now() + after.count();
    // The inner remainder can be negative, so 60 is added and the remainder taken again. For
    // second 5 and a time at 50 past the minute: 5 - 50 = -45, which becomes 15, and 50 + 15 reads
    // as 5 in the next minute.
    const std::int64_t offset = ((second - at % 60) % 60 + 60) % 60;
    // POSIX zones count west of Greenwich as positive: "-0:0:37" is 37 seconds ahead of UTC.
    env_.set("TZ", ("JNY-0:00:" + std::string(offset < 10 ? "0" : "") + std::to_string(offset)).c_str());
}

}  // namespace morvane::journey
