#include "toolkit/headless.hpp"

#include <utility>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <utility>

#include "common/ascii_text.hpp"
#include "toolkit/draw_text.hpp"
#include "toolkit/fonts.hpp"
#include "toolkit/fonts_internal.hpp"
#include "toolkit/frame_state.hpp"
#include "toolkit/item_label.hpp"
#include "toolkit/item_registry.hpp"
#include "toolkit/layout_watch.hpp"

namespace morvane::toolkit {

namespace detail {
std::vector<NamedItem>*& named_items() {
    // Each thread has its own pointer. run_frame sets it around update_frame, and while it is null
    // label_last_item does nothing.
    static thread_local std::vector<NamedItem>* items = nullptr;
    return items;
}
}  // namespace detail

void label_last_item(std::string_view name) {
    std::vector<detail::NamedItem>* items = detail::named_items();
    if (!items) return;
    ImGuiWindow* window = ImGui::GetCurrentWindowRead();
    if (!window) return;
    const ImRect clip = window->ClipRect;
    const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    ItemRect r{std::max(a.x, clip.Min.x), std::max(a.y, clip.Min.y), std::min(b.x, clip.Max.x),
               std::min(b.y, clip.Max.y), clip.Contains(ImRect(a, b))};
    if (r.max_x <= r.min_x || r.max_y <= r.min_y) return;  // scrolled out of sight
    items->push_back({std::string(name), r});
}

namespace {

// A window drawn in the last frame by the id its code gave it: a top-level window is named by its
// id, a child window "{parent}/{id}_{8 hex digits}".
ImGuiWindow* drawn_window(std::string_view area_id) {
    const std::string part = "/" + std::string(area_id) + "_";
    for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) {
        if (!w->Active) continue;
        const std::string_view name = w->Name;
        const std::size_t at = name.rfind(part);
        if (name == area_id || (at != name.npos && name.size() == at + part.size() + 8)) return w;
    }
    return nullptr;
}

// Labels compare without their blanks and without ImGui's hidden "##" part.
std::string normalized(std::string_view label) {
    // "Start##run" is compared as "Start".
    if (auto hidden = label.find("##"); hidden != std::string_view::npos) label = label.substr(0, hidden);
    std::string drawable = drawable_text(label);
    std::string out;
    for (char c : drawable)
        if (!is_ascii_space(c)) out.push_back(c);
    return out;
}

// The constructor maps these keys and run_frame refreshes them. A new Key has to be added here as
// well as in imgui_key, or its presses never reach ImGui.
constexpr Key kKeys[] = {Key::Enter, Key::Tab, Key::Backspace, Key::Delete, Key::Escape, Key::Left,
                         Key::Right, Key::Up,  Key::Down,      Key::Home,   Key::End};

ImGuiKey imgui_key(Key k) {
    switch (k) {
        case Key::Enter:
            return ImGuiKey_Enter;
        case Key::Tab:
            return ImGuiKey_Tab;
        case Key::Backspace:
            return ImGuiKey_Backspace;
        case Key::Delete:
            return ImGuiKey_Delete;
        case Key::Escape:
            return ImGuiKey_Escape;
        case Key::Left:
            return ImGuiKey_LeftArrow;
        case Key::Right:
            return ImGuiKey_RightArrow;
        case Key::Up:
            return ImGuiKey_UpArrow;
        case Key::Down:
            return ImGuiKey_DownArrow;
        case Key::Home:
            return ImGuiKey_Home;
        case Key::End:
            return ImGuiKey_End;
    }
    // Reached only by a value without a case above, which then acts as Enter.
    return ImGuiKey_Enter;
}

}  // namespace

struct HeadlessWindow::Impl {
    HeadlessOptions options;
    ImGuiContext* ctx = nullptr;
    std::shared_ptr<detail::RepaintState> repaint = std::make_shared<detail::RepaintState>();
    std::unique_ptr<Application> app;
    bool shut_down = false;
    bool closed = false;
    bool pending_close = false;
    std::optional<Image> pending_screenshot;
    std::uint64_t frames = 0;
    FrameRequests last;
    detail::LayoutWatch layout;

