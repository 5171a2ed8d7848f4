// The particle table: slot ownership and the operations the console commands
// call, each confirmed by one console line.
#include "particles/particles.h"

#include <cmath>
#include <initializer_list>

#include "base/log.h"
#include "formats/data_files.h"
#include "resources/material_manager.h"
#include "resources/shader_program.h"

namespace {

// The one record behind every function in this file: systems sit in slots indexed by their ID,
// from 1 to kParticleSlots - 1, and slot 0 is never filled. Each slot owns its system, so emptying
// a slot also frees that system's particle arrays.
struct ParticleTable {
    std::unique_ptr<ParticleSystem> slots[kParticleSlots];
    // Once nextId reaches kParticleSlots, CreateParticleSystem refuses every request, even if all
    // the slots have been emptied again. Only ReleaseParticleSystems sets it back to 1.
    // ListParticleSystems scans only the IDs below it.
    uint32_t nextId = 1;  // IDs are handed out once per run, never reused
    bool particlesEnabled = true;
    bool pointSpritesEnabled = false;
    // Holds 0 until the first CreateParticleSystem, and each later creation loads the program
    // again and replaces this handle.
    GLuint vertexProgram = 0;
};

ParticleTable table;

// The size given to Console::PrintfLine for single confirmations and errors; list rows carry ten
// fields and use the larger kListRowSize.
constexpr size_t kMessageSize = 100;
constexpr size_t kListRowSize = 200;

// The system in slot id, or nullptr after saying why there is none.
ParticleSystem* FindSystem(uint32_t id) {
    // Out-of-range IDs get a message of their own, apart from an empty slot: for example, ID 100
    // is reported as outside 1 to 99.
    if (id == 0 || id >= kParticleSlots) {
        Console::PrintfLine(kMessageSize, "ERROR: Particle System ID %d is outside 1 to %d\n", static_cast<int>(id),
                            kParticleSlots - 1);
        return nullptr;
    }
    // An empty slot prints its error and then falls through, returning the slot's null pointer, so
    // callers see nullptr in both failure cases.
    if (!table.slots[id])
        Console::PrintfLine(kMessageSize, "ERROR: Particle System [%d] does not exist\n", static_cast<int>(id));
    return table.slots[id].get();
}

// Infinite or undefined settings would live on in every particle spawned
// from them: refused, and the system left as it was.
ParticleSystem* FindSystemForValues(uint32_t id, std::initializer_list<float> values) {
    // The system must exist before the values are checked, so a missing system is reported as
    // missing and not as bad numbers.
    ParticleSystem* system = FindSystem(id);
    if (!system) return nullptr;
    // The values are checked in order and the first non-finite one stops the check:
    // SetParticleColor(3, 1, NaN, 0, 1) prints the finite-numbers error and leaves the colour as
    // it was.
    for (float v : values)
        if (!std::isfinite(v)) {
            Console::PrintfLine(kMessageSize, "ERROR: Particle System [%d] takes finite numbers only\n",
                                static_cast<int>(id));
            return nullptr;
        }
    return system;
}

// SetParticleTexture and InitParticleSystem both load through here, so the two paths always ask
// for the same wrap mode.
GLuint LoadParticleTexture(const char* fileName) {
    return MaterialManager::LoadTexture(fileName, true, GL_CLAMP_TO_EDGE);
}

}  // namespace

bool ParticlesEnabled() { return table.particlesEnabled; }
void SetParticlesEnabled(bool enabled) { table.particlesEnabled = enabled; }
bool PointSpritesEnabled() { return table.pointSpritesEnabled; }
void SetPointSpritesEnabled(bool enabled) { table.pointSpritesEnabled = enabled; }
GLuint ParticleVertexProgram() { return table.vertexProgram; }

// This lookup stays silent, unlike FindSystem, for the per-frame loop in UpdateParticleSystems,
// which walks every slot and meets empty ones as a matter of course.
ParticleSystem* GetParticleSystem(uint32_t id) {
    return id > 0 && id < kParticleSlots ? table.slots[id].get() : nullptr;
}

int CreateParticleSystem() {
    if (table.nextId >= kParticleSlots) {
        Console::PrintfLine(
            kMessageSize,
            "ERROR: No Particle System created: all IDs up to %d were handed out (IDs are never reused)\n",
            kParticleSlots - 1);
        return 0;
    }
    // Loaded only after the ID check, so a refused creation leaves the current program in place.
    table.vertexProgram = ShaderProgram::Load(kParticleProgramFile);
    uint32_t id = table.nextId++;
    // A new system has a count of 0, no particles and is disabled. If it is enabled before any
    // Init or Reset, its liveCount of 0 makes the next UpdateParticleSystems delete it.
    table.slots[id] = std::make_unique<ParticleSystem>();
    Console::PrintfLine(kMessageSize, "Particle System [%d] created\n", static_cast<int>(id));
    return static_cast<int>(id);
}

void DeleteParticleSystem(uint32_t id) {
    if (!FindSystem(id)) return;
    // The emptied slot is never filled again, because nextId only grows.
    table.slots[id].reset();
    Console::PrintfLine(kMessageSize, "Particle System [%d] deleted\n", static_cast<int>(id));
}

void SetParticleCount(uint32_t id, uint32_t count) {
    ParticleSystem* system = FindSystem(id);
    if (!system) return;
    // Only the count is recorded here; the existing particles are left untouched. The next
    // ResetParticleSystem allocates this many particles, and its memory check happens there, not
    // here.
    system->count = count;
    Console::PrintfLine(kMessageSize, "Particle System [%d] set to %d particles\n", static_cast<int>(id),
                        static_cast<int>(count));
}

