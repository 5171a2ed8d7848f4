/*
 * Implements the one shared camera. Its rigid world matrix holds the right, up and forward axes
 * and the position as columns. Every change of position or orientation is built on a copy and kept
 * only if HoldsView accepts it. A projection is first tried on a candidate Camera, then stored by
 * ComputeProjection and loaded into OpenGL by SetProjection. ApplyView loads the inverse of the
 * world matrix as the modelview and rebuilds the four side-plane normals from the factors the
 * projection stored. The culling in Frustum and TestSphere therefore reflects the orientation at
 * the last ApplyView or UpdatePlanes.
 */
#include "app/camera.h"

#include <GL/glew.h>
#include <algorithm>
#include <cmath>

#include "base/log.h"
#include "resources/material_manager.h"

using MaterialManager::Capability;

namespace {
Camera MakeCameraAtOrigin() {
    Camera camera;
    camera.Init(0, 0, 0);
    return camera;
}

void Vertex(Vector3 v) { glVertex3f(v.x, v.y, v.z); }
}  // namespace

Camera& MainCamera() {
    // A function-local static, so it is built on the first call, not in static-initialisation
    // order.
    static Camera camera = MakeCameraAtOrigin();
    return camera;
}

bool HoldsView(const Matrix4& world) {
    // Only the position column (m[12] to m[14]) is range-checked. The axis columns only need to be
    // finite.
    if (!AllFinite(world)) return false;
    for (int i = 12; i < 15; ++i)
        if (std::fabs(world.m[i]) > kCameraReach) return false;
    return true;
}

bool HoldsProjection(const Matrix4& projection) { return AllFinite(projection); }

bool Camera::SetPosition(Vector3 p) {
    Matrix4 moved = world;
    moved.m[12] = p.x;
    moved.m[13] = p.y;
    moved.m[14] = p.z;
    // On refusal, world is never touched, because the change was made on the copy.
    if (!HoldsView(moved)) return false;
    world = moved;
    return true;
}

void Camera::Init(float x, float y, float z) {
    world = Matrix4{};
    // Starts from the identity, so if SetPosition refuses the given coordinates, the camera stays
    // at the origin with unrotated axes.
    world.m[0] = world.m[5] = world.m[10] = world.m[15] = 1;
    SetPosition({x, y, z});
    frustumColor = {0.2f, 0.4f, 1.0f};
}

bool Camera::ComputeProjection(uint32_t width, uint32_t height, float fov, float nearDist, float farDist) {
    // The constant below, not a more precise pi, fixes the opening angle.
    float half = fov * 3.141592f / 360.0f;
    float newTanV = std::tan(half);
    // An opening of 180 degrees or more, a depth range that is empty or
    // reversed, or a value too long to be a number (inf, NaN) draws nothing.
    const bool validFov = fov > 0 && fov < 180 && newTanV > 0 && std::isfinite(newTanV);
    const bool validDepth = std::isfinite(nearDist) && std::isfinite(farDist) && nearDist < farDist;
    // A scratch camera, so that the matrix check below runs on the new values without changing
    // this one.
    Camera candidate;
    candidate.tanV = newTanV;
    // The horizontal tangent follows the aspect ratio. For example, 800x600 with tanV 1 gives tanH
    // about 1.333.
    candidate.tanH = newTanV * float(width) / float(height);
    candidate.nearDistance = nearDist;
    candidate.farDistance = farDist;
    // Depths far apart or an opening near 0 or 180 degrees can still
    // overflow the matrix.
    if (width == 0 || height == 0 || !validFov || !validDepth || !HoldsProjection(candidate.ProjectionMatrix())) {
        Console::Print("ERROR: Projection needs a size, a field of view and a depth range!\n");
        return false;
    }
    // Reached only when every check passed, so the fields are either all replaced or all kept.
    screenWidth = width;
    screenHeight = height;
    fieldOfView = fov;
    nearDistance = nearDist;
    farDistance = farDist;
    tanV = newTanV;
    tanH = tanV * float(width) / float(height);

    // Each side-plane normal is cos times one axis plus sin times forward, with cos =
    // 1/sqrt(1+tan²) and sin = tan/sqrt(1+tan²). For example, tanH 1 gives cH = sH ≈ 0.707, so the
    // left plane's normal points halfway between right and forward, into the view.
    float h = std::sqrt(1 + tanH * tanH), v = std::sqrt(1 + tanV * tanV);
    float cH = 1 / h, sH = tanH / h, cV = 1 / v, sV = tanV / v;
    const float factors[8] = {cH, sH, -cH, sH, -cV, sV, cV, sV};
    for (int i = 0; i < 8; ++i) planeFactors[i] = factors[i];
    return true;
}

