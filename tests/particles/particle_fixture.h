// Shared set-up of the particle tests: an empty table whose IDs start at 1,
// both switches at their start values and an empty console log.
#pragma once
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "particles/particles.h"
#include "tests/support/console_capture.h"

inline void ResetParticleTable() {
    ReleaseParticleSystems();
    SetParticlesEnabled(true);
    SetPointSpritesEnabled(false);
    ResetConsoleLog();
}

// Complete lines printed since the last reset.
inline std::vector<std::string> LogLines() {
    std::vector<std::string> lines;
    std::string log = ConsoleLog();
    size_t start = 0;
    for (size_t end; (end = log.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(log.substr(start, end - start));
    return lines;
}

inline std::string LastLine() {
    std::vector<std::string> lines = LogLines();
    return lines.empty() ? std::string() : lines.back();
}

// Creates a system and forgets the messages creation printed.
inline ParticleSystem* NewSystem() {
    int id = CreateParticleSystem();
    ResetConsoleLog();
    return GetParticleSystem(static_cast<uint32_t>(id));
}

// A system with count particles set by hand: all at the origin, at rest,
// size 0.5, with life enough for any test.
inline ParticleSystem* SystemWithParticles(uint32_t count, float lifetime = 0) {
    ParticleSystem* system = NewSystem();
    system->count = count;
    system->lifetime = lifetime;
    system->size = 0.5f;
    SpawnParticles(system);
    for (uint32_t i = 0; i < count; ++i) {
        Particle& p = system->particles[i];
        p.position[0] = p.position[1] = p.position[2] = 0;
        p.position[3] = 1;
        system->motion[i] = ParticleMotion{100, {0, 0, 0}};
    }
    return system;
}

class ParticleTest : public ::testing::Test {
protected:
    void SetUp() override { ResetParticleTable(); }
    void TearDown() override { ResetParticleTable(); }
};
