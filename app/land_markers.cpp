// Contents: the markers' world places, their projection, the land's
// occlusion of them, the decluttering and the drawing.
#include "app/land_markers.h"

#include <algorithm>
#include <cmath>

#include "app/follow_track.h"
#include "app/land_pick.h"
#include "app/overlay.h"
#include "console/font.h"
#include "resources/material_manager.h"
#include "resources/overlay_batch.h"
#include "stream/land_vectors.h"
#include "terrain/terrain.h"

namespace {

constexpr float kTextSize = 2.2f;         // overlay units: the label's height
constexpr float kDot = 0.6f;              // overlay units: half the marker's side
constexpr float kCharacterWidth = 0.55f;  // of the text's height, about
constexpr float kLift = 2;                // metres: the marker's top above the ground it stands on
constexpr size_t kMostTested = 256;       // markers in view whose sight line is marched per frame

// A marker's finest sample and the world height of its top: on the globe
// its world point follows the frame.
struct MarkerSample {
    double column, row, height;
};

struct MarkerState {
    std::vector<LandMarker> markers;
    std::vector<MarkerSample> samples;  // one per marker
    LandExtent extent;                  // of the land they were made for
};
MarkerState state;

// The point's place in overlay units and its depth in front of the camera;
// false behind the camera.
bool Project(const Camera& camera, Vector3 p, float& x, float& y, float& depth) {
    const Matrix4 view = camera.ViewMatrix(), projection = camera.ProjectionMatrix();
    auto apply = [](const Matrix4& m, const float in[4], float out[4]) {
        for (int r = 0; r < 4; ++r)
            out[r] = m.m[r] * in[0] + m.m[4 + r] * in[1] + m.m[8 + r] * in[2] + m.m[12 + r] * in[3];
    };
    const float world[4] = {p.x, p.y, p.z, 1};
    float eye[4], clip[4];
    apply(view, world, eye);
    apply(projection, eye, clip);
    if (clip[3] <= 1e-4f) return false;
    x = 50 * (clip[0] / clip[3] + 1);
    y = 50 * (1 - clip[1] / clip[3]);
    depth = clip[3];
    return true;
}

bool Overlap(const MarkerBox& a, const MarkerBox& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

MarkerBox BoxOf(const PlacedMarker& placed, const LandMarker& marker, float textSize, float aspect) {
    const float width = float(marker.label.size()) * textSize * kCharacterWidth * aspect;
    const float dotX = kDot * aspect;
    return {placed.x - dotX, placed.y - std::max(kDot, textSize), placed.x + dotX + (width > 0 ? dotX + width : 0),
            placed.y + kDot};
}

std::vector<PlacedMarker> PlaceMarkers(const std::vector<LandMarker>& markers, const Camera& camera,
                                       const std::function<bool(const LandMarker&, float distance)>& hidden,
                                       float textSize) {
    std::vector<PlacedMarker> inView;
    for (size_t i = 0; i < markers.size(); ++i) {
        PlacedMarker p{i};
        if (!Project(camera, markers[i].at, p.x, p.y, p.distance)) continue;
        if (p.x < 0 || p.x > 100 || p.y < 0 || p.y > 100) continue;
        inView.push_back(p);
    }
    std::sort(inView.begin(), inView.end(), [](const PlacedMarker& a, const PlacedMarker& b) {
        return a.distance < b.distance || (a.distance == b.distance && a.marker < b.marker);
    });
    if (inView.size() > kMostTested) inView.resize(kMostTested);
    const float aspect = camera.screenWidth > 0 ? float(camera.screenHeight) / float(camera.screenWidth) : 0.75f;
    std::vector<PlacedMarker> placed;
    std::vector<MarkerBox> boxes;
    for (const PlacedMarker& p : inView) {
        const MarkerBox box = BoxOf(p, markers[p.marker], textSize, aspect);
        if (std::any_of(boxes.begin(), boxes.end(), [&](const MarkerBox& b) { return Overlap(box, b); })) continue;
        if (hidden(markers[p.marker], p.distance)) continue;
        placed.push_back(p);
        boxes.push_back(box);
    }
    return placed;
}

void SetLandMarkers(const LandSource& source) {
    ClearLandMarkers();
    if (!source.vectors) return;
    const GroundHeight ground = LandGround(source);
    const LandLayout& layout = source.layout;
    for (const DrapedLayer& layer : *source.vectors)
        for (const VectorMarker& m : layer.features.markers) {
            const double x = layout.WorldX(m.at.x), z = layout.WorldZ(m.at.y);
            const float top = float(ground(x, z)) + kLift;
            state.markers.push_back({{float(x), top, float(z)}, m.label, layer.colour});
            state.samples.push_back({m.at.x, m.at.y, top});
        }
    state.extent = {0.5 * layout.width * layout.spacingX, 0.5 * layout.height * layout.spacingZ};
}

void ClearLandMarkers() { state = {}; }

// Whether land hides a marker is marched in steps of 2% of the distance,
// ten times coarser than picking: a frame tests every marker in view.
constexpr double kHiddenStepShare = 0.02;

void DrawLandMarkers(const Terrain& terrain, const Camera& camera) {
    // A map loaded over the land since has other ground.
    const LandExtent extent = terrain.Extent();
    if (state.markers.empty() || extent.halfWidth != state.extent.halfWidth ||
        extent.halfDepth != state.extent.halfDepth)
        return;
    if (terrain.Earth())
        for (size_t i = 0; i < state.markers.size(); ++i) {
            const MarkerSample& s = state.samples[i];
            state.markers[i].at = terrain.WorldOfSample(s.column, s.row, s.height);
        }
    const PickGround ground = GroundOf(terrain);
    // Land hides a marker when the sight line to it meets the ground well
    // before it: the margin keeps a marker seen over coarser land still seen
    // as finer land arrives.
    auto hidden = [&](const LandMarker& m, float) {
        const Vector3 eye = camera.Position(), to = m.at - eye;
        const float distance = Length(to);
        if (distance < 1) return false;
        const auto hit = PickGroundAlong({eye, to * (1 / distance)}, distance * 0.97f - 5, ground, kHiddenStepShare);
        return hit.has_value() && !hit->onWater;
    };
    const float aspect = float(camera.screenHeight) / float(std::max(1u, camera.screenWidth));
    BeginOverlay();
    for (const PlacedMarker& p : PlaceMarkers(state.markers, camera, hidden, kTextSize)) {
        const LandMarker& m = state.markers[p.marker];
        SetColor(0, 0, 0, 0.8f);
        OverlayBatch::AddQuad(
            {p.x - 1.6f * kDot * aspect, p.y - 1.6f * kDot, p.x + 1.6f * kDot * aspect, p.y + 1.6f * kDot});
        SetColor(float(m.colour & 0xff) / 255, float(m.colour >> 8 & 0xff) / 255, float(m.colour >> 16 & 0xff) / 255,
                 1);
        OverlayBatch::AddQuad({p.x - kDot * aspect, p.y - kDot, p.x + kDot * aspect, p.y + kDot});
        SetColor(1, 1, 1, 1);
        if (!m.label.empty()) Font::DrawText(m.label, p.x + 2 * kDot * aspect, p.y - kTextSize, kTextSize, false);
    }
    EndOverlay();
}
