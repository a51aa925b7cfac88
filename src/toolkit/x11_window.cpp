/*
 * Puts a GLFW window beneath the others on X11 by one of two routes, chosen by whether the window
 * is already mapped.
 */
#include "toolkit/x11_window.hpp"

#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#include <X11/Xatom.h>

namespace morvane::toolkit::detail {

void x11_keep_below(GLFWwindow* window, bool mapped) {
    Display* display = glfwGetX11Display();
    if (!display) return;
    const Window xw = glfwGetX11Window(window);
    if (!xw) return;
    Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    Atom below = XInternAtom(display, "_NET_WM_STATE_BELOW", False);
    // Until it is mapped, the client writes the state list itself; PropModeReplace drops other
    // states set there before.
    if (!mapped) {
        XChangeProperty(display, xw, state, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&below), 1);
    } else {
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = xw;
        ev.xclient.message_type = state;
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = 1;  // _NET_WM_STATE_ADD
        ev.xclient.data.l[1] = static_cast<long>(below);
        ev.xclient.data.l[3] = 1;  // from a normal application
        // The root window with these two event masks is where the window manager listens for such
        // requests.
        XSendEvent(display, DefaultRootWindow(display), False, SubstructureNotifyMask | SubstructureRedirectMask, &ev);
    }
    // Xlib buffers requests, so without the flush this one could wait there.
    XFlush(display);
}

}  // namespace morvane::toolkit::detail
