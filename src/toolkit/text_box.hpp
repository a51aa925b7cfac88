#pragma once
// A single-line text box bound to a std::string (ImGui's own boxes take fixed char buffers).
// UI thread, inside a frame.
#include <string>

namespace morvane::toolkit {

struct TextBoxOptions {
    float width = 0.0f;          // 0: ImGui's default item width
    const char* hint = nullptr;  // grey text shown while the box is empty
    bool password = false;       // characters masked
};

// `id` is an ImGui label ("##name" for a box without a visible label). True when the text changed.
bool text_box(const char* id, std::string& text, const TextBoxOptions& options = {});

}  // namespace morvane::toolkit
