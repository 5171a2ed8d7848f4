// Shared set-up of the resources GL tests: a freshly initialised material
// manager, an empty console log, zeroed call counts and a folder for the
// files a test writes.
#pragma once
#include <cstdio>
#include <string>
#include "resources/material_manager.h"
#include "tests/resources/gl_spy.h"
#include "tests/resources/test_files.h"
#include "tests/support/console_capture.h"
#include "tests/support/gl_fixture.h"

class ResourcesGlTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        if (HasFatalFailure()) return;
        InstallGlSpy();
        MaterialManager::Init();
        while (glGetError() != GL_NO_ERROR) {
        }
        ResetConsoleLog();
        ResetGlSpy();
    }

    void TearDown() override { EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)); }

    TempDir files;
};

inline GLint TexParameter(GLenum target, GLenum name) {
    GLint value = 0;
    glGetTexParameteriv(target, name, &value);
    return value;
}

inline GLint LevelParameter(GLenum target, GLint level, GLenum name) {
    GLint value = 0;
    glGetTexLevelParameteriv(target, level, name, &value);
    return value;
}

inline GLint Integer(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

// Level image of the texture bound to target, read back tightly packed.
inline Bytes TexImage(GLenum target, GLint level, GLenum format, int components) {
    const GLint width = LevelParameter(target, level, GL_TEXTURE_WIDTH);
    const GLint height = LevelParameter(target, level, GL_TEXTURE_HEIGHT);
    Bytes pixels(static_cast<size_t>(width) * height * components);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(target, level, format, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

inline Bytes CompressedImage(GLenum target, GLint level) {
    Bytes blocks(LevelParameter(target, level, GL_TEXTURE_COMPRESSED_IMAGE_SIZE));
    glGetCompressedTexImage(target, level, blocks.data());
    return blocks;
}
