// The picture shown while a long map build holds the frame loop: a bar with
// the build's phase and percentage, so the window never looks frozen.
#pragma once

// Clears the window, draws the bar and shows it at once. Window events are
// not handled meanwhile (no command may run in the middle of a build), but
// a press of Quit's key or closing the window is heard: the viewer is asked
// to quit and false asks the build to stop.
bool DrawProgressScreen(const char* phase, int percent);
