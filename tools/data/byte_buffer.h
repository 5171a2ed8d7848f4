// Little-endian byte assembly for the file formats the viewer reads, and the
// one place that puts finished files on disk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/write_file.h"

using Bytes = std::vector<uint8_t>;

void PutU8(Bytes& out, uint32_t value);
void PutU16(Bytes& out, uint32_t value);
void PutU32(Bytes& out, uint32_t value);
void PutI32(Bytes& out, int32_t value);
void PutF32(Bytes& out, float value);
void PutText(Bytes& out, const char* text);

uint16_t GetU16(const Bytes& in, size_t offset);
uint32_t GetU32(const Bytes& in, size_t offset);
float GetF32(const Bytes& in, size_t offset);

// WriteFileAtomically, reporting a failure on standard error; false on failure.
bool WriteFileBytes(const std::string& path, const Bytes& bytes);
