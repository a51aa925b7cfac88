// Cutting texts to their area: one line with control characters shown as spaces, wrapped lines
// capped with an ellipsis, and every cut bounded whatever the text's length.
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <functional>
#include <string>

#include "toolkit/headless.hpp"
#include "toolkit/text_fit.hpp"

namespace tk = morvane::toolkit;

namespace {

// Runs the body inside a frame of a headless window, with the default font current.
void in_frame(const std::function<void()>& body) {
    // Text can be measured only while ImGui has a current font, hence the frame around the body.
    // The body is a lambda of its own, so a failing ASSERT inside it leaves the body but not the
    // test that called in_frame.
    tk::HeadlessWindow window;
    window.start(tk::make_app([&](tk::Frame&) {
        ImGui::Begin("text");
        body();
        ImGui::End();
    }));
    window.run_frame();
}

// Passing the end pointer makes ImGui measure NUL bytes inside the text instead of stopping there.
// CalcTextSize rounds the width up to a whole pixel.
float width_of(const std::string& text) { return ImGui::CalcTextSize(text.data(), text.data() + text.size()).x; }

float wrapped_height(const std::string& text, float wrap) {
    // The false keeps text after "##" in the measurement. Dividing the result by the line height
    // gives the number of wrapped lines.
    return ImGui::CalcTextSize(text.data(), text.data() + text.size(), false, wrap).y;
}

TEST(OneLineText, ControlCharactersBecomeSpacesAndTheLineStopsPastTheWidth) {
    in_frame([] {
        const struct {
            const char* shows;
            // std::string with an explicit length, so that a text can hold a NUL. Some literals
            // are split because a hex escape would otherwise swallow a following letter such as
            // "b" as another digit.
            std::string text, line;
        } cases[] = {
            {"a line break", "Line\nbreak", "Line break"},
            {"a Windows line break is one", "Win\r\nbreak", "Win break"},
            {"a lone carriage return", "Old\rMac", "Old Mac"},
            {"a tab", "Tab\tname", "Tab name"},
            {"other C0 controls and DEL", std::string("a\x01" "b\x1b" "c\x7f", 6), "a b c "},
            {"a NUL inside", std::string("nul\0here", 8), "nul here"},
            {"C1 next-line and the line separator", "x\xC2\x85y\xE2\x80\xA8z", "x y z"},
            {"no control: unchanged", "BBC One HD • 中文", "BBC One HD • 中文"},
            {"empty", "", ""},
        };
        // At 1000 pixels none of these short texts is cut, so only the replacement of control
        // characters is under test.
        for (const auto& c : cases) EXPECT_EQ(tk::one_line_text(c.text, 1000.0f), c.line) << c.shows;

        const std::string huge(1'000'000, 'w');
        const std::string cut = tk::one_line_text(huge, 100.0f);
        EXPECT_GT(width_of(cut), 100.0f) << "reaches the edge, so clipping shows the same pixels";
        // All characters are the same, so dropping the first measures the same as dropping the
        // last, the one that crossed the edge.
        EXPECT_LE(width_of(cut.substr(1)), 100.0f) << "one character past it at most";
        // Even with no width one character is kept, in line with the rule of going just past the
        // edge.
        EXPECT_EQ(tk::one_line_text(huge, 0.0f).size(), 1u);
        // Characters without width cannot run on for ever either.
        std::string marks;
        for (int i = 0; i < 100'000; ++i) marks += "\xCC\x81";  // U+0301 combining acute
        // Each mark takes 2 bytes and adds no width, so width alone would never end the loop. The
        // limit here is 2 × 100 + 16 = 216 characters, or 432 bytes out of 200,000.
        EXPECT_LE(tk::one_line_text(marks, 100.0f).size(), 2u * (2 * 100 + 16));
    });
}

// Unrounded, as the cut adds the advances up.
float advances_of(std::string_view text) {
    // FLT_MAX sets no width limit and 0 turns wrapping off, so this is the plain sum of the
    // advances.
    return ImGui::GetFont()->CalcTextSizeA(ImGui::GetFontSize(), FLT_MAX, 0.0f, text.data(), text.data() + text.size()).x;
}

// The text without its last UTF-8 character.
std::string without_last_character(std::string text) {
    while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) text.pop_back();
    // The loop has removed the continuation bytes and this removes the lead byte: for C3 A9, A9
    // goes first and then C3. A stray continuation byte at the end would take the character before
    // it along, so callers should pass well-formed text.
    if (!text.empty()) text.pop_back();
    return text;
}

TEST(OneLineText, PlainLinesAreCutAsLinesWithControlCharactersAreAndNotCopied) {
    in_frame([] {
        // A tab is shown as a space: the line with tabs takes the general cut, the one with spaces
        // the plain one, and both must keep the same characters at every width.
        const std::string plain[] = {
            "Beyond The Line 10:25–11:45 AM",
            "ΑΠΟΚΑΛΥΨΕΙΣ και ΡΟΥΚ ΖΟΥΚ • 中文字幕 ☆",
            "Ends in a wide character past the cut 😀",
            "Ends in a stray byte past the cut \x85",
            "Ends in a byte no character starts with past the cut \xF5",
            "Ends in an overlong slash past the cut \xC0\xAF",
        };
        for (const std::string& text : plain) {
            std::string tabbed = text;
            std::replace(tabbed.begin(), tabbed.end(), ' ', '\t');
            // For the texts without this phrase find returns npos, so the stricter checks below
            // apply to them at every width.
            const std::size_t sure = text.find(" past the cut");  // what precedes it is plain
            // Starts below zero so that negative and zero widths are covered, then moves one pixel
            // at a time through every possible cut.
            for (float w = -1.0f; w <= 420.0f; w += 1.0f) {
                const std::string line = tk::one_line_text(text, w);
                EXPECT_EQ(tk::one_line_text(tabbed, w), line) << text << " at " << w;
                std::string buffer;
                const std::string_view view = tk::one_line_view(text, w, buffer);
                EXPECT_EQ(view, line) << text << " at " << w;
                // Once the line reaches the odd ending it may have been rewritten into the buffer,
                // so the checks on the text's own bytes no longer apply.
                if (line.size() > sure) continue;
                EXPECT_EQ(view.data(), text.data()) << "the text's own bytes: " << text << " at " << w;
                EXPECT_TRUE(text.starts_with(line));
                if (line.size() < text.size()) {
                    EXPECT_GT(advances_of(line), w) << "reaches past the width";
                }
                // At a width of -1 one character is still kept; without it the line is empty and
                // measures 0, hence the lower bound of 0.
                EXPECT_LE(advances_of(without_last_character(line)), std::max(w, 0.0f)) << "by one character at most";
            }
        }
        std::string buffer;
        const std::string_view changed = tk::one_line_view("Line\nbreak", 1000.0f, buffer);
        EXPECT_EQ(changed, "Line break");
        // A changed line lives in the caller's buffer, so the view is good only while that buffer
        // exists and is not modified.
        EXPECT_EQ(changed.data(), buffer.data());
    });
}

TEST(LinesThatFit, WrappedTextsKeepTheirFirstLinesAndEndInAnEllipsis) {
    in_frame([] {
        const float line = ImGui::GetTextLineHeight();
        std::string words;
        while (words.size() < 1'000'000) words += "consectetur adipiscing élan 中文字幕 ";
        // 300 pixels hold several words, while 41 is narrower than "consectetur", so words have to
        // be broken too.
        for (const float wrap : {300.0f, 41.0f}) {
            const std::string cut = tk::lines_that_fit(words, wrap, wrap, 5);
            ASSERT_TRUE(cut.ends_with("…")) << wrap;
            // The ellipsis is three bytes in UTF-8; the assertion above ensures that they are
            // there to be removed.
            const std::string kept = cut.substr(0, cut.size() - std::string_view("…").size());
            EXPECT_TRUE(words.starts_with(kept)) << wrap;
            EXPECT_FLOAT_EQ(wrapped_height(cut, wrap), 5 * line) << "the ellipsis fits on the fifth line: " << cut;
        }
        // A word longer than the width is broken, as ImGui breaks it.
        const std::string solid(1'000'000, 'x');
        const std::string cut = tk::lines_that_fit(solid, 200.0f, 200.0f, 3);
        EXPECT_FLOAT_EQ(wrapped_height(cut, 200.0f), 3 * line);
        // Three lines of 200 pixels are 600 pixels of text, so a limit of 300 bytes allows an
        // average of 2 pixels per letter and still proves that the million was cut.
        EXPECT_LT(cut.size(), 300u);

        const struct {
            const char* shows;
            std::string text;
            int lines;
        } unchanged[] = {
            {"short", "News at six", 1},
            {"exactly the lines allowed", "one\ntwo\nthree", 3},
            {"a trailing line break adds no line", "one\ntwo\n", 2},
            {"blanks after the last wrap", "consectetur adipiscing       ", 1},
        };
        for (const auto& c : unchanged) EXPECT_EQ(tk::lines_that_fit(c.text, 300.0f, 300.0f, c.lines), c.text) << c.shows;
        // The ellipsis joins the last line kept and the line break after "two" is dropped, so the
        // result stays at two lines.
        EXPECT_EQ(tk::lines_that_fit("one\ntwo\nthree\nfour", 300.0f, 300.0f, 2), "one\ntwo…");
        // Here a NUL ends the text, unlike in one_line_text, which shows it as a space.
        EXPECT_EQ(tk::lines_that_fit(std::string("kept\0dropped", 12), 300.0f, 300.0f, 5), "kept") << "a NUL ends it";
    });
}

TEST(LinesThatFit, UnwrappedLinesAreEachCutAtTheVisibleWidth) {
    in_frame([] {
        const std::string wide(300'000, 'w');
        const std::string three = wide + "\n" + wide + "\n" + wide;
        // A wrap of 0 means no wrapping; each line is then cut on its own at the visible width of
        // 100.
        const std::string cut = tk::lines_that_fit(three, 0.0f, 100.0f, 10);
        const std::string first = cut.substr(0, cut.find('\n'));
        EXPECT_EQ(std::count(cut.begin(), cut.end(), '\n'), 2) << "all three lines";
        EXPECT_GT(width_of(first), 100.0f);
        EXPECT_LE(width_of(first.substr(1)), 100.0f);
        // The ellipsis marks lines left out at the bottom. All three fit under the cap of 10, so
        // none is added.
        EXPECT_FALSE(cut.ends_with("…")) << "cut at the edge, nothing hidden below";

        std::string many;
        for (int i = 0; i < 1000; ++i) many += "line " + std::to_string(i) + "\n";
        EXPECT_EQ(tk::lines_that_fit(many, 0.0f, 500.0f, 3), "line 0\nline 1\nline 2…");
    });
}

TEST(BoundedText, NoTextHandsImGuiMoreThanItsBudget) {
    in_frame([] {
        std::string words;
        while (words.size() < 1'000'000) words += "ab ";
        // Pushed on the current ImGui window for the call that follows, and popped right after so
        // that the stack is balanced when the frame ends.
        ImGui::PushTextWrapPos(100'000.0f);  // a wrap so wide that the line cap never bites
        const std::string cut = tk::bounded_text_cut(words, 1'000);
        ImGui::PopTextWrapPos();
        // The 3 allows for the bytes of the ellipsis added after the last character kept.
        EXPECT_LE(cut.size(), tk::kMaxDrawnCharacters + 3);
        EXPECT_TRUE(cut.ends_with("…"));
    });
}

}  // namespace
