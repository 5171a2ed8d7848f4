/*
 * Steers the camera from the mouse, frame by frame. SteerByPointer advances a clock, turns the
 * wheel's position into notches and moves any flight on a step. Then, with the cursor free, it
 * handles presses, the drag orbit and the wheel zoom. All of it shares the one Pointing record
 * below. A flight eases between two poses and lands on its exact end matrix. An orbit that turns
 * or a zoom that picks land cancels the flight, and CarryPointAndGo rewrites the stored pivot,
 * flight and start view when the world frame moves.
 */
#include "app/point_and_go.h"

#include <cstdlib>
#include <optional>

#include "app/camera_moves.h"
#include "app/earth_camera.h"
#include "app/flight_path.h"

namespace {

struct Drag {
    Vector3 pivot;
    int x = 0, y = 0;  // the cursor when the camera last turned
};

struct Flight {
    CameraKey from, to;
    Matrix4 end;  // set exactly when the flight ends
    double elapsed = 0;
};

struct Click {
    double time = 0;
    int x = 0, y = 0;
};

struct Pointing {
    std::optional<Drag> drag;
    std::optional<Flight> flight;
    std::optional<Click> lastClick;
    std::optional<Matrix4> startView;
    // The wheel position seen on the previous frame; each frame's notches are the difference from
    // it.
    int wheel = 0;
    double clock = 0;  // seconds of frames, for double clicks
};

// The one state shared by every function here; it lives for the whole run.
Pointing pointing;

// The point under a cursor position, at the centre of its pixel.
std::optional<PickedPoint> PointUnder(int x, int y, const PickGround& ground, const Camera& camera) {
    return PickLand(ground, camera, x + 0.5, y + 0.5);
}

void StartFlight(const Camera& camera, const Matrix4& end) {
    // The end matrix is kept beside its pose, so that arrival lands on the matrix itself rather
    // than on a pose round trip of it.
    pointing.flight = Flight{PoseOfCameraWorld(camera.world), PoseOfCameraWorld(end), end, 0};
}

void AdvanceFlight(double seconds, Camera& camera) {
    if (!pointing.flight) return;
    Flight& flight = *pointing.flight;
    flight.elapsed += seconds;
    // The fraction elapsed / kFlightSeconds stays below 1 until arrival; from then on the exact
    // end matrix is used.
    const bool arrived = flight.elapsed >= kFlightSeconds;
    const Matrix4 world =
        arrived ? flight.end : CameraWorldOfPose(EasedPose(flight.from, flight.to, flight.elapsed / kFlightSeconds));
    // A world that HoldsView rejects leaves the camera where it is, but the planes are still
    // updated and the flight still runs on or ends.
    if (HoldsView(world)) camera.world = world;
    camera.UpdatePlanes();
    if (arrived) pointing.flight.reset();
}

// A press close after the one before, in time and place; a held key's
// repeats are no presses (the input counts only presses of a key not held).
bool DoubleClicked(const PointerFrame& frame) {
    // Two presses within one event poll count as a double click without looking at the last click.
    if (frame.presses >= 2) return true;
    const std::optional<Click>& last = pointing.lastClick;
    // Each axis may differ by at most kDoubleClickPixels: a press at (100,100) then one at
    // (103,104) within 0.4 s counts, one at (105,100) does not.
    return last && pointing.clock - last->time <= kDoubleClickSeconds &&
           std::abs(frame.pressX - last->x) <= kDoubleClickPixels &&
           std::abs(frame.pressY - last->y) <= kDoubleClickPixels;
}

// Where the button went down, which may lie before the cursor's latest move.
void Press(const PointerFrame& frame, const PickGround& ground, const Camera& camera) {
    const std::optional<PickedPoint> picked = PointUnder(frame.pressX, frame.pressY, ground, camera);
    if (DoubleClicked(frame)) {
        // The double click uses up the last click, so a third press starts a new pair instead of
        // making another double click.
        pointing.lastClick.reset();
        pointing.drag.reset();
        // A double click over nothing pickable only clears the click and the drag.
        if (picked) StartFlight(camera, CameraWorldOfPose(ArrivalPose(camera, picked->point)));
        return;
    }
    // Every single press is recorded, but only one on land starts a drag.
    pointing.lastClick = Click{pointing.clock, frame.pressX, frame.pressY};
    if (picked) pointing.drag = Drag{picked->point, frame.pressX, frame.pressY};
}

void Orbit(const PointerFrame& frame, Camera& camera) {
    Drag& drag = *pointing.drag;
    // Without cursor motion the flight is left alone.
    if (frame.x == drag.x && frame.y == drag.y) return;
    pointing.flight.reset();
    camera = OrbitAround(camera, drag.pivot, float(frame.x - drag.x) * kOrbitDegreesPerPixel,
                         float(frame.y - drag.y) * kOrbitDegreesPerPixel);
    drag.x = frame.x;
    drag.y = frame.y;
}

void Zoom(const PointerFrame& frame, int notches, const PickGround& ground, Camera& camera) {
    const std::optional<PickedPoint> picked = PointUnder(frame.x, frame.y, ground, camera);
    // A wheel over nothing pickable neither zooms nor stops a flight.
    if (!picked) return;
    pointing.flight.reset();
    camera = ZoomToward(camera, picked->point, float(notches));
}

void Point(const PointerFrame& frame, int notches, const PickGround& ground, Camera& camera) {
    // The press is handled before the held check, so a press released within the same poll still
    // counts as a click, though its drag is dropped at once.
    if (frame.presses > 0) Press(frame, ground, camera);
    if (!frame.held) pointing.drag.reset();
    if (pointing.drag) Orbit(frame, camera);
    if (notches != 0) Zoom(frame, notches, ground, camera);
}

}  // namespace

