/*
 * Reads a 16-bit greyscale PNG into a Heightmap by running libpng twice over the same open file.
 * The first pass reads only the header, which CheckHeader tests for type, depth and a square side
 * of a power of two plus one. The second pass reads into row buffers sized from that header.
 * libpng errors reach OnPngError, which copies the message into a ReadContext and longjmps back
 * into RunLibpng. The big-endian samples are then packed into map.raw row by row.
 */
#include "tools/convert/png_heightmap.h"

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <vector>

#include <png.h>

namespace {

// Map size 8192: half a gigabyte of samples in the viewer already.
constexpr png_uint_32 kLargestSide = 8193;

struct FileCloser {
    // unique_ptr calls this only for a non-null FILE.
    void operator()(FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// libpng reports errors by longjmp; the message is kept for the caller.
struct ReadContext {
    // A longer message is cut to fit by snprintf.
    char message[200] = "";
};

void OnPngError(png_structp png, png_const_charp message)
{
    auto* context = static_cast<ReadContext*>(png_get_error_ptr(png));
    std::snprintf(context->message, sizeof context->message, "%s", message);
    // Does not return; control resumes at the setjmp in RunLibpng.
    png_longjmp(png, 1);
}

// Warnings are dropped; only errors stop the read.
void OnPngWarning(png_structp, png_const_charp) {}

struct Header {
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colourType = 0;
};

// Everything that can longjmp lives here, with only plain data in scope, so
// no destructor is skipped. rows is sized by the caller once the header is
// known (second call).
bool RunLibpng(FILE* file, ReadContext& context, Header& header, std::vector<png_bytep>* rows)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &context, OnPngError, OnPngWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    // setjmp returns nonzero when OnPngError longjmps here from any later libpng call in this
    // function. Both structs are then freed and the read fails.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    png_get_IHDR(png, info, &header.width, &header.height, &header.bitDepth, &header.colourType, nullptr, nullptr, nullptr);
    if (rows) {
        // Interlaced images are assembled into the full rows.
        png_set_interlace_handling(png);
        png_read_image(png, rows->data());
        png_read_end(png, nullptr);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

bool HasPngSignature(FILE* file)
{
    png_byte signature[8];
    bool ok = std::fread(signature, 1, sizeof signature, file) == sizeof signature && png_sig_cmp(signature, 0, 8) == 0;
    // Rewound so libpng reads the signature again itself, since no skipped signature bytes are
    // reported to it.
    std::rewind(file);
    return ok;
}

std::string CheckHeader(const std::string& path, const Header& h)
{
    if (h.colourType != PNG_COLOR_TYPE_GRAY)
        return path + " is not a plain greyscale PNG (colour or alpha); a 16-bit greyscale PNG is needed";
    if (h.bitDepth != 16)
        return path + " has " + std::to_string(h.bitDepth) + " bits per sample; a 16-bit greyscale PNG is needed";
    // This limit also bounds the pixel buffer: 8193 per side gives 8193 × 8193 × 2, about 134
    // million bytes.
    if (h.width > kLargestSide || h.height > kLargestSide)
        return path + " is " + std::to_string(h.width) + "x" + std::to_string(h.height) + "; the largest map has " +
               std::to_string(kLargestSide) + " samples per side";
    if (h.width != h.height || !IsHeightmapSide(static_cast<long>(h.width)))
        return path + " is " + std::to_string(h.width) + "x" + std::to_string(h.height) +
               "; a heightmap must be square with a power of two plus one samples per side (257, 513, 1025, 2049, ...)";
    return "";
}

} // namespace

bool IsHeightmapSide(long samplesPerSide)
{
    long mapSize = samplesPerSide - 1;
    // Example: 257 gives 256, and 256 & 255 is 0, so it passes. 2 gives 1, which fails mapSize >=
    // 2.
    return mapSize >= 2 && (mapSize & (mapSize - 1)) == 0;
}

bool ReadPngHeightmap(const std::string& path, Heightmap& map, std::string& error)
{
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        error = "Cannot open " + path;
        return false;
    }
    if (!HasPngSignature(file.get())) {
        error = path + " is not a PNG file";
        return false;
    }
    ReadContext context;
    Header header;
    if (!RunLibpng(file.get(), context, header, nullptr)) {
        error = path + " is damaged: " + context.message;
        return false;
    }
    error = CheckHeader(path, header);
    if (!error.empty())
        return false;

    size_t side = header.width;
    // Two bytes per sample.
    std::vector<png_byte> pixels(side * side * 2);
    std::vector<png_bytep> rows(side);
    for (size_t r = 0; r < side; ++r)
        rows[r] = &pixels[r * side * 2];
    // The second pass starts from the file's beginning and fills the header again with the same
    // values.
    std::rewind(file.get());
    if (!RunLibpng(file.get(), context, header, &rows)) {
        error = path + " is damaged: " + context.message;
        return false;
    }
    // PNG stores 16-bit samples most significant byte first.
    map.mapSize = static_cast<int>(side - 1);
    map.raw.resize(side * side);
    for (size_t i = 0; i < side * side; ++i)
        map.raw[i] = static_cast<uint16_t>(pixels[i * 2] << 8 | pixels[i * 2 + 1]);
    return true;
}
