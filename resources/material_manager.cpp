#include "resources/material_manager.h"

#include <cstdio>
#include <string>
#include "base/log.h"
#include "resources/file_names.h"
#include "resources/image_loaders.h"
#include "resources/shader_program.h"

namespace MaterialManager {

namespace {

// Name shown in the invalid-unit message for a texture the cache does not hold.
const char* const kUncachedTextureName = "(not cached)";

std::map<std::string, GLuint>::iterator FindTexture(GLuint texture) {
    std::map<std::string, GLuint>& textures = GetState().textures;
    auto entry = textures.begin();
    while (entry != textures.end() && entry->second != texture) ++entry;
    return entry;
}

void ReportInvalidUnit(GLuint texture, GLuint unit) {
    const State& s = GetState();
    const auto entry = FindTexture(texture);
    const char* name = entry != s.textures.end() ? entry->first.c_str() : kUncachedTextureName;
    Console::Printf(150, "ERROR: Invalid Texture Unit (Texture %s [%d] to unit %d (max %d)\n", name,
                    static_cast<int>(texture), static_cast<int>(unit), s.maxTextureUnits - 1);
}

bool IsValidUnit(GLuint unit) {
    const State& s = GetState();
    return s.maxTextureUnits > 0 && unit < static_cast<GLuint>(s.maxTextureUnits) && unit < s.unitTable.size();
}

void SetCapability(bool& recorded, bool enabled, GLenum capability) {
    if (recorded == enabled) return;
    if (enabled)
        glEnable(capability);
    else
        glDisable(capability);
    recorded = enabled;
}

// Picks the reader by the name's last three characters; 0 when none fits.
GLuint ReadImage(FILE* file, const char* name) {
    if (HasEnding(name, "tga")) return LoadTGA(file);
    if (HasEnding(name, "dds")) return LoadDDS(file);
    Console::Printf(Console::kUncut, "ERROR: Unknown file extension: %s\n", name);
    return 0;
}

// Levels the bound 2D texture holds, counted from level 0 up to the first
// one that was never uploaded.
GLint UploadedLevels() {
    for (GLint levels = 0;; ++levels) {
        GLint width = 0;  // stays 0 past the highest level OpenGL allows
        glGetTexLevelParameteriv(GL_TEXTURE_2D, levels, GL_TEXTURE_WIDTH, &width);
        if (width == 0) return levels;
    }
}

// A compressed file brings only the levels it stores: a mipmap filter over
// a missing level makes the texture incomplete, and it then draws as if it
// had no image. One level samples without mipmaps; a cut chain ends at its
// last level.
void SetSamplingParameters(bool mipmaps, GLenum wrap) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    const GLint levels = mipmaps ? UploadedLevels() : 1;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, levels > 1 ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    if (levels > 1) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels - 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

}  // namespace

State& GetState() {
    static State state;
    return state;
}

void Init() {
    State& s = GetState();
    glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &s.maxTextureUnits);
    // Kept across initialisations; grown only if a later context offers more
    // units, so that no unit below the maximum indexes past the table.
    if (s.maxTextureUnits > 0 && s.unitTable.size() < static_cast<size_t>(s.maxTextureUnits))
        s.unitTable.resize(s.maxTextureUnits, 0);
    for (GLint unit = s.maxTextureUnits - 1; unit >= 0; --unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, 0);
        s.unitTable[unit] = 0;
    }
    DisableTexture2D();
    EnableFragmentProgram();
    if (s.boundFragmentProgram != 0) {
        glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, 0);
        s.boundFragmentProgram = 0;
    }
    if (s.boundVertexProgram != 0) {
        glBindProgramARB(GL_VERTEX_PROGRAM_ARB, 0);
        s.boundVertexProgram = 0;
    }
    DisableFragmentProgram();
    SetColor(1, 1, 1, 1);
    EnableBlend();
    SetBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    DisableBlend();
}

void BindTexture(GLuint texture, GLuint unit) {
    EnableTexture2D();
    if (!IsValidUnit(unit)) {
        ReportInvalidUnit(texture, unit);
        return;
    }
    State& s = GetState();
    if (s.unitTable[unit] == texture) return;
    if (unit != 0) glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, texture);
    s.unitTable[unit] = texture;
    if (unit != 0) glActiveTexture(GL_TEXTURE0);
}

GLuint LoadTexture(const char* name, bool mipmaps, GLenum wrap) {
    State& s = GetState();
    const auto cached = s.textures.find(name);
    if (cached != s.textures.end()) {
        ++s.holders[cached->second];
        return cached->second;
    }

    FILE* file = std::fopen(name, "rb");
    if (!file) {
        Console::Printf(Console::kUncut, "ERROR: Opening file %s failed\n", name);
        return 0;
    }
    const GLuint texture = ReadImage(file, name);
    std::fclose(file);

    if (texture == 0) {
        Console::Printf(Console::kUncut, "ERROR: Loading Texture %s failed\n", name);
        return 0;
    }
    // Two-dimensional results are left bound to unit 0; cube maps are not.
    if (!s.unitTable.empty() && s.unitTable[0] == texture) SetSamplingParameters(mipmaps, wrap);
    s.textures[name] = texture;
    s.holders[texture] = 1;
    return texture;
}

