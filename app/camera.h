// The viewer's camera: a rigid world matrix, a left-handed perspective
// projection looking along +Z, and the four side planes used for culling.
#pragma once
#include <cstdint>
#include "base/math3d.h"
#include "base/view_frustum.h"

struct Camera {
    float tanH = 0, tanV = 0;
    float nearDistance = 0, farDistance = 0;
    float fieldOfView = 0;
    Vector3 frustumColor{0.2f, 0.4f, 1.0f};
    Matrix4 world{};            // columns: X (right), Y (up), Z (forward), position
    Vector3 planeNormals[4]{};  // left, right, top, bottom; pointing inward
    float planeFactors[8]{};    // left (cH, sH), right (-cH, sH), top (-cV, sV), bottom (cV, sV)
    uint32_t screenWidth = 0, screenHeight = 0;

    Vector3 X() const { return {world.m[0], world.m[1], world.m[2]}; }
    Vector3 Y() const { return {world.m[4], world.m[5], world.m[6]}; }
    Vector3 Z() const { return {world.m[8], world.m[9], world.m[10]}; }
    Vector3 Position() const { return {world.m[12], world.m[13], world.m[14]}; }
    // False, and the camera left where it was, for a position HoldsView refuses.
    bool SetPosition(Vector3 p);

    void Init(float x, float y, float z);
    // Stores the projection and loads it into OpenGL's projection matrix. A
    // projection that would divide by zero (no width or height, near equal to
    // far, no opening angle) is refused with an "ERROR: " line.
    void SetProjection(uint32_t width, uint32_t height, float fov, float nearDist, float farDist);
    void SetViewDistance(float nearDist, float farDist);
    void SetFieldOfView(float fov);
    void ApplyView();
    void Move(float a, float b, float c, float scale);
    // An axis of any finite length has a direction; an axis of length 0, or
    // an axis or angle that is no finite number, turns nothing.
    void Rotate(float angle, float x, float y, float z, bool worldAxis);
    // The view as a value, for what culls or draws against it.
    ViewFrustum Frustum() const;
    int TestSphere(Vector3 center, float radius) const;
    void DrawFrustum(float distance) const;

    // The pieces of SetProjection and ApplyView that need no OpenGL context.
    bool ComputeProjection(uint32_t width, uint32_t height, float fov, float nearDist, float farDist);
    Matrix4 ProjectionMatrix() const;
    Matrix4 ViewMatrix() const;  // rigid inverse of the world matrix
    void UpdatePlanes();
};

// Every coordinate of the camera's position stays within this: far beyond any
// land, and near enough that the view matrix's products stay finite.
constexpr float kCameraReach = 1e30f;

// The one guard of every camera change: a world matrix the view can be drawn
// from (finite, its position within reach) and a projection of finite numbers.
bool HoldsView(const Matrix4& world);
bool HoldsProjection(const Matrix4& projection);

// The one camera every subsystem uses; it starts at the origin.
Camera& MainCamera();
