// The reference of the first-frame benchmark: the least a GLFW + OpenGL 3 + Dear ImGui program
// does before its first frame is on screen. One window, DejaVu Sans with Symbola merged into it at
// one size (ImGui's default glyph ranges), one text drawn, then the usual event loop.
#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <fontconfig/fontconfig.h>
#include <imgui.h>

#include <cstdio>
#include <string>

namespace {

// Fontconfig answers with its closest match, so a family that is not installed usually gives
// another font's file; the path is empty only when there is no match or the match names no file.
std::string font_file(const char* family) {
    std::string path;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family));
    // Both substitutions must come before the match: they apply the configured aliases and fill in
    // the defaults that FcFontMatch expects.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
        FcChar8* file = nullptr;
        // The string belongs to the match, so it is copied before the match is destroyed.
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) path = reinterpret_cast<const char*>(file);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return path;
}

}  // namespace

int main() {
    if (!glfwInit()) return 1;
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    GLFWwindow* window = glfwCreateWindow(1280, 800, "bare", nullptr, nullptr);
    if (!window) return 1;
    glfwMakeContextCurrent(window);
    glfwSwapInterval(1);

    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // Without an ini file no window layout is read or saved, so each start does the same work.
    io.IniFilename = nullptr;
    const std::string sans = font_file("DejaVu Sans"), symbols = font_file("Symbola");
    if (!sans.empty()) io.Fonts->AddFontFromFileTTF(sans.c_str(), 15.0f);
    if (!symbols.empty()) {
        // Merging adds glyphs to the font added just before, so the text font has to come first.
        ImFontConfig merge;
        merge.MergeMode = true;
        io.Fonts->AddFontFromFileTTF(symbols.c_str(), 15.0f, &merge);
    }
    ImGui_ImplGlfw_InitForOpenGL(window, true);
    ImGui_ImplOpenGL3_Init("#version 130");

    while (!glfwWindowShouldClose(window)) {
        glfwPollEvents();
        // The backends go first: ImGui::NewFrame uses the display size and time step that the GLFW
        // one sets.
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplGlfw_NewFrame();
        ImGui::NewFrame();
        ImGui::Begin("Bare");
        ImGui::TextUnformatted("A bare window.");
        ImGui::End();
        ImGui::Render();
        int width = 0, height = 0;
        glfwGetFramebufferSize(window, &width, &height);
        glViewport(0, 0, width, height);
        glClearColor(0.1f, 0.1f, 0.1f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        // With the swap probe preloaded, the first call never returns.
        glfwSwapBuffers(window);
        glfwWaitEvents();
    }
    // The backends need the ImGui context and the GL context still alive, hence this order.
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext();
    glfwTerminate();
    return 0;
}
