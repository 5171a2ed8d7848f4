/*
 * Works out where a node's samples lie on the globe and the positions drawn for them.
 * NodeSamplePlaces turns the node's finest-grid columns and rows into latitudes and longitudes in
 * one transform. PlaceNode then needs those places together with the grid's heights, coarse
 * heights, lowest and highest already filled. From them it sets the centre, the up direction, the
 * interleaved own and parent positions and a bounding radius.
 */
#include "stream/node_placement.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kSamples = kNodeSide * kNodeSide;
// Every other sample of the node is one of the parent's, counting both ends.
constexpr int kHalfSide = kNodeQuads / 2 + 1;  // the parent's samples along the node's side

Vec3d EcefAt(const Geodetic& place, float height) { return EcefOf({place.latitude, place.longitude, height}); }

// The parent's position at every sample: its own samples where they
// coincide, else the mean of its samples at (column, row) / 2 rounded down
// and up (CoarseSurface's rule).
std::vector<Vec3d> ParentPositions(const std::vector<Geodetic>& places, const std::vector<float>& coarseHeights) {
    // The parent's samples are the node's even-indexed rows and columns, at their coarse heights.
    std::vector<Vec3d> corners(kHalfSide * kHalfSide);
    for (int row = 0; row < kHalfSide; ++row)
        for (int column = 0; column < kHalfSide; ++column) {
            const size_t at = size_t(2 * row) * kNodeSide + 2 * column;
            corners[row * kHalfSide + column] = EcefAt(places[at], coarseHeights[at]);
        }
    std::vector<Vec3d> out(kSamples);
    for (int row = 0; row < kNodeSide; ++row)
        for (int column = 0; column < kNodeSide; ++column) {
            // Even rows and columns take the same corner twice, so the result is that sample
            // itself. Row 3, column 4 averages corners (1, 2) and (2, 2).
            const Vec3d a = corners[(row / 2) * kHalfSide + column / 2];
            const Vec3d b = corners[((row + 1) / 2) * kHalfSide + (column + 1) / 2];
            out[row * kNodeSide + column] = 0.5 * (a + b);
        }
    return out;
}

}  // namespace

std::vector<Geodetic> NodeSamplePlaces(const EarthPlacement& earth, const LandLayout& layout, bool wrapsAround,
                                       NodeKey key) {
    std::vector<double> columns(kSamples), rows(kSamples), heights(kSamples, 0.0);
    for (int row = 0; row < kNodeSide; ++row)
        for (int column = 0; column < kNodeSide; ++column) {
            const int i = row * kNodeSide + column;
            // Node samples start at kNodeQuads per node, and level L spaces them 2^L finest
            // samples apart: key.x 1, level 2, column 3 gives (kNodeQuads + 3) · 4.
            const int finest = (key.x * kNodeQuads + column) << key.level;
            // Round a wrapping world, columns past the last finest column are held at its east
            // edge.
            columns[i] = wrapsAround ? std::min(finest, layout.width) : finest;
            rows[i] = (key.z * kNodeQuads + row) << key.level;
        }
    std::vector<Geodetic> places(kSamples);
    earth.ToGeodetic(kSamples, columns.data(), rows.data(), heights.data(), places.data());
    // One longitude at a pole makes the samples there one point exactly.
    for (Geodetic& place : places)
        if (std::fabs(place.latitude) == 90) place.longitude = 0;
    return places;
}

// A pole is only assumed from the row's first sample, so the whole row must share its latitude.
bool RowOnPole(const std::vector<Geodetic>& places, int row) {
    const auto first = places.begin() + row * kNodeSide;
    const double latitude = first->latitude;
    return std::fabs(latitude) == 90 &&
           std::all_of(first, first + kNodeSide, [&](const Geodetic& p) { return p.latitude == latitude; });
}

void PlaceNode(const std::vector<Geodetic>& places, bool topLevel, NodeGrid& grid) {
    const Geodetic& middle = places[(kNodeSide / 2) * kNodeSide + kNodeSide / 2];
    // Placed at mid-height between lowest and highest, so the centre sits inside the node's
    // vertical extent.
    grid.centre = EcefOf({middle.latitude, middle.longitude, 0.5 * (double(grid.lowest) + grid.highest)});
    grid.up = UpAt(middle.latitude, middle.longitude);
    std::vector<Vec3d> own(kSamples);
    for (int i = 0; i < kSamples; ++i) own[i] = EcefAt(places[i], grid.heights[i]);
    // The top level has no parent, so it blends toward itself and its surface stays unchanged.
    const std::vector<Vec3d> parent = topLevel ? own : ParentPositions(places, grid.coarseHeights);
    // Six floats per sample: its own xyz, then the parent's xyz.
    grid.positions.resize(size_t(6) * kSamples);
    double radius = 0;
    float* out = grid.positions.data();
    for (int i = 0; i < kSamples; ++i)
        for (const Vec3d& position : {own[i], parent[i]}) {
            // Offsets from the centre keep the float values small, so they lose less precision
            // than full Earth-centred coordinates would.
            const Vec3d offset = position - grid.centre;
            out[0] = float(offset.x), out[1] = float(offset.y), out[2] = float(offset.z);
            // Measured on the float-rounded offset, the value the terrain actually draws.
            radius = std::max(radius, Length({out[0], out[1], out[2]}));
            out += 3;
        }
    // Rounded up: the sphere holds every position as drawn.
    grid.radius = std::nextafter(float(radius), HUGE_VALF);
}
