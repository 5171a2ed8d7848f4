#include "resources/image_loaders.h"

#include <GL/glu.h>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include "base/log.h"
#include "formats/cube_map.h"
#include "formats/dds.h"
#include "formats/tga.h"
#include "resources/material_manager.h"

using MaterialManager::Capability;

// Every size below is computed from the image dimensions and checked against
// the bytes the file really holds before anything is allocated, read or
// handed to OpenGL: a short or lying header never makes a reader go past its
// data.

namespace {

using Bytes = std::unique_ptr<unsigned char[]>;

Bytes Allocate(uint64_t size) { return Bytes(new (std::nothrow) unsigned char[size]); }

// Bytes between the current position and the end of the file.
uint64_t RemainingBytes(FILE* file) {
    const long position = std::ftell(file);
    if (position < 0 || std::fseek(file, 0, SEEK_END) != 0) return 0;
    const long end = std::ftell(file);
    std::fseek(file, position, SEEK_SET);
    return end > position ? static_cast<uint64_t>(end - position) : 0;
}

// ---- TGA -----------------------------------------------------------------

GLenum TgaFormat(unsigned depth) {
    switch (depth) {
        case 8: return GL_LUMINANCE;
        case 16: return GL_LUMINANCE_ALPHA;
        case 24: return GL_RGB;
        case 32: return GL_RGBA;
        default: return 0;
    }
}

// Reads the rows so that the file's last row comes first, as OpenGL wants
// the usual bottom-up TGA.
bool ReadTgaRowsReversed(FILE* file, unsigned char* pixels, size_t rowBytes, unsigned height) {
    for (unsigned row = 0; row < height; ++row)
        if (std::fread(pixels + (height - 1 - row) * rowBytes, 1, rowBytes, file) != rowBytes) return false;
    return true;
}

void SwapBlueAndRed(unsigned char* pixels, size_t size, size_t bytesPerPixel) {
    for (size_t i = 0; i + 2 < size; i += bytesPerPixel) std::swap(pixels[i], pixels[i + 2]);
}

// Rows are tightly packed whatever their length; the default 4-byte unpack
// alignment would make OpenGL read past the end of odd-width images.
void BuildMipmapsPacked(GLenum internalFormat, GLsizei width, GLsizei height, GLenum format, const void* pixels) {
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gluBuild2DMipmaps(GL_TEXTURE_2D, internalFormat, width, height, format, GL_UNSIGNED_BYTE, pixels);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
}

// ---- DDS -----------------------------------------------------------------

// Larger than any texture OpenGL accepts; keeps every size sum far from overflow.
constexpr uint32_t kDdsMaxDimension = 65536;

// What the reader takes from a DDS header.
struct DdsImage {
    uint32_t height, width, linearSize, levels, fourCC;
    bool cubeMap;
};

struct DdsFormat {
    bool known;
    GLenum internalFormat;  // 0: uncompressed BGRA
    uint32_t blockBytes;    // 0: uncompressed
};

DdsFormat FormatOf(uint32_t fourCC) {
    switch (fourCC) {
        case 0: return {true, 0, 0};
        case FourCC("DXT1"): return {true, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 8};
        case FourCC("DXT3"): return {true, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 16};
        case FourCC("DXT5"): return {true, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 16};
        default: return {false, 0, 0};
    }
}

bool ReadDdsHeader(FILE* file, DdsImage& image) {
    uint8_t block[kDdsHeaderBytes];
    if (std::fread(block, 1, sizeof block, file) != sizeof block) return false;
    const DdsHeader header = DecodeDdsHeader(block);
    image = {header.height, header.width,     header.linearSize, std::max<uint32_t>(header.levels, 1),
             header.fourCC, header.caps2 != 0};
    return true;
}

uint64_t LevelBytes(const DdsFormat& format, uint32_t width, uint32_t height) {
    if (format.blockBytes == 0) return uint64_t{width} * height * 4;
    return uint64_t{(width + 3) / 4} * ((height + 3) / 4) * format.blockBytes;
}

uint32_t HalfLevel(uint32_t size) { return size > 1 ? size / 2 : 1; }

// Levels past the 1x1 one add nothing to a texture; a header that claims
// more is cut to the full chain.
uint32_t UsableLevels(const DdsImage& header) {
    uint32_t chain = 1;
    for (uint32_t size = std::max(header.width, header.height); size > 1; size /= 2) ++chain;
    return std::min(header.levels, chain);
}

uint64_t ChainBytes(const DdsFormat& format, uint32_t width, uint32_t height, uint32_t levels) {
    uint64_t total = 0;
    for (uint32_t level = 0; level < levels; ++level) {
        total += LevelBytes(format, width, height);
        width = HalfLevel(width);
        height = HalfLevel(height);
    }
    return total;
}

// Bytes the uploads take: one level for a plain uncompressed image (its
// chain is built from level 0), the stored chain otherwise, once per face.
uint64_t ImageBytes(const DdsImage& header, const DdsFormat& format) {
    if (header.cubeMap) return 6 * ChainBytes(format, header.width, header.height, UsableLevels(header));
    if (format.blockBytes == 0) return LevelBytes(format, header.width, header.height);
    return ChainBytes(format, header.width, header.height, UsableLevels(header));
}

// The header's own estimate of the data that follows it: level 0's size,
// doubled for a chain, six times for a cube map.
uint64_t EstimatedBytes(const DdsImage& header) {
    uint64_t size = header.linearSize;
    if (header.levels > 1) size *= 2;
    if (header.cubeMap) size *= 6;
    return size;
}

// Reads the image data: at least what the uploads take, and as much of the
// header's estimate as the file holds. Null when the file is too short.
Bytes ReadDdsData(FILE* file, uint64_t needed, uint64_t estimated) {
    const uint64_t available = RemainingBytes(file);
    if (available < needed) return nullptr;
    const uint64_t size = std::max(needed, std::min(estimated, available));
    Bytes data = Allocate(std::max<uint64_t>(size, 1));
    if (!data || std::fread(data.get(), 1, size, file) < needed) return nullptr;
    return data;
}

const unsigned char* UploadChain(GLenum target, const DdsFormat& format, uint32_t width, uint32_t height,
                                 uint32_t levels, const unsigned char* data) {
    for (uint32_t level = 0; level < levels; ++level) {
        const uint64_t size = LevelBytes(format, width, height);
        if (format.blockBytes != 0)
            glCompressedTexImage2DARB(target, level, format.internalFormat, width, height, 0,
                                      static_cast<GLsizei>(size), data);
        else
            glTexImage2D(target, level, 4, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, data);
        data += size;
        width = HalfLevel(width);
        height = HalfLevel(height);
    }
    return data;
}

// Binds the new name to the cube-map target (not to the 2D one) with the
// cube map's sampling; the caller uploads and disables the target again.
void BindCubeMap(GLuint texture) {
    MaterialManager::Enable(Capability::CubeMap);
    glBindTexture(GL_TEXTURE_CUBE_MAP, texture);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

void UploadCubeMap(GLuint texture, const DdsImage& header, const DdsFormat& format, const unsigned char* data) {
    BindCubeMap(texture);
    // Each face is stored whole, its levels included, before the next one.
    const uint32_t levels = UsableLevels(header);
    for (CubeFace face : kStoredFaceOrder)
        data = UploadChain(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, format, header.width, header.height, levels, data);
    MaterialManager::Disable(Capability::CubeMap);
}

void UploadTexture2D(GLuint texture, const DdsImage& header, const DdsFormat& format, const unsigned char* data) {
    MaterialManager::BindTexture(texture, 0);
    if (format.blockBytes == 0)
        BuildMipmapsPacked(4, header.width, header.height, GL_BGRA, data);
    else
        UploadChain(GL_TEXTURE_2D, format, header.width, header.height, UsableLevels(header), data);
}

// An unrecognised format still yields a texture name, without an image,
// bound to the target its header names.
GLuint EmptyTexture(bool cubeMap) {
    Console::Print("ERROR: Unknown format!\n");
    GLuint texture = 0;
    glGenTextures(1, &texture);
    if (cubeMap) {
        BindCubeMap(texture);
        MaterialManager::Disable(Capability::CubeMap);
    } else {
        MaterialManager::BindTexture(texture, 0);
    }
    return texture;
}

}  // namespace

GLuint LoadTGA(FILE* file) {
    // The reader does not consult the image type or the origin bit: rows are
    // taken bottom-up, as the viewer's own files store them.
    uint8_t block[kTgaHeaderBytes];
    if (std::fread(block, 1, sizeof block, file) != sizeof block) return 0;
    const TgaHeader header = DecodeTgaHeader(block);
    const unsigned width = header.width, height = header.height, depth = header.bitsPerPixel;
    if (width == 0 || height == 0) return 0;
    const GLenum format = TgaFormat(depth);
    if (format == 0) {
        Console::Printf(50, "ERROR: Unsupported TGA pixel depth %u\n", depth);
        return 0;
    }
    const size_t bytesPerPixel = depth / 8;
    const size_t rowBytes = bytesPerPixel * width;
    const size_t size = rowBytes * height;
    if (RemainingBytes(file) < size) return 0;
    Bytes pixels = Allocate(size);
    if (!pixels || !ReadTgaRowsReversed(file, pixels.get(), rowBytes, height)) return 0;
    if (depth > 16) SwapBlueAndRed(pixels.get(), size, bytesPerPixel);

    GLuint texture = 0;
    glGenTextures(1, &texture);
    MaterialManager::BindTexture(texture, 0);
    BuildMipmapsPacked(format, width, height, format, pixels.get());
    return texture;
}

GLuint LoadDDS(FILE* file) {
    DdsImage header;
    if (!ReadDdsHeader(file, header)) {
        Console::Print("ERROR: DDS header is incomplete\n");
        return 0;
    }
    const DdsFormat format = FormatOf(header.fourCC);
    if (!format.known) return EmptyTexture(header.cubeMap);
    if (header.width == 0 || header.height == 0 || header.width > kDdsMaxDimension ||
        header.height > kDdsMaxDimension) {
        Console::Print("ERROR: DDS image size is out of range\n");
        return 0;
    }
    const Bytes data = ReadDdsData(file, ImageBytes(header, format), EstimatedBytes(header));
    if (!data) {
        Console::Print("ERROR: DDS file is shorter than its image\n");
        return 0;
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    if (header.cubeMap)
        UploadCubeMap(texture, header, format, data.get());
    else
        UploadTexture2D(texture, header, format, data.get());
    return texture;
}
