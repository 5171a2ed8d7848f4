// Particle life: spawning from a system's parameters, time accumulation per
// system, and the step that ages, removes, moves and bounces one particle.
#include "particles/particles.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <utility>
#include "base/available_memory.h"
#include "base/log.h"

namespace {

// From -0.999 to 1.000 in steps of 0.001.
double SignedUnitDraw() { return 1.0 - (rand() % 2000) / 1000.0; }

// From 0 to 1.998 in steps of 0.002.
double LifeBonusDraw() { return (rand() % 1000) / 500.0; }

constexpr double kSpawnExtent = 5.7;
constexpr float kBounceRadiusSquared = 100.0f;
constexpr float kBouncePull = 0.99f;

// The draws are made in a fixed order so that a run is reproducible from
// the generator's seed.
void SpawnOne(const ParticleSystem* system, Particle& particle, ParticleMotion& motion) {
    for (float& v : motion.velocity) v = static_cast<float>(SignedUnitDraw());
    motion.life = static_cast<float>(LifeBonusDraw() + system->lifetime);
    for (int axis = 0; axis < 3; ++axis) particle.position[axis] = static_cast<float>(SignedUnitDraw() * kSpawnExtent);
    SignedUnitDraw();  // the w draw: made to keep the sequence, its value unused
    particle.position[3] = 1.0f;
    for (int c = 0; c < 4; ++c) particle.color[c] = system->color[c];
    particle.size = system->size;
    particle.secondSize = system->size * 1.3333f;
}

}  // namespace

ParticleArrays AllocateParticles(uint32_t count) {
    ParticleArrays arrays;
    if (count == 0) return arrays;
    // Allocation alone succeeds for more than there is (the system lends
    // memory it does not have): spawning would touch it and be killed.
    const int64_t bytes = int64_t(count) * int64_t(sizeof(Particle) + sizeof(ParticleMotion));
    if (bytes <= AvailableMemory()) {
        arrays.particles.reset(new (std::nothrow) Particle[count]);
        arrays.motion.reset(new (std::nothrow) ParticleMotion[count]);
        if (arrays.particles && arrays.motion) return arrays;
    }
    Console::Printf(100, "ERROR: Not enough memory for %u particles\n", count);
    return {nullptr, nullptr, false};
}

void SpawnParticles(ParticleSystem* system, ParticleArrays arrays) {
    system->particles = std::move(arrays.particles);
    system->motion = std::move(arrays.motion);
    system->liveCount = system->count;
    for (uint32_t i = 0; i < system->count; ++i) SpawnOne(system, system->particles[i], system->motion[i]);
}

bool SpawnParticles(ParticleSystem* system) {
    ParticleArrays arrays = AllocateParticles(system->count);
    if (!arrays.allocated) return false;
    SpawnParticles(system, std::move(arrays));
    return true;
}

void UpdateParticleSystems(float frameTime) {
    if (!ParticlesEnabled()) return;
    for (uint32_t id = 1; id < kParticleSlots; ++id) {
        ParticleSystem* system = GetParticleSystem(id);
        if (!system || !system->enabled) continue;
        if (system->liveCount == 0)
            DeleteParticleSystem(id);  // burnt out, or never given particles
        else if (!system->paused)
            system->pendingTime += frameTime;
    }
}

bool StepParticle(ParticleSystem* system, uint32_t index, float dt) {
    Particle& particle = system->particles[index];
    ParticleMotion& motion = system->motion[index];
    if (system->lifetime > 0) {
        motion.life -= dt;
        if (motion.life <= 0) {
            uint32_t last = --system->liveCount;
            particle = system->particles[last];
            motion = system->motion[last];
            return false;
        }
    }
    float* p = particle.position;
    for (int axis = 0; axis < 3; ++axis) p[axis] += motion.velocity[axis] * dt;
    // w takes part in the test, so every bounce widens the sphere a little.
    if (p[0] * p[0] + p[1] * p[1] + p[2] * p[2] + p[3] * p[3] > kBounceRadiusSquared) {
        for (float& v : motion.velocity) v = -v;
        for (int c = 0; c < 4; ++c) p[c] *= kBouncePull;
    }
    return true;
}
