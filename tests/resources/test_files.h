// Tiny image, program and sound files written by the tests themselves into
// a temporary folder that goes away with the test.
#pragma once
#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

using Bytes = std::vector<unsigned char>;

// Distinct, position-dependent bytes, so that a shifted or swapped block shows.
inline Bytes Pattern(size_t size, unsigned seed) {
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(i * 37 + i / 251 + seed * 101 + 1);
    return bytes;
}

inline Bytes Slice(const Bytes& bytes, size_t offset, size_t size) {
    return Bytes(bytes.begin() + offset, bytes.begin() + offset + size);
}

inline void PutLittleEndian(Bytes& bytes, size_t offset, uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes[offset + i] = static_cast<unsigned char>(value >> (8 * i));
}

inline Bytes Concat(Bytes head, const Bytes& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// An uncompressed TGA: 18-byte header without image ID or colour map, then
// the pixel bytes as given.
inline Bytes TgaFile(unsigned width, unsigned height, unsigned depth, const Bytes& pixels) {
    Bytes file(18, 0);
    file[2] = depth <= 16 ? 3 : 2;  // grey-scale or true-colour
    PutLittleEndian(file, 12, width, 2);
    PutLittleEndian(file, 14, height, 2);
    file[16] = static_cast<unsigned char>(depth);
    return Concat(file, pixels);
}

struct DdsFields {
    uint32_t width, height, linearSize, mipmapCount;
    const char* fourCC;  // nullptr: uncompressed
    uint32_t caps2;      // non-zero: cube map
};

inline Bytes DdsFile(const DdsFields& fields, const Bytes& data) {
    Bytes file(128, 0);
    file[0] = 'D', file[1] = 'D', file[2] = 'S', file[3] = ' ';
    PutLittleEndian(file, 4, 124, 4);
    PutLittleEndian(file, 12, fields.height, 4);
    PutLittleEndian(file, 16, fields.width, 4);
    PutLittleEndian(file, 20, fields.linearSize, 4);
    PutLittleEndian(file, 28, fields.mipmapCount, 4);
    PutLittleEndian(file, 76, 32, 4);
    if (fields.fourCC)
        for (int i = 0; i < 4; ++i) file[84 + i] = static_cast<unsigned char>(fields.fourCC[i]);
    PutLittleEndian(file, 112, fields.caps2, 4);
    return Concat(file, data);
}

// A 16-bit mono PCM WAV file.
inline Bytes WavFile(const std::vector<int16_t>& samples, uint32_t frequency) {
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    Bytes file(44, 0);
    const char* tags[] = {"RIFF", "WAVE", "fmt ", "data"};
    const size_t offsets[] = {0, 8, 12, 36};
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 4; ++i) file[offsets[t] + i] = static_cast<unsigned char>(tags[t][i]);
    PutLittleEndian(file, 4, 36 + dataBytes, 4);
    PutLittleEndian(file, 16, 16, 4);
    PutLittleEndian(file, 20, 1, 2);  // PCM
    PutLittleEndian(file, 22, 1, 2);  // mono
    PutLittleEndian(file, 24, frequency, 4);
    PutLittleEndian(file, 28, frequency * 2, 4);
    PutLittleEndian(file, 32, 2, 2);
    PutLittleEndian(file, 34, 16, 2);
    PutLittleEndian(file, 40, dataBytes, 4);
    for (int16_t sample : samples) {
        file.push_back(static_cast<unsigned char>(sample & 0xFF));
        file.push_back(static_cast<unsigned char>((sample >> 8) & 0xFF));
    }
    return file;
}