void ReleaseTexture(GLuint texture) {
    State& s = GetState();
    const auto entry = FindTexture(texture);
    if (entry == s.textures.end()) return;
    // Others that loaded the same name still draw with it.
    if (--s.holders[texture] > 0) return;
    s.holders.erase(texture);
    s.textures.erase(entry);
    DeleteTexture(texture);
}

void DeleteTexture(GLuint texture) {
    glDeleteTextures(1, &texture);
    // OpenGL unbinds a deleted texture from every unit; forgetting it here
    // keeps a recycled name from being taken as already bound.
    for (GLuint& bound : GetState().unitTable)
        if (bound == texture) bound = 0;
}

GLuint LoadProgram(const char* name) {
    std::map<std::string, GLuint>& programs = GetState().programs;
    const auto cached = programs.find(name);
    if (cached != programs.end()) return cached->second;
    const GLuint program = ShaderProgram::Compile(name);
    if (program != 0) programs[name] = program;
    return program;
}

void EnableTexture2D() { SetCapability(GetState().texture2DEnabled, true, GL_TEXTURE_2D); }
void DisableTexture2D() { SetCapability(GetState().texture2DEnabled, false, GL_TEXTURE_2D); }
void EnableBlend() { SetCapability(GetState().blendEnabled, true, GL_BLEND); }
void DisableBlend() { SetCapability(GetState().blendEnabled, false, GL_BLEND); }
void EnableFragmentProgram() { SetCapability(GetState().fragmentProgramEnabled, true, GL_FRAGMENT_PROGRAM_ARB); }
void DisableFragmentProgram() { SetCapability(GetState().fragmentProgramEnabled, false, GL_FRAGMENT_PROGRAM_ARB); }

void Enable(Capability capability) {
    const int i = static_cast<int>(capability);
    SetCapability(GetState().capabilityEnabled[i], true, kCapabilities[i].glName);
}

void Disable(Capability capability) {
    const int i = static_cast<int>(capability);
    SetCapability(GetState().capabilityEnabled[i], false, kCapabilities[i].glName);
}

void SetDepthFunction(GLenum function) {
    State& s = GetState();
    if (s.depthFunction == function) return;
    s.depthFunction = function;
    glDepthFunc(function);
}

void SetDepthRange(float nearValue, float farValue) {
    State& s = GetState();
    if (s.depthNear == nearValue && s.depthFar == farValue) return;
    s.depthNear = nearValue;
    s.depthFar = farValue;
    glDepthRange(nearValue, farValue);
}

void SetDepthWrites(bool enabled) {
    State& s = GetState();
    if (s.depthWrites == enabled) return;
    s.depthWrites = enabled;
    glDepthMask(enabled ? GL_TRUE : GL_FALSE);
}

void SetPolygonMode(GLenum mode) {
    State& s = GetState();
    if (s.polygonMode == mode) return;
    s.polygonMode = mode;
    glPolygonMode(GL_FRONT_AND_BACK, mode);
}

void SetBlendFunc(GLenum source, GLenum destination) {
    State& s = GetState();
    if (s.blendSource == source && s.blendDestination == destination) return;
    s.blendSource = source;
    s.blendDestination = destination;
    glBlendFunc(source, destination);
}

void BindFragmentProgram(GLuint program) {
    EnableFragmentProgram();
    State& s = GetState();
    if (s.boundFragmentProgram == program) return;
    glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, program);
    s.boundFragmentProgram = program;
}

void BindVertexProgram(GLuint program) {
    State& s = GetState();
    if (s.boundVertexProgram == program) return;
    glBindProgramARB(GL_VERTEX_PROGRAM_ARB, program);
    s.boundVertexProgram = program;
}

}  // namespace MaterialManager

bool MergeColor(float color[4], float r, float g, float b, float a) {
    const float rgb[3] = {r, g, b};
    bool changed = false;
    for (int i = 0; i < 3; ++i) {
        if (rgb[i] == color[i]) continue;  // a NaN never compares equal
        color[i] = rgb[i];
        changed = true;
    }
    // A negative alpha keeps the current one.
    if (!(a < 0) && !(a == color[3])) {
        color[3] = a;
        changed = true;
    }
    return changed;
}

void SetColor(float r, float g, float b, float a) {
    float* color = MaterialManager::GetState().color;
    if (MergeColor(color, r, g, b, a)) glColor4fv(color);
}
