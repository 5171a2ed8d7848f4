// Little-endian byte assembly for the file formats the viewer reads, and the
// one place that puts finished files on disk.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// Which step of writing a file failed.
enum class WriteStep { Done, Create, Write };

// The one way the tools put a file on disk: the bytes go to a new file beside
// path, reach the disk, and are renamed over path, so that path holds its old
// content or the whole new one, never a part. On failure nothing is left
// beside path and errorNumber holds the failing call's errno.
WriteStep WriteFileAtomically(const std::string& path, std::string_view bytes, int& errorNumber);

// WriteFileAtomically, reporting a failure on standard error; false on failure.
bool WriteFileBytes(const std::string& path, const Bytes& bytes);
