/*
 * Keeps the main camera and the terrain's earth frame in step when the land lies on the globe.
 * When the camera strays from the frame's anchor, the frame moves under it, and the camera's world
 * matrix is carried into the new frame along with the pointer's stored positions. landFrame holds
 * the frame the land opened in. Non-geodetic keyframe poses and kept views are read in that frame,
 * so they land on the same place however the frame has moved since. Every world matrix passes
 * HoldsView before the camera takes it.
 */
#include "app/globe_view.h"

#include <algorithm>
#include <cmath>

#include "app/point_and_go.h"
#include "app/saved_view.h"
#include "formats/scene.h"
#include "stream/land_source.h"
#include "terrain/terrain.h"

namespace {

// The frame the land opened in.
EarthFrame landFrame;

// Looking down a little at the start of --goto.
constexpr double kGotoPitch = -10;

double HighestLand(const Terrain& terrain) {
    const LandSource* source = terrain.RasterSource();
    // Never below the unscaled height: an exaggeration of 0.5 keeps kHighestLand, and 3 triples
    // it.
    return kHighestLand * std::max(1.0, source ? source->options.exaggeration : 1.0);
}

// The land drawn in a new frame, and what the pointer keeps in world
// positions carried into it.
void MoveAnchor(Terrain& terrain, const EarthFrame& frame) {
    // The pointer's positions are carried first, while the terrain still holds the old frame.
    CarryPointAndGo(*terrain.Earth(), frame);
    terrain.SetEarthFrame(frame);
}

void TakeCamera(Camera& camera, const Matrix4& world) {
    if (!HoldsView(world)) return;
    camera.world = world;
    // The planes follow the new world matrix.
    camera.UpdatePlanes();
}

}  // namespace

bool OnGlobe(const Terrain* terrain) { return terrain && terrain->Earth(); }

double HeightAboveGround(const Terrain& terrain, Vector3 position) {
    return double(position.y) - terrain.SurfaceAt(position.x, position.z);
}

bool GlobeSteeringOf(const Terrain* terrain, const Camera& camera, GlobeSteering& steering) {
    if (!OnGlobe(terrain)) return false;
    steering.frame = *terrain->Earth();
    steering.speedByHeight = SpeedByHeight(HeightAboveGround(*terrain, camera.Position()));
    return true;
}

bool FollowCameraOnGlobe(Terrain& terrain, Camera& camera) {
    if (!OnGlobe(&terrain)) return false;
    const bool strayed = StrayedFromAnchor(camera.Position());
    if (strayed) {
        const FramedCamera carried = CameraUnderAnchor(camera.world, *terrain.Earth());
        // A carried matrix that fails leaves the frame and the camera as they were, yet the call
        // still returns true.
        if (HoldsView(carried.world)) {
            MoveAnchor(terrain, carried.frame);
            TakeCamera(camera, carried.world);
        }
    }
    const Vector3 p = camera.Position();
    const ViewDistances planes = GlobeViewDistances(FromFrame(*terrain.Earth(), {p.x, p.y, p.z}),
                                                    HeightAboveGround(terrain, p), HighestLand(terrain));
    // Compared exactly, so the view distances are set only on a change, and that change counts as
    // a changed view.
    const bool moved = planes.nearDistance != camera.nearDistance || planes.farDistance != camera.farDistance;
    if (moved) camera.SetViewDistance(planes.nearDistance, planes.farDistance);
    return strayed || moved;
}

void PlaceCameraOverGlobe(Camera& camera) { TakeCamera(camera, CameraWorldOfPose(WholeGlobePose())); }

void RememberLandFrame(const Terrain& terrain) {
    if (OnGlobe(&terrain)) landFrame = *terrain.Earth();
}

void PlaceCameraOnGlobe(Terrain& terrain, Camera& camera, const CameraKey& key, bool geodetic) {
    // Geodetic keys hold latitude, longitude and height; the others are world metres in landFrame.
    const FramedCamera placed = geodetic ? CameraAtPose({{key.x, key.y, key.z}, key.heading, key.pitch, key.roll})
                                         : CameraAtFramePose(key, landFrame);
    if (!HoldsView(placed.world)) return;
    MoveAnchor(terrain, placed.frame);
    TakeCamera(camera, placed.world);
}

void KeepViewOnGlobe(Terrain& terrain, Camera& camera, const std::string& file) {
    if (!OnGlobe(&terrain)) return;
    const std::optional<CameraKey> pose = KeepPose(CarriedToFrame(camera.world, *terrain.Earth(), landFrame), file);
    if (pose) PlaceCameraOnGlobe(terrain, camera, *pose, false);
}

bool GoToPlace(Terrain& terrain, Camera& camera, const Geodetic& place) {
    if (!OnGlobe(&terrain)) return false;
    // The frame moves first, so the ground is read at the new frame's origin.
    MoveAnchor(terrain, FrameAt(place.latitude, place.longitude));
    const double ground = terrain.HeightAt(0, 0, 1);
    const FramedCamera placed =
        CameraAtPose({{place.latitude, place.longitude, ground + place.height}, 0, kGotoPitch, 0});
    TakeCamera(camera, placed.world);
    return true;
}
