/*
 * Draws small immediate-mode controls and keeps what they must remember between frames in the
 * ImGui storage of the window that holds them. Since drawing happens on events, animated or
 * resizing controls ask for further frames through the current FrameState, which collects an
 * immediate request and the shortest delay. The scroll helpers work on the next child window, so
 * they must run before it begins.
 */
#include "toolkit/controls.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <imgui.h>
#include <imgui_internal.h>

#include "toolkit/frame_state.hpp"

namespace morvane::toolkit {

namespace detail {
// Returns a reference to the one static pointer, so the same call serves to read it and to set it.
// It is null until set, and the request functions then do nothing.
FrameState*& current_frame() {
    static FrameState* frame = nullptr;
    return frame;
}
}  // namespace detail

void request_next_frame() {
    if (detail::FrameState* fs = detail::current_frame()) fs->repaint = true;
}

void request_frame_after(int milliseconds) {
    detail::FrameState* fs = detail::current_frame();
    if (!fs) return;
    const std::chrono::milliseconds delay(std::max(milliseconds, 0));
    // The shortest delay wins: requests for 200 and then 50 leave 50, and a later 200 changes
    // nothing. A negative delay counts as 0.
    fs->repaint_after = fs->repaint_after ? std::min(*fs->repaint_after, delay) : delay;
}

void spinner() {
    const float size = ImGui::GetTextLineHeight();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(size, size));
    const ImVec2 centre(at.x + size * 0.5f, at.y + size * 0.5f);
    // Six radians a second make a full turn in about 1.05 seconds. The arc spans 4.5 of the
    // circle's 6.28 radians, which leaves the gap.
    const float start = static_cast<float>(ImGui::GetTime()) * 6.0f;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->PathArcTo(centre, size * 0.4f, start, start + 4.5f, 24);
    draw->PathStroke(ImGui::GetColorU32(ImGuiCol_Text), false, 2.0f);
    request_frame_after(50);
}

void busy_bar(float width, float height) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(width, height));
    // Comes after the Dummy, so the layout has already advanced; an empty bar draws nothing and
    // asks for no frames.
    if (width <= 0.0f || height <= 0.0f) return;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const float rounding = height * 0.5f;
    draw->AddRectFilled(at, ImVec2(at.x + width, at.y + height), to_imgui(current_theme().extreme_bg), rounding);
    // A block a quarter of the width long crosses the bar once a second and a half.
    const float block = std::max(width * 0.25f, height);
    const double period = 1.5;
    const float phase = static_cast<float>(std::fmod(ImGui::GetTime(), period) / period);
    // The block starts just outside the left edge and ends just outside the right one. With width
    // 200 and block 50, phase 0 puts its left at -50, phase 0.5 at 75 and phase 1 at 200. The two
    // lines below cut it to the bar.
    const float left = at.x - block + phase * (width + block);
    const float x0 = std::max(left, at.x);
    const float x1 = std::min(left + block, at.x + width);
    if (x1 > x0) {
        draw->AddRectFilled(ImVec2(x0, at.y), ImVec2(x1, at.y + height), to_imgui(current_theme().selection_fill),
                            rounding);
    }
    request_next_frame();
}

void fit_scroll_area(const char* id, float max_height, const std::function<void()>& body, bool border, float width,
                     bool sideways) {
    // Fetched before BeginChild, so the height is kept in the parent window's storage; inside the
    // child the same call would give the child's own.
    ImGuiStorage* storage = ImGui::GetStateStorage();
    const ImGuiID key = ImGui::GetID(id);
    const float measured = storage->GetFloat(key, -1.0f);
    // The default of -1 marks an area not measured yet, which starts one text line high.
    float height = measured < 0.0f ? ImGui::GetTextLineHeightWithSpacing() : measured;
    if (max_height > 0.0f) height = std::min(height, max_height);
    // BeginChild reads a height of 0 as "fill the rest", so the height never drops below 1.
    height = std::max(height, 1.0f);
    float content = 0.0f;
    if (ImGui::BeginChild(id, ImVec2(width, height), border, sideways ? ImGuiWindowFlags_HorizontalScrollbar : 0)) {
        body();
        // The cursor stands one item gap below the last item; the bottom padding equals the top one.
        content = ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y + ImGui::GetCursorStartPos().y;
        if (ImGui::GetCurrentWindow()->ScrollbarX) content += ImGui::GetStyle().ScrollbarSize;
    }
    ImGui::EndChild();
    content = std::max(std::ceil(content), 1.0f);
    // Only a changed height asks for another frame; otherwise an idle list would keep redrawing.
    // Rounding up above keeps the stored height a whole number.
    if (content != measured) {
        storage->SetFloat(key, content);
        request_next_frame();  // settles at the new height in the next frame
    }
}

