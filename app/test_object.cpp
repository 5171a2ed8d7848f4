/*
 * Drives a test scene kept in one function-static Scene: a sprite animated through a texture
 * atlas, and a probe sphere that bounces off a plane while carrying a looping engine sound. SetUp
 * loads the texture and sound and rests the probe. Each frame, UpdateSprite and DrawSprite pick
 * and draw the atlas frame, UpdateSound places the source at the probe, and UpdateProbe launches
 * on the key, moves unless paused, and draws.
 */
#include "app/test_object.h"

#include <GL/glew.h>
#include <cmath>
#include <cstdlib>
#include "app/camera.h"
#include "app/input.h"
#include "formats/data_files.h"
#include "formats/key_codes.h"
#include "resources/material_manager.h"
#include "resources/sound.h"

namespace {

constexpr float kProbeRadius = 0.1f;
constexpr float kProbeRestitution = 1.0f;
constexpr int kLaunchKey = KEY_A;  // read directly, not through the action map

struct Scene {
    Sprite sprite;
    Probe probe;
    uint32_t source = 0;
    uint32_t buffer = 0;
};

Scene& GetScene() {
    static Scene scene;
    return scene;
}

}  // namespace

void Sprite::Update(float dt) {
    accumulator += dt;
    // A whole cycle of the strip comes back to the same frame; dropping whole
    // cycles keeps a very long step from stepping (or, once the subtraction
    // no longer changes a huge float, looping) without end.
    const float cycle = frameDuration * static_cast<float>(frameCount);
    if (accumulator > cycle) accumulator = std::fmod(accumulator, cycle);
    // Steps one frame per whole frameDuration and keeps the rest: with frameDuration 0.1 and
    // frameCount 4 the cycle is 0.4, so 0.95 becomes 0.15, steps once and keeps 0.05.
    while (accumulator > frameDuration) {
        frameIndex += 1;
        if (frameIndex >= frameCount) frameIndex = 0;
        accumulator -= frameDuration;
    }
    // Frames run row by row across the atlas: with framesPerRow 4, frame 6 is column 2 of row 1.
    const int32_t column = frameIndex % framesPerRow;
    const int32_t row = frameIndex / framesPerRow;
    // Half-texel offsets keep the sampling inside the frame.
    constexpr float atlasWidth = kAnimationAtlasWidth, atlasHeight = kAnimationAtlasHeight;
    sMin = (frameWidth * static_cast<float>(column) + 0.5f) / atlasWidth;
    sMax = sMin + (frameWidth - 1) / atlasWidth;
    tMin = (frameHeight * static_cast<float>(row) + 0.5f) / atlasHeight;
    tMax = tMin + (frameHeight - 1) / atlasHeight;
}

// One quad from the origin to (width, height) with tMax at its bottom edge; the returned 2 is its
// triangles, which RunFrame adds to the frame's count.
int Sprite::Draw() {
    MaterialManager::BindTexture(texture, 0);
    glBegin(GL_QUADS);
    glTexCoord2f(sMax, tMax);
    glVertex3f(width, 0, 0);
    glTexCoord2f(sMax, tMin);
    glVertex3f(width, height, 0);
    glTexCoord2f(sMin, tMin);
    glVertex3f(0, height, 0);
    glTexCoord2f(sMin, tMax);
    glVertex3f(0, 0, 0);
    glEnd();
    return 2;
}

// Returns the fraction of the step left after the sphere meets the plane, or 0 without a meeting
// in this step. Example: start z 5, step (0,0,-10), normal (0,0,1) through the origin, radius 0.1:
// distance is -5, touch is -4.9 / -10 = 0.49, the contact (the sphere's centre) is at z 0.1, and
// 0.51 is returned.
float SweepSphere(Vector3 planeNormal, Vector3 step, Vector3* reflectedStep, Vector3 planePoint, Vector3 start,
                  Vector3* contact, float radius, float restitution) {
    const float approach = Dot(planeNormal, step);
    if (approach == 0) return 0;  // parallel to the plane, or no plane at all
    const float distance = Dot(planeNormal, planePoint - start);
    // The fraction of the step at which the sphere's surface meets the plane.
    const float touch = (distance >= 0 ? distance - radius : distance + radius) / approach;
    if (!(touch >= 0 && touch < 1)) return 0;
    if (contact) *contact = start + step * touch;
    // Mirrors the step by taking off twice its part along the normal, which must be of unit
    // length: (0,0,-10) becomes (0,0,10) before restitution.
    if (reflectedStep) *reflectedStep = (step - planeNormal * (2 * approach)) * restitution;
    return 1 - touch;
}

