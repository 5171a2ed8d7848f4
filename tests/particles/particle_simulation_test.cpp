/*
 * Tests for spawning, stepping and updating particle systems, driven through the ParticleTest
 * fixture. A test builds a system with NewSystem or SystemWithParticles, sets its ParticleSystem
 * fields directly, and calls SpawnParticles to fill the parallel particles and motion arrays from
 * the global rand() sequence. StepParticle then advances one index at a time and may shrink
 * liveCount. UpdateParticleSystems walks the whole table, adds time to pendingTime and deletes
 * enabled systems that have no particles left. Results are read back from the fields and from the
 * console lines that LogLines returns.
 */
#include <cmath>
#include <cstdlib>
#include "base/available_memory.h"
#include "tests/particles/particle_fixture.h"

#if defined(__SANITIZE_ADDRESS__)
// A refused allocation is part of what is tested here: the sanitizer's
// allocator must answer an impossible request with null, as the runtime does.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
#endif

namespace {

using SimulationTest = ParticleTest;

// True when value is a whole number of steps (within float rounding).
bool OnGrid(double value, double step) {
    // Divides the value into steps and accepts it when it lies within a thousandth of a step of a
    // whole number. For example, 0.25 with step 0.001 gives 250 and passes, while 0.0015 gives 1.5
    // and fails.
    double steps = value / step;
    // The tolerance scales with the step, so the same check works for the 0.001, 0.002 and 0.0057
    // grids below.
    return std::fabs(steps - std::round(steps)) < 1e-3;
}

// Checks every spawned value against the range and spacing of the draw that produced it, as well
// as the fields copied unchanged from the system.
TEST_F(SimulationTest, SpawnDrawsEveryValueFromItsRangeAndGrid) {
    ParticleSystem* s = NewSystem();
    s->count = 2000;
    s->lifetime = 3;
    s->size = 0.75f;
    const float colour[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    std::copy(colour, colour + 4, s->color);
    SpawnParticles(s);
    ASSERT_EQ(s->liveCount, 2000u);
    float lowest = 10, highest = -10;
    for (uint32_t i = 0; i < s->liveCount; ++i) {
        const Particle& p = s->particles[i];
        const ParticleMotion& m = s->motion[i];
        for (float v : m.velocity) {
            // The range and grid match 1 - (rand() % 2000) / 1000: a remainder of 0 gives 1.0, and
            // 1999 gives -0.999, in steps of 0.001.
            EXPECT_GE(v, -0.999f);
            EXPECT_LE(v, 1.0f);
            EXPECT_TRUE(OnGrid(v, 0.001)) << v;
        }
        // Life is the lifetime plus a draw on a 0.002 grid; with lifetime 3, the highest step,
        // 999, gives 4.998.
        EXPECT_GE(m.life, 3.0f);
        EXPECT_LE(m.life, 4.998f);
        EXPECT_TRUE(OnGrid(m.life - 3.0, 0.002)) << m.life;
        for (int axis = 0; axis < 3; ++axis) {
            // Positions use the velocity draw scaled by 5.7, so the lowest is -0.999 * 5.7 =
            // -5.6943; the 1e-5 margin absorbs float rounding.
            EXPECT_GE(p.position[axis], -0.999f * 5.7f - 1e-5f);
            EXPECT_LE(p.position[axis], 5.7f + 1e-5f);
            EXPECT_TRUE(OnGrid(p.position[axis], 0.0057)) << p.position[axis];
            lowest = std::min(lowest, p.position[axis]);
            highest = std::max(highest, p.position[axis]);
        }
        // The fourth coordinate is always 1, whatever was drawn for it.
        EXPECT_EQ(p.position[3], 1.0f);
        for (int c = 0; c < 4; ++c) EXPECT_EQ(p.color[c], colour[c]);
        EXPECT_EQ(p.size, 0.75f);
        // secondSize is size times 1.3333, so 0.75 becomes 0.999975.
        EXPECT_EQ(p.secondSize, 0.75f * 1.3333f);
    }
    // Below -5 means some x, y or z draw fell under -5 / 5.7 ≈ -0.877.
    EXPECT_LT(lowest, -5.0f);  // the draws cover the whole cube
    EXPECT_GT(highest, 5.0f);
}

// Pins the order of draws: three velocities, one life and four positions, so each particle
// consumes eight values.
TEST_F(SimulationTest, SpawnMakesEightDrawsPerParticleWithTheDiscardedW) {
    // Three velocities, one life, four positions of which w is thrown away.
    ParticleSystem* s = NewSystem();
    s->count = 2;
    // Seeding fixes the sequence so that it can be replayed below.
    srand(77);
    SpawnParticles(s);
    const float secondVelocityX = s->motion[1].velocity[0];
    srand(77);
    // Skips the first particle's eight draws, which include its unused w.
    for (int i = 0; i < 8; ++i) rand();
    // The ninth draw, passed through the velocity formula, must equal the second particle's x
    // velocity.
    EXPECT_EQ(secondVelocityX, static_cast<float>(1.0 - (rand() % 2000) / 1000.0));
}

// The two spawns run one after the other on the shared rand() state, so b continues where a
// stopped instead of repeating it.
TEST_F(SimulationTest, SystemsWithEqualParametersGetDifferentParticles) {
    ParticleSystem* a = NewSystem();
    ParticleSystem* b = NewSystem();
    for (ParticleSystem* s : {a, b}) {
        s->count = 20;
        s->lifetime = 1;
        SpawnParticles(s);
    }
    int equal = 0;
    for (uint32_t i = 0; i < 20; ++i)
        equal += a->particles[i].position[0] == b->particles[i].position[0] &&
                 a->motion[i].velocity[1] == b->motion[i].velocity[1];
    // A few coincidences are allowed; all 20 pairs matching is not.
    EXPECT_LT(equal, 20);
}

// Respawning with count 0 frees the old arrays and leaves both pointers null.
TEST_F(SimulationTest, RespawnReplacesTheArraysWithTheNewCount) {
    ParticleSystem* s = SystemWithParticles(50);
    s->count = 0;
    SpawnParticles(s);
    EXPECT_EQ(s->liveCount, 0u);
    EXPECT_EQ(s->particles, nullptr);
    EXPECT_EQ(s->motion, nullptr);
}

// A velocity of (1, -2, 0.5) over dt 0.25 moves the particle by (0.25, -0.5, 0.125) from the
// origin; this point stays far inside the sphere, so the velocity is unchanged.
TEST_F(SimulationTest, StepMovesByVelocityTimesDtAndKeepsW) {
    ParticleSystem* s = SystemWithParticles(1);
    s->motion[0].velocity[0] = 1;
    s->motion[0].velocity[1] = -2;
    s->motion[0].velocity[2] = 0.5f;
    EXPECT_TRUE(StepParticle(s, 0, 0.25f));
    EXPECT_FLOAT_EQ(s->particles[0].position[0], 0.25f);
    EXPECT_FLOAT_EQ(s->particles[0].position[1], -0.5f);
    EXPECT_FLOAT_EQ(s->particles[0].position[2], 0.125f);
    EXPECT_EQ(s->particles[0].position[3], 1.0f);
    EXPECT_EQ(s->motion[0].velocity[1], -2.0f);
}

// Checks that a move which ends outside the sphere is bounced in the same step.
TEST_F(SimulationTest, ParticleLeavingTheSphereBouncesInTheSameStep) {
    ParticleSystem* s = SystemWithParticles(1);
    float* p = s->particles[0].position;
    p[0] = 9.9f;
    p[1] = 1;
    p[2] = 1;
    s->motion[0].velocity[0] = 1;
    s->motion[0].velocity[2] = 0.5f;
    // After the move, the point is (10, 1, 1.05, 1), and its squared length with w is 100 + 1 +
    // 1.1025 + 1 = 103.1, which is over 100.
    const float moved[4] = {9.9f + 0.1f, 1, 1.0f + 0.05f, 1};
    EXPECT_TRUE(StepParticle(s, 0, 0.1f));
    // The bounce scales all four coordinates, w included, by 0.99.
    for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(p[c], 0.99f * moved[c]) << c;
    // Each velocity component is negated; the y component was 0 and is not checked.
    EXPECT_EQ(s->motion[0].velocity[0], -1.0f);
    EXPECT_EQ(s->motion[0].velocity[2], -0.5f);
}

// Shows that the bounce check counts w and happens even when dt is 0.
TEST_F(SimulationTest, BounceTestCountsWAndRunsEvenWithoutTime) {
    ParticleSystem* s = SystemWithParticles(1);
    float* p = s->particles[0].position;
    p[0] = 9.96f;  // inside radius 10, but x^2 + w^2 is over 100
    s->motion[0].velocity[0] = 1;
    // 9.96² + 1² = 100.2016, which is over 100, so the particle bounces without moving.
    EXPECT_TRUE(StepParticle(s, 0, 0));
    EXPECT_FLOAT_EQ(p[0], 9.96f * 0.99f);
    EXPECT_FLOAT_EQ(p[3], 0.99f);
    EXPECT_EQ(s->motion[0].velocity[0], -1.0f);
    // After scaling, 9.8604² + 0.99² ≈ 98.21, which is inside the sphere, so the velocity stays -1
    // and is not flipped back.
    EXPECT_TRUE(StepParticle(s, 0, 0));  // back inside: nothing changes
    EXPECT_FLOAT_EQ(p[0], 9.96f * 0.99f);
    EXPECT_EQ(s->motion[0].velocity[0], -1.0f);
}

// Checks that a dying particle's slot is filled by the last live particle.
TEST_F(SimulationTest, DyingParticleIsReplacedByTheLastLiveOne) {
    ParticleSystem* s = SystemWithParticles(4, 1);
    for (uint32_t i = 0; i < 4; ++i) {
        s->particles[i].position[0] = static_cast<float>(i);
        s->motion[i].velocity[1] = static_cast<float>(10 * i);
    }
    // A life of 0.05 stepped by 0.1 goes below zero, so particle 1 dies.
    s->motion[1].life = 0.05f;
    EXPECT_TRUE(StepParticle(s, 0, 0.1f));
    // False tells the caller not to advance the index, because the slot now holds a particle that
    // has not been stepped yet.
    EXPECT_FALSE(StepParticle(s, 1, 0.1f));
    EXPECT_EQ(s->liveCount, 3u);
    EXPECT_EQ(s->particles[1].position[0], 3.0f);  // moved, not yet stepped
    EXPECT_EQ(s->motion[1].velocity[1], 30.0f);
    // The moved particle keeps its own life of 100; it is not aged by the step that killed
    // particle 1.
    EXPECT_FLOAT_EQ(s->motion[1].life, 100.0f);
    EXPECT_TRUE(StepParticle(s, 1, 0.1f));
    // Stepping the moved particle adds 30 * 0.1 = 3 to its y position.
    EXPECT_FLOAT_EQ(s->particles[1].position[1], 3.0f);
    // Only the dead slot is rewritten; slot 2 is untouched.
    EXPECT_EQ(s->particles[2].position[0], 2.0f);
}

TEST_F(SimulationTest, LastLiveParticleDyingEmptiesTheSystem) {
    ParticleSystem* s = SystemWithParticles(1, 1);
    s->motion[0].life = 0.1f;
    // 0.1 - 0.1 = 0, and zero counts as dead.
    EXPECT_FALSE(StepParticle(s, 0, 0.1f));  // life reaching exactly 0 is death
    EXPECT_EQ(s->liveCount, 0u);
}

// Checks that a lifetime of zero or less stops ageing: a life of 0.01 survives a step of 1000.
TEST_F(SimulationTest, LifetimeZeroOrLessNeverAges) {
    for (float lifetime : {0.0f, -3.0f}) {
        SCOPED_TRACE(lifetime);
        // Each iteration needs a fresh table, so the new system does not sit beside the previous
        // one.
        ResetParticleTable();
        ParticleSystem* s = SystemWithParticles(3, lifetime);
        s->motion[2].life = 0.01f;
        for (uint32_t i = 0; i < 3; ++i) EXPECT_TRUE(StepParticle(s, i, 1000));
        EXPECT_EQ(s->liveCount, 3u);
        EXPECT_EQ(s->motion[2].life, 0.01f);
    }
}

// With lifetime 1, life is at most 1 + 1.998 = 2.998, as in the range checked above, so one step
// of 2.998 kills every particle.
TEST_F(SimulationTest, LifetimeOneBurnsOutWithin2998MillisecondsAndIsDeleted) {
    ParticleSystem* s = NewSystem();
    s->count = 500;
    s->lifetime = 1;
    SpawnParticles(s);
    s->enabled = true;
    // The index advances only when the particle survived; a death refills the same slot.
    for (uint32_t i = 0; i < s->liveCount;)
        if (StepParticle(s, i, 2.998f)) ++i;
    EXPECT_EQ(s->liveCount, 0u);
    ResetConsoleLog();
    // The now empty, enabled system is deleted by the next update, and one line is logged.
    UpdateParticleSystems(0.016f);
    EXPECT_EQ(GetParticleSystem(1), nullptr);
    EXPECT_EQ(LogLines(), std::vector<std::string>{"Particle System [1] deleted"});
}

// Checks that time accumulates only in systems that are both enabled and not paused.
TEST_F(SimulationTest, UpdateAccumulatesOnlyForEnabledUnpausedSystems) {
    ParticleSystem* running = SystemWithParticles(2);
    ParticleSystem* paused = SystemWithParticles(2);
    ParticleSystem* disabled = SystemWithParticles(2);
    ParticleSystem* emptyDisabled = NewSystem();
    running->enabled = paused->enabled = true;
    paused->paused = true;
    UpdateParticleSystems(0.25f);
    UpdateParticleSystems(0.5f);
    // 0.25 + 0.5 = 0.75 across the two updates.
    EXPECT_FLOAT_EQ(running->pendingTime, 0.75f);
    EXPECT_EQ(paused->pendingTime, 0.0f);
    EXPECT_EQ(disabled->pendingTime, 0.0f);
    // Id 4 is the empty system; because it is disabled, it is never deleted.
    EXPECT_EQ(GetParticleSystem(4), emptyDisabled);  // disabled systems are never deleted
    EXPECT_TRUE(LogLines().empty());
}

// Covers both kinds of empty system: one never spawned and one spawned with count 0. Both are
// deleted in id order.
TEST_F(SimulationTest, EnabledSystemWithoutParticlesIsDeletedAtTheNextUpdate) {
    NewSystem();
    ParticleSystem* zeroCount = NewSystem();
    SpawnParticles(zeroCount);
    EnableParticleSystem(1, true);
    EnableParticleSystem(2, true);
    // Clears the lines logged by the enable calls, so only the deletions are compared.
    ResetConsoleLog();
    UpdateParticleSystems(0.1f);
    EXPECT_EQ(GetParticleSystem(1), nullptr);
    EXPECT_EQ(GetParticleSystem(2), nullptr);
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"Particle System [1] deleted", "Particle System [2] deleted"}));
}