    // ImGui takes this position as "no mouse", so nothing is hovered until the first move_mouse.
    ImVec2 mouse{-FLT_MAX, -FLT_MAX};
    bool mouse_down = false;
    std::string typed;
    std::optional<Key> key_down;
    float wheel = 0.0f, wheel_h = 0.0f;
    bool shift = false;

    std::vector<detail::DrawnText> texts;
    std::vector<detail::NamedItem> named;

    void shutdown_app() {
        if (app && !shut_down) {
            // Set before the call, so an application that was shut down on closing is not shut
            // down again by the destructor.
            shut_down = true;
            ImGuiContext* prev = ImGui::GetCurrentContext();
            // Another context may be current, for example that of a second HeadlessWindow, so it
            // is put back afterwards.
            ImGui::SetCurrentContext(ctx);
            app->shutdown();
            ImGui::SetCurrentContext(prev);
        }
    }
};

HeadlessWindow::HeadlessWindow(HeadlessOptions options) : impl_(std::make_unique<Impl>()) {
    impl_->options = options;
    impl_->ctx = ImGui::CreateContext();
    ImGui::SetCurrentContext(impl_->ctx);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.DisplaySize = ImVec2(static_cast<float>(options.width), static_cast<float>(options.height));
    io.DeltaTime = 1.0f / 60.0f;
    // As the window's OpenGL 3.2+ renderer: a draw list may pass 65,536 vertices in pieces, but
    // no single mesh may, so a text too long for its draw list fails here as in the window.
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    for (Key k : kKeys)
        io.KeyMap[imgui_key(k)] = imgui_key(k);
    detail::fonts_attach_context();
}

HeadlessWindow::~HeadlessWindow() {
    // The application is shut down and destroyed before the context, which its code may still use.
    impl_->shutdown_app();
    impl_->app.reset();
    ImGui::DestroyContext(impl_->ctx);
}

RepaintHandle HeadlessWindow::repaint_handle() const {
    return RepaintHandle(impl_->repaint);
}

void HeadlessWindow::start(const AppFactory& factory) {
    ImGui::SetCurrentContext(impl_->ctx);
    start(factory(repaint_handle()));
}

void HeadlessWindow::start(std::unique_ptr<Application> app) {
    impl_->app = std::move(app);
    // Clearing both flags lets a window that has closed run frames again; the frame count goes on.
    impl_->shut_down = false;
    impl_->closed = false;
}

Application* HeadlessWindow::app() const {
    return impl_->app.get();
}
bool HeadlessWindow::closed() const {
    return impl_->closed;
}
std::uint64_t HeadlessWindow::frame_count() const {
    return impl_->frames;
}
const FrameRequests& HeadlessWindow::last_requests() const {
    return impl_->last;
}
void HeadlessWindow::request_close() {
    impl_->pending_close = true;
}
void HeadlessWindow::resize(int width, int height) {
    impl_->options.width = width;
    impl_->options.height = height;
}

bool HeadlessWindow::run_frame() {
    Impl& m = *impl_;
    if (m.closed) return false;
    ImGui::SetCurrentContext(m.ctx);
    if (detail::fonts_prepare_frame()) ImGui::GetIO().Fonts->SetTexID(reinterpret_cast<ImTextureID>(std::intptr_t{1}));

    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(static_cast<float>(m.options.width), static_cast<float>(m.options.height));
    io.DeltaTime = 1.0f / 60.0f;
    io.MousePos = m.mouse;
    io.MouseDown[0] = m.mouse_down;
    io.MouseWheel = std::exchange(m.wheel, 0.0f);
    io.MouseWheelH = std::exchange(m.wheel_h, 0.0f);
    io.KeyShift = m.shift;
    for (Key k : kKeys)
        io.KeysDown[imgui_key(k)] = m.key_down == k;
    if (!m.typed.empty()) {
        io.AddInputCharactersUTF8(m.typed.c_str());
        m.typed.clear();
    }

    detail::FrameState fs;
    fs.number = m.frames;
    fs.close_requested = m.pending_close;
    m.pending_close = false;
    fs.screenshot = std::move(m.pending_screenshot);
    m.pending_screenshot.reset();
    fs.repaint_state = m.repaint;
    m.repaint->pending.store(false);
    (void)m.repaint->take_deadline();

    ImGui::NewFrame();
    m.named.clear();
    detail::named_items() = &m.named;
    if (m.app) {
        Frame frame(fs);
        detail::CurrentFrameScope current(fs);
        m.app->update_frame(frame);
    }
    detail::named_items() = nullptr;
    ImGui::Render();
    m.texts = detail::drawn_texts(*ImGui::GetDrawData());

    m.last = FrameRequests{fs.close_requested,        fs.cancel_close, fs.close_window, fs.screenshot_requested,
                           fs.screenshot.has_value(), fs.repaint,      fs.repaint_after,
                           m.layout.wants_another_frame()};
    if (fs.screenshot_requested) {
        // No pixels are drawn without a GPU: the image has the window's size and one colour.
        Image img{m.options.width, m.options.height, {}};
        img.rgba.resize(static_cast<std::size_t>(img.width) * img.height * 4, 0);
        for (std::size_t i = 3; i < img.rgba.size(); i += 4)
            img.rgba[i] = 255;
        m.pending_screenshot = std::move(img);
    }
    if (fs.close_window) m.pending_close = true;
    ++m.frames;
    if (fs.close_requested && !fs.cancel_close) {
        m.closed = true;
        m.shutdown_app();
    }
    return true;
}

