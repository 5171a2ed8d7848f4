// Drawing the particle systems, as point sprites or as quads placed by the
// particle vertex program and sent from arrays, one draw per system; each
// pass also advances the particles it draws.
#include "particles/particles.h"

#include <algorithm>
#include <vector>
#include "resources/material_manager.h"
#include "resources/vertex_arrays.h"

using MaterialManager::Capability;

namespace {

constexpr float kPointSizeScale = 200.0f;
constexpr float kCorners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};

// Additive, weighted by what is already in the frame; particles never hide
// each other or what is drawn after them.
void BeginAdditive(GLuint texture) {
    MaterialManager::BindTexture(texture, 0);
    MaterialManager::EnableBlend();
    MaterialManager::SetBlendFunc(GL_DST_ALPHA, GL_ONE);
    glDepthMask(GL_FALSE);
}

void EndAdditive(ParticleSystem* system) {
    MaterialManager::DisableBlend();
    glDepthMask(GL_TRUE);
    system->pendingTime = 0;
}

// Sprites shrink with eye distance d by sqrt(1 + 0.01 d^2), down to nothing
// and up to the largest size the driver allows.
void SetPointAttenuation() {
    const GLfloat attenuation[3] = {1.0f, 0.0f, 0.01f};
    glPointParameterfvARB(GL_POINT_DISTANCE_ATTENUATION_ARB, attenuation);
    glPointParameterfARB(GL_POINT_FADE_THRESHOLD_SIZE_ARB, 60.0f);
    GLfloat maxSize = 0;
    glGetFloatv(GL_POINT_SIZE_MAX_ARB, &maxSize);
    glPointParameterfARB(GL_POINT_SIZE_MIN_ARB, 0.0f);
    glPointParameterfARB(GL_POINT_SIZE_MAX_ARB, maxSize);
}

void SendColor(const Particle& particle) {
    SetColor(particle.color[0], particle.color[1], particle.color[2], particle.color[3]);
}

// A pass's quads, four corners per particle in the order of the particles.
// The vertex program reads each corner's particle centre as its normal, kept
// in an array of its own beside the corners. Both keep their capacity from
// frame to frame.
struct Centre {
    float x, y, z;
};
struct QuadArrays {
    std::vector<ArrayVertex> corners;
    std::vector<Centre> centres;
};
QuadArrays quadArrays;

void AddQuad(QuadArrays& arrays, const Particle& particle, const float color[4]) {
    const float* p = particle.position;
    for (const float* corner : kCorners) {
        arrays.corners.push_back(
            {corner[0], corner[1], particle.size, particle.secondSize, {color[0], color[1], color[2], color[3]}});
        arrays.centres.push_back({p[0], p[1], p[2]});
    }
}

void DrawQuadArrays(const QuadArrays& arrays) {
    EnableVertexArrays(arrays.corners.data());
    glNormalPointer(GL_FLOAT, sizeof(Centre), arrays.centres.data());
    glEnableClientState(GL_NORMAL_ARRAY);
    glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(arrays.corners.size()));
    glDisableClientState(GL_NORMAL_ARRAY);
    DisableVertexArrays();
}

// Drawing from a colour array leaves OpenGL's current colour undefined; the
// last particle's, as sending them one by one left it, is what the cache and
// the next system expect.
void LeaveCurrentColor(const float color[4]) {
    float* current = MaterialManager::GetState().color;
    std::copy_n(color, 4, current);
    glColor4fv(current);
}

}  // namespace

uint32_t DrawPointSprites(ParticleSystem* system) {
    MaterialManager::Enable(Capability::PointSprite);
    BeginAdditive(system->texture);
    SetPointAttenuation();
    glTexEnvf(GL_POINT_SPRITE_ARB, GL_COORD_REPLACE_ARB, 1.0f);
    // Every sprite takes the size of the last spawn, kept in the first record.
    if (system->liveCount > 0) glPointSize(kPointSizeScale * system->particles[0].size);
    const float dt = system->pendingTime;
    glBegin(GL_POINTS);
    for (uint32_t i = 0; i < system->liveCount;) {
        if (!StepParticle(system, i, dt)) continue;  // i now holds the moved last particle
        const Particle& particle = system->particles[i++];
        SendColor(particle);
        glVertex3fv(particle.position);
    }
    glEnd();
    EndAdditive(system);
    MaterialManager::Disable(Capability::PointSprite);
    return system->liveCount;
}

uint32_t DrawQuads(ParticleSystem* system) {
    BeginAdditive(system->texture);
    quadArrays.corners.clear();
    quadArrays.centres.clear();
    // The colour each quad takes is the one SetColor would have left current
    // after its particle, so a negative alpha still keeps the one before.
    float color[4];
    std::copy_n(MaterialManager::GetState().color, 4, color);
    const float dt = system->pendingTime;
    for (uint32_t i = 0; i < system->liveCount;) {
        if (!StepParticle(system, i, dt)) continue;  // i now holds the moved last particle
        const Particle& particle = system->particles[i++];
        MergeColor(color, particle.color[0], particle.color[1], particle.color[2], particle.color[3]);
        AddQuad(quadArrays, particle, color);
    }
    if (!quadArrays.corners.empty()) {
        DrawQuadArrays(quadArrays);
        LeaveCurrentColor(color);
    }
    EndAdditive(system);
    return 4 * system->liveCount;
}

uint32_t DrawParticleSystem(ParticleSystem* system) {
    return PointSpritesEnabled() ? DrawPointSprites(system) : DrawQuads(system);
}

uint32_t DrawParticleSystems(ParticleSystemDrawer draw) {
    if (!ParticlesEnabled()) return 0;
    // The quads' program stays bound for the whole pass.
    const bool quads = !PointSpritesEnabled();
    if (quads) {
        MaterialManager::Enable(Capability::VertexProgram);
        MaterialManager::BindVertexProgram(ParticleVertexProgram());
    }
    uint32_t primitives = 0;
    for (uint32_t id = 1; id < kParticleSlots; ++id) {
        ParticleSystem* system = GetParticleSystem(id);
        if (system && system->enabled) primitives += draw(system);
    }
    if (quads) MaterialManager::Disable(Capability::VertexProgram);
    SetColor(1, 1, 1, 1);
    return primitives;
}
