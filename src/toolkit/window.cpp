/*
 * Opens one GLFW window with an OpenGL 3 context, attaches ImGui to it and runs an application
 * object frame by frame until a close goes through. The loop sleeps until input, a repaint request
 * or a deadline wakes it, passes a fresh FrameState to the application, draws the result and then
 * reads back what the application asked for. GLFW callbacks reach the loop through the global
 * settle counter, while repaint requests come through a shared RepaintState. Window, contexts and
 * font texture are held by guards whose order of declaration matters, since teardown runs in
 * reverse and the OpenGL objects need the context.
 */
#include "toolkit/window.hpp"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>
#endif

#include "toolkit/fonts_internal.hpp"
#include "toolkit/frame_state.hpp"
#include "toolkit/layout_watch.hpp"
#include "toolkit/x11_window.hpp"

namespace morvane::toolkit {
namespace {

// Shared by the GLFW error callback, which overwrites it, and the messages run_window returns. It
// holds one error at a time, the latest.
std::string& last_glfw_error() {
    static std::string text;
    return text;
}

void on_glfw_error(int code, const char* description) {
    last_glfw_error() =
        std::string(description ? description : "unknown error") + " (GLFW error " + std::to_string(code) + ")";
}

// Covers a GLFW call that fails without reporting, so that the message built around it never ends
// in nothing.
std::string glfw_error() {
    return last_glfw_error().empty() ? std::string("unknown error") : last_glfw_error();
}

// Framebuffer objects are OpenGL 3.0, which libGL does not export directly.
struct GlFbo {
    PFNGLGENFRAMEBUFFERSPROC GenFramebuffers = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC DeleteFramebuffers = nullptr;
    PFNGLBINDFRAMEBUFFERPROC BindFramebuffer = nullptr;
    PFNGLGENRENDERBUFFERSPROC GenRenderbuffers = nullptr;
    PFNGLDELETERENDERBUFFERSPROC DeleteRenderbuffers = nullptr;
    PFNGLBINDRENDERBUFFERPROC BindRenderbuffer = nullptr;
    PFNGLRENDERBUFFERSTORAGEPROC RenderbufferStorage = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC FramebufferRenderbuffer = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC CheckFramebufferStatus = nullptr;
    PFNGLBLITFRAMEBUFFERPROC BlitFramebuffer = nullptr;

