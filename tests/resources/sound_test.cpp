/*
 * Tests SoundManager against OpenAL through ALUT, on OpenAL Soft's null driver, with WAV files
 * built by WavFile in a temporary folder. The suite opens ALUT once. Each test starts with an
 * empty console log and AL error, and ends with SoundManager::ReleaseAll and a check that no AL
 * error is pending. The tests cover buffer loading and caching by name, the lower-case ".wav"
 * rule, failure reporting, sources, the listener following a camera matrix, release of everything,
 * and closing the device while an error is pending.
 */
#include "resources/sound.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alut.h>
#include <gtest/gtest.h>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>
#include "tests/resources/test_files.h"
#include "tests/support/console_capture.h"

namespace {

class SoundTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // The last argument 0 keeps any driver already set in the environment.
        setenv("ALSOFT_DRIVERS", "null", 0);  // no sound card needed
        ASSERT_TRUE(alutInit(nullptr, nullptr)) << alutGetErrorString(alutGetError());
    }
    static void TearDownTestSuite() { alutExit(); }

    void SetUp() override {
        ResetConsoleLog();
        // Discards any error left by earlier work, so TearDown sees only this test's.
        alGetError();
    }
    void TearDown() override {
        // Releasing here keeps one test's cached buffers and sources out of the next.
        SoundManager::ReleaseAll();
        EXPECT_EQ(alGetError(), AL_NO_ERROR);
    }

    std::string WriteWav(const std::string& name, size_t samples = 800) {
        std::vector<int16_t> wave(samples);
        // A sawtooth of period 40 samples running from -16000 to 15200 in steps of 800, which is
        // non-silent and within int16 range.
        for (size_t i = 0; i < samples; ++i) wave[i] = static_cast<int16_t>((i % 40) * 800 - 16000);
        return files.Write(name, WavFile(wave, 8000));
    }

    TempDir files;
};

ALint BufferInteger(ALuint buffer, ALenum name) {
    // The value starts at -1 so that a failed query cannot pass for a size of 0.
    ALint value = -1;
    alGetBufferi(buffer, name, &value);
    return value;
}

ALint SourceInteger(ALuint source, ALenum name) {
    ALint value = -1;
    alGetSourcei(source, name, &value);
    return value;
}

std::vector<float> SourceVector(ALuint source, ALenum name) {
    std::vector<float> value(3);
    alGetSourcefv(source, name, value.data());
    return value;
}

TEST_F(SoundTest, WavFileFillsABufferThatIsLoadedOnce) {
    const std::string path = WriteWav("idle.wav", 800);
    uint32_t buffer = 0, again = 0;
    SoundManager::LoadSound(path.c_str(), buffer);
    ASSERT_TRUE(alIsBuffer(buffer));
    // 800 samples of 2 bytes each give 1600 bytes; the frequency comes from the header WavFile
    // wrote.
    EXPECT_EQ(BufferInteger(buffer, AL_SIZE), 1600);
    EXPECT_EQ(BufferInteger(buffer, AL_FREQUENCY), 8000);
    EXPECT_EQ(BufferInteger(buffer, AL_CHANNELS), 1);
    EXPECT_EQ(BufferInteger(buffer, AL_BITS), 16);

    std::remove(path.c_str());
    SoundManager::LoadSound(path.c_str(), again);
    EXPECT_EQ(again, buffer);
    EXPECT_EQ(ConsoleLog(), "");
}

// An upper-case ".WAV" ending is not matched: a buffer is made but never filled or cached, so each
// call creates a new one and nothing is logged.
TEST_F(SoundTest, NameWithoutLowerCaseWavEndingGivesANewEmptyBufferEveryTime) {
    const std::string path = WriteWav("IDLE.WAV");
    uint32_t first = 0, second = 0;
    SoundManager::LoadSound(path.c_str(), first);
    SoundManager::LoadSound(path.c_str(), second);
    EXPECT_TRUE(alIsBuffer(first));
    EXPECT_TRUE(alIsBuffer(second));
    EXPECT_NE(first, second);
    EXPECT_EQ(BufferInteger(first, AL_SIZE), 0);
    EXPECT_EQ(ConsoleLog(), "");
}

TEST_F(SoundTest, UnreadableWavIsReportedAndLeavesASilentBuffer) {
    const std::string missing = files.Path("missing.wav");
    const std::string garbage = files.Write("garbage.wav", Pattern(100, 3));
    // A missing file and 100 bytes of pattern fail alike: one log line, with an empty buffer still
    // created.
    for (const std::string& path : {missing, garbage}) {
        SCOPED_TRACE(path);
        ResetConsoleLog();
        uint32_t buffer = 0;
        SoundManager::LoadSound(path.c_str(), buffer);
        EXPECT_TRUE(alIsBuffer(buffer));
        EXPECT_EQ(BufferInteger(buffer, AL_SIZE), 0);
        EXPECT_EQ(ConsoleLog(), "ERROR: Loading sound " + path + " failed\n");
    }
}

