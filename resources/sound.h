// Positional looping sounds over OpenAL; the listener follows the camera.
#pragma once
#include <cstdint>
#include "base/math3d.h"

namespace SoundManager {
uint32_t CreateSource();
void LoadSound(const char* name, uint32_t& buffer);
void PlayLooping(uint32_t source, uint32_t buffer);
void SetSourcePosition(uint32_t source, Vector3 position, const Vector3* velocity);
void UpdateListener(const Matrix4& cameraTransform);
void ReleaseAll();
// Closes the audio device and context alutInit opened, whatever OpenAL
// error is pending (alutExit alone refuses to close under one).
void CloseDevice();
}  // namespace SoundManager
