#include "tests/support/gl_fixture.h"

#include <GLFW/glfw3.h>
#include "resources/material_manager.h"

GLFWwindow* EnsureGlContext(int width, int height) {
    static GLFWwindow* window = nullptr;
    if (window) return window;
    if (!glfwInit()) return nullptr;
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    glfwWindowHint(GLFW_DEPTH_BITS, 24);
    glfwWindowHint(GLFW_ALPHA_BITS, 8);
    window = glfwCreateWindow(width, height, "quadscape-test", nullptr, nullptr);
    if (!window) return nullptr;
    glfwMakeContextCurrent(window);
    if (glewInit() != GLEW_OK) return window = nullptr;
    MaterialManager::Init();
    glViewport(0, 0, width, height);
    return window;
}

void ResetRenderStateCache() {
    MaterialManager::Init();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
}

Rgba ReadPixel(int x, int y) {
    Rgba p{};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &p);
    return p;
}