// Checks that turning particles off globally stops both accumulation and deletion.
TEST_F(SimulationTest, ParticlesSwitchedOffFreezeEverySystem) {
    ParticleSystem* running = SystemWithParticles(2);
    running->enabled = true;
    ParticleSystem* empty = NewSystem();
    empty->enabled = true;
    SetParticlesEnabled(false);
    UpdateParticleSystems(1);
    EXPECT_EQ(running->pendingTime, 0.0f);
    EXPECT_EQ(GetParticleSystem(2), empty);
    EXPECT_TRUE(LogLines().empty());
}

// With 4294967295, the largest uint32_t, as the count, the spawn is refused before anything is
// freed.
TEST_F(SimulationTest, CountBeyondMemoryIsRefusedAndTheOldParticlesKept) {
    ParticleSystem* s = SystemWithParticles(5);
    const Particle* before = s->particles.get();
    s->count = 4294967295u;
    EXPECT_FALSE(SpawnParticles(s));
    EXPECT_EQ(s->liveCount, 5u);
    // The old array is still in place, and liveCount is still 5.
    EXPECT_EQ(s->particles.get(), before);
    EXPECT_EQ(LogLines(), std::vector<std::string>{"ERROR: Not enough memory for 4294967295 particles"});
}

// The allocator lends more than the machine holds; the count is checked
// against what the process can really get before anything is allocated.
TEST_F(SimulationTest, CountBeyondWhatTheProcessMayHoldIsRefused) {
    // Checks the refusal that comes from a memory budget rather than from the size of the count.
    ParticleSystem* s = SystemWithParticles(5);
    const Particle* before = s->particles.get();
    s->count = 1000;
    // The budget is set so that 1000 particles do not fit.
    SetMemoryBudget(1);  // already spent
    EXPECT_FALSE(SpawnParticles(s));
    SetMemoryBudget(0);
    EXPECT_EQ(s->particles.get(), before);
    EXPECT_EQ(LogLines(), std::vector<std::string>{"ERROR: Not enough memory for 1000 particles"});
    EXPECT_TRUE(SpawnParticles(s));
    EXPECT_EQ(s->liveCount, 1000u);
}

}  // namespace
