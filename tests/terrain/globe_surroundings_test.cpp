// The sea's rings, the limb's circles and the air's look by height: checked
// against the ellipsoid itself (base/earth.h), the line of sight and order.
#include <gtest/gtest.h>

#include "terrain/globe_surroundings.h"

namespace {

constexpr double kNoReach = 1e12;

struct Eye {
    const char* name;
    Geodetic place;
    double reach;
};
// Above the sea, from standing height to far out, and under it.
const Eye kEyes[] = {
    {"2 m over the equator", {0, 0, 2}, kNoReach},       {"100 m over Recife", {-8.05, -34.9, 100}, kNoReach},
    {"400 km over 45N", {45, 10, 400e3}, kNoReach},      {"20000 km over the pole", {90, 0, 20000e3}, kNoReach},
    {"50 m under the Coral Sea", {-20, 150, -50}, 5000},
};

double HeightOf(Vec3d point) { return GeodeticOf(point).height; }

// Cosine of the angle between the ground's normal at a point and the line
// of sight back to the eye: 0 on the horizon, positive before it.
double Facing(Vec3d eye, Vec3d point) { return Dot(EllipsoidNormal(point), Normalized(eye - point)); }

Vec3d Ring(const std::vector<Vec3d>& points, int ring, int segment) {
    return points[1 + ring * kSeaSegments + segment];
}

TEST(GlobeSea, PointsLieOnTheEllipsoidAlsoAsTheFloatsHandedOver) {
    std::vector<Vec3d> points;
    for (const Eye& e : kEyes) {
        const Vec3d eye = EcefOf(e.place);
        SeaPoints(eye, e.reach, points);
        ASSERT_EQ(int(points.size()), kSeaPoints) << e.name;
        // The frame a little way off, as the viewer keeps it under the camera.
        const EarthFrame frame = FrameAt(e.place.latitude + 0.01, e.place.longitude - 0.01);
        const Vec3d eyeInFrame = ToFrame(frame, eye);
        for (const Vec3d& p : points) {
            ASSERT_NEAR(HeightOf(p), 0, 1e-3) << e.name;
            const Vector3 f = SeenFromEye(frame, eye, p);
            const Vec3d back = FromFrame(frame, eyeInFrame + Vec3d{f.x, f.y, f.z});
            ASSERT_NEAR(HeightOf(back), 0, 1e-3 + 1e-7 * Length(p - eye)) << e.name;
        }
    }
}

TEST(GlobeSea, RingsGrowOutwardAndEndOnTheHorizon) {
    std::vector<Vec3d> points;
    for (const Eye& e : kEyes) {
        const Vec3d eye = EcefOf(e.place);
        SeaPoints(eye, e.reach, points);
        // Under the eye, then out ring by ring, the gaps widening.
        EXPECT_LT(Length(points[0] - EcefOf({e.place.latitude, e.place.longitude, 0})), 25e3) << e.name;
        double previous = 0, previousGap = 0;
        for (int ring = 0; ring < kSeaRings; ++ring) {
            const double out = Length(Ring(points, ring, 0) - points[0]);
            EXPECT_GT(out, previous) << e.name << " ring " << ring;
            if (ring >= 2 && std::fabs(e.place.height) < 1e3) {
                EXPECT_GT(out - previous, previousGap * 0.99) << e.name << " ring " << ring;
            }
            previousGap = out - previous;
            previous = out;
        }
        EXPECT_LT(Length(Ring(points, 0, 0) - points[0]), std::max(std::fabs(e.place.height), 1.0)) << e.name;
        for (int segment = 0; segment < kSeaSegments; ++segment) {
            const Vec3d last = Ring(points, kSeaRings - 1, segment);
            if (e.reach < kNoReach) {
                EXPECT_NEAR(Length(last - points[0]), e.reach, e.reach * 0.01) << e.name;
            } else {
                // The line of sight grazes the ground there, and sees every
                // ring before it.
                EXPECT_NEAR(Facing(eye, last), 0, 1e-6) << e.name;
                EXPECT_GT(Facing(eye, Ring(points, kSeaRings - 2, segment)), 0) << e.name;
            }
        }
    }
}

TEST(GlobeSea, TrianglesFaceUpAndCoverEveryPoint) {
    std::vector<Vec3d> points;
    std::vector<uint32_t> indices;
    SeaPoints(EcefOf({30, -60, 1000}), kNoReach, points);
    RingIndices(kSeaRings, kSeaSegments, true, indices);
    ASSERT_EQ(indices.size() % 3, 0u);
    std::vector<bool> used(points.size(), false);
    for (size_t i = 0; i < indices.size(); i += 3) {
        const Vec3d a = points.at(indices[i]), b = points.at(indices[i + 1]), c = points.at(indices[i + 2]);
        // Counter-clockwise seen from above: the winding's normal points up.
        EXPECT_GT(Dot(Cross(b - a, c - a), EllipsoidNormal(a)), 0) << "triangle " << i / 3;
        for (int k = 0; k < 3; ++k) used[indices[i + k]] = true;
    }
    EXPECT_EQ(std::count(used.begin(), used.end(), false), 0);
}

TEST(GlobeLimb, CirclesRingTheSilhouetteOutward) {
    std::vector<Vec3d> points;
    struct Case {
        Geodetic eye;
        double topHeight;  // of the outermost circle
    } cases[] = {
        {{45, 10, 400e3}, kLimbShells[kLimbShellCount - 1].height},
        {{-70, -170, 20000e3}, kLimbShells[kLimbShellCount - 1].height},
        {{10, 100, 100e3}, 50e3},  // low: squeezed under half the eye's height
    };
    for (const Case& c : cases) {
        const Vec3d eye = EcefOf(c.eye);
        LimbPoints(eye, points);
        ASSERT_EQ(int(points.size()), kLimbShellCount * kLimbSegments) << c.eye.height;
        for (int segment = 0; segment < kLimbSegments; segment += 7) {
            const Vec3d inner = points[segment];
            EXPECT_NEAR(HeightOf(inner), 0, 1e-3);
            EXPECT_NEAR(Facing(eye, inner), 0, 1e-6);
            // Each circle further from the Earth's centre as the eye sees it.
            double previous = -1;
            for (int shell = 0; shell < kLimbShellCount; ++shell) {
                const Vec3d p = points[shell * kLimbSegments + segment];
                const double fromCentre = std::acos(Dot(Normalized(p - eye), Normalized(Vec3d{} - eye)));
                EXPECT_GT(fromCentre, previous) << c.eye.height << " shell " << shell;
                previous = fromCentre;
            }
            EXPECT_NEAR(HeightOf(points[(kLimbShellCount - 1) * kLimbSegments + segment]), c.topHeight,
                        c.topHeight * 0.01);
        }
    }
    LimbPoints(EcefOf({0, 0, -10}), points);
    EXPECT_TRUE(points.empty());
}

TEST(GlobeAir, FromTheGroundIntoSpaceEveryFactorMovesOneWay) {
    const AirLook ground = AirAtHeight(0);
    for (double h : {-400.0, 0.0, 8848.0, kSpaceBegins}) {
        const AirLook a = AirAtHeight(h);
        EXPECT_EQ(a.skyBrightness, 1) << h;
        EXPECT_EQ(a.haze, 1) << h;
        EXPECT_EQ(a.limb, 0) << h;
    }
    AirLook previous = ground;
    for (double h = 1; h < 1e8; h *= 1.1) {
        const AirLook a = AirAtHeight(h);
        EXPECT_LE(a.skyBrightness, previous.skyBrightness) << h;
        EXPECT_LE(a.haze, previous.haze) << h;
        EXPECT_GE(a.limb, previous.limb) << h;
        previous = a;
    }
    const AirLook between = AirAtHeight((kSpaceBegins + kSpaceEnds) / 2);
    EXPECT_LT(between.skyBrightness, 1);
    EXPECT_GT(between.skyBrightness, 0.1);
    for (double h : {kSpaceEnds, 20000e3}) {
        const AirLook a = AirAtHeight(h);
        EXPECT_LT(a.skyBrightness, 0.05) << h;
        EXPECT_EQ(a.haze, 0) << h;
        EXPECT_EQ(a.limb, 1) << h;
    }
}

}  // namespace
