// Which point of the land a pixel of the window shows: the ray from the
// camera through the pixel, marched over the ground until it passes under
// it, then narrowed down to the crossing.
#pragma once
#include <functional>
#include <optional>
#include "app/camera.h"
#include "terrain/land.h"

class Terrain;

struct PickRay {
    Vector3 origin;
    Vector3 direction;  // unit length
};

// Pixel coordinates as the window reports the cursor: from the top left,
// pixel centres at half units.
PickRay RayThroughPixel(const Camera& camera, double pixelX, double pixelY);

struct PickedPoint {
    Vector3 point;
    float distance = 0;    // along the ray from the camera
    bool onWater = false;  // the water plane hides the ground there
};

// The ground as the picking sees it: its height under (x, z), where it lies,
// and the water plane over it when one is drawn.
struct PickGround {
    std::function<float(float x, float z)> heightAt;
    LandExtent extent;
    std::optional<float> waterLevel;
    // Whether (x, z) lies over the land, where the extent alone cannot say
    // (on the globe, whose frame moves); empty: inside the extent.
    std::function<bool(float x, float z)> over;
};

// The first point within reach where the ray meets the ground or the water
// inside the land's extent; nothing where it meets neither.
// Steps grow with the distance: a step stays a small share of a pixel's
// footprint far off and the march costs a few thousand height lookups over
// any reach; a ridge thinner than a step may be missed, as a pixel would
// miss it. A coarser share makes a cheaper test of whether land hides a
// point at all.
constexpr double kPickStepShare = 0.002;
std::optional<PickedPoint> PickGroundAlong(const PickRay& ray, float reach, const PickGround& ground,
                                           double stepShare = kPickStepShare);

// The terrain's current land as the frames draw it.
PickGround GroundOf(const Terrain& terrain);
// The point under a pixel, to the camera's far plane.
std::optional<PickedPoint> PickLand(const PickGround& ground, const Camera& camera, double pixelX, double pixelY);
