// Cost of the particle step and of spawning, per particle, for a small and
// a large system. The step runs over a system that never ages, so every
// iteration walks the same number of particles.
#include <benchmark/benchmark.h>
#include "particles/particles.h"

namespace {

constexpr float kFrameTime = 1.0f / 60.0f;

void SpawnSystem(ParticleSystem& system, uint32_t count) {
    system.count = count;
    system.lifetime = 0;
    system.size = 0.5f;
    SpawnParticles(&system);
}

void FreeSystem(ParticleSystem& system) {
    system.count = 0;
    SpawnParticles(&system);
}

void BM_ParticleStep(benchmark::State& state) {
    ParticleSystem system;
    SpawnSystem(system, static_cast<uint32_t>(state.range(0)));
    for (auto _ : state) {
        for (uint32_t i = 0; i < system.liveCount;)
            if (StepParticle(&system, i, kFrameTime)) ++i;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    FreeSystem(system);
}
BENCHMARK(BM_ParticleStep)->Arg(10000)->Arg(100000);

void BM_ParticleSpawn(benchmark::State& state) {
    ParticleSystem system;
    for (auto _ : state) {
        SpawnSystem(system, static_cast<uint32_t>(state.range(0)));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    FreeSystem(system);
}
BENCHMARK(BM_ParticleSpawn)->Arg(10000)->Arg(100000);

}  // namespace
