#include "toolkit/text_box.hpp"

#include <imgui.h>

namespace morvane::toolkit {
namespace {

// ImGui writes into the buffer it was given and asks for more room through this callback.
int grow(ImGuiInputTextCallbackData* data) {
    if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
        auto* text = static_cast<std::string*>(data->UserData);
        text->resize(static_cast<std::size_t>(data->BufTextLen));
        data->Buf = text->data();
    }
    return 0;
}

}  // namespace

bool text_box(const char* id, std::string& text, const TextBoxOptions& options) {
    ImGuiInputTextFlags flags = ImGuiInputTextFlags_CallbackResize;
    if (options.password) flags |= ImGuiInputTextFlags_Password;
    if (options.width > 0.0f) ImGui::SetNextItemWidth(options.width);
    // capacity() + 1 bytes are writable: the string keeps room for its terminating zero.
    return ImGui::InputTextWithHint(id, options.hint ? options.hint : "", text.data(), text.capacity() + 1, flags,
                                    grow, &text);
}

}  // namespace morvane::toolkit