void HeadlessWindow::run_frames(int count) {
    for (int i = 0; i < count && run_frame(); ++i) {
    }
}

std::optional<ItemRect> HeadlessWindow::find(std::string_view label) const {
    return find_in(label, ItemRect{-FLT_MAX, -FLT_MAX, FLT_MAX, FLT_MAX});
}

std::optional<ItemRect> HeadlessWindow::find_in(std::string_view label, const ItemRect& region) const {
    const auto inside = [&](const ItemRect& r) {
        return r.center_x() >= region.min_x && r.center_x() <= region.max_x && r.center_y() >= region.min_y &&
               r.center_y() <= region.max_y;
    };
    const std::string want = normalized(label);
    // Labelled items come before drawn text, and the first match in labelling order wins.
    for (const detail::NamedItem& item : impl_->named)
        if ((item.name == label || normalized(item.name) == want) && inside(item.rect)) return item.rect;
    // The topmost layer that shows the text, and in it the first one drawn.
    const detail::DrawnText* best = nullptr;
    for (const detail::DrawnText& t : impl_->texts)
        if (normalized(t.text) == want && inside(t.rect) && (!best || t.layer > best->layer)) best = &t;
    if (!best) return std::nullopt;
    return best->rect;
}

std::vector<ItemRect> HeadlessWindow::find_all(std::string_view label) const {
    const std::string want = normalized(label);
    std::vector<ItemRect> found;
    for (const detail::NamedItem& item : impl_->named)
        if (item.name == label || normalized(item.name) == want) found.push_back(item.rect);
    for (const detail::DrawnText& t : impl_->texts)
        if (normalized(t.text) == want) found.push_back(t.rect);
    return found;
}

std::vector<std::pair<std::string, ItemRect>> HeadlessWindow::visible_items() const {
    std::vector<std::pair<std::string, ItemRect>> out;
    for (const detail::NamedItem& item : impl_->named)
        out.emplace_back("[" + item.name + "]", item.rect);
    for (const detail::DrawnText& t : impl_->texts)
        out.emplace_back(t.text, t.rect);
    return out;
}

std::optional<HeadlessWindow::ScrollArea> HeadlessWindow::scroll_area(std::string_view id) const {
    ImGuiContext* prev = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(impl_->ctx);
    std::optional<ScrollArea> found;
    if (const ImGuiWindow* w = drawn_window(id)) {
        const ImRect r = w->InnerClipRect;
        found = ScrollArea{{r.Min.x, r.Min.y, r.Max.x, r.Max.y}, w->InnerRect.Min.x, w->InnerRect.Min.y, w->Scroll.x,
                           w->Scroll.y, w->ScrollMax.x, w->ScrollMax.y, w->ScrollbarX, w->ScrollbarY};
    }
    ImGui::SetCurrentContext(prev);
    return found;
}

