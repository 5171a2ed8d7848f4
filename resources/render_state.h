// The render state of a frame between its passes: what start-up sets and
// what every pass (terrain with sky and water, sprite, particles, probe, and
// the overlay with the external camera's frustum) hands back when it ends.
// A pass switches what it needs through the material manager's cache and
// returns it to this baseline; states left out here (2D texturing, the
// colour, the blend factors, bound textures) are set by each pass itself.
#pragma once
#include <string>

namespace RenderState {

// Switches the baseline on through the material manager's cache; start-up
// calls it once after MaterialManager::Init.
void SetBaseline();

// The states that differ from the baseline, or whose record in the cache
// differs from OpenGL, as a list of names; empty when all agree.
std::string BaselineMismatches();

// Debug and sanitizer builds stop the program after a pass that did not hand
// the baseline back, naming the pass and the states; other builds do nothing.
void CheckBaseline(const char* pass);

}  // namespace RenderState
