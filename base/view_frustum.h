// What a camera sees, as a value: its placement, its side planes and its
// depth range. The camera fills one each frame and hands it to whatever
// culls or draws against the view, so those need no camera of their own.
#pragma once
#include "base/math3d.h"

enum { FrustumOutside = 0, FrustumInside = 1, FrustumIntersect = -1 };

struct ViewFrustum {
    Matrix4 world{};            // columns: X (right), Y (up), Z (forward), position
    Vector3 planeNormals[4]{};  // left, right, top, bottom; pointing inward
    float nearDistance = 0, farDistance = 0;
    float tanH = 0, tanV = 0;  // half the opening, horizontally and vertically
    float screenHeight = 0;    // pixels, for rules that bound an error on screen

    Vector3 Forward() const { return {world.m[8], world.m[9], world.m[10]}; }
    Vector3 Position() const { return {world.m[12], world.m[13], world.m[14]}; }
};

// Where a sphere lies against the view: FrustumOutside, FrustumInside (whole
// sphere between the planes) or FrustumIntersect.
int TestSphere(const ViewFrustum& view, Vector3 center, float radius);