    // Needs a current context, because glfwGetProcAddress looks names up for that context. One
    // missing entry point makes the result false, and render_with_capture then uses none of them.
    bool load() {
        auto get = [](const char* name) { return glfwGetProcAddress(name); };
        GenFramebuffers = reinterpret_cast<PFNGLGENFRAMEBUFFERSPROC>(get("glGenFramebuffers"));
        DeleteFramebuffers = reinterpret_cast<PFNGLDELETEFRAMEBUFFERSPROC>(get("glDeleteFramebuffers"));
        BindFramebuffer = reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(get("glBindFramebuffer"));
        GenRenderbuffers = reinterpret_cast<PFNGLGENRENDERBUFFERSPROC>(get("glGenRenderbuffers"));
        DeleteRenderbuffers = reinterpret_cast<PFNGLDELETERENDERBUFFERSPROC>(get("glDeleteRenderbuffers"));
        BindRenderbuffer = reinterpret_cast<PFNGLBINDRENDERBUFFERPROC>(get("glBindRenderbuffer"));
        RenderbufferStorage = reinterpret_cast<PFNGLRENDERBUFFERSTORAGEPROC>(get("glRenderbufferStorage"));
        FramebufferRenderbuffer = reinterpret_cast<PFNGLFRAMEBUFFERRENDERBUFFERPROC>(get("glFramebufferRenderbuffer"));
        CheckFramebufferStatus = reinterpret_cast<PFNGLCHECKFRAMEBUFFERSTATUSPROC>(get("glCheckFramebufferStatus"));
        BlitFramebuffer = reinterpret_cast<PFNGLBLITFRAMEBUFFERPROC>(get("glBlitFramebuffer"));
        return GenFramebuffers && DeleteFramebuffers && BindFramebuffer && GenRenderbuffers && DeleteRenderbuffers &&
               BindRenderbuffer && RenderbufferStorage && FramebufferRenderbuffer && CheckFramebufferStatus &&
               BlitFramebuffer;
    }
};

#if defined(__SANITIZE_ADDRESS__)
// Mesa's drivers keep a few allocations until the process ends and are unloaded before the leak
// check runs, which then cannot tell whose they are. Keeping the driver mapped lets the check name
// it, and the suppression below skips what is the driver's own.
void keep_gl_driver_mapped() {
    // Has to run once the context exists, when the driver is already loaded. RTLD_NOLOAD finds the
    // mapped library without loading another, and RTLD_NODELETE makes it stay mapped even after
    // its last dlclose.
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void*) {
            // The main program is listed too, usually with an empty name. Returning 0 below keeps
            // the iteration going to the next library.
            const std::string_view name = info->dlpi_name ? info->dlpi_name : "";
            if (name.ends_with("_dri.so")) dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}
#else
// Does nothing in ordinary builds, so run_window can call it without a condition of its own.
void keep_gl_driver_mapped() {}
#endif

constexpr float kClear[4] = {27 / 255.0f, 27 / 255.0f, 27 / 255.0f, 1.0f};

// Clears whichever framebuffer is bound. Both the plain path and the capture path use it, so a
// screenshot has the same background as the window.
void clear_current() {
    glClearColor(kClear[0], kClear[1], kClear[2], kClear[3]);
    glClear(GL_COLOR_BUFFER_BIT);
}

// Draws the frame into an offscreen framebuffer, so that a covered or off-screen window still
// gives its true image, reads it back, then copies it to the window. Falls back to reading the
// window's own back buffer when framebuffer objects are unavailable.
// The font atlas as the GPU's texture. Where the context can swizzle, one byte a texel, read as
// white with that alpha, instead of the four bytes of ImGui's own upload: the same samples for a
// quarter of the memory, and no four-byte copy of the atlas made at all.
class FontTexture {
public:
    // The context must be current here. A version of "3.3" or "4.6" is enough by itself; "3.0"
    // leaves the choice to the extension list. Either string may be null: without a version both
    // numbers stay 0, and without extensions the four-byte upload is used.
    FontTexture() {
        const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        int major = 0, minor = 0;
        if (version) std::sscanf(version, "%d.%d", &major, &minor);
        swizzle_ = major > 3 || (major == 3 && minor >= 3) ||
                   (extensions && (std::strstr(extensions, "GL_ARB_texture_swizzle") ||
                                   std::strstr(extensions, "GL_EXT_texture_swizzle")));
    }
    ~FontTexture() { release(); }
    FontTexture(const FontTexture&) = delete;
    FontTexture& operator=(const FontTexture&) = delete;

    // After a bake: the atlas's pixels go up, and the atlas lets go of its own copy of them.
    void upload() {
        ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
        release();
        // Read after release(), because deleting a bound texture sets the binding back to 0. The
        // name restored at the end is therefore never the one just deleted.
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        glGenTextures(1, &texture_);
        glBindTexture(GL_TEXTURE_2D, texture_);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        // Rows are tightly packed. At GL's default alignment of 4, a one-byte atlas 510 texels
        // wide would be read in steps of 512 bytes, and each row would slip 2 bytes further.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        int width = 0, height = 0;
        if (swizzle_) {
            unsigned char* alpha = nullptr;
            atlas.GetTexDataAsAlpha8(&alpha, &width, &height);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, alpha);
            // A texel byte of 128 is sampled as (1, 1, 1, 0.502): the colour is constant white and
            // the single stored channel supplies the alpha.
            const GLint white_with_alpha[] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
            glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, white_with_alpha);
        } else {
            unsigned char* rgba = nullptr;
            atlas.GetTexDataAsRGBA32(&rgba, &width, &height);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        }
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
        // ImGui's draw commands name the texture by this ID, so it is set again at each upload,
        // when the name may have changed.
        atlas.SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(texture_)));
        // Not read again until the next bake makes new ones.
        atlas.ClearTexData();
    }

private:
    void release() {
        if (texture_) glDeleteTextures(1, &texture_);
        texture_ = 0;
    }
    GLuint texture_ = 0;
    bool swizzle_ = false;
};