Matrix4 Camera::ProjectionMatrix() const {
    Matrix4 p{};
    // Column-major. m[11] = 1 copies view z into w, for a view looking along +Z. The depth terms
    // map z = near to -1 and z = far to +1 after the divide.
    p.m[0] = 1 / tanH;
    p.m[5] = 1 / tanV;
    p.m[10] = (nearDistance + farDistance) / (farDistance - nearDistance);
    p.m[11] = 1;
    p.m[14] = 2 * farDistance * nearDistance / (nearDistance - farDistance);
    return p;
}

void Camera::SetProjection(uint32_t width, uint32_t height, float fov, float nearDist, float farDist) {
    // A refused projection leaves OpenGL's matrix unchanged as well as the fields.
    if (!ComputeProjection(width, height, fov, nearDist, farDist)) return;
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(ProjectionMatrix().m);
    // Leaves OpenGL in modelview mode.
    glMatrixMode(GL_MODELVIEW);
}

void Camera::SetViewDistance(float nearDist, float farDist) {
    // Reuses the stored size and field of view. Before the first SetProjection these are zero, so
    // ComputeProjection refuses the call.
    SetProjection(screenWidth, screenHeight, fieldOfView, nearDist, farDist);
}

void Camera::SetFieldOfView(float fov) { SetProjection(screenWidth, screenHeight, fov, nearDistance, farDistance); }

Matrix4 Camera::ViewMatrix() const {
    const Vector3 axes[3] = {X(), Y(), Z()};
    const Vector3 p = Position();
    Matrix4 view{};
    for (int row = 0; row < 3; ++row) {
        view.m[0 * 4 + row] = axes[row].x;
        view.m[1 * 4 + row] = axes[row].y;
        view.m[2 * 4 + row] = axes[row].z;
        // The rows are the camera axes, and the translation is the negative projection of the
        // position onto each. This is the inverse only while the world matrix stays rigid, which
        // Rotate keeps.
        view.m[3 * 4 + row] = -Dot(axes[row], p);
    }
    view.m[15] = 1;
    return view;
}

void Camera::UpdatePlanes() {
    const Vector3 x = X(), y = Y(), z = Z();
    const float* f = planeFactors;
    // The normals are built from the current axes in world space, so they go stale after any turn
    // until this runs again.
    planeNormals[0] = f[0] * x + f[1] * z;
    planeNormals[1] = f[2] * x + f[3] * z;
    planeNormals[2] = f[4] * y + f[5] * z;
    planeNormals[3] = f[6] * y + f[7] * z;
}

void Camera::ApplyView() {
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(ViewMatrix().m);
    UpdatePlanes();
}

void Camera::Move(float a, float b, float c, float scale) {
    // a, b and c run along the camera's right, up and forward axes. A refused target position is
    // dropped silently.
    SetPosition(Position() + scale * (a * X() + b * Y() + c * Z()));
}

namespace {

// The axis scaled to length 1 in double precision, after dividing by its
// largest component so that no square overflows; false when it has no
// direction (zero, infinite or not a number).
bool UnitAxis(double x, double y, double z, Vector3& unit) {
    // For example, the axis (0, 3, 4) has largest 4, scales to (0, 0.75, 1) with length 1.25, and
    // gives (0, 0.6, 0.8).
    const double largest = std::max({std::fabs(x), std::fabs(y), std::fabs(z)});
    // Written as !(largest > 0), so that NaN is refused as well as zero.
    if (!(largest > 0) || !std::isfinite(largest)) return false;
    x /= largest;
    y /= largest;
    z /= largest;
    const double length = std::sqrt(x * x + y * y + z * z);
    unit = {float(x / length), float(y / length), float(z / length)};
    return true;
}

double DotDouble(Vector3 a, double x, double y, double z) { return a.x * x + a.y * y + a.z * z; }

}  // namespace

