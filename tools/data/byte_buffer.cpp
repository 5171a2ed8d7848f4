/*
 * Appends integers, floats and text to a Bytes vector, least significant byte first, building each
 * width from the next smaller one. It reads 16-bit, 32-bit and float values back the same way. It
 * hands a finished buffer to WriteFileAtomically and turns a failed step into a message on
 * standard error.
 */
#include "tools/data/byte_buffer.h"

#include <cstdio>
#include <cstring>

void PutU8(Bytes& out, uint32_t value) { out.push_back(static_cast<uint8_t>(value)); }

// Only the low 16 bits of value are stored; for example, 0x12345678 appends 0x78, then 0x56.
void PutU16(Bytes& out, uint32_t value) {
    PutU8(out, value);
    PutU8(out, value >> 8);
}

void PutU32(Bytes& out, uint32_t value) {
    PutU16(out, value);
    PutU16(out, value >> 16);
}

void PutI32(Bytes& out, int32_t value) { PutU32(out, static_cast<uint32_t>(value)); }

void PutF32(Bytes& out, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    PutU32(out, bits);
}

// The terminating zero is not appended.
void PutText(Bytes& out, const char* text) {
    while (*text) PutU8(out, static_cast<uint8_t>(*text++));
}

uint16_t GetU16(const Bytes& in, size_t offset) {
    // at() throws std::out_of_range when offset or offset + 1 is past the end.
    return static_cast<uint16_t>(in.at(offset) | (in.at(offset + 1) << 8));
}

uint32_t GetU32(const Bytes& in, size_t offset) {
    return GetU16(in, offset) | (static_cast<uint32_t>(GetU16(in, offset + 2)) << 16);
}

float GetF32(const Bytes& in, size_t offset) {
    uint32_t bits = GetU32(in, offset);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

bool WriteFileBytes(const std::string& path, const Bytes& bytes) {
    int errorNumber = 0;
    const std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    switch (WriteFileAtomically(path, view, errorNumber)) {
        case WriteStep::Done: return true;
        case WriteStep::Create: std::fprintf(stderr, "ERROR: Cannot create %s\n", path.c_str()); return false;
        case WriteStep::Write: std::fprintf(stderr, "ERROR: Cannot write %s\n", path.c_str()); return false;
    }
    // Covers any WriteStep value not handled above.
    return false;
}