// Call between ImGui::Render and glfwSwapBuffers, with w and h above zero. On return the window's
// back buffer holds the frame on either path, so the caller swaps as usual. The image comes back
// as RGBA with its top row first.
std::optional<Image> render_with_capture(GlFbo& gl, bool have_fbo, int w, int h) {
    Image img{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 4)};
    GLuint fbo = 0, rbo = 0;
    bool offscreen = false;
    if (have_fbo) {
        gl.GenFramebuffers(1, &fbo);
        gl.GenRenderbuffers(1, &rbo);
        gl.BindRenderbuffer(GL_RENDERBUFFER, rbo);
        gl.RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        gl.BindFramebuffer(GL_FRAMEBUFFER, fbo);
        gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rbo);
        offscreen = gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        // An incomplete framebuffer cannot be drawn to, so the window's own is bound again and the
        // rest runs as if there were no framebuffer objects.
        if (!offscreen) gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    glViewport(0, 0, w, h);
    clear_current();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // GL_BACK names a buffer of the window and is an error while a framebuffer object is bound;
    // that one reads from its colour attachment 0 by default.
    if (!offscreen) glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, img.rgba.data());
    if (offscreen) {
        gl.BindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
        gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        gl.BlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        // Binds the window for both reading and drawing again, so that the swap and the next plain
        // frame do not work on a deleted framebuffer.
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.DeleteFramebuffers(1, &fbo);
        gl.DeleteRenderbuffers(1, &rbo);
    } else if (have_fbo) {
        gl.DeleteFramebuffers(1, &fbo);
        gl.DeleteRenderbuffers(1, &rbo);
    }
    // OpenGL rows run bottom-up; the window is opaque.
    const std::size_t row = static_cast<std::size_t>(w) * 4;
    std::vector<std::uint8_t> tmp(row);
    // Swaps rows from the outside in. With h = 5, rows 0 and 4 change places, then 1 and 3, and
    // row 2 stays where it is.
    for (int y = 0; y < h / 2; ++y) {
        std::uint8_t* a = img.rgba.data() + row * y;
        std::uint8_t* b = img.rgba.data() + row * (h - 1 - y);
        std::memcpy(tmp.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, tmp.data(), row);
    }
    // Blending can leave alpha below 255 in the buffer read, which would make parts of the image
    // see-through. Bytes 3, 7, 11 and so on are the alpha bytes.
    for (std::size_t i = 3; i < img.rgba.size(); i += 4)
        img.rgba[i] = 255;
    return img;
}

// Any input or window event: ImGui wants a couple of frames more to settle hover and popups.
int g_settle_frames = 0;
// GLFW calls the callbacks on the thread that runs the loop, so the counter needs no lock. An
// empty event posted as a wake-up triggers none of them and so leads to one frame, not three.
void note_activity() {
    g_settle_frames = 3;
}
void on_cursor(GLFWwindow*, double, double) {
    note_activity();
}
void on_button(GLFWwindow*, int, int, int) {
    note_activity();
}
void on_scroll(GLFWwindow*, double, double) {
    note_activity();
}
void on_key(GLFWwindow*, int, int, int, int) {
    note_activity();
}
void on_char(GLFWwindow*, unsigned) {
    note_activity();
}
void on_focus(GLFWwindow*, int) {
    note_activity();
}
void on_enter(GLFWwindow*, int) {
    note_activity();
}
void on_size(GLFWwindow*, int, int) {
    note_activity();
}
// The system asks for this when the window's contents were damaged, for example after being
// uncovered; without it a sleeping loop would leave the damage on screen.
void on_refresh(GLFWwindow*) {
    note_activity();
}

// Declared first in run_window and so destroyed last, after the window. glfwTerminate is skipped
// when initialisation failed.
struct GlfwSession {
    bool ok = false;
    GlfwSession() { ok = glfwInit() == GLFW_TRUE; }
    ~GlfwSession() {
        if (ok) glfwTerminate();
    }
};

// Empty or undecodable data leaves the default icon in place. GLFW copies the pixels during the
// call, so the decoded image may go when this returns.
void set_icon(GLFWwindow* window, std::span<const unsigned char> ico) {
    if (ico.empty()) return;
    auto img = decode_ico_icon(ico);
    if (!img) return;
    GLFWimage gi{img->width, img->height, img->rgba.data()};
    glfwSetWindowIcon(window, 1, &gi);
}

}  // namespace