void Camera::Rotate(float angle, float x, float y, float z, bool worldAxis) {
    if (!std::isfinite(angle)) return;
    Vector3 axis;
    // For a world axis, its dot products with X, Y and Z give its components in the camera's
    // frame, which is the frame the rotation below works in.
    const bool turns = worldAxis
                           ? UnitAxis(DotDouble(X(), x, y, z), DotDouble(Y(), x, y, z), DotDouble(Z(), x, y, z), axis)
                           : UnitAxis(x, y, z, axis);
    if (!turns) return;  // no axis to turn about, as glRotate does

    // The rotation glRotate builds, as columns; the world matrix is
    // post-multiplied so the camera turns about its own position.
    float radians = float(angle * M_PI / 180.0);
    float c = std::cos(radians), s = std::sin(radians), t = 1 - c;
    float ax = axis.x, ay = axis.y, az = axis.z;
    const Vector3 r[3] = {{ax * ax * t + c, ay * ax * t + az * s, ax * az * t - ay * s},
                          {ax * ay * t - az * s, ay * ay * t + c, ay * az * t + ax * s},
                          {ax * az * t + ay * s, ay * az * t - ax * s, az * az * t + c}};
    const Vector3 oldAxes[3] = {X(), Y(), Z()};
    Matrix4 turned = world;
    for (int column = 0; column < 3; ++column) {
        // Each new axis combines the old axes with one rotation column. This post-multiplies world
        // by the rotation and leaves the position column untouched.
        Vector3 v = r[column].x * oldAxes[0] + r[column].y * oldAxes[1] + r[column].z * oldAxes[2];
        turned.m[column * 4 + 0] = v.x;
        turned.m[column * 4 + 1] = v.y;
        turned.m[column * 4 + 2] = v.z;
    }
    // A turn that HoldsView refuses is dropped silently.
    if (HoldsView(turned)) world = turned;
}

ViewFrustum Camera::Frustum() const {
    ViewFrustum view;
    view.world = world;
    for (int i = 0; i < 4; ++i) view.planeNormals[i] = planeNormals[i];
    view.nearDistance = nearDistance;
    view.farDistance = farDistance;
    view.tanH = tanH;
    view.tanV = tanV;
    view.screenHeight = float(screenHeight);
    return view;
}

// Uses the planes from the last ApplyView or UpdatePlanes, not ones recomputed here.
int Camera::TestSphere(Vector3 center, float radius) const { return ::TestSphere(Frustum(), center, radius); }

void Camera::DrawFrustum(float distance) const {
    // A distance of 0 means the far distance.
    const float d = distance == 0 ? farDistance : distance;
    const Vector3 p = Position(), x = X(), y = Y(), z = Z();
    const Vector3 f = p + d * z;
    // At distance d, the picture's half-height is d·tanV and its half-width is d·tanH, along the
    // camera's up and right axes.
    const Vector3 up = d * tanV * y, right = d * tanH * x;
    const Vector3 tr = f + up + right, tl = f + up - right;
    const Vector3 br = f - up + right, bl = f - up - right;
    const Vector3 c = frustumColor;

    MaterialManager::DisableBlend();
    // Squaring darkens the edges. For example, the default blue's 0.4 becomes 0.16.
    SetColor(c.x * c.x, c.y * c.y, c.z * c.z, 1);
    glBegin(GL_LINE_LOOP);
    // The loop runs apex, top right, top left, back to the apex, then bottom right and bottom
    // left. The two lines below add the two side edges this loop misses.
    for (Vector3 v : {p, tr, tl, p, br, bl}) Vertex(v);
    glEnd();
    glBegin(GL_LINES);
    for (Vector3 v : {tr, br, tl, bl}) Vertex(v);
    glEnd();

    MaterialManager::DisableTexture2D();
    // The fill uses the colour doubled at half opacity, so it is lighter than the edges.
    SetColor(2 * c.x, 2 * c.y, 2 * c.z, 0.5f);
    MaterialManager::EnableBlend();
    MaterialManager::SetBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    MaterialManager::Enable(Capability::PolygonOffsetFill);
    // Pushes the filled faces slightly back in depth, so the edge lines drawn at the same places
    // stay visible.
    glPolygonOffset(1, 1);
    glBegin(GL_TRIANGLE_FAN);
    // The fan from the apex covers the four side faces. The quad below closes the far end.
    for (Vector3 v : {p, tr, tl, bl, br, tr}) Vertex(v);
    glEnd();
    glBegin(GL_QUADS);
    for (Vector3 v : {br, bl, tl, tr}) Vertex(v);
    glEnd();
    MaterialManager::Disable(Capability::PolygonOffsetFill);
    SetColor(1, 1, 1, 1);
}
