// The point features of the land's vector layers: markers standing on the
// ground with their labels, drawn over the picture in screen space, hidden
// where land stands between them and the camera, nearer ones first and none
// overlapping another.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "app/camera.h"
#include "stream/land_source.h"

class Terrain;

struct LandMarker {
    Vector3 at;  // on the ground, world metres
    std::string label;
    uint32_t colour = 0;  // its layer's, RGBA8 with red in the lowest byte
};

// Where a marker shows: overlay units (100 across, 100 down), and its distance.
struct PlacedMarker {
    size_t marker = 0;
    float x = 0, y = 0;
    float distance = 0;
};

// A marker's box on the screen in overlay units: its dot and its label.
struct MarkerBox {
    float left, top, right, bottom;
};
MarkerBox BoxOf(const PlacedMarker& placed, const LandMarker& marker, float textSize, float aspect);

// The markers in front of the camera and inside its picture, nearest first,
// without those `hidden` says the land hides and those whose box overlaps a
// nearer one's.
std::vector<PlacedMarker> PlaceMarkers(const std::vector<LandMarker>& markers, const Camera& camera,
                                       const std::function<bool(const LandMarker&, float distance)>& hidden,
                                       float textSize);

// The markers of the opened land's layers, on its finest ground; none for
// land without point features.
void SetLandMarkers(const LandSource& source);
void ClearLandMarkers();
// Over the picture, in an overlay of their own: the markers over the
// terrain's current land (nothing at all without any).
void DrawLandMarkers(const Terrain& terrain, const Camera& camera);
