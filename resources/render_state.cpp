/*
 * Checks that a pass has put the render state back to the frame's baseline, comparing the
 * MaterialManager cache and the live OpenGL state at once. SetBaseline sets the cached switches to
 * their baseline values through MaterialManager. BaselineMismatches queries OpenGL and collects
 * the names of every state that differs, from the cache or from the baseline, into one
 * comma-separated string; CheckBaseline aborts with that list. Every query needs a current OpenGL
 * context.
 */
#include "resources/render_state.h"

#include <GL/glew.h>
#include <cstdio>
#include <cstdlib>
#include "resources/material_manager.h"

namespace RenderState {

namespace {

bool IntegerIs(GLenum name, GLint expected) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value == expected;
}

// The polygon mode of front and back faces is the recorded one, and filled.
bool PolygonsFilled(GLenum recorded) {
    GLint modes[2] = {0, 0};
    // GL_POLYGON_MODE yields two values, front then back.
    glGetIntegerv(GL_POLYGON_MODE, modes);
    return recorded == GL_FILL && modes[0] == GL_FILL && modes[1] == GL_FILL;
}

// Depth compared with GL_LESS over the whole depth range, as the cache
// records it.
bool DepthTestAsBaseline(const MaterialManager::State& s) {
    // Start outside the range so that values left unwritten fail the comparison.
    GLfloat range[2] = {-1, -1};
    glGetFloatv(GL_DEPTH_RANGE, range);
    return s.depthFunction == GL_LESS && IntegerIs(GL_DEPTH_FUNC, GL_LESS) && s.depthNear == 0 && s.depthFar == 1 &&
           range[0] == 0 && range[1] == 1;
}

bool AttributeArrayEnabled(GLuint index) {
    GLint enabled = 0;
    glGetVertexAttribivARB(index, GL_VERTEX_ATTRIB_ARRAY_ENABLED_ARB, &enabled);
    return enabled != 0;
}

void Expect(bool holds, const char* state, std::string& mismatches) {
    if (holds) return;
    // Two failures read, for example, "blending, depth writes".
    if (!mismatches.empty()) mismatches += ", ";
    mismatches += state;
}

// A cached switch must be what OpenGL has, and, where the baseline fixes it,
// what the baseline says.
void ExpectSwitch(GLenum capability, bool recorded, const bool* wanted, const char* state, std::string& mismatches) {
    const bool actual = glIsEnabled(capability) == GL_TRUE;
    // A null wanted checks only that OpenGL agrees with the cache.
    Expect(actual == recorded && (!wanted || actual == *wanted), state, mismatches);
}

void ExpectCachedSwitches(std::string& mismatches) {
    const MaterialManager::State& s = MaterialManager::GetState();
    for (const MaterialManager::CapabilitySpec& spec : MaterialManager::kCapabilities)
        ExpectSwitch(spec.glName, s.capabilityEnabled[static_cast<int>(spec.capability)], &spec.inBaseline, spec.name,
                     mismatches);
    // Blending and fragment programs are outside kCapabilities, yet the baseline wants both off.
    const bool off = false;
    ExpectSwitch(GL_BLEND, s.blendEnabled, &off, "blending", mismatches);
    ExpectSwitch(GL_FRAGMENT_PROGRAM_ARB, s.fragmentProgramEnabled, &off, "fragment program", mismatches);
    // 2D texturing has no fixed baseline value; only its record is checked.
    ExpectSwitch(GL_TEXTURE_2D, s.texture2DEnabled, nullptr, "2D texturing record", mismatches);
}

}  // namespace

void SetBaseline() {
    // Only switches whose record differs issue OpenGL calls, so a record that already disagrees
    // with OpenGL stays as it is here; BaselineMismatches reports it.
    for (const MaterialManager::CapabilitySpec& spec : MaterialManager::kCapabilities) {
        if (spec.inBaseline)
            MaterialManager::Enable(spec.capability);
        else
            MaterialManager::Disable(spec.capability);
    }
}

std::string BaselineMismatches() {
    std::string mismatches;
    ExpectCachedSwitches(mismatches);
    Expect(IntegerIs(GL_MATRIX_MODE, GL_MODELVIEW), "model-view matrix mode", mismatches);
    Expect(IntegerIs(GL_ACTIVE_TEXTURE, GL_TEXTURE0), "texture unit 0 active", mismatches);
    const MaterialManager::State& s = MaterialManager::GetState();
    Expect(s.depthWrites && IntegerIs(GL_DEPTH_WRITEMASK, GL_TRUE), "depth writes", mismatches);
    Expect(DepthTestAsBaseline(s), "depth function and range", mismatches);
    Expect(PolygonsFilled(s.polygonMode), "filled polygons", mismatches);
    // Only attribute arrays 0 and 1 are checked.
    Expect(!AttributeArrayEnabled(0) && !AttributeArrayEnabled(1), "attribute arrays off", mismatches);
    return mismatches;
}

void CheckBaseline(const char* pass) {
#if !defined(NDEBUG) || defined(QS_RENDER_CHECKS)
    const std::string mismatches = BaselineMismatches();
    if (mismatches.empty()) return;
    std::fprintf(stderr, "%s left the render state changed: %s\n", pass, mismatches.c_str());
    std::abort();
#else
    (void)pass;
#endif
}

}  // namespace RenderState
