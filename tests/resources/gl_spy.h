// A thin counting layer over the OpenGL entry points the resources code
// calls, linked into the GL test binary: core 1.1 functions and
// gluBuild2DMipmaps are replaced at link time by same-named functions that
// count and forward to the driver; extension functions are swapped in
// GLEW's pointer table. Uploads are recorded with a copy of every byte the
// driver would read, so a sanitizer build sees any read past a buffer.
#pragma once
#include <GL/glew.h>
#include <string>
#include <vector>

struct SpiedUpload {
    std::string function;  // "glCompressedTexImage2DARB", "glTexImage2D" or "gluBuild2DMipmaps"
    GLenum target;
    GLint level;
    GLint internalFormat;
    GLsizei width, height;
    std::vector<unsigned char> bytes;  // what the driver reads from the caller's memory
};

// Swaps the GLEW pointers once; needs a current context and glewInit.
void InstallGlSpy();
// Forgets every count and upload.
void ResetGlSpy();
// Calls of one entry point since the last reset.
int GlCalls(const std::string& function);
// Uploads made through one entry point, in call order (GLU's own level
// uploads show up as glTexImage2D calls too).
std::vector<SpiedUpload> GlUploads(const std::string& function);
