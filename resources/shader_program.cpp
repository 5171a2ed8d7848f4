#include "resources/shader_program.h"

#include <cstdio>
#include <map>
#include <string>
#include "base/log.h"
#include "base/read_file.h"
#include "resources/material_manager.h"

namespace ShaderProgram {

namespace {

std::map<std::string, GLuint>& Cache() {
    static std::map<std::string, GLuint> cache;
    return cache;
}

// The program target named by the first seven characters of the text, or 0.
GLenum TargetOf(const std::string& text) {
    if (text.compare(0, 7, "!!ARBfp") == 0) return GL_FRAGMENT_PROGRAM_ARB;
    if (text.compare(0, 7, "!!ARBvp") == 0) return GL_VERTEX_PROGRAM_ARB;
    return 0;
}

// The render-state cache's record of what is bound to a program target.
GLuint& RecordedBinding(GLenum target) {
    MaterialManager::State& cache = MaterialManager::GetState();
    return target == GL_VERTEX_PROGRAM_ARB ? cache.boundVertexProgram : cache.boundFragmentProgram;
}

void ReportCompileError() {
    GLint position = -1;
    glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &position);
    if (position == -1) return;
    const GLubyte* error = glGetString(GL_PROGRAM_ERROR_STRING_ARB);
    Console::Printf(300, "ERROR: Loading Shader:\n%s\n", error ? reinterpret_cast<const char*>(error) : "");
}

}  // namespace

GLuint Compile(const char* name) {
    std::string text;
    if (!ReadWholeFile(name, text)) {
        Console::Printf(Console::kUncut, "ERROR: Opening file %s failed\n", name);
        return 0;
    }
    const GLenum target = TargetOf(text);
    if (target == 0) {
        Console::Print("ERROR: Could not determine type of shader! First line has to start with !!ARB[v|f]p\n");
        return 0;
    }
    GLuint program = 0;
    glGenProgramsARB(1, &program);
    glBindProgramARB(target, program);
    // Told to the render-state cache, which would otherwise skip binding
    // the program it last bound while this one is.
    RecordedBinding(target) = program;
    glProgramStringARB(target, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(text.size()), text.data());
    ReportCompileError();
    return program;
}

GLuint Load(const char* name) {
    std::map<std::string, GLuint>& cache = Cache();
    const auto cached = cache.find(name);
    if (cached != cache.end()) return cached->second;
    const GLuint program = Compile(name);
    if (program != 0) cache[name] = program;
    return program;
}

void ReleaseAll() {
    std::map<std::string, GLuint>& cache = Cache();
    for (const auto& entry : cache) {
        glDeleteProgramsARB(1, &entry.second);
        // Deleting a bound program leaves its target with none bound.
        for (GLenum target : {GL_VERTEX_PROGRAM_ARB, GL_FRAGMENT_PROGRAM_ARB})
            if (RecordedBinding(target) == entry.second) RecordedBinding(target) = 0;
    }
    // An emptied cache never hands out a deleted name nor deletes one twice.
    cache.clear();
}

}  // namespace ShaderProgram
