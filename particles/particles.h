// Particle systems: a table of up to 99 systems made from the console,
// advanced every frame and drawn as point sprites or vertex-program quads.
// The table, its two switches and the quads' vertex program are one record
// in particles.cpp.
#pragma once
#include <GL/glew.h>
#include <cstdint>
#include <memory>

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

// Owns its particles: the two arrays go with the system or with the next spawn.
struct ParticleSystem {
    std::unique_ptr<Particle[]> particles;
    std::unique_ptr<ParticleMotion[]> motion;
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

bool ParticlesEnabled();  // off: nothing is advanced or drawn
void SetParticlesEnabled(bool enabled);
bool PointSpritesEnabled();  // the drawing path of every system
void SetPointSpritesEnabled(bool enabled);
GLuint ParticleVertexProgram();  // places the corners of the quads

// Table operations; each confirms itself with one console line.
int CreateParticleSystem();
void DeleteParticleSystem(uint32_t id);
void EnableParticleSystem(uint32_t id, bool enable);
void InitParticleSystem(uint32_t id, uint32_t count, float lifetime, float size, const char* texture, float r, float g,
                        float b, float a);
void ListParticleSystems();
void PauseParticleSystem(uint32_t id, bool pause);
void ResetParticleSystem(uint32_t id, bool run);
void SetParticleCount(uint32_t id, uint32_t count);
void SetParticleColor(uint32_t id, float r, float g, float b, float a);
void SetParticleLifetime(uint32_t id, float lifetime);
void SetParticleSize(uint32_t id, float size);
void SetParticleTexture(uint32_t id, const char* fileName);
void ReleaseParticleSystems();                   // empties the table and starts IDs at 1 again
ParticleSystem* GetParticleSystem(uint32_t id);  // nullptr for an empty or invalid slot

// Simulation and drawing
struct ParticleArrays {
    std::unique_ptr<Particle[]> particles;
    std::unique_ptr<ParticleMotion[]> motion;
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
// Draws and advances one system by the path the switch chooses.
uint32_t DrawParticleSystem(ParticleSystem* system);
// Draws every enabled system in ID order, each through draw, which the frame
// loop wraps to time each system; returns the primitives drawn.
using ParticleSystemDrawer = uint32_t (*)(ParticleSystem* system);
uint32_t DrawParticleSystems(ParticleSystemDrawer draw = DrawParticleSystem);
uint32_t DrawPointSprites(ParticleSystem* system);
uint32_t DrawQuads(ParticleSystem* system);
