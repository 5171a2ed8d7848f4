// Low-level ARB vertex and fragment programs read from text files.
#pragma once
#include <GL/glew.h>

namespace ShaderProgram {
GLuint Load(const char* name);
void ReleaseAll();
// Reads, detects the kind of, creates and compiles a program; shared by
// both program caches. 0 when the file cannot be read or its kind is unknown.
GLuint Compile(const char* name);
}  // namespace ShaderProgram
