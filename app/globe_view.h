// The main camera over land on the globe from frame to frame: the anchor
// kept under it, the view distances by its height above the ground, the
// start view, --goto and recorded poses placed on the Earth. Flat land
// (Terrain::Earth() null) is left as it is by every function here.
#pragma once
#include <string>

#include "app/camera.h"
#include "app/earth_camera.h"
#include "app/flight_path.h"
#include "app/input.h"

class Terrain;

// Whether the start view, --goto and flights place the camera on the Earth.
bool OnGlobe(const Terrain* terrain);
// The camera's height over the ground under it as the last frame drew it
// (SurfaceAt: at rest a function of the view alone, so recorded frames do
// not depend on what else the cache holds). On the globe the surface's
// height is its y in the frame, within a metre of the height under the
// camera while the anchor follows it.
double HeightAboveGround(const Terrain& terrain, Vector3 position);
// How the keys steer on the globe this frame; false for flat land.
bool GlobeSteeringOf(const Terrain* terrain, const Camera& camera, GlobeSteering& steering);

// Each frame before the land's update: the anchor moved under the camera
// once it strayed (the camera carried along, so the picture stays), and
// the near and far planes set by the height above the ground. True when
// the frame or the planes changed.
bool FollowCameraOnGlobe(Terrain& terrain, Camera& camera);

// A world raster's start view: the whole globe (WholeGlobePose).
void PlaceCameraOverGlobe(Camera& camera);

// The frame the land opened in, in which flights in metres are given.
void RememberLandFrame(const Terrain& terrain);
// A recorded flight's pose: in latitude, longitude and height above the
// ellipsoid, or in metres of the land's first frame; the anchor moved
// under it.
void PlaceCameraOnGlobe(Terrain& terrain, Camera& camera, const CameraKey& key, bool geodetic);

// The keep-view key on the globe: the view kept in metres of the land's
// first frame (as --path reads it), the camera placed at exactly the pose
// written.
void KeepViewOnGlobe(Terrain& terrain, Camera& camera, const std::string& file);

// --goto: this high above the ground at a latitude and longitude, looking
// north, a little down; false for flat land.
bool GoToPlace(Terrain& terrain, Camera& camera, const Geodetic& place);
