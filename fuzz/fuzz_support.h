// Shared pieces of the fuzz targets: the input as a file, the viewer started
// as its entry sequence does, and the session put back between runs so that
// one input cannot make the next one slow.
#pragma once
#include <cstddef>
#include <cstdint>

namespace Fuzz {

// Writes the input to this file name in the working directory.
void WriteInput(const char* path, const uint8_t* data, size_t size);

// Runs the viewer's start-up in the working directory, which holds a
// config.cfg and the data files; the process ends when it cannot start
// (no DISPLAY, no config.cfg).
void StartViewer();

// Map sizes and particle counts above these are refused before the command
// runs: they are valid, but a single run of them takes seconds.
constexpr int kMaxFuzzMapSize = 512;
constexpr int kMaxFuzzParticles = 20000;

// Wraps the terrain and particle commands that take sizes and counts so
// that they refuse values above the limits above.
void CapCostlyCommands();

// Console line, terrain, particle systems, camera and flags as after
// start-up.
void ResetSession();

}  // namespace Fuzz
