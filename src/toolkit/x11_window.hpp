#pragma once
// Internal to the toolkit: X11 details GLFW 3.3 has no call for. Kept apart because Xlib's macros
// (Status, None, Bool) clash with ordinary names elsewhere.
struct GLFWwindow;

namespace morvane::toolkit::detail {

// Keeps the window below other windows (_NET_WM_STATE_BELOW): before it is mapped as its initial
// state, after it is mapped as a request to the window manager. No effect off X11.
void x11_keep_below(GLFWwindow* window, bool mapped);

}  // namespace morvane::toolkit::detail
