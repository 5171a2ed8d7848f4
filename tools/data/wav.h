// The engine hum "idle.wav": 16-bit mono PCM that loops without a click,
// because every partial completes a whole number of periods in the file.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/data/byte_buffer.h"

constexpr int kHumSampleRate = 22050;

// One loop of the hum: sampleRate samples (one second). Every frequency in
// it is a whole number of hertz, so the last sample runs into the first.
std::vector<int16_t> SynthesiseEngineHum(int sampleRate);

// A canonical 44-byte RIFF/WAVE header and the samples, mono 16-bit PCM.
Bytes EncodeWav(const std::vector<int16_t>& samples, int sampleRate);
