// Drawing the particle systems, as point sprites or as quads placed by the
// particle vertex program; each pass also advances the particles it draws.
#include "particles/particles.h"

#include "resources/material_manager.h"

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
    const float dt = system->pendingTime;
    bool sizeSent = false;
    float sentSize = 0;
    glBegin(GL_QUADS);
    for (uint32_t i = 0; i < system->liveCount;) {
        if (!StepParticle(system, i, dt)) continue;  // i now holds the moved last particle
        const Particle& particle = system->particles[i++];
        if (!sizeSent || particle.size != sentSize) {
            glTexCoord2fv(&particle.size);  // size and second size, side by side
            sentSize = particle.size;
            sizeSent = true;
        }
        SendColor(particle);
        glNormal3fv(particle.position);
        for (const float* corner : kCorners) glVertex2f(corner[0], corner[1]);
    }
    glEnd();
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