TEST_F(SoundTest, LoopingSourceKeepsPlayingPastTheEndOfItsSound) {
    const uint32_t source = SoundManager::CreateSource();
    ASSERT_TRUE(alIsSource(source));
    EXPECT_NE(SoundManager::CreateSource(), source);
    uint32_t buffer = 0;
    // 80 samples at 8000 Hz last 10 ms, so after 100 ms only a looping source is still playing.
    SoundManager::LoadSound(WriteWav("short.wav", 80).c_str(), buffer);  // 10 ms
    SoundManager::PlayLooping(source, buffer);
    EXPECT_EQ(SourceInteger(source, AL_BUFFER), static_cast<ALint>(buffer));
    EXPECT_EQ(SourceInteger(source, AL_LOOPING), AL_TRUE);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(SourceInteger(source, AL_SOURCE_STATE), AL_PLAYING);
}

TEST_F(SoundTest, SourcePositionAndOptionalVelocity) {
    const uint32_t source = SoundManager::CreateSource();
    const Vector3 velocity{4, 5, 6};
    SoundManager::SetSourcePosition(source, {1, 2, 3}, &velocity);
    EXPECT_EQ(SourceVector(source, AL_POSITION), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(SourceVector(source, AL_VELOCITY), (std::vector<float>{4, 5, 6}));
    // Passing nullptr for the velocity leaves the source's velocity untouched.
    SoundManager::SetSourcePosition(source, {-7, 8, -9}, nullptr);
    EXPECT_EQ(SourceVector(source, AL_POSITION), (std::vector<float>{-7, 8, -9}));
    EXPECT_EQ(SourceVector(source, AL_VELOCITY), (std::vector<float>{4, 5, 6})) << "velocity left as it was";
}

TEST_F(SoundTest, ListenerFollowsTheCameraTransform) {
    struct Case {
        const char* name;
        Matrix4 transform;
        std::vector<float> position, orientation;  // orientation: at, then up
    };
    // The expected values read the 16 numbers as four columns: position is elements 12 to 14, "at"
    // is the third column and "up" is the second column negated; in the second case, the third
    // column (1, 0, 0) becomes "at".
    const Case cases[] = {
        {"identity at (1, 2, 3)", {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}}, {1, 2, 3}, {0, 0, 1, 0, -1, 0}},
        {"turned 90 degrees about y at (-5, 0, 2)",
         {{0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, -5, 0, 2, 1}},
         {-5, 0, 2},
         {1, 0, 0, 0, -1, 0}},
        {"looking down", {{1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 10, 0, 1}}, {0, 10, 0}, {0, -1, 0, 0, 0, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SoundManager::UpdateListener(c.transform);
        std::vector<float> position(3), orientation(6);
        alGetListenerfv(AL_POSITION, position.data());
        alGetListenerfv(AL_ORIENTATION, orientation.data());
        EXPECT_EQ(position, c.position);
        EXPECT_EQ(orientation, c.orientation);
    }
}

TEST_F(SoundTest, ReleaseAllDeletesEverySourceAndBufferOnce) {
    std::vector<uint32_t> sources, buffers(3);
    for (int i = 0; i < 3; ++i) sources.push_back(SoundManager::CreateSource());
    SoundManager::LoadSound(WriteWav("a.wav").c_str(), buffers[0]);
    SoundManager::LoadSound(WriteWav("b.wav").c_str(), buffers[1]);
    // The ".WAV" name gives an uncached, empty buffer, which ReleaseAll must still delete.
    SoundManager::LoadSound(WriteWav("c.WAV").c_str(), buffers[2]);
    // OpenAL refuses to delete a buffer still attached to a source, so the no-error check below
    // also requires this playing source to be dealt with first.
    SoundManager::PlayLooping(sources[0], buffers[0]);

    SoundManager::ReleaseAll();
    EXPECT_EQ(alGetError(), AL_NO_ERROR) << "no deletion failed";
    for (uint32_t source : sources) EXPECT_FALSE(alIsSource(source)) << source;
    for (uint32_t buffer : buffers) EXPECT_FALSE(alIsBuffer(buffer)) << buffer;

    // The cache is empty: the same name makes and fills a new buffer.
    uint32_t reloaded = 0;
    // a.wav is still on disk, and a size above 0 shows the buffer was refilled rather than served
    // from the cache.
    SoundManager::LoadSound(files.Path("a.wav").c_str(), reloaded);
    EXPECT_TRUE(alIsBuffer(reloaded));
    EXPECT_GT(BufferInteger(reloaded, AL_SIZE), 0);
}

// A listener given a value OpenAL rejects leaves an error pending, under
// which alutExit closes nothing: the device must close all the same.
TEST(SoundDevice, ClosesUnderAPendingError) {
    setenv("ALSOFT_DRIVERS", "null", 0);
    // alutInit fails if ALUT is already initialised, so the device of any SoundTest that ran
    // earlier in this process is closed first.
    alutExit();  // the suite's own device, if it is open
    ASSERT_TRUE(alutInit(nullptr, nullptr)) << alutGetErrorString(alutGetError());
    const ALfloat notANumber[3] = {NAN, NAN, NAN};
    alListenerfv(AL_POSITION, notANumber);
    // A negative gain is out of range, so an error is pending whatever the driver does with NaN.
    alListenerf(AL_GAIN, -1);  // rejected whatever the driver makes of NaN

    SoundManager::CloseDevice();
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    // alutInit succeeding again shows that CloseDevice left ALUT uninitialised.
    EXPECT_TRUE(alutInit(nullptr, nullptr)) << "a second start finds nothing left open";
    alutExit();
}

}  // namespace