namespace TestObject {

Sprite& GetSprite() { return GetScene().sprite; }
Probe& GetProbe() { return GetScene().probe; }
uint32_t GetSoundSource() { return GetScene().source; }

void SetUp() {
    Scene& scene = GetScene();
    scene.sprite = Sprite{};
    scene.sprite.texture = MaterialManager::LoadTexture(kAnimationFile, false, GL_CLAMP_TO_EDGE);
    scene.source = SoundManager::CreateSource();
    SoundManager::LoadSound(kEngineSoundFile, scene.buffer);
    SoundManager::PlayLooping(scene.source, scene.buffer);
    // Until the first launch the probe rests on the plane point, where the
    // sound it carries is heard.
    scene.probe = Probe{};
    scene.probe.position = scene.probe.planePoint;
}

void UpdateSprite(float dt) { GetSprite().Update(dt); }

int DrawSprite() { return GetSprite().Draw(); }

void UpdateSound() {
    const Scene& scene = GetScene();
    SoundManager::SetSourcePosition(scene.source, scene.probe.position, &scene.probe.velocity);
}

// rand() % 2000 is 0 to 1999, so the result runs from 1 down to -0.999.
float LaunchNumber() { return 1.0f - static_cast<float>(std::rand() % 2000) / 1000.0f; }

void LaunchProbe(Probe& probe, const float q[6]) {
    const Vector3 normal{q[0], q[1], q[2] * 0};
    const float length = Length(normal);
    // A zero normal makes every approach 0 in SweepSphere, so the probe then passes through
    // without bouncing.
    probe.planeNormal = length > 0 ? normal * (1 / length) : Vector3{0, 0, 0};
    probe.position = {10 * q[3], 10 * q[4], 5};
    // Toward the line x = y = 0, reached in 2 seconds.
    probe.velocity = {-probe.position.x / 2, -probe.position.y / 2, 0};
    probe.hasBounced = false;
}

void MoveProbe(Probe& probe, float dt) {
    const Vector3 step = probe.velocity * dt;
    Vector3 reflected, contact;
    const float rest = SweepSphere(probe.planeNormal, step, &reflected, probe.planePoint, probe.position, &contact,
                                   kProbeRadius, kProbeRestitution);
    if (rest == 0) {
        probe.position += step;
        return;
    }
    probe.contact = contact;
    probe.velocityBeforeBounce = probe.velocity;
    probe.hasBounced = true;
    // The rest of the reflected step is taken from the contact, so at most one bounce happens per
    // frame; a zero dt never reaches the division below, as its zero step returns 0.
    probe.position = contact + reflected * rest;
    probe.velocity = reflected * (1 / dt);
}

namespace {

void Line(Vector3 a, Vector3 b) {
    glVertex3f(a.x, a.y, a.z);
    glVertex3f(b.x, b.y, b.z);
}

}  // namespace

void DrawProbe(const Probe& probe) {
    const float distance = Length(MainCamera().Position() - probe.position);
    glPointSize(105 / distance);
    MaterialManager::DisableTexture2D();
    glBegin(GL_POINTS);
    glVertex3f(probe.position.x, probe.position.y, probe.position.z);
    glEnd();
    glPointSize(1);

    const Vector3 p0 = probe.planePoint;
    const Vector3 n = probe.planeNormal;
    glBegin(GL_LINES);
    Line({-5, 0, 5}, {5, 0, 5});
    Line({0, -5, 5}, {0, 5, 5});
    if (probe.hasBounced) {
        const Vector3 h = probe.contact;
        Line(h, h + probe.velocityBeforeBounce);
        Line(h, h - probe.velocityBeforeBounce);
        Line(h, h + probe.velocity);
    }
    Line(p0, p0 + n);
    // The plane's trace at z 5, drawn eight units long through (0,0,5) along (n.y, -n.x), which is
    // perpendicular to the normal's x and y.
    Line({-4 * n.y, 4 * n.x, 5}, {4 * n.y, -4 * n.x, 5});
    glEnd();
}

void UpdateProbe(bool paused, float frameTime) {
    Probe& probe = GetProbe();
    if (PressedThisFrame(kLaunchKey)) {
        float q[6];
        for (float& number : q) number = LaunchNumber();
        LaunchProbe(probe, q);
    }
    if (!paused) MoveProbe(probe, frameTime);
    DrawProbe(probe);
}

}  // namespace TestObject
