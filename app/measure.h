// Measuring a path on the land: while measuring is on, each click of the
// left button with the cursor free puts a point where the cursor points
// (the click is the measure's: it turns nothing else). The path is drawn
// over the land, its lengths (on the ellipsoid and along the ground), the
// height between its ends and its steepest slope are told in the overlay
// with its elevation profile as a plot, and the profile is written as CSV
// on request. The source is read on the main thread when a point is added
// (a few thousand samples at most, through its own dataset handle).
#pragma once
#include <string>
#include <vector>

#include "app/camera.h"

class Terrain;

bool MeasureOn();
// Switching it off forgets the path.
void SetMeasureOn(bool on);
// A click of the left button at a pixel, taken by the measure.
void QueueMeasureClick(int x, int y);
void RemoveLastMeasurePoint();

// Once per frame after the land is drawn: adds the clicked points and draws
// the path over the land.
void UpdateMeasure(Terrain* terrain, const Camera& camera);
// The overlay's part: the lines, the last one just above `above`, and the
// profile's plot.
void DrawMeasureOverlay(float above, float lineHeight);
// Writes the profile to the next free profile-NNNN.csv and says so in the
// console; the name written, or empty.
std::string WriteMeasuredProfile();
// Forgets the path and the land's source (at shutdown).
void StopMeasure();
