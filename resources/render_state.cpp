#include "resources/render_state.h"

#include <GL/glew.h>
#include <cstdio>
#include <cstdlib>
#include "resources/material_manager.h"

namespace RenderState {

namespace {

using MaterialManager::Capability;

struct Switch {
    Capability capability;
    bool enabled;
};

// Depth-tested, back-face-culled 3D drawing; everything else off.
constexpr Switch kBaseline[] = {
    {Capability::DepthTest, true},
    {Capability::CullFace, true},
    {Capability::CubeMap, false},
    {Capability::VertexProgram, false},
    {Capability::AlphaTest, false},
    {Capability::PointSprite, false},
    {Capability::PolygonOffsetFill, false},
};
static_assert(sizeof kBaseline / sizeof kBaseline[0] == MaterialManager::kCapabilityCount,
              "the baseline names every capability of the cache");

bool IntegerIs(GLenum name, GLint expected) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value == expected;
}

bool PolygonsFilled() {
    GLint modes[2] = {0, 0};  // front and back
    glGetIntegerv(GL_POLYGON_MODE, modes);
    return modes[0] == GL_FILL && modes[1] == GL_FILL;
}

bool AttributeArrayEnabled(GLuint index) {
    GLint enabled = 0;
    glGetVertexAttribivARB(index, GL_VERTEX_ATTRIB_ARRAY_ENABLED_ARB, &enabled);
    return enabled != 0;
}

void Expect(bool holds, const char* state, std::string& mismatches) {
    if (holds) return;
    if (!mismatches.empty()) mismatches += ", ";
    mismatches += state;
}

// A cached switch must be what OpenGL has, and, where the baseline fixes it,
// what the baseline says.
void ExpectSwitch(GLenum capability, bool recorded, const bool* wanted, const char* state, std::string& mismatches) {
    const bool actual = glIsEnabled(capability) == GL_TRUE;
    Expect(actual == recorded && (!wanted || actual == *wanted), state, mismatches);
}

void ExpectCachedSwitches(std::string& mismatches) {
    static const char* const kNames[MaterialManager::kCapabilityCount] = {
        "depth test", "face culling", "cube map", "vertex program", "alpha test", "point sprites", "polygon offset"};
    const MaterialManager::State& s = MaterialManager::GetState();
    for (const Switch& entry : kBaseline) {
        const int i = static_cast<int>(entry.capability);
        ExpectSwitch(MaterialManager::CapabilityEnum(entry.capability), s.capabilityEnabled[i], &entry.enabled,
                     kNames[i], mismatches);
    }
    const bool off = false;
    ExpectSwitch(GL_BLEND, s.blendEnabled, &off, "blending", mismatches);
    ExpectSwitch(GL_FRAGMENT_PROGRAM_ARB, s.fragmentProgramEnabled, &off, "fragment program", mismatches);
    ExpectSwitch(GL_TEXTURE_2D, s.texture2DEnabled, nullptr, "2D texturing record", mismatches);
}

}  // namespace

void SetBaseline() {
    for (const Switch& entry : kBaseline) {
        if (entry.enabled)
            MaterialManager::Enable(entry.capability);
        else
            MaterialManager::Disable(entry.capability);
    }
}

std::string BaselineMismatches() {
    std::string mismatches;
    ExpectCachedSwitches(mismatches);
    Expect(IntegerIs(GL_MATRIX_MODE, GL_MODELVIEW), "model-view matrix mode", mismatches);
    Expect(IntegerIs(GL_ACTIVE_TEXTURE, GL_TEXTURE0), "texture unit 0 active", mismatches);
    Expect(IntegerIs(GL_DEPTH_WRITEMASK, GL_TRUE), "depth writes", mismatches);
    Expect(PolygonsFilled(), "filled polygons", mismatches);
    Expect(!AttributeArrayEnabled(0) && !AttributeArrayEnabled(1), "attribute arrays off", mismatches);
    return mismatches;
}

void CheckBaseline(const char* pass) {
#ifndef NDEBUG
    const std::string mismatches = BaselineMismatches();
    if (mismatches.empty()) return;
    std::fprintf(stderr, "%s left the render state changed: %s\n", pass, mismatches.c_str());
    std::abort();
#else
    (void)pass;
#endif
}

}  // namespace RenderState
