/*
 * Opens one hidden GLFW window with a GLEW-loaded context for the GL tests, retrying a refused
 * connection, and keeps it in a static so later calls reuse it. ResetRenderStateCache forces the
 * GL switches and the material manager's cached copies back into agreement. The remaining helpers
 * read back blend state and single pixels of the current framebuffer.
 */
#include "tests/support/gl_fixture.h"

#include <GLFW/glfw3.h>
#include <unistd.h>

#include <cstdio>
#include "resources/material_manager.h"

namespace {

void ReportGlfwError(int code, const char* text) { fprintf(stderr, "GLFW error 0x%x: %s\n", code, text); }

GLFWwindow* OpenHiddenWindow(int width, int height) {
    if (!glfwInit()) return nullptr;
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    glfwWindowHint(GLFW_DEPTH_BITS, 24);
    glfwWindowHint(GLFW_ALPHA_BITS, 8);
    GLFWwindow* window = glfwCreateWindow(width, height, "quadscape-test", nullptr, nullptr);
    if (!window) glfwTerminate();
    return window;
}

}  // namespace

GLFWwindow* EnsureGlContext(int width, int height) {
    // Kept across calls: once set, every later call returns it without touching GLFW, whatever
    // size is asked.
    static GLFWwindow* window = nullptr;
    if (window) return window;
    glfwSetErrorCallback(ReportGlfwError);
    // A busy X server now and then refuses a connection: try again before
    // calling the display missing.
    for (int attempt = 0; attempt < 3 && !window; ++attempt) {
        if (attempt > 0) sleep(1);
        window = OpenHiddenWindow(width, height);
    }
    if (!window) return nullptr;
    glfwMakeContextCurrent(window);
    if (const GLenum status = glewInit(); status != GLEW_OK) {
        fprintf(stderr, "GLEW error: %s\n", reinterpret_cast<const char*>(glewGetErrorString(status)));
        // Clears the kept window, so the caller sees failure and a later call tries to open one
        // again.
        return window = nullptr;
    }
    MaterialManager::Init();
    glViewport(0, 0, width, height);
    return window;
}

void ResetRenderStateCache() {
    MaterialManager::Init();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    // The other switches off, as a new context has them and the cache first
    // records them.
    MaterialManager::State& s = MaterialManager::GetState();
    for (const MaterialManager::CapabilitySpec& spec : MaterialManager::kCapabilities) {
        glDisable(spec.glName);
        // Each cached flag is set to match the GL call above, keeping the cache and the context in
        // agreement.
        s.capabilityEnabled[static_cast<int>(spec.capability)] = false;
    }
    // The assignments inside the GL calls store each value in the cache and pass that same value
    // to GL.
    glDepthFunc(s.depthFunction = GL_LESS);
    glDepthRange(s.depthNear = 0, s.depthFar = 1);
    s.depthWrites = true;
    glDepthMask(GL_TRUE);
    glPolygonMode(GL_FRONT_AND_BACK, s.polygonMode = GL_FILL);
}

void ExpectAlphaBlending() {
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    GLint source = 0, destination = 0;
    glGetIntegerv(GL_BLEND_SRC, &source);
    glGetIntegerv(GL_BLEND_DST, &destination);
    EXPECT_EQ(source, GL_SRC_ALPHA);
    EXPECT_EQ(destination, GL_ONE_MINUS_SRC_ALPHA);
}

Rgba ReadPixel(int x, int y) {
    Rgba p{};
    // The origin is the bottom-left corner, as glReadPixels counts rows upward; a 1 x 1 RGBA byte
    // read fills the four fields of Rgba.
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &p);
    return p;
}
