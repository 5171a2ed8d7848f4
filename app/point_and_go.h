// Point and go: with the cursor free, the mouse steers the camera by the
// land under the cursor. Dragging with the orbit control (CamOrbit) turns
// the view around the point where the drag began, the wheel moves toward
// the point under the cursor, a double click flies there; a flight also
// takes the camera back to its start view. This is the one place where the
// pointer moves the camera (a mode that takes the clicks for itself stops
// it in SteerByPointer). Its state (the drag, the flight, the last click,
// the start view) is one record in point_and_go.cpp.
#pragma once
#include "app/camera.h"
#include "app/land_pick.h"
#include "base/earth.h"

// What the pointer did since the last frame.
struct PointerFrame {
    bool cursorFree = false;
    bool held = false;           // the orbit control is down
    int presses = 0;             // its presses during the latest event poll
    int x = 0, y = 0;            // the cursor, in pixels from the window's top left
    int pressX = 0, pressY = 0;  // the cursor at the latest press
    int wheel = 0;               // the wheel's position, in notches
    double seconds = 0;          // since the last frame
};

// Two presses this close in time and place make a double click.
constexpr double kDoubleClickSeconds = 0.4;
constexpr int kDoubleClickPixels = 4;
// Degrees the orbit turns and tilts per pixel the cursor is dragged.
constexpr float kOrbitDegreesPerPixel = 0.25f;

// One frame: the flight under way goes on; with the cursor free the drag,
// the wheel and a double click act on the ground (a ground without heights
// picks nothing).
void SteerByPointer(const PointerFrame& frame, const PickGround& ground, Camera& camera);

// The view a flight home returns to: where the camera was placed at
// start-up or when the land opened.
void SetStartView(const Matrix4& world);
// Flies from where the camera is to the start view.
void FlyToStartView(const Camera& camera);
bool Flying();
// Ends the flight where it is: a key that moves the camera takes over.
void StopFlight();
// The world frame on the globe moved (base/earth.h): the drag's pivot, the
// flight under way and the start view carried into the new frame, so they
// keep their places on the Earth.
void CarryPointAndGo(const EarthFrame& from, const EarthFrame& to);
