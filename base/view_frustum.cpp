/*
 * Classifies a sphere by signed distances from the camera position: depth along Forward against
 * near and far, then along each inward side normal. A full radius beyond any bound is outside, and
 * a full radius within all six is inside.
 */
#include "base/view_frustum.h"

int TestSphere(const ViewFrustum& view, Vector3 center, float radius) {
    const Vector3 d = center - view.Position();
    const float depth = Dot(d, view.Forward());
    if (view.nearDistance > depth + radius) return FrustumOutside;
    if (depth - radius > view.farDistance) return FrustumOutside;
    float g[4];
    for (int i = 0; i < 4; ++i) {
        g[i] = Dot(d, view.planeNormals[i]);
        if (-radius > g[i]) return FrustumOutside;
    }
    if (depth - radius > view.nearDistance && view.farDistance > depth + radius && g[0] > radius && g[1] > radius &&
        g[2] > radius && g[3] > radius)
        return FrustumInside;
    return FrustumIntersect;
}
