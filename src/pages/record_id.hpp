#pragma once
// A row's widget identity from a record id (64 bits, which ImGui's int form would cut), so two rows
// with the same text never share a button. Pair with ImGui::PopID().
#include <cstdint>

#include <imgui.h>

namespace morvane {

inline void push_record_id(std::uint64_t id) {
    const char* bytes = reinterpret_cast<const char*>(&id);
    ImGui::PushID(bytes, bytes + sizeof id);
}

}  // namespace morvane
