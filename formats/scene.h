// Facts of the scene the viewer draws that the tools which make its data
// must agree with. Header-only, no OpenGL: the viewer, the data kit and the
// importer all include it.
#pragma once

// Height of the water plane in world units. The data kit keeps its lakes
// below it and the importer puts sea level on it.
constexpr float kWaterLevel = 8.15f;

// The camera's projection at start-up.
constexpr float kStartFieldOfView = 45.0f;
constexpr float kNearDistance = 0.5f;
constexpr float kFarDistance = 5000.0f;
// The screen height in pixels that an error measured on screen assumes of a
// view that does not give its own.
constexpr float kAssumedScreenHeight = 768.0f;

// The start view autoexec.csf turns to, which every scene script undoes
// before it turns the camera its own way: kStartYaw degrees about the up
// axis, then kStartPitch degrees down about the camera's own x axis.
constexpr int kStartYaw = 215;
constexpr int kStartPitch = 4;

// The terrain's fog colour (RGBA), which is also the sky's horizon colour, so
// that distant hills fade into the sky instead of standing against a band.
constexpr float kHorizonColor[4] = {0.53f, 0.75f, 0.99f, 1.0f};
