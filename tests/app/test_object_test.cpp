/*
 * Tests the sprite's frame stepping and texture coordinates, SweepSphere's contact of a moving
 * sphere with a plane, and the probe's launch and movement through TestObject. LaunchNumber draws
 * from std::rand, so each test that uses it seeds with srand first to make its draws repeatable.
 * The last probe test chains LaunchNumber, LaunchProbe and MoveProbe to check that a bounce keeps
 * the speed and returns the probe to the side it came from.
 */
#include "app/test_object.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>

namespace {

// True only when all three components are finite; the probe tests use it to catch a NaN or
// infinity after a launch with no normal or a zero step.
bool Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

TEST(Sprite, StepsWholeFramesAndKeepsTheRemainder) {
    struct Case {
        float dt;
        int32_t frames;
        float remainder;
    };
    // With frames of 1/15 s, 0.25 s holds three whole frames and leaves 0.25 - 0.2 = 0.05, while
    // exactly 1/15 advances nothing: a frame is stepped only while the accumulator is above the
    // frame length, not equal to it.
    const Case cases[] = {
        {0.25f, 3, 0.05f},
        // After two subtractions the float accumulator is no longer above 1/15.
        {0.2f, 2, 0.2f - 2.0f / 15.0f},
        {0.05f, 0, 0.05f},
        {1.0f / 15.0f, 0, 1.0f / 15.0f},
    };
    for (const Case& c : cases) {
        // A fresh sprite for each case, so each starts at frame 0 with an empty accumulator.
        Sprite sprite;
        sprite.Update(c.dt);
        EXPECT_EQ(sprite.frameIndex, c.frames) << c.dt;
        EXPECT_NEAR(sprite.accumulator, c.remainder, 1e-6) << c.dt;
    }
}

TEST(Sprite, FrameAfterTheLastIsTheFirst) {
    Sprite sprite;
    // Frame 28 is the last of 29; 0.1 s holds one frame, leaving about 0.033, and that frame wraps
    // to 0.
    sprite.frameIndex = 28;
    sprite.Update(0.1f);
    EXPECT_EQ(sprite.frameIndex, 0);
    sprite.frameIndex = 27;
    // Cleared so the leftover from the first step cannot add a fourth frame.
    sprite.accumulator = 0;
    sprite.Update(0.25f);  // three frames on: 28, 0, 1
    EXPECT_EQ(sprite.frameIndex, 1);
}

TEST(Sprite, TextureCoordinatesStayInsideTheFrame) {
    Sprite sprite;
    float previousTMin = -1;
    for (int32_t frame = 0; frame < sprite.frameCount; ++frame) {
        sprite.frameIndex = frame;
        // A zero step advances nothing but refreshes the coordinates for the frameIndex just set.
        sprite.Update(0);
        SCOPED_TRACE(frame);
        // Half a texel in from the frame's edges, one frame height apart.
        EXPECT_FLOAT_EQ(sprite.tMin * 2048, 69.0f * static_cast<float>(frame) + 0.5f);
        // Each frame is 68 texels tall in a sheet 2048 texels tall, and the stride of 69 checked
        // above leaves one texel between frames.
        EXPECT_FLOAT_EQ((sprite.tMax - sprite.tMin) * 2048, 68.0f);
        // Across, the frame spans the 128-texel width less half a texel on each side.
        EXPECT_FLOAT_EQ(sprite.sMin * 128, 0.5f);
        EXPECT_FLOAT_EQ(sprite.sMax * 128, 127.5f);
        if (frame > 0) {
            EXPECT_FLOAT_EQ((sprite.tMin - previousTMin) * 2048, 69.0f);
        }
        previousTMin = sprite.tMin;
    }
    // The last frame, 28, ends at 69 × 28 + 0.5 + 68 = 2000.5 texels, so all 29 frames fit in the
    // sheet.
    EXPECT_LT(sprite.tMax, 2001.0f / 2048);
}

TEST(Sprite, VeryLongStepEndsOnTheSameFrameAsWholeCycles) {
    // 29 frames of 1/15 s each make one full cycle of the animation.
    const float cycle = 29.0f / 15.0f;
    Sprite shortStep, longStep;
    shortStep.Update(0.3f);
    // Adding 1000 whole cycles must land on the same frame as the short step alone.
    longStep.Update(0.3f + 1000 * cycle);
    EXPECT_EQ(longStep.frameIndex, shortStep.frameIndex);

    Sprite huge;
    huge.Update(1e30f);  // would never finish subtracting 1/15 from so large a float
    // Only the range is checked: a frame in 0..28 and a remainder no longer than one frame.
    EXPECT_GE(huge.frameIndex, 0);
    EXPECT_LT(huge.frameIndex, 29);
    EXPECT_LE(huge.accumulator, huge.frameDuration);
}

TEST(SweepSphere, ContactAndReflection) {
    // The plane is z = 5 through p, and the sphere radius passed below is 0.1, so the centre
    // touches at z = 4.9 from below or 5.1 from above.
    const Vector3 n{0, 0, 1}, p{0, 0, 5};
    struct Case {
        const char* what;
        Vector3 normal, step, start;
        float restitution;
        float rest;  // 0: no contact
        Vector3 contact, reflected;
    };
    // rest is the part of the step left after the touch: from z 0 a step of 10 reaches 4.9 after
    // 0.49 of it, leaving 0.51, and the slanted step's x is then 4 × 0.49 = 1.96. The reflection
    // flips the step's part along the normal and scales it by the restitution, so 0.5 gives -5
    // instead of -10, while the slanted step's x part is kept.
    const Case cases[] = {
        {"toward the plane", n, {0, 0, 10}, {0, 0, 0}, 1, 0.51f, {0, 0, 4.9f}, {0, 0, -10}},
        {"from the other side", n, {0, 0, -10}, {0, 0, 10}, 1, 0.51f, {0, 0, 5.1f}, {0, 0, 10}},
        {"slanted", n, {4, 0, 10}, {0, 0, 0}, 1, 0.51f, {1.96f, 0, 4.9f}, {4, 0, -10}},
        {"damped", n, {0, 0, 10}, {0, 0, 0}, 0.5f, 0.51f, {0, 0, 4.9f}, {0, 0, -5}},
        {"parallel", n, {3, 4, 0}, {0, 0, 0}, 1, 0, {}, {}},
        {"no plane", {0, 0, 0}, {0, 0, 10}, {0, 0, 0}, 1, 0, {}, {}},
        {"moving away", n, {0, 0, -10}, {0, 0, 0}, 1, 0, {}, {}},
        {"too short a step", n, {0, 0, 1}, {0, 0, 0}, 1, 0, {}, {}},
        {"already touching", n, {0, 0, 1}, {0, 0, 4.95f}, 1, 0, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // -7 is a sentinel: a case without contact must leave both outputs as they were.
        Vector3 reflected{-7, -7, -7}, contact{-7, -7, -7};
        const float rest = SweepSphere(c.normal, c.step, &reflected, p, c.start, &contact, 0.1f, c.restitution);
        EXPECT_NEAR(rest, c.rest, 1e-5);
        if (c.rest == 0) {
            EXPECT_EQ(contact.x, -7) << "no contact point without contact";
            continue;
        }
        EXPECT_NEAR(contact.x, c.contact.x, 1e-5);
        EXPECT_NEAR(contact.y, c.contact.y, 1e-5);
        EXPECT_NEAR(contact.z, c.contact.z, 1e-5);
        EXPECT_NEAR(reflected.x, c.reflected.x, 1e-5);
        EXPECT_NEAR(reflected.y, c.reflected.y, 1e-5);
        EXPECT_NEAR(reflected.z, c.reflected.z, 1e-5);
    }
    // Both outputs may be null; the returned rest is the same 0.51.
    EXPECT_NEAR(SweepSphere(n, {0, 0, 10}, nullptr, p, {0, 0, 0}, nullptr, 0.1f, 1), 0.51f, 1e-5)
        << "the contact and the reflection are optional";
}

TEST(Probe, LaunchNumbersRunFromMinusAlmostOneToOneInThousandths) {
    // A fixed seed makes the 20000 draws the same on every run.
    std::srand(3);
    float lowest = 2, highest = -2;
    for (int i = 0; i < 20000; ++i) {
        const float q = TestObject::LaunchNumber();
        lowest = std::min(lowest, q);
        highest = std::max(highest, q);
        // Each value must be a whole number of thousandths.
        EXPECT_NEAR(q * 1000, std::round(q * 1000), 1e-3);
    }
    // With so many draws both ends are expected to appear: -0.999 at the bottom and 1.0 at the
    // top.
    EXPECT_FLOAT_EQ(lowest, -0.999f);
    EXPECT_FLOAT_EQ(highest, 1.0f);
}

TEST(Probe, LaunchAimsAtTheAxisWithANormalInThePlaneZ0) {
    Probe probe;
    // Set beforehand so the test shows that LaunchProbe clears it.
    probe.hasBounced = true;
    // Traced through the checks below: (0.3, 0.4) has length 0.5 and normalises to the normal
    // (0.6, 0.8, 0); the start is 10 × (0.3, -0.4) = (3, -4) at height 5; the velocity (-1.5, 2)
    // is minus half the start, so the probe reaches the axis after 2 s.
    const float q[6] = {0.3f, 0.4f, 0.9f, 0.3f, -0.4f, 0.7f};
    TestObject::LaunchProbe(probe, q);
    EXPECT_NEAR(probe.planeNormal.x, 0.6f, 1e-6);
    EXPECT_NEAR(probe.planeNormal.y, 0.8f, 1e-6);
    EXPECT_EQ(probe.planeNormal.z, 0.0f);
    EXPECT_NEAR(probe.position.x, 3.0f, 1e-6);
    EXPECT_NEAR(probe.position.y, -4.0f, 1e-6);
    EXPECT_EQ(probe.position.z, 5.0f);
    EXPECT_NEAR(probe.velocity.x, -1.5f, 1e-6);
    EXPECT_NEAR(probe.velocity.y, 2.0f, 1e-6);
    EXPECT_EQ(probe.velocity.z, 0.0f);
    EXPECT_FALSE(probe.hasBounced);
}

TEST(Probe, LaunchWithoutANormalFliesThroughWithoutNaNs) {
    Probe probe;
    // With q[0] and q[1] both zero there is nothing to normalise, and the normal must stay zero
    // rather than turn to NaN; the start (8, -6) and velocity (-4, 3) follow the same rule as
    // above.
    const float q[6] = {0, 0, 0.5f, 0.8f, -0.6f, 0.1f};
    TestObject::LaunchProbe(probe, q);
    EXPECT_EQ(probe.planeNormal.x, 0.0f);
    EXPECT_EQ(probe.planeNormal.y, 0.0f);
    EXPECT_EQ(probe.planeNormal.z, 0.0f);
    // 240 frames of 1/60 s make 4 s, so the probe ends at (8, -6) + 4 × (-4, 3) = (-8, 6).
    for (int frame = 0; frame < 240; ++frame) TestObject::MoveProbe(probe, 1.0f / 60);
    EXPECT_FALSE(probe.hasBounced);
    EXPECT_TRUE(Finite(probe.position));
    EXPECT_TRUE(Finite(probe.velocity));
    // It passed the axis after 2 s and kept going.
    EXPECT_NEAR(probe.position.x, -8.0f, 1e-3);
    EXPECT_NEAR(probe.position.y, 6.0f, 1e-3);
}

TEST(Probe, IdleProbeNeitherMovesNorBounces) {
    Probe probe;
    // A default probe placed on planePoint; z 5 is the same height that LaunchProbe gives.
    probe.position = probe.planePoint;
    TestObject::MoveProbe(probe, 0.5f);
    EXPECT_EQ(probe.position.z, 5.0f);
    EXPECT_FALSE(probe.hasBounced);
    // A zero time step must still leave the position finite.
    TestObject::MoveProbe(probe, 0.0f);
    EXPECT_TRUE(Finite(probe.position));
}

// Every launch meets the plane through the axis unless it starts touching it,
// and leaves it at the same speed on the side it came from.
TEST(Probe, EveryLaunchBouncesOffThePlaneAtUnchangedSpeed) {
    std::srand(11);
    const float dt = 1.0f / 60;
    int bounced = 0;
    for (int launch = 0; launch < 300; ++launch) {
        Probe probe;
        float q[6];
        for (float& number : q) number = TestObject::LaunchNumber();
        TestObject::LaunchProbe(probe, q);
        const Vector3 n = probe.planeNormal;
        // side is the signed distance of the start from the plane; its sign tells which side the
        // probe came from.
        const float side = Dot(n, probe.position - probe.planePoint);
        const float speed = Length(probe.velocity);
        // Skipped: a start already within the 0.1 contact distance, a zero normal, or a velocity
        // so nearly parallel to the plane that it may not reach it in the frames allowed.
        if (std::fabs(side) <= 0.1f || Length(n) == 0 || std::fabs(Dot(n, probe.velocity)) < 1e-3f) continue;
        // At most 120 frames, 2 s, which is when a launch reaches the axis that the plane passes
        // through.
        for (int frame = 0; frame < 120 && !probe.hasBounced; ++frame) TestObject::MoveProbe(probe, dt);
        SCOPED_TRACE(launch);
        ASSERT_TRUE(probe.hasBounced);
        ++bounced;
        // The speed is kept across the bounce, within a tolerance that grows with the speed.
        EXPECT_NEAR(Length(probe.velocity), speed, 1e-3f * std::max(1.0f, speed));
        EXPECT_NEAR(Length(probe.velocityBeforeBounce), speed, 1e-5f * std::max(1.0f, speed));
        // The contact is the centre at the 0.1 contact distance, on whichever side it came from.
        EXPECT_NEAR(std::fabs(Dot(n, probe.contact - probe.planePoint)), 0.1f, 1e-3f);
        EXPECT_GT(Dot(n, probe.velocity) * side, 0) << "moves back to the side it came from";
        // Two more seconds, to see that it stays on its side.
        for (int frame = 0; frame < 120; ++frame) TestObject::MoveProbe(probe, dt);
        EXPECT_GT(Dot(n, probe.position - probe.planePoint) * side, 0) << "no second crossing";
    }
    // Guards against the skips above leaving too few launches for the test to mean anything.
    EXPECT_GT(bounced, 250);
}

}  // namespace
