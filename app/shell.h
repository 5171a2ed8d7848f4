// Start-up, the frame loop and shutdown of the viewer.
#pragma once

bool StartUp();  // false when the viewer cannot start: its message is printed
void BeginFrame();
void ShutDown();
int RunViewer();  // the whole program; returns the exit code

// Pieces of RunViewer.
void RunFrame();
// Holds the camera over the terrain's square and at least one unit above
// the ground; a terrain without a map (its load failed) holds nothing.
void KeepCameraOverTerrain();
void ReleaseSubsystems();  // terrain, programs, sounds, particle systems
