// Drawing cost of one enabled particle system in each path, for a small and
// a large system, in a hidden 1280x1024 window (run it under an X server).
// Each iteration advances the particles by one frame and waits for the
// driver to finish, so the figure is a whole particle frame.
#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <unistd.h>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <string>
#include "particles/particles.h"
#include "resources/material_manager.h"

namespace {

// Opens the window once; false when there is no display.
bool EnsureContext() {
    static GLFWwindow* window = nullptr;
    if (window) return true;
    if (!glfwInit()) return false;
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    glfwWindowHint(GLFW_ALPHA_BITS, 8);
    glfwWindowHint(GLFW_DEPTH_BITS, 24);
    window = glfwCreateWindow(1280, 1024, "quadscape-particles-bench", nullptr, nullptr);
    if (!window) return false;
    glfwMakeContextCurrent(window);
    if (glewInit() != GLEW_OK) return false;
    MaterialManager::Init();
    glViewport(0, 0, 1280, 1024);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-0.5, 0.5, -0.4, 0.4, 0.5, 500);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0, 0, -25);
    // Particle.vsh is read by its plain name, as from the run folder.
    std::string source = __FILE__;
    return chdir((source.substr(0, source.rfind("bench/")) + "data").c_str()) == 0;
}

GLuint WhiteTexture() {
    const GLubyte white[4] = {255, 255, 255, 255};
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

void DrawSystem(benchmark::State& state, bool pointSprites) {
    if (!EnsureContext()) {
        state.SkipWithError("no OpenGL context (is DISPLAY set?)");
        return;
    }
    static const GLuint texture = WhiteTexture();
    const uint32_t id = static_cast<uint32_t>(CreateParticleSystem());
    ParticleSystem* system = GetParticleSystem(id);
    system->count = static_cast<uint32_t>(state.range(0));
    system->size = 0.2f;
    const float colour[4] = {1.0f, 0.6f, 0.2f, 1.0f};
    std::copy(colour, colour + 4, system->color);
    SpawnParticles(system);
    system->texture = texture;
    system->enabled = true;
    SetPointSpritesEnabled(pointSprites);
    glClearColor(0, 0, 0, 1);
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT);
        system->pendingTime = 1.0f / 60.0f;
        benchmark::DoNotOptimize(DrawParticleSystems());
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    ReleaseParticleSystems();
}

void BM_DrawQuads(benchmark::State& state) { DrawSystem(state, false); }
void BM_DrawPointSprites(benchmark::State& state) { DrawSystem(state, true); }
BENCHMARK(BM_DrawQuads)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DrawPointSprites)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
