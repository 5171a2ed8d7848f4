/*
 * Shared by the fuzz targets. StartViewer runs start-up, sets up the test object, takes a snapshot
 * of everything a command or key can change, and sets a memory budget above the resident memory at
 * that point. After each input, CheckSoundState aborts on a faulty camera or particle state.
 * ResetSession then frees terrain, particle systems and later textures, and puts the rest back
 * from the snapshot. The snapshot must be taken before any input is played, since ResetSession
 * copies from it.
 */
#include "fuzz/fuzz_support.h"

#include <GL/glew.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "base/available_memory.h"
#include "app/camera.h"
#include "app/input.h"
#include "app/overlay.h"
#include "app/platform.h"
#include "app/profiler.h"
#include "app/shell.h"
#include "app/test_object.h"
#include "console/console.h"
#include "particles/particles.h"
#include "resources/material_manager.h"
#include "terrain/terrain.h"
#include "tests/support/sound_state.h"

// Freed blocks wait in the sanitizer's quarantine; a small one keeps the
// resident memory, which the budget counts, close to what the viewer holds.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16"; }

namespace Fuzz {

namespace {

// A switch reached only through its getter and setter; atStart is the value ResetSession gives it
// back.
struct Flag {
    bool (*get)();
    void (*set)(bool);
    bool atStart;
};

// Every switch a command or a key can flip, with its value at the start.
std::vector<Flag> Switches() {
    return {
        {[] { return Console::GetState().autotype; }, [](bool on) { Console::GetState().autotype = on; }, false},
        {[] { return Console::GetState().consoleOpen; }, [](bool on) { Console::GetState().consoleOpen = on; }, false},
        {QuitRequested, SetQuitRequested, false},
        {Paused, SetPaused, false},
        {[] { return GetInput().cursorFree; }, SetCursorFree, false},
        {ExternalCameraEnabled, SetExternalCameraEnabled, false},
        {FpsEnabled, SetFpsEnabled, false},
        {Profiler::Enabled, Profiler::SetEnabled, false},
        {[] { return TerrainDebug().boundingBoxes; }, [](bool on) { TerrainDebug().boundingBoxes = on; }, false},
        {[] { return TerrainDebug().quadtree; }, [](bool on) { TerrainDebug().quadtree = on; }, false},
        {[] { return TerrainDebug().wireframe; }, [](bool on) { TerrainDebug().wireframe = on; }, false},
        {ParticlesEnabled, SetParticlesEnabled, false},
        {PointSpritesEnabled, SetPointSpritesEnabled, false},
    };
}

// Everything a console command or a key can change, as start-up left it.
struct StartState {
    Camera camera;
    std::vector<Flag> flags;
    float movementSpeed = 0;
    GLfloat fogDensity = 0;
    std::set<std::string> textures;
    std::vector<std::string> log;
    std::vector<size_t> lineColorCode;
    uint32_t currentLine = 0;
} start;

void RecordStartState() {
    start.camera = MainCamera();
    start.flags = Switches();
    // The false given in Switches is overwritten here by each switch's actual value after
    // start-up.
    for (Flag& flag : start.flags) flag.atStart = flag.get();
    start.movementSpeed = GetInput().movementSpeed;
    glGetFloatv(GL_FOG_DENSITY, &start.fogDensity);
    // Only names are kept: ReleaseLaterTextures deletes any cached texture whose name is not in
    // this set.
    for (const auto& [name, texture] : MaterialManager::GetState().textures) start.textures.insert(name);
    const Console::Log& log = Console::GetLog();
    // The whole ring of kLogLines lines, their colour codes and the current line are copied, so
    // ResetConsole can restore the log exactly, scroll position aside.
    start.log.assign(log.lines, log.lines + Console::kLogLines);
    start.lineColorCode.assign(log.lineColorCode, log.lineColorCode + Console::kLogLines);
    start.currentLine = log.currentLine;
}

// Textures loaded after start-up (terrain and particle textures under any
// name) go, as a new session would not have them.
void ReleaseLaterTextures() {
    MaterialManager::State& materials = MaterialManager::GetState();
    for (auto it = materials.textures.begin(); it != materials.textures.end();) {
        if (start.textures.count(it->first)) {
            ++it;
            continue;
        }
        // The texture id is used for the GL delete and for the holders entry first, because erase
        // invalidates the entry and returns the next one, which keeps the loop going.
        glDeleteTextures(1, &it->second);
        materials.holders.erase(it->second);
        it = materials.textures.erase(it);
    }
}

void ResetInput() {
    ClearKeysAndMotion();
    // Cursor capture follows cursorFree, which the flags loop in ResetSession has already set back
    // before this runs.
    Platform::SetCursorCaptured(!GetInput().cursorFree);
}

void ResetConsole() {
    Console::State& console = Console::GetState();
    Console::ClearLine();
    console.scrollOffset = 0;
    Console::Log& log = Console::GetLog();
    std::copy(start.log.begin(), start.log.end(), log.lines);
    std::copy(start.lineColorCode.begin(), start.lineColorCode.end(), log.lineColorCode);
    log.currentLine = start.currentLine;
}

}  // namespace

// Ends the process when the file cannot be opened, since the target cannot run without it; an
// empty input still truncates the previous run's file.
void WriteInput(const char* path, const uint8_t* data, size_t size) {
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        std::perror(path);
        std::exit(1);
    }
    if (size > 0) std::fwrite(data, 1, size, file);
    std::fclose(file);
}

void StartViewer() {
    if (!StartUp()) {
        std::fprintf(stderr, "fuzz: the viewer did not start (DISPLAY set? config.cfg here?)\n");
        std::exit(1);
    }
    TestObject::SetUp();
    RecordStartState();
    // The budget is resident memory after start-up plus kMemoryBudgetAboveStart (256 MiB), so the
    // guards' limit does not depend on what the machine has free.
    SetMemoryBudget(ResidentMemory() + kMemoryBudgetAboveStart);
}

void CheckSoundState() {
    // Both faults are computed; the first non-empty one is printed and the process aborts.
    for (const std::string& fault : {CameraFault(MainCamera()), ParticleFault()})
        if (!fault.empty()) {
            std::fprintf(stderr, "fuzz: %s\n", fault.c_str());
            std::abort();
        }
}

void ResetSession() {
    ReleaseCurrentTerrain();
    ReleaseParticleSystems();
    ReleaseLaterTextures();
    // Switches go back before ResetInput, which reads the restored cursorFree.
    for (const Flag& flag : start.flags) flag.set(flag.atStart);
    SetMovementSpeed(start.movementSpeed, "mps");  // its line goes with the log below
    glFogf(GL_FOG_DENSITY, start.fogDensity);
    // The camera is copied whole, then its projection is set again from the recorded screen size,
    // field of view and near and far distances.
    MainCamera() = start.camera;
    MainCamera().SetProjection(start.camera.screenWidth, start.camera.screenHeight, start.camera.fieldOfView,
                               start.camera.nearDistance, start.camera.farDistance);
    ResetInput();
    ResetConsole();
    Profiler::AbandonRuns();
}

}  // namespace Fuzz
