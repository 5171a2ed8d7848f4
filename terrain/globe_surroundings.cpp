#include "terrain/globe_surroundings.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
// The sky from space: what is left of the cube map's colour.
constexpr float kSpaceSkyBrightness = 0.04f;

// An ellipsoid as the eye sees it, in the space where it is the unit ball.
struct BallView {
    Vec3d axes;                  // semi-axes: a point of the ball times these is ECEF
    Vec3d toEye, first, second;  // the eye's direction; first x second = toEye
    double distance = 0;         // the eye's distance from the centre there
};

// The ellipsoid grown by `height` seen from `eye`.
BallView ViewOf(Vec3d eye, double height) {
    BallView ball;
    ball.axes = {kEarthEquatorRadius + height, kEarthEquatorRadius + height, kEarthPolarRadius + height};
    const Vec3d scaled{eye.x / ball.axes.x, eye.y / ball.axes.y, eye.z / ball.axes.z};
    ball.distance = Length(scaled);
    ball.toEye = ball.distance > 0 ? scaled * (1 / ball.distance) : Vec3d{0, 0, 1};
    // East of the eye's direction; over a pole, any direction across it.
    const Vec3d east = Cross({0, 0, 1}, ball.toEye);
    ball.first = Length(east) > 1e-12 ? Normalized(east) : Vec3d{0, 1, 0};
    ball.second = Cross(ball.toEye, ball.first);
    return ball;
}

// The silhouette's angle from the eye's direction; pi from inside, where
// all of it is in sight.
double LimbAngle(const BallView& ball) { return ball.distance > 1 ? std::acos(1 / ball.distance) : kPi; }

Vec3d OnEllipsoid(const BallView& ball, Vec3d unit) {
    return {unit.x * ball.axes.x, unit.y * ball.axes.y, unit.z * ball.axes.z};
}

// `segments` points at `angle` from the eye's direction, counter-clockwise
// seen from outside.
void AppendCircle(const BallView& ball, double angle, int segments, std::vector<Vec3d>& points) {
    const double c = std::cos(angle), s = std::sin(angle);
    for (int j = 0; j < segments; ++j) {
        const double turn = 2 * kPi * j / segments;
        const Vec3d across = ball.first * std::cos(turn) + ball.second * std::sin(turn);
        points.push_back(OnEllipsoid(ball, ball.toEye * c + across * s));
    }
}

}  // namespace

void SeaPoints(Vec3d eye, double reach, std::vector<Vec3d>& points) {
    const BallView ball = ViewOf(eye, 0);
    const double last = std::min({LimbAngle(ball), reach / kEarthEquatorRadius, kPi});
    // The first ring a quarter of the eye's height out: rings spaced in
    // proportion to their distance look evenly fine on the screen.
    const double height = std::max(std::fabs(ball.distance - 1), 4e-8);
    const double first = std::min(height / 4, last / 8);
    const double growth = std::pow(last / first, 1.0 / (kSeaRings - 1));
    points.clear();
    points.push_back(OnEllipsoid(ball, ball.toEye));
    double angle = first;
    for (int ring = 0; ring < kSeaRings; ++ring, angle *= growth)
        AppendCircle(ball, ring == kSeaRings - 1 ? last : angle, kSeaSegments, points);
}

Vector3 SeenFromEye(const EarthFrame& frame, Vec3d eye, Vec3d point) {
    const Vec3d v = DirectionToFrame(frame, point - eye);
    return {float(v.x), float(v.y), float(v.z)};
}

Vec3d EllipsoidNormal(Vec3d point) {
    constexpr double a2 = kEarthEquatorRadius * kEarthEquatorRadius, b2 = kEarthPolarRadius * kEarthPolarRadius;
    return Normalized({point.x / a2, point.y / a2, point.z / b2});
}

void LimbPoints(Vec3d eye, std::vector<Vec3d>& points) {
    points.clear();
    const double eyeHeight = GeodeticOf(eye).height;
    const double squeeze = std::min(1.0, 0.5 * eyeHeight / kLimbShells[kLimbShellCount - 1].height);
    if (squeeze <= 0) return;
    for (const LimbShell& shell : kLimbShells) {
        const BallView ball = ViewOf(eye, shell.height * squeeze);
        AppendCircle(ball, LimbAngle(ball), kLimbSegments, points);
    }
}

void RingIndices(int circles, int segments, bool centre, std::vector<uint32_t>& indices) {
    indices.clear();
    const uint32_t start = centre ? 1 : 0, n = uint32_t(segments);
    for (uint32_t j = 0; centre && j < n; ++j) indices.insert(indices.end(), {0, start + j, start + (j + 1) % n});
    for (uint32_t circle = 0; circle + 1 < uint32_t(circles); ++circle) {
        const uint32_t inner = start + circle * n, outer = inner + n;
        for (uint32_t j = 0; j < n; ++j) {
            const uint32_t next = (j + 1) % n;
            indices.insert(indices.end(), {inner + j, outer + j, outer + next, inner + j, outer + next, inner + next});
        }
    }
}

AirLook AirAtHeight(double height) {
    const double t = std::clamp((height - kSpaceBegins) / (kSpaceEnds - kSpaceBegins), 0.0, 1.0);
    const float space = float(t * t * (3 - 2 * t));
    return {1 - (1 - kSpaceSkyBrightness) * space, 1 - space, space};
}
