#include "toolkit/layout_watch.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <cfloat>
#include <cstring>

namespace morvane::toolkit::detail {
namespace {

class Hash {
public:
    void add(const void* data, std::size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) value_ = (value_ ^ bytes[i]) * 0x100000001b3ull;
    }
    void add(float f) { add(&f, sizeof f); }
    void add(ImVec2 v) {
        add(v.x);
        add(v.y);
    }
    std::uint64_t value() const { return value_; }

private:
    std::uint64_t value_ = 0xcbf29ce484222325ull;
};

}  // namespace

bool LayoutWatch::wants_another_frame() {
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    Hash hash;
    bool scroll_pending = false;
    for (const ImGuiWindow* w : g.Windows) {
        if (!w->Active) continue;  // windows not drawn in this frame keep their old values
        hash.add(&w->ID, sizeof w->ID);
        hash.add(w->Pos);
        hash.add(w->Size);
        hash.add(w->ContentSize);
        // What this frame's items reached: the content size the next frame lays the window out by.
        hash.add(ImVec2(w->DC.CursorMaxPos.x - w->DC.CursorStartPos.x, w->DC.CursorMaxPos.y - w->DC.CursorStartPos.y));
        hash.add(ImVec2(w->DC.IdealMaxPos.x - w->DC.CursorStartPos.x, w->DC.IdealMaxPos.y - w->DC.CursorStartPos.y));
        hash.add(w->Scroll);
        const unsigned char bars = static_cast<unsigned char>((w->ScrollbarX ? 1 : 0) | (w->ScrollbarY ? 2 : 0));
        hash.add(&bars, 1);
        if (w->ScrollTarget.x != FLT_MAX || w->ScrollTarget.y != FLT_MAX) scroll_pending = true;
    }
    const bool changed = hash.value() != last_ || scroll_pending;
    last_ = hash.value();
    if (!changed) {
        in_a_row_ = 0;
        return false;
    }
    if (in_a_row_ >= kMostInARow) return false;
    ++in_a_row_;
    return true;
}

}  // namespace morvane::toolkit::detail