std::vector<std::string> HeadlessWindow::visible_texts() const {
    std::vector<std::string> out;
    // Brackets tell names given by label_last_item from text that was really drawn.
    for (const detail::NamedItem& item : impl_->named)
        out.push_back("[" + item.name + "]");
    for (const detail::DrawnText& t : impl_->texts)
        out.push_back(t.text);
    return out;
}

void HeadlessWindow::move_mouse(float x, float y) {
    impl_->mouse = ImVec2(x, y);
    run_frame();
}

void HeadlessWindow::wheel_at(float x, float y, float vertical, float horizontal, bool shift) {
    move_mouse(x, y);
    impl_->wheel = vertical;
    impl_->wheel_h = horizontal;
    impl_->shift = shift;
    run_frame();
    // The wheel is already back at zero, so this second frame scrolls nothing and only lets Shift
    // go.
    impl_->shift = false;
    run_frame();
}

void HeadlessWindow::click_at(float x, float y) {
    // The pointer arrives in a frame of its own, so the item is already hovered when the button
    // goes down.
    move_mouse(x, y);
    impl_->mouse_down = true;
    run_frame();
    impl_->mouse_down = false;
    run_frame();
    run_frame();
}

void HeadlessWindow::double_click_at(float x, float y) {
    move_mouse(x, y);
    // The second press comes two frames after the first, about 33 ms at the fixed step, well
    // within ImGui's default double-click time, and the pointer stays still.
    for (int i = 0; i < 2; ++i) {
        impl_->mouse_down = true;
        run_frame();
        impl_->mouse_down = false;
        run_frame();
    }
    run_frame();
}

bool HeadlessWindow::hover(std::string_view label) {
    auto r = find(label);
    if (!r) return false;
    move_mouse(r->center_x(), r->center_y());
    return true;
}

bool HeadlessWindow::click(std::string_view label) {
    auto r = find(label);
    if (!r) return false;
    // The position comes from the last frame and is not looked up again, so an item that moves on
    // hover can be missed.
    click_at(r->center_x(), r->center_y());
    return true;
}

bool HeadlessWindow::click_in(std::string_view label, const ItemRect& region) {
    auto r = find_in(label, region);
    if (!r) return false;
    click_at(r->center_x(), r->center_y());
    return true;
}

bool HeadlessWindow::double_click(std::string_view label) {
    auto r = find(label);
    if (!r) return false;
    double_click_at(r->center_x(), r->center_y());
    return true;
}

bool HeadlessWindow::type_into(std::string_view label, std::string_view text) {
    if (!click(label)) return false;
    type_text(text);
    // True means that the item was clicked, not that a field took the text.
    return true;
}

std::optional<ScrollOffset> HeadlessWindow::scroll_of(std::string_view area_id) const {
    ImGui::SetCurrentContext(impl_->ctx);
    const ImGuiWindow* w = drawn_window(area_id);
    if (!w) return std::nullopt;
    return ScrollOffset{w->Scroll.x, w->Scroll.y, w->ScrollMax.x, w->ScrollMax.y};
}

bool HeadlessWindow::scroll_area_to(std::string_view area_id, float x, float y) {
    ImGui::SetCurrentContext(impl_->ctx);
    ImGuiWindow* w = drawn_window(area_id);
    if (!w) return false;
    if (x >= 0.0f) {
        w->ScrollTarget.x = x;
        w->ScrollTargetCenterRatio.x = 0.0f;
        w->ScrollTargetEdgeSnapDist.x = 0.0f;
    }
    if (y >= 0.0f) {
        w->ScrollTarget.y = y;
        w->ScrollTargetCenterRatio.y = 0.0f;
        w->ScrollTargetEdgeSnapDist.y = 0.0f;
    }
    run_frame();
    return true;
}

void HeadlessWindow::type_text(std::string_view utf8) {
    // The text replaces any still waiting and is handed to ImGui whole in the next frame.
    impl_->typed = std::string(utf8);
    run_frame();
    run_frame();
}

void HeadlessWindow::press_key(Key key) {
    impl_->key_down = key;
    run_frame();
    // The release needs its own frame; otherwise pressing the same key twice would look like
    // holding it down.
    impl_->key_down.reset();
    run_frame();
    run_frame();
}

}  // namespace morvane::toolkit
