// One hidden window with a compatibility context for every GL test of a
// binary, opened on first use and kept until the process ends.
#pragma once
#include <GL/glew.h>
#include <gtest/gtest.h>

struct GLFWwindow;

// Opens the shared context (once) and makes it current; fails the test when
// no display is available.
GLFWwindow* EnsureGlContext(int width = 256, int height = 256);

class GlTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(EnsureGlContext(), nullptr) << "no OpenGL context (is DISPLAY set?)"; }
};

// Re-initialises the material manager and makes OpenGL agree with its
// cache again, whatever earlier tests did behind its back: every cached
// switch off.
void ResetRenderStateCache();

// Expects blending on with (source alpha, one minus source alpha), the
// state every 2D drawer leaves.
void ExpectAlphaBlending();

// Reads back one RGBA pixel of the current framebuffer.
struct Rgba {
    unsigned char r, g, b, a;
};
Rgba ReadPixel(int x, int y);
