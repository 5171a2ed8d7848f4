/*
 * Replaces OpenGL entry points so that each call is counted and then passed on to the driver. Core
 * functions and gluBuild2DMipmaps are redefined here under their C names and reach the real
 * functions through dlsym. Extension functions are redirected by InstallGlSpy, which swaps GLEW's
 * pointers for the Spy functions. All counts and uploads live in two globals shared by every spied
 * function, which ResetGlSpy clears and GlCalls and GlUploads read. A test at the end checks that
 * spied calls still change the driver's state.
 */
#include "tests/resources/gl_spy.h"

#include <GL/glu.h>
#include <dlfcn.h>
#include <map>
#include "tests/support/gl_fixture.h"

namespace {

// Keyed by entry point name; operator[] starts a new name at zero.
std::map<std::string, int> calls;
// Uploads of every spied function together, in call order.
std::vector<SpiedUpload> uploads;

// The driver's own definition of a function this file replaces.
template <typename Function>
Function Next(Function, const char* name) {
    // RTLD_NEXT finds the next definition after this object in lookup order, so this gets the
    // library's function and not the replacement defined below.
    void* found = dlsym(RTLD_NEXT, name);
    // Every GLU function the binary uses is defined here, so the linker may
    // have left libGLU out of it.
    if (!found) found = dlsym(dlopen("libGLU.so.1", RTLD_NOW | RTLD_GLOBAL), name);
    // The first parameter is used only to deduce the pointer type that the symbol is cast to.
    return reinterpret_cast<Function>(found);
}
// Used as a whole function body, because it ends in the return. The static local resolves the real
// function once per replaced function, on its first call; the name is stringified both for the
// lookup and for the count key.
#define FORWARD(function, ...)                           \
    static const auto real = Next(&function, #function); \
    ++calls[#function];                                  \
    return real(__VA_ARGS__)

// Any format not listed counts as four components, as RGBA and BGRA have.
int Components(GLenum format) {
    switch (format) {
        case GL_LUMINANCE: return 1;
        case GL_LUMINANCE_ALPHA: return 2;
        case GL_RGB:
        case GL_BGR: return 3;
        default: return 4;
    }
}

// Bytes the driver reads for an unsigned-byte image under the current
// unpack alignment.
size_t UnpackedBytes(GLsizei width, GLsizei height, GLenum format) {
    // An empty or negative image reads no bytes, so nothing is copied.
    if (width <= 0 || height <= 0) return 0;
    // Four is OpenGL's initial unpack alignment.
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    const size_t row = static_cast<size_t>(width) * Components(format);
    // Each row is padded up to the alignment, but the last row is not: width 3 in GL_RGB at
    // alignment 4 gives row 9 and stride 12, so height 2 reads 12 + 9 = 21 bytes.
    const size_t stride = (row + alignment - 1) / alignment * alignment;
    return stride * (height - 1) + row;
}

void Record(const char* function, GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
            const void* data, size_t size) {
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    // A null data pointer (storage without an image) is recorded with no bytes. Otherwise exactly
    // size bytes are copied from the caller, so a buffer shorter than the driver's reading shows
    // up as a read past its end.
    uploads.push_back({function, target, level, internalFormat, width, height,
                       bytes ? std::vector<unsigned char>(bytes, bytes + size) : std::vector<unsigned char>()});
}

// These stay null until InstallGlSpy runs; realActiveTexture also serves as the installed flag.
PFNGLACTIVETEXTUREPROC realActiveTexture;
PFNGLBINDPROGRAMARBPROC realBindProgram;
PFNGLDELETEPROGRAMSARBPROC realDeletePrograms;
PFNGLCOMPRESSEDTEXIMAGE2DARBPROC realCompressedTexImage2D;

void GLAPIENTRY SpyActiveTexture(GLenum unit) {
    ++calls["glActiveTexture"];
    realActiveTexture(unit);
}
void GLAPIENTRY SpyBindProgram(GLenum target, GLuint program) {
    ++calls["glBindProgramARB"];
    realBindProgram(target, program);
}
void GLAPIENTRY SpyDeletePrograms(GLsizei count, const GLuint* programs) {
    // Adds the number of programs deleted, not the number of calls.
    calls["glDeleteProgramsARB"] += count;
    realDeletePrograms(count, programs);
}
void GLAPIENTRY SpyCompressedTexImage2D(GLenum target, GLint level, GLenum format, GLsizei width, GLsizei height,
                                        GLint border, GLsizei size, const void* data) {
    ++calls["glCompressedTexImage2DARB"];
    // A negative size is recorded as zero bytes; the compressed format is stored in the
    // internalFormat field.
    Record("glCompressedTexImage2DARB", target, level, format, width, height, data, size > 0 ? size : 0);
    realCompressedTexImage2D(target, level, format, width, height, border, size, data);
}

}  // namespace

extern "C" {
// extern "C" gives these definitions the library's unmangled names, so the binary's calls bind to
// them instead of the driver's.
void GLAPIENTRY glEnable(GLenum cap) { FORWARD(glEnable, cap); }
void GLAPIENTRY glDisable(GLenum cap) { FORWARD(glDisable, cap); }
void GLAPIENTRY glBindTexture(GLenum target, GLuint texture) { FORWARD(glBindTexture, target, texture); }
void GLAPIENTRY glBlendFunc(GLenum source, GLenum destination) { FORWARD(glBlendFunc, source, destination); }
void GLAPIENTRY glColor4fv(const GLfloat* color) { FORWARD(glColor4fv, color); }
void GLAPIENTRY glDepthFunc(GLenum function) { FORWARD(glDepthFunc, function); }
void GLAPIENTRY glDepthRange(GLclampd nearValue, GLclampd farValue) { FORWARD(glDepthRange, nearValue, farValue); }
void GLAPIENTRY glDepthMask(GLboolean enabled) { FORWARD(glDepthMask, enabled); }
void GLAPIENTRY glPolygonMode(GLenum face, GLenum mode) { FORWARD(glPolygonMode, face, mode); }
void GLAPIENTRY glGenTextures(GLsizei count, GLuint* textures) { FORWARD(glGenTextures, count, textures); }
void GLAPIENTRY glDeleteTextures(GLsizei count, const GLuint* textures) { FORWARD(glDeleteTextures, count, textures); }
void GLAPIENTRY glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
                             GLint border, GLenum format, GLenum type, const void* data) {
    // Recorded before forwarding, using the unpack alignment in force for this call.
    Record("glTexImage2D", target, level, internalFormat, width, height, data, UnpackedBytes(width, height, format));
    FORWARD(glTexImage2D, target, level, internalFormat, width, height, border, format, type, data);
}
GLint GLAPIENTRY gluBuild2DMipmaps(GLenum target, GLint internalFormat, GLsizei width, GLsizei height, GLenum format,
                                   GLenum type, const void* data) {
    // Recorded as a single level-0 upload of the caller's image.
    Record("gluBuild2DMipmaps", target, 0, internalFormat, width, height, data, UnpackedBytes(width, height, format));
    FORWARD(gluBuild2DMipmaps, target, internalFormat, width, height, format, type, data);
}
}

void InstallGlSpy() {
    // A second install returns early. Swapping again would store the Spy functions as the "real"
    // ones, and every call would then recurse.
    if (realActiveTexture) return;
    realActiveTexture = __glewActiveTexture;
    __glewActiveTexture = SpyActiveTexture;
    realBindProgram = __glewBindProgramARB;
    __glewBindProgramARB = SpyBindProgram;
    realDeletePrograms = __glewDeleteProgramsARB;
    __glewDeleteProgramsARB = SpyDeletePrograms;
    realCompressedTexImage2D = __glewCompressedTexImage2DARB;
    __glewCompressedTexImage2DARB = SpyCompressedTexImage2D;
}

// Only clears counts and uploads; the GLEW pointers stay swapped.
void ResetGlSpy() {
    calls.clear();
    uploads.clear();
}

int GlCalls(const std::string& function) {
    const auto found = calls.find(function);
    // A name never called gives 0 without adding it to the map.
    return found == calls.end() ? 0 : found->second;
}

std::vector<SpiedUpload> GlUploads(const std::string& function) {
    std::vector<SpiedUpload> found;
    for (const SpiedUpload& upload : uploads)
        if (upload.function == function) found.push_back(upload);
    return found;
}

// The counts the other tests rely on are only worth something if the layer
// really sits between the code and the driver and passes every call on.
class GlSpyTest : public GlTest {};

// glIsEnabled and glGet* are not spied, so they read what the driver itself holds after each spied
// call.
TEST_F(GlSpyTest, CountsCallsAndStillReachesTheDriver) {
    InstallGlSpy();
    ResetGlSpy();
    glEnable(GL_BLEND);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    glDisable(GL_BLEND);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    glBlendFunc(GL_ONE, GL_ZERO);
    GLint source = 0;
    glGetIntegerv(GL_BLEND_SRC, &source);
    EXPECT_EQ(source, GL_ONE);
    const GLfloat green[4] = {0, 1, 0, 1};
    glColor4fv(green);
    GLfloat color[4];
    glGetFloatv(GL_CURRENT_COLOR, color);
    EXPECT_EQ(color[1], 1.0f);
    // Goes through GLEW's pointer, so it reaches SpyActiveTexture.
    glActiveTexture(GL_TEXTURE1);
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE1);
    // Returning to unit 0 leaves the context's active unit as it was, and makes the second counted
    // call.
    glActiveTexture(GL_TEXTURE0);

    for (const char* function : {"glEnable", "glDisable", "glBlendFunc", "glColor4fv"})
        EXPECT_EQ(GlCalls(function), 1) << function;
    EXPECT_EQ(GlCalls("glActiveTexture"), 2);
}