void SetParticleSize(uint32_t id, float size) {
    ParticleSystem* system = FindSystemForValues(id, {size});
    if (!system) return;
    // SpawnOne copies size and colour into each particle, so this and the other setters change
    // only particles spawned after the call.
    system->size = size;
    Console::PrintfLine(kMessageSize, "Particle System [%d] set to size %f\n", static_cast<int>(id), size);
}

void SetParticleColor(uint32_t id, float r, float g, float b, float a) {
    ParticleSystem* system = FindSystemForValues(id, {r, g, b, a});
    if (!system) return;
    system->color[0] = r;
    system->color[1] = g;
    system->color[2] = b;
    system->color[3] = a;
    Console::PrintfLine(kMessageSize, "Particle System [%d] set to color %1.2f/%1.2f/%1.2f/%1.2f\n",
                        static_cast<int>(id), r, g, b, a);
}

void SetParticleTexture(uint32_t id, const char* fileName) {
    ParticleSystem* system = FindSystem(id);
    if (!system) return;
    system->texture = LoadParticleTexture(fileName);
    Console::PrintfLine(kMessageSize, "Particle System [%d] set to texture %s\n", static_cast<int>(id), fileName);
}

void SetParticleLifetime(uint32_t id, float lifetime) {
    ParticleSystem* system = FindSystemForValues(id, {lifetime});
    if (!system) return;
    // StepParticle ages particles only while lifetime is above 0, so a lifetime of 0 or less makes
    // particles that never die.
    system->lifetime = lifetime;
    Console::PrintfLine(kMessageSize, "Particle System [%d] set to %f lifetime\n", static_cast<int>(id), lifetime);
}

void InitParticleSystem(uint32_t id, uint32_t count, float lifetime, float size, const char* texture, float r, float g,
                        float b, float a) {
    ParticleSystem* system = FindSystemForValues(id, {lifetime, size, r, g, b, a});
    if (!system) return;
    // A count beyond memory is refused before the system is touched: its
    // particles and settings stay as they were.
    ParticleArrays arrays = AllocateParticles(count);
    if (!arrays.allocated) return;
    // The settings are written only after the allocation has succeeded, so a refused count leaves
    // the whole system as it was.
    system->texture = LoadParticleTexture(texture);
    system->lifetime = lifetime;
    system->size = size;
    system->color[0] = r;
    system->color[1] = g;
    system->color[2] = b;
    system->color[3] = a;
    // This must come before SpawnParticles, which loops over system->count: with the old count it
    // would fill arrays that were sized for the new one.
    system->count = count;
    SpawnParticles(system, std::move(arrays));
    Console::PrintfLine(kMessageSize, "Particle System [%d] initialized\n", static_cast<int>(id));
}

void ResetParticleSystem(uint32_t id, bool run) {
    ParticleSystem* system = FindSystem(id);
    // SpawnParticles allocates system->count particles. On failure it keeps the old particles and
    // the enabled flag is not touched. A count of 0 succeeds with no particles, so running it
    // leads to deletion on the next update.
    if (!system || !SpawnParticles(system)) return;
    // Set only after a successful spawn. Passing false stops a running system.
    system->enabled = run;
    Console::PrintfLine(kMessageSize, "Particle System [%d] reset%s\n", static_cast<int>(id),
                        run ? " and enabled" : "");
}

void EnableParticleSystem(uint32_t id, bool enable) {
    ParticleSystem* system = FindSystem(id);
    if (!system) return;
    system->enabled = enable;
    Console::PrintfLine(kMessageSize, "Particle System [%d] %s\n", static_cast<int>(id),
                        enable ? "enabled" : "disabled");
}

void PauseParticleSystem(uint32_t id, bool pause) {
    ParticleSystem* system = FindSystem(id);
    if (!system) return;
    // The flag only stops pendingTime from growing; a paused system with no live particles is
    // still deleted by UpdateParticleSystems.
    system->paused = pause;
    Console::PrintfLine(kMessageSize, "Particle System [%d] %s\n", static_cast<int>(id), pause ? "paused" : "unpaused");
}

void ListParticleSystems() {
    Console::Print("List of Particle Systems:\nID\tActive\tPause\t#Particles\tLifetime\tSize\tTexture\t\tColor\n");
    Console::Print("----------------------------------------------------------------------------------------------\n");
    for (uint32_t id = 1; id < table.nextId; ++id) {
        const ParticleSystem* s = table.slots[id].get();
        if (!s) continue;
        // The second column says "yes" for every listed system, enabled or not.
        Console::PrintfLine(kListRowSize, "%.2d\t%s\t\t%s\t\t%.7d\t%.2f\t\t%.2f\t%.2d\t\t\t%1.2f/%1.2f/%1.2f/%1.2f\n",
                            static_cast<int>(id), "yes", s->paused ? "yes" : "no", static_cast<int>(s->count),
                            s->lifetime, s->size, static_cast<int>(s->texture), s->color[0], s->color[1], s->color[2],
                            s->color[3]);
    }
}

void ReleaseParticleSystems() {
    // Frees every system and its particles and lets IDs start again at 1. The enable switches and
    // the vertex program handle are left as they were.
    for (std::unique_ptr<ParticleSystem>& slot : table.slots) slot.reset();
    table.nextId = 1;
}
