// Counting layer of the flight benchmark: every OpenGL entry point the
// viewer calls passes through here and is counted (core functions are
// replaced at link time by same-named ones that forward to the driver;
// extension functions are swapped in GLEW's pointer table). The counts are
// deterministic, unlike times, so they show submission cost exactly.
//
// Fragment counts: occlusion queries split the frame into passes by the
// vertex program bound at the time (none: the fixed-function sky, sprite,
// marker and overlay; or one of the named programs).
#pragma once
#include <GL/glew.h>
#include <cstdint>
#include <string>
#include <vector>

struct GlCallCounts {
    int64_t calls = 0;             // every entry point
    int64_t draws = 0;             // element and array draws, glBegin batches
    int64_t terrainPassCalls = 0;  // calls while the terrain program draws
    int64_t patches = 0;           // patches drawn
};

struct PassFragments {
    std::string pass;
    int64_t samples = 0;
};

// Swaps the GLEW pointers; needs glewInit to have run.
void InstallGlCounter();
// Names the vertex programs whose passes are told apart, and the program
// whose local parameter 0 is a patch origin.
void NameVertexProgram(GLuint program, const std::string& pass);
void SetTerrainProgram(GLuint program);

void ResetGlCounts();
GlCallCounts ReadGlCounts();
// The names of entry points called since the reset, with their counts,
// most called first.
std::vector<std::pair<std::string, int64_t>> GlCallsByName();

// Fragment counting around one frame: Begin before it, End after glFinish.
void BeginFragmentCount();
std::vector<PassFragments> EndFragmentCount();