// Blocks until the window closes. Each early return unwinds just what was set up before it,
// through the guards below.
Status run_window(const WindowOptions& options, const AppFactory& factory) {
    // GLFW accepts this before glfwInit, so a failure to start also leaves its reason. The clear
    // drops an error remembered from an earlier run.
    glfwSetErrorCallback(on_glfw_error);
    last_glfw_error().clear();
    GlfwSession session;
    if (!session.ok) return make_error("Could not start the window system: " + glfw_error());

    glfwDefaultWindowHints();
    // A minimum: the driver may return a newer compatible context, which is why FontTexture asks
    // for the actual version.
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    // Kept hidden during setup, so a failure further down never flashes a window. Because of this,
    // GLFW_FOCUS_ON_SHOW is the hint that decides about focus when glfwShowWindow is called.
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    glfwWindowHint(GLFW_FOCUSED, options.focused ? GLFW_TRUE : GLFW_FALSE);
    glfwWindowHint(GLFW_FOCUS_ON_SHOW, options.focused ? GLFW_TRUE : GLFW_FALSE);
    glfwWindowHintString(GLFW_X11_CLASS_NAME, options.app_name.c_str());
    glfwWindowHintString(GLFW_X11_INSTANCE_NAME, options.app_name.c_str());
    GLFWwindow* window = glfwCreateWindow(options.width, options.height, options.title.c_str(), nullptr, nullptr);
    if (!window) return make_error("Could not create the window with an OpenGL 3 context: " + glfw_error());
    struct WindowGuard {
        GLFWwindow* w;
        ~WindowGuard() { glfwDestroyWindow(w); }
    } window_guard{window};

    glfwSetWindowSizeLimits(window, options.min_width, options.min_height, GLFW_DONT_CARE, GLFW_DONT_CARE);
    set_icon(window, options.icon_ico);
    if (options.below) detail::x11_keep_below(window, false);
    glfwMakeContextCurrent(window);
    // glfwSwapBuffers then waits for the display's refresh, which paces the loop while it polls
    // instead of sleeping.
    glfwSwapInterval(1);
    keep_gl_driver_mapped();

    GlFbo gl;
    const bool have_fbo = gl.load();

    // Ours first: ImGui's backend chains to the callbacks it finds installed.
    glfwSetCursorPosCallback(window, on_cursor);
    glfwSetMouseButtonCallback(window, on_button);
    glfwSetScrollCallback(window, on_scroll);
    glfwSetKeyCallback(window, on_key);
    glfwSetCharCallback(window, on_char);
    glfwSetWindowFocusCallback(window, on_focus);
    glfwSetCursorEnterCallback(window, on_enter);
    glfwSetFramebufferSizeCallback(window, on_size);
    glfwSetWindowRefreshCallback(window, on_refresh);

    IMGUI_CHECKVERSION();
    ImGuiContext* ctx = ImGui::CreateContext();
    // Each flag is raised once its backend has started, so a failed start is not shut down. The
    // backends keep their data in the ImGui context and must go before it.
    struct ContextGuard {
        ImGuiContext* c;
        bool glfw = false, gl = false;
        ~ContextGuard() {
            if (gl) ImGui_ImplOpenGL3_Shutdown();
            if (glfw) ImGui_ImplGlfw_Shutdown();
            ImGui::DestroyContext(c);
        }
    } ctx_guard{ctx};
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // nothing of the toolkit is kept on disk
    io.LogFilename = nullptr;
    detail::fonts_attach_context();
    if (!ImGui_ImplGlfw_InitForOpenGL(window, true)) return make_error("Could not attach the GUI to the window");
    ctx_guard.glfw = true;
    if (!ImGui_ImplOpenGL3_Init("#version 130")) return make_error("Could not set up OpenGL 3 rendering");
    ctx_guard.gl = true;
    // The backend's own objects, while the atlas is still empty: its font texture is then ImGui's
    // small built-in font, and ours takes its place once the fonts are baked.
    if (!ImGui_ImplOpenGL3_CreateDeviceObjects()) return make_error("Could not set up OpenGL 3 rendering");
    // Declared after the window and context guards, so the texture is deleted while the OpenGL
    // context still exists.
    FontTexture font_texture;

    auto repaint = std::make_shared<detail::RepaintState>();
    // glfwPostEmptyEvent may be called from any thread and makes a waiting glfwWaitEvents return,
    // so a request from a worker thread can wake the loop.
    repaint->set_wake([] { glfwPostEmptyEvent(); });
    struct WakeGuard {
        std::shared_ptr<detail::RepaintState> r;
        ~WakeGuard() { r->set_wake(nullptr); }  // before glfwTerminate: late requests do nothing
    } wake_guard{repaint};

    std::unique_ptr<Application> app = factory(RepaintHandle(repaint));
    if (!app) return make_error("The application could not be created");

    glfwShowWindow(window);
    if (options.below) detail::x11_keep_below(window, true);

    bool pending_close = false;
    bool want_screenshot = false;
    std::optional<Image> pending_screenshot;
    std::uint64_t number = 0;
    detail::LayoutWatch layout;
    g_settle_frames = 3;
    for (;;) {
        // Wait for input, a repaint request or the earliest asked-for time.
        const bool now = g_settle_frames > 0 || repaint->pending.load() || pending_close || want_screenshot ||
                         pending_screenshot.has_value();
        if (now) {
            glfwPollEvents();
        } else if (auto deadline = repaint->take_deadline()) {
            const double secs = std::chrono::duration<double>(*deadline - detail::Clock::now()).count();
            // GLFW rejects a negative timeout, so a deadline already reached polls and goes
            // straight on to the frame.
            if (secs > 0) {
                repaint->add_deadline(*deadline);
                glfwWaitEventsTimeout(secs);
            } else {
                glfwPollEvents();
            }
        } else {
            glfwWaitEvents();
        }
        // Counted down after the events are read: an event sets 3, its own frame leaves 2, and two
        // more frames follow without waiting before the loop sleeps again.
        if (g_settle_frames > 0) --g_settle_frames;

        detail::FrameState fs;
        fs.number = number;
        fs.repaint_state = repaint;
        fs.close_requested = pending_close || glfwWindowShouldClose(window);
        pending_close = false;
        // The close flag is cleared once it has been passed on. If the application cancels the
        // close, the next frame would otherwise report the same click again.
        glfwSetWindowShouldClose(window, GLFW_FALSE);
        fs.screenshot = std::move(pending_screenshot);
        // A moved-from optional still has a value. Without the reset, the wait test above would
        // see a screenshot on every pass and the loop would never sleep.
        pending_screenshot.reset();
        // Cleared before the application runs, not after, so a request arriving during the frame
        // stays set and leads to another one.
        repaint->pending.store(false);
        (void)repaint->take_deadline();

        // Comes before NewFrame, because ImGui locks the font atlas during a frame and the frame's
        // text must be laid out with the glyphs of the texture it is drawn with.
        if (detail::fonts_prepare_frame()) font_texture.upload();
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplGlfw_NewFrame();
        ImGui::NewFrame();
        Frame frame(fs);
        detail::CurrentFrameScope current(fs);
        app->update_frame(frame);
        ImGui::Render();
        const bool layout_moved = layout.wants_another_frame();

        int fb_w = 0, fb_h = 0;
        glfwGetFramebufferSize(window, &fb_w, &fb_h);
        want_screenshot = want_screenshot || fs.screenshot_requested;
        // A minimised window can have a framebuffer of 0 by 0. The application's frame has still
        // run, but nothing is drawn or swapped, and a screenshot request waits for a frame with a
        // size.
        if (fb_w > 0 && fb_h > 0) {
            if (want_screenshot) {
                // Captured after this frame is drawn and handed over in the next frame's state;
                // holding a value here makes the next pass start without waiting.
                pending_screenshot = render_with_capture(gl, have_fbo, fb_w, fb_h);
                want_screenshot = false;
            } else {
                glViewport(0, 0, fb_w, fb_h);
                clear_current();
                ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
            }
            glfwSwapBuffers(window);
        }
        ++number;

        if (fs.close_requested && !fs.cancel_close) break;
        // Closing from within the application takes the same path as the window's close button:
        // the next frame sees close_requested and may still cancel it.
        if (fs.close_window) pending_close = true;
        if (fs.repaint || detail::fonts_pending() || layout_moved) repaint->pending.store(true);
        // Counted from the end of this frame, including the time spent in the swap.
        if (fs.repaint_after) repaint->add_deadline(detail::Clock::now() + *fs.repaint_after);
    }
    // Hidden first, so a slow shutdown does not leave a frozen window on screen. The application
    // is then destroyed while the ImGui and OpenGL contexts still exist.
    glfwHideWindow(window);
    app->shutdown();
    app.reset();
    return {};
}

// Gives a process exit code: 0 after a normal close, 1 after a failed start, with the reason on
// stderr.
int run_app(const WindowOptions& options, const AppFactory& factory) {
    Status s = run_window(options, factory);
    if (s) return 0;
    std::fprintf(stderr, "Error: %s\n", s.error().c_str());
    return 1;
}

}  // namespace morvane::toolkit

#if defined(__SANITIZE_ADDRESS__)
// LeakSanitizer looks this function up by its exact unmangled name, hence extern "C". Each line
// drops leaks whose stack trace contains a function, source file or module matching the pattern.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:_dri.so\nleak:libfontconfig.so\n";
}
#endif
