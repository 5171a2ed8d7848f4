// The demonstration scene near the origin: an animated sprite, a looping
// positional sound riding on a probe that bounces off a plane.
#pragma once
#include <cstdint>
#include "base/math3d.h"
#include "formats/sprite_atlas.h"

struct Sprite {
    int32_t frameIndex = 0;
    int32_t frameCount = kAnimationFrames;
    float frameDuration = 1.0f / 15.0f;
    float accumulator = 0;
    float width = 8, height = 4;
    float frameWidth = kAnimationFrameWidth, frameHeight = kAnimationFrameHeight;
    uint32_t texture = 0;  // OpenGL texture name
    float sMin = 0, sMax = 0, tMin = 0, tMax = 0;
    int32_t framesPerRow = 1;

    void Update(float dt);
    int Draw();
};

struct Probe {
    Vector3 planePoint{0, 0, 5};
    Vector3 planeNormal{0, 0, 0};
    Vector3 position{0, 0, 0};
    Vector3 velocity{0, 0, 0};
    Vector3 contact{0, 0, 0};
    Vector3 velocityBeforeBounce{0, 0, 0};
    bool hasBounced = false;
};

// A sphere moving by step from start against the plane through planePoint.
// Returns 0 without contact in this step, else the fraction of the step left
// after it; then contact is the centre at the touch and reflectedStep the
// step mirrored about the plane and scaled by restitution (either may be null).
float SweepSphere(Vector3 planeNormal, Vector3 step, Vector3* reflectedStep, Vector3 planePoint, Vector3 start,
                  Vector3* contact, float radius, float restitution);

namespace TestObject {
void SetUp();
void UpdateSprite(float dt);
int DrawSprite();
void UpdateSound();  // after the listener update
// Launch, move (unless paused) by frameTime seconds, draw.
void UpdateProbe(bool paused, float frameTime);
Sprite& GetSprite();
Probe& GetProbe();
uint32_t GetSoundSource();  // the source riding on the probe

// The steps of UpdateProbe.
// One launch number from rand(): -0.999 to 1 in steps of 0.001.
float LaunchNumber();
// A new flight from six launch numbers in the order they were drawn (the
// sixth only keeps the generator's sequence). When the first two are both 0
// the normal stays 0: that flight passes the plane without a bounce.
void LaunchProbe(Probe& probe, const float q[6]);
void MoveProbe(Probe& probe, float dt);
void DrawProbe(const Probe& probe);
}  // namespace TestObject
