#pragma once
// Texts of any length, cut to what their area can show before ImGui lays them out: ImGui measures
// and draws every glyph it is given, in one mesh per call, so a provider's 20,000-character name
// would cost the whole text every frame and overflow the 16-bit vertex indices of its draw list.
// What they return is in the drawable form of toolkit/text.hpp (stand-ins for characters above U+FFFF).
// Each cut costs what the area shows, not the text's length. UI thread, inside a frame.
#include <cstddef>
#include <string>
#include <string_view>

struct ImFont;

namespace morvane::toolkit {

// At most this many characters of one text are ever handed to ImGui (four vertices each, well
// inside one draw list's 65,536).
inline constexpr std::size_t kMaxDrawnCharacters = 12'000;
// The line cap of bounded_text when none is given: more than a panel's description ever needs.
inline constexpr int kDefaultTextLines = 60;
// The cap for a wrapped name or title, and for a plot or description above a panel's buttons.
inline constexpr int kTitleLines = 6;
inline constexpr int kDescriptionLines = 30;

// The text on one line: each line break ("\r\n" counts as one) and every other control character
// shown as a space, and nothing after the first character that reaches past `width` (the rest
// would be clipped anyway). `font` and `size` default to the current ones.
std::string one_line_text(std::string_view text, float width, const ImFont* font = nullptr, float size = 0.0f);
// The same line without a copy where it can: a view of `text` itself when the line is the text's
// start unchanged, else of `buffer`, which holds it.
std::string_view one_line_view(std::string_view text, float width, std::string& buffer, const ImFont* font = nullptr,
                               float size = 0.0f);

// A label of one line at the cursor, as one_line_text cut to what is visible of the window from the
// cursor rightwards.
void one_line_label(std::string_view text);

// What ImGui::TextUnformatted would draw of the text at the cursor, in the current font, cut to at
// most `max_lines` lines (wrapped lines when a wrap position is pushed, else each line cut to the
// visible width); the last line kept ends in "…" when anything was left out. A NUL ends the text.
std::string bounded_text_cut(std::string_view text, int max_lines = kDefaultTextLines);
// Draws it.
void bounded_text(std::string_view text, int max_lines = kDefaultTextLines);

// The same cut for a text wrapped at `wrap_width` (0: not wrapped, each line cut at `visible_width`).
std::string lines_that_fit(std::string_view text, float wrap_width, float visible_width, int max_lines,
                           const ImFont* font = nullptr, float size = 0.0f);

}  // namespace morvane::toolkit
