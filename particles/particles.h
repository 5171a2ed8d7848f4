// Particle systems: a table of up to 99 systems made from the console,
// advanced every frame and drawn as point sprites or vertex-program quads.
#pragma once
#include <GL/glew.h>
#include <cstdint>

struct Particle {
    float color[4];
    float position[4];
    float size;
    float secondSize;
};

struct ParticleMotion {
    float life;
    float velocity[3];
};

struct ParticleSystem {
    Particle* particles = nullptr;
    ParticleMotion* motion = nullptr;
    float lifetime = 0;
    float size = 0;
    uint32_t count = 0;
    GLuint texture = 0;
    float color[4] = {0, 0, 0, 0};
    float pendingTime = 0;
    uint32_t liveCount = 0;
    bool paused = false;
    bool enabled = false;
};

constexpr int kParticleSlots = 100;

extern bool particlesEnabled;
extern bool pointSpritesEnabled;
extern GLuint particleVertexProgram;

// Table operations; each confirms itself with one console line.
int CreateParticleSystem();
void DeleteParticleSystem(uint32_t id);
void EnableParticleSystem(uint32_t id, bool enable);
void InitParticleSystem(uint32_t id, uint32_t count, float lifetime, float size, const char* texture,
                        float r, float g, float b, float a);
void ListParticleSystems();
void PauseParticleSystem(uint32_t id, bool pause);
void ResetParticleSystem(uint32_t id, bool run);
void SetParticleCount(uint32_t id, uint32_t count);
void SetParticleColor(uint32_t id, float r, float g, float b, float a);
void SetParticleLifetime(uint32_t id, float lifetime);
void SetParticleSize(uint32_t id, float size);
void SetParticleTexture(uint32_t id, const char* fileName);
void ReleaseParticleSystems();  // empties the table and starts IDs at 1 again
ParticleSystem* GetParticleSystem(uint32_t id);  // nullptr for an empty or invalid slot

// Simulation and drawing
struct ParticleArrays {
    Particle* particles = nullptr;
    ParticleMotion* motion = nullptr;
    bool allocated = true;  // false: the count did not fit in memory
};
// Room for count particles; not allocated (after an ERROR line) when the
// count is more than memory allows.
ParticleArrays AllocateParticles(uint32_t count);
// Replaces the system's particles with count new ones in arrays of that size.
void SpawnParticles(ParticleSystem* system, ParticleArrays arrays);
// The same with arrays of its own; false, and the old particles kept, when
// the count does not fit in memory.
bool SpawnParticles(ParticleSystem* system);
void UpdateParticleSystems(float frameTime);
// Ages, moves and bounces the live particle at index by dt seconds. False
// when it died: the last live particle then sits at index and must be
// stepped in its turn.
bool StepParticle(ParticleSystem* system, uint32_t index, float dt);
uint32_t DrawParticleSystems();
uint32_t DrawPointSprites(ParticleSystem* system);
uint32_t DrawQuads(ParticleSystem* system);