void push_text_wrap_at_edge() { ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x); }

void vertical_wheel_area(const char* id, float width, float height, int flags, const std::function<void()>& body) {
    const bool open = ImGui::BeginChild(id, ImVec2(width, height), false,
                                        flags | ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_HorizontalScrollbar);
    if (open) {
        const ImGuiIO& io = ImGui::GetIO();
        // io.MouseWheel is the vertical wheel as the device gave it, before ImGui turns Shift+wheel
        // into a sideways scroll; the horizontal wheel (MouseWheelH) is not taken at all.
        if (io.MouseWheel != 0.0f && ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows)) {
            // Five font sizes, but at most about two thirds of the area, so that some rows stay in
            // view: with font size 16 a notch moves 80, or 60 in an area 90 high.
            const float step = std::floor(std::min(5.0f * ImGui::GetFontSize(), ImGui::GetWindowHeight() * 0.67f));
            ImGui::SetScrollY(std::clamp(ImGui::GetScrollY() - io.MouseWheel * step, 0.0f, ImGui::GetScrollMaxY()));
        }
        body();
    }
    // EndChild is due whatever BeginChild returned, so it stands outside the condition.
    ImGui::EndChild();
}

void scroll_next_area_home(bool horizontal, bool vertical) {
    if (!horizontal && !vertical) return;
    const ImGuiNextWindowData& next = ImGui::GetCurrentContext()->NextWindowData;
    // A negative offset leaves that axis alone; an earlier call for the other axis is kept.
    ImVec2 scroll = (next.Flags & ImGuiNextWindowDataFlags_HasScroll) ? next.ScrollVal : ImVec2(-1.0f, -1.0f);
    if (horizontal) scroll.x = 0.0f;
    if (vertical) scroll.y = 0.0f;
    ImGui::SetNextWindowScroll(scroll);
}

bool scroll_home_on_change(const char* id, std::string_view inputs, bool horizontal, bool vertical) {
    // The id serves as the seed of a second hash, so this entry does not collide with the height
    // that fit_scroll_area stores under the plain id in the same window.
    const ImGuiID key = ImHashStr("##scroll inputs", 0, ImGui::GetID(id));
    const int hash = static_cast<int>(ImHashData(inputs.data(), inputs.size(), 0));
    // GetIntRef inserts the current hash when the key is new, so the first call finds them equal
    // and returns false.
    int* stored = ImGui::GetStateStorage()->GetIntRef(key, hash);
    if (*stored == hash) return false;
    *stored = hash;
    scroll_next_area_home(horizontal, vertical);
    return true;
}

CentredRow::CentredRow(float height) : height_(height) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    start_x_ = at.x;
    top_y_ = at.y;
}

// Goes back to the row's top left and reserves the full height, so the next line's position does
// not depend on how tall the items were or which came last.
CentredRow::~CentredRow() {
    ImGui::SetCursorScreenPos(ImVec2(start_x_, top_y_));
    ImGui::Dummy(ImVec2(0.0f, height_));
}

// Call it before each item. SameLine supplies the x after the previous item, and y is then counted
// from the row's top, not from that item: in a row of 34, an item of 20 stands 7 down. An item
// taller than the row starts at its top.
void CentredRow::next(float item_height) {
    if (!first_) ImGui::SameLine();
    first_ = false;
    const float x = ImGui::GetCursorScreenPos().x;
    ImGui::SetCursorScreenPos(ImVec2(x, top_y_ + std::max((height_ - item_height) * 0.5f, 0.0f)));
}

float CentredRow::text_height() { return ImGui::GetTextLineHeight(); }

}  // namespace morvane::toolkit
