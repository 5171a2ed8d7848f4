// Start-up, the frame loop and shutdown of the viewer.
#pragma once

bool StartUp();  // false when the viewer cannot start: its message is printed
void BeginFrame();
void ShutDown();
int RunViewer();  // the whole program; returns the exit code
