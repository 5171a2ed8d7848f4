// Drawing the particle systems, as point sprites or as quads placed by the
// particle vertex program, sent from arrays in one draw per system; each
// pass also advances the particles it draws.
#include "particles/particles.h"

#include <algorithm>
#include <vector>
#include "resources/material_manager.h"
#include "resources/vertex_arrays.h"

using MaterialManager::Capability;

namespace {

constexpr float kPointSizeScale = 200.0f;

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

// A pass's vertices in the order of the particles: four corners each for
// the quads, one point each for the sprites. Beside them, in an array of its
// own, each vertex's particle centre: the quads' program reads it as the
// normal; it is the sprite's position. Both keep their capacity from frame
// to frame.
struct Centre {
    float x, y, z;
};
struct PassArrays {
    std::vector<ArrayVertex> vertices;
    std::vector<Centre> centres;
};
PassArrays passArrays;

constexpr float kQuadCorners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
constexpr float kSpritePoint[1][2] = {{0, 0}};

// Steps the live particles by the system's pending time and adds each
// survivor's vertices, in the colour SetColor would have left current after
// it (so a negative alpha still keeps the one before). color starts as the
// current colour and ends as the last particle's.
template <size_t kVertices>
void CollectParticles(ParticleSystem* system, const float (&vertices)[kVertices][2], float color[4]) {
    passArrays.vertices.clear();
    passArrays.centres.clear();
    std::copy_n(MaterialManager::GetState().color, 4, color);
    const float dt = system->pendingTime;
    for (uint32_t i = 0; i < system->liveCount;) {
        if (!StepParticle(system, i, dt)) continue;  // i now holds the moved last particle
        const Particle& particle = system->particles[i++];
        const float* c = particle.color;
        MergeColor(color, c[0], c[1], c[2], c[3]);
        const float* p = particle.position;
        for (const float* v : vertices) {
            passArrays.vertices.push_back(
                {v[0], v[1], particle.size, particle.secondSize, {color[0], color[1], color[2], color[3]}});
            passArrays.centres.push_back({p[0], p[1], p[2]});
        }
    }
}

GLsizei CollectedVertices() { return static_cast<GLsizei>(passArrays.vertices.size()); }

void DrawCollectedQuads() {
    EnableVertexArrays(passArrays.vertices.data());
    glNormalPointer(GL_FLOAT, sizeof(Centre), passArrays.centres.data());
    glEnableClientState(GL_NORMAL_ARRAY);
    glDrawArrays(GL_QUADS, 0, CollectedVertices());
    glDisableClientState(GL_NORMAL_ARRAY);
    DisableVertexArrays();
}

void DrawCollectedSprites() {
    glVertexPointer(3, GL_FLOAT, sizeof(Centre), passArrays.centres.data());
    glColorPointer(4, GL_FLOAT, sizeof(ArrayVertex), passArrays.vertices.data()->color);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glDrawArrays(GL_POINTS, 0, CollectedVertices());
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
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
    float color[4];
    CollectParticles(system, kSpritePoint, color);
    if (CollectedVertices() > 0) {
        DrawCollectedSprites();
        LeaveCurrentColor(color);
    }
    EndAdditive(system);
    MaterialManager::Disable(Capability::PointSprite);
    return system->liveCount;
}

uint32_t DrawQuads(ParticleSystem* system) {
    BeginAdditive(system->texture);
    float color[4];
    CollectParticles(system, kQuadCorners, color);
    if (CollectedVertices() > 0) {
        DrawCollectedQuads();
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
