#include "resources/sound.h"

#include <AL/al.h>
#include <AL/alut.h>
#include <map>
#include <string>
#include <vector>
#include "base/log.h"
#include "resources/file_names.h"

// alutLoadWAVFile is deprecated in favour of alutCreateBufferFromFile, but it
// is the loader this manager is built around.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace SoundManager {

namespace {

struct State {
    std::vector<ALuint> sources;            // creation order
    std::map<std::string, ALuint> buffers;  // file name -> buffer
    std::vector<ALuint> uncachedBuffers;    // made for names that are not WAV files
};

State& GetState() {
    static State state;
    return state;
}

// Fills buffer from a WAV file; false when the file could not be read.
bool FillFromWav(const char* name, ALuint buffer) {
    ALenum format = 0;
    ALvoid* data = nullptr;
    ALsizei size = 0, frequency = 0;
    ALboolean loop = AL_FALSE;
    alutLoadWAVFile(reinterpret_cast<ALbyte*>(const_cast<char*>(name)), &format, &data, &size, &frequency, &loop);
    if (!data) return false;
    alBufferData(buffer, format, data, size, frequency);
    alutUnloadWAV(format, data, size, frequency);
    return true;
}

}  // namespace

uint32_t CreateSource() {
    ALuint source = 0;
    alGenSources(1, &source);
    GetState().sources.push_back(source);
    return source;
}

void LoadSound(const char* name, uint32_t& buffer) {
    State& s = GetState();
    const auto cached = s.buffers.find(name);
    if (cached != s.buffers.end()) {
        buffer = cached->second;
        return;
    }
    ALuint generated = 0;
    alGenBuffers(1, &generated);
    buffer = generated;
    if (!HasEnding(name, "wav")) {
        s.uncachedBuffers.push_back(generated);  // still ours to delete
        return;
    }
    if (!FillFromWav(name, generated)) Console::Printf(Console::kUncut, "ERROR: Loading sound %s failed\n", name);
    s.buffers[name] = generated;
}

void PlayLooping(uint32_t source, uint32_t buffer) {
    alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
    alSourcei(source, AL_LOOPING, AL_TRUE);
    alSourcePlay(source);
}

void SetSourcePosition(uint32_t source, Vector3 position, const Vector3* velocity) {
    const ALfloat at[3] = {position.x, position.y, position.z};
    alSourcefv(source, AL_POSITION, at);
    if (!velocity) return;
    const ALfloat speed[3] = {velocity->x, velocity->y, velocity->z};
    alSourcefv(source, AL_VELOCITY, speed);
}

void UpdateListener(const Matrix4& cameraTransform) {
    const float* m = cameraTransform.m;
    // OpenAL takes its right axis as at x up; the camera frame is left-handed,
    // so its up axis is negated to keep the camera's x axis on the right.
    const ALfloat orientation[6] = {m[8], m[9], m[10], -m[4], -m[5], -m[6]};
    alListenerfv(AL_ORIENTATION, orientation);
    const ALfloat position[3] = {m[12], m[13], m[14]};
    alListenerfv(AL_POSITION, position);
}

void ReleaseAll() {
    State& s = GetState();
    for (ALuint source : s.sources) alDeleteSources(1, &source);
    s.sources.clear();
    for (const auto& entry : s.buffers) alDeleteBuffers(1, &entry.second);
    s.buffers.clear();
    for (ALuint buffer : s.uncachedBuffers) alDeleteBuffers(1, &buffer);
    s.uncachedBuffers.clear();
}

void CloseDevice() {
    alGetError();
    alutExit();
}

}  // namespace SoundManager
