// What the user points at on the land, told in the overlay: the point under
// the free cursor (or the centre of the screen while the mouse steers) in
// the land's own coordinates and as latitude and longitude, its elevation
// read from the source raster, its distance from the camera, and the
// camera's height above the ground and above sea level. The source is read
// on a thread of its own with its own dataset handle, only when the point
// changes, so that neither a slow disk nor a server stalls a frame. Over
// the resident map (no source, no coordinate system) the map's own units.
#pragma once
#include <string>
#include <vector>

#include "app/camera.h"
#include "raster/path_profile.h"

#include "base/math3d.h"

class Terrain;
struct LandSource;

// A world point and the land's grid: for land read from a raster its
// north-up grid of finest samples (through the Earth on the globe), for the
// resident map its own (x, z).
GridPoint GridAt(const Terrain& terrain, const LandSource* source, Vector3 point);
// The world point of the land's surface at a grid point.
Vector3 WorldAt(const Terrain& terrain, const LandSource* source, const GridPoint& p);

// A line of the overlay's land readings, up to four numbers in it.
std::string FormatReading(const char* format, double a = 0, double b = 0, double c = 0, double d = 0);

bool ReadoutShown();
void SetReadoutShown(bool shown);

// Once per frame after the land is drawn: picks the point, asks for its
// reading when it moved, and formats the overlay's lines.
void UpdateReadout(const Terrain* terrain, const Camera& camera);
// The lines to draw (none while hidden or without land).
const std::vector<std::string>& ReadoutLines();
// The readout tells the point at the centre of the screen: a mark shows it.
bool ReadoutAtCentre();
// Stops the reading thread (at shutdown).
void StopReadout();
