// Progress of a long map build. A build that has run for a second is
// long: from then on each phase it enters is printed to the console, and
// the drawer (set by the shell, which owns the window) is called every
// quarter second with the phase and how far it has come, so the window
// shows that the viewer is working and how far it is. The drawer may ask
// the build to stop (the user quits): a build that can stop hears it.
#pragma once

namespace BuildProgress {

// False: stop the build.
using Drawer = bool (*)(const char* phase, int percent);

void SetDrawer(Drawer drawer);
// A build starts: the clock runs from here.
void Begin();
// The build enters a phase (a name that lives as long as the program).
void Phase(const char* name);
// Part of the current phase done, from 0 to 1. Cheap enough to call often;
// calls from threads other than the one that began the build are ignored.
// False once the drawer asked to stop, until the next build begins.
bool Advance(double fraction);
// The build has ended.
void End();

}  // namespace BuildProgress
