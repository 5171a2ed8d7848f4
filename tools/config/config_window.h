// The settings window of quadscape-config: Display, Terrain and Controls
// tabs over one config.cfg, with Save, Revert and Defaults.
#pragma once
#include <string>

// Runs the window until it is closed; returns the exit code. Without a
// display it says so in one line and points to the command line.
int RunConfigWindow(const std::string& path, bool force);