void SteerByPointer(const PointerFrame& frame, const PickGround& ground, Camera& camera) {
    pointing.clock += frame.seconds;
    // With 5 notches last frame and 7 now, this frame zooms by 2.
    const int notches = frame.wheel - pointing.wheel;
    // This is updated even with the cursor captured, so wheel turns made then never zoom later.
    pointing.wheel = frame.wheel;
    // The flight steps first, so an orbit or zoom in the same frame acts on the moved camera and
    // then ends the flight.
    AdvanceFlight(frame.seconds, camera);
    // Only the free cursor points; the measuring mode takes its clicks
    // before the actions see them (ProcessActions).
    if (frame.cursorFree)
        Point(frame, notches, ground, camera);
    else
        pointing.drag.reset();
}

void SetStartView(const Matrix4& world) { pointing.startView = world; }

void FlyToStartView(const Camera& camera) {
    // With no start view set, nothing happens.
    if (pointing.startView) StartFlight(camera, *pointing.startView);
}

bool Flying() { return pointing.flight.has_value(); }

void StopFlight() { pointing.flight.reset(); }

void CarryPointAndGo(const EarthFrame& from, const EarthFrame& to) {
    auto carry = [&](const Matrix4& world) { return CarriedToFrame(world, from, to); };
    if (pointing.drag) {
        const Vector3 p = pointing.drag->pivot;
        // The pivot goes through the globe frame in doubles and back to floats.
        const Vec3d carried = ToFrame(to, FromFrame(from, {p.x, p.y, p.z}));
        pointing.drag->pivot = {float(carried.x), float(carried.y), float(carried.z)};
    }
    if (pointing.flight) {
        Flight& flight = *pointing.flight;
        // Poses are carried as camera matrices and turned back into poses.
        flight.from = PoseOfCameraWorld(carry(CameraWorldOfPose(flight.from)));
        flight.to = PoseOfCameraWorld(carry(CameraWorldOfPose(flight.to)));
        flight.end = carry(flight.end);
    }
    if (pointing.startView) pointing.startView = carry(*pointing.startView);
}
