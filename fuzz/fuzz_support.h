// Shared pieces of the fuzz targets: the input as a file, the viewer started
// as its entry sequence does, and the session put back between runs so that
// one input cannot change what the next one does.
#pragma once
#include <cstddef>
#include <cstdint>

namespace Fuzz {

// Writes the input to this file name in the working directory.
void WriteInput(const char* path, const uint8_t* data, size_t size);

// Runs the viewer's start-up in the working directory, which holds a
// config.cfg and the data files; the process ends when it cannot start
// (no DISPLAY, no config.cfg). Every size and count may be asked for: the
// viewer gets a memory budget a little above what it holds after start-up,
// so its guards refuse big maps and particle counts at once, as they do on
// a machine that is short of memory.
void StartViewer();

// What the viewer may hold above its start-up memory: maps up to about
// 1024 and a few million particles fit, under the sanitizers in well below
// a second.
constexpr int64_t kMemoryBudgetAboveStart = int64_t(256) << 20;

// Aborts, saying what is wrong, when the camera or a particle system is left
// in a state the view cannot be drawn from or its settings are lost.
void CheckSoundState();

// Console, terrain, particle systems, camera, projection, fog, switches,
// movement speed, key and mouse state and the texture cache as after
// start-up.
void ResetSession();

}  // namespace Fuzz
