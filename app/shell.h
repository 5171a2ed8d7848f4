// Start-up, the frame loop and shutdown of the viewer.
#pragma once
#include "app/command_line.h"

// False when the viewer cannot start: its message is printed. When land
// follows (OpenLandOnStart), autoexec.csf's map is held for it and the
// timer calibrates beside the opening.
bool StartUp(bool landFollows = false);
void BeginFrame();
void ShutDown();
// The whole program; returns the exit code (2 for a command line refused
// before any window opens).
int RunViewer(const ViewerOptions& options = {});

// Pieces of RunViewer.
void RunFrame();
// Holds the camera over the terrain's square and at least one unit above
// the ground; a terrain without a map (its load failed) holds nothing.
void KeepCameraOverTerrain();
// Streamed land from the command line in place of the start-up map, with
// the camera above it; false after its ERROR line, and the held start-up
// map built.
bool OpenLandOnStart(const ViewerOptions& options);
// What follows the land's opening after StartUp(true): the held start-up
// map dropped (or built, when the land did not open). The timer's rate,
// measured beside the opening, is taken up by the first frame after it.
void FinishLandStart(bool opened);
// Above the land's southern part looking north across it, with a view
// distance that reaches over it.
void PlaceCameraOverLand();
void ReleaseSubsystems();  // terrain, programs, sounds, particle systems
