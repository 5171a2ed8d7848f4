/*
 * Finds where a ray from the camera meets the land: it marches along the ray in steps that grow
 * with the distance, then halves the gap between the last step above the ground and the first step
 * at or below it. GroundOf builds the PickGround the march consults: heights from the terrain's
 * SurfaceAt and its extent, plus on the globe a raster-coverage test and a curved sea folded into
 * the heights, and on flat land a flat water level. PickLand ties the march to a window pixel, out
 * to the far plane.
 */
#include "app/land_pick.h"
#include <algorithm>
#include <cmath>
#include "base/earth.h"
#include "formats/scene.h"
#include "terrain/terrain.h"

namespace {

// The floor keeps the march moving near the camera, where t times the share is about zero.
constexpr double kShortestStep = 0.05;
// 40 halvings shrink the bracket by a factor of about 10^12.
constexpr int kNarrowingSteps = 40;

bool Inside(const PickGround& ground, double x, double z) {
    if (ground.over) return ground.over(float(x), float(z));
    return std::abs(x) <= ground.extent.halfWidth && std::abs(z) <= ground.extent.halfDepth;
}

// The sea on the globe follows the Earth's curve: the frame height of the
// water level under (x, z).
float SeaUnder(const EarthFrame& frame, float x, float z) {
    // The frame point at y 0 is turned into latitude and longitude, lifted to the water level, and
    // turned back; its y is the sea there.
    Geodetic place = GeodeticOf(FromFrame(frame, {x, 0, z}));
    place.height = kWaterLevel;
    return float(ToFrame(frame, EcefOf(place)).y);
}

// How far above the ground (or the water) the ray is at t; positive above.
double Clearance(const PickRay& ray, const PickGround& ground, double t) {
    const double x = ray.origin.x + ray.direction.x * t, y = ray.origin.y + ray.direction.y * t;
    const double z = ray.origin.z + ray.direction.z * t;
    double surface = ground.heightAt(float(x), float(z));
    if (ground.waterLevel) surface = std::max(surface, double(*ground.waterLevel));
    return y - surface;
}

}  // namespace

PickRay RayThroughPixel(const Camera& camera, double pixelX, double pixelY) {
    // The pixel's offset from the centre as a tangent: pixelX at half the width gives 0, and
    // pixelX 0 gives -tanH.
    const double right = (2 * pixelX / camera.screenWidth - 1) * camera.tanH;
    const double up = (1 - 2 * pixelY / camera.screenHeight) * camera.tanV;
    const Vector3 d = camera.Z() + camera.X() * float(right) + camera.Y() * float(up);
    return {camera.Position(), d * (1 / Length(d))};
}

std::optional<PickedPoint> PickGroundAlong(const PickRay& ray, float reach, const PickGround& ground,
                                           double stepShare) {
    bool wasAbove = false;  // the last step was over the land and above its surface
    for (double t = 0; t < reach;) {
        // With share 0.002, the step at t = 1000 is 2 units, and at t = 10 it is the 0.05 floor;
        // the last step is cut to reach.
        const double next = std::min(double(reach), t + std::max(kShortestStep, t * stepShare));
        const Vector3 p = ray.origin + ray.direction * float(next);
        const bool inside = Inside(ground, p.x, p.z);
        // A point off the land counts as clear, so the ray can pass beside the land.
        const double clearance = inside ? Clearance(ray, ground, next) : 1;
        if (clearance <= 0) {
            // Narrowed down between the steps; a ray that enters the land's
            // side below its surface meets it where it enters.
            double above = t, below = next;
            // Narrowing needs a known point above the ground. On the first step, or after entering
            // from outside, the hit stays at next.
            for (int i = 0; wasAbove && i < kNarrowingSteps; ++i) {
                const double middle = 0.5 * (above + below);
                (Clearance(ray, ground, middle) > 0 ? above : below) = middle;
            }
            PickedPoint picked;
            picked.distance = float(below);
            picked.point = ray.origin + ray.direction * picked.distance;
            // On the globe waterLevel stays empty, so onWater is false there.
            picked.onWater = ground.waterLevel && *ground.waterLevel > ground.heightAt(picked.point.x, picked.point.z);
            return picked;
        }
        wasAbove = inside;
        t = next;
    }
    return std::nullopt;
}

PickGround GroundOf(const Terrain& terrain) {
    PickGround ground;
    // The lambdas hold the terrain by reference, so the PickGround must not outlive it.
    ground.heightAt = [&terrain](float x, float z) { return terrain.SurfaceAt(x, z); };
    ground.extent = terrain.Extent();
    const EarthFrame* earth = terrain.Earth();
    const LandSource* source = terrain.RasterSource();
    if (earth && source) {
        ground.over = [&terrain, source](float x, float z) {
            double column, row;
            // A raster that wraps around covers every place; otherwise the sample must fall within
            // its column and row grid.
            return source->wrapsAround ||
                   (terrain.SampleAt({x, kWaterLevel, z}, column, row) && column >= 0 && row >= 0 &&
                    column <= source->layout.width - 1 && row <= source->layout.height - 1);
        };
        if (terrain.Controls().drawWater)
            ground.heightAt = [&terrain, earth](float x, float z) {
                return std::max(terrain.SurfaceAt(x, z), SeaUnder(*earth, x, z));
            };
        return ground;
    }
    if (terrain.Controls().drawWater) ground.waterLevel = kWaterLevel;
    return ground;
}

std::optional<PickedPoint> PickLand(const PickGround& ground, const Camera& camera, double pixelX, double pixelY) {
    // An empty ground or a zero-sized screen gives nothing; the zero size would otherwise divide
    // by zero in RayThroughPixel.
    if (!ground.heightAt || camera.screenWidth == 0 || camera.screenHeight == 0) return std::nullopt;
    return PickGroundAlong(RayThroughPixel(camera, pixelX, pixelY), camera.farDistance, ground);
}
