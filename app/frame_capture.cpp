/*
 * Reads back what OpenGL drew into a top-row-first RGB picture and writes it as a PNG;
 * SaveScreenshot joins the window's framebuffer size, a free name and these two.
 */
#include "app/frame_capture.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <stb/stb_image_write.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "app/platform.h"
#include "base/log.h"

Picture ReadPicture(int width, int height) {
    Picture picture{width, height, std::vector<uint8_t>(size_t(width) * height * 3)};
    GLint alignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    // Rows are packed with no padding (width 1001 is 3003 bytes a row), and the previous alignment
    // is restored afterwards.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<uint8_t> bottomUp(picture.rgb.size());
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, bottomUp.data());
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    const size_t row = size_t(width) * 3;
    // OpenGL gives the bottom row first, so picture row y takes row height - 1 - y.
    for (int y = 0; y < height; ++y)
        std::memcpy(&picture.rgb[size_t(y) * row], &bottomUp[size_t(height - 1 - y) * row], row);
    return picture;
}

bool WritePng(const std::string& path, const Picture& picture) {
    return stbi_write_png(path.c_str(), picture.width, picture.height, 3, picture.rgb.data(), picture.width * 3) != 0;
}

std::string FreeScreenshotName() {
    char name[32];
    for (int number = 1;; ++number) {
        std::snprintf(name, sizeof name, "screenshot-%04d.png", number);
        std::error_code error;
        // A check that fails counts as a free name.
        if (!std::filesystem::exists(name, error)) return name;
    }
}

void SaveScreenshot() {
    int width = 0, height = 0;
    glfwGetFramebufferSize(Platform::Window(), &width, &height);
    const std::string name = FreeScreenshotName();
    // A framebuffer of zero size writes nothing and reports an ERROR.
    if (width > 0 && height > 0 && WritePng(name, ReadPicture(width, height)))
        Console::Printf(Console::kUncut, "Screenshot saved to %s\n", name.c_str());
    else
        Console::Printf(Console::kUncut, "ERROR: Could not save the screenshot %s\n", name.c_str());
}
