#include "tools/data/data_kit.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "formats/data_files.h"
#include "tools/data/dds_writer.h"
#include "tools/data/glf_font.h"
#include "tools/data/heightmap.h"
#include "tools/data/sky_texture.h"
#include "tools/data/sprite_textures.h"
#include "tools/data/terrain_textures.h"
#include "tools/data/tga_writer.h"
#include "tools/data/wav.h"

const char* const kDataKitFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

namespace {

// Pixels per em: the console's 2-unit text is about 15 pixels high on a
// 768-line window, and a 13-pixel em gives a 16-pixel line; the profiler's
// labels are drawn smaller.
constexpr int kConsoleFontPixels = 13;
constexpr int kSmallFontPixels = 10;

bool AddFont(const std::string& fontPath, int pixels, const char* name, std::vector<DataFile>& files) {
    GlfFont font;
    if (!RasteriseGlfFont(fontPath, pixels, font)) return false;
    files.push_back({name, EncodeGlf(font)});
    return true;
}

// The heightmaps, largest first: the smaller ones are the same landscape at
// lower resolution. Each gets the demonstration basin at its own resolution,
// so the basin has the same size in world units on every map. Returns the
// 1024 map, from which the base map is painted.
Heightmap AddHeightmaps(std::vector<DataFile>& files) {
    Heightmap map = GenerateHeightmap(2048);
    Heightmap baseMapSource;
    for (int size = 2048; size >= 256; size /= 2) {
        if (size < 2048) map = HalveHeightmap(map);
        Heightmap carved = map;
        CarveDemoBasin(carved);
        files.push_back({HeightmapFileName(size), EncodeRawHeightmap(carved)});
        if (size == 1024) baseMapSource = carved;
    }
    return baseMapSource;
}

void AddImages(const Heightmap& baseMapSource, std::vector<DataFile>& files) {
    files.push_back({kConsoleBackgroundFile, EncodeDds(MipChain(PaintConsoleBackground(512)), DdsFormat::Dxt1)});
    // The strip is drawn without mipmaps, and smaller levels would mix frames.
    files.push_back({kAnimationFile, EncodeDds({PaintAnimationAtlas()}, DdsFormat::Dxt5)});
    files.push_back({kBaseMapFile, EncodeTga(PaintBaseMap(baseMapSource, 1024), 32)});
    files.push_back({kBlendMapFile, EncodeTga(PaintBlendMap(baseMapSource, 512), 24)});
    files.push_back({kDetailMapFile, EncodeTga(PaintDetailMap(256), 24)});
    files.push_back({kSphereFile, EncodeDds(MipChain(PaintSphereMarker(128)), DdsFormat::Dxt5)});
    files.push_back({kSkyFile, EncodeDdsCubeMap(PaintSky(512), DdsFormat::Dxt1)});
    // Uncompressed: DXT would band the gentle ripples; the reader builds the
    // mipmaps of uncompressed files itself.
    files.push_back({kWaterNormalFile, EncodeDds({PaintWaterNormalMap(256)}, DdsFormat::Bgra)});
    files.push_back({kSparkFile, EncodeTga(PaintSpark(64), 32)});
}

}  // namespace

bool BuildDataKit(const std::string& fontPath, std::vector<DataFile>& files) {
    files.clear();
    if (!AddFont(fontPath, kConsoleFontPixels, kConsoleFontFile, files) ||
        !AddFont(fontPath, kSmallFontPixels, kSmallFontFile, files))
        return false;
    Heightmap baseMapSource = AddHeightmaps(files);
    AddImages(baseMapSource, files);
    files.push_back({kEngineSoundFile, EncodeWav(SynthesiseEngineHum(kHumSampleRate), kHumSampleRate)});
    return true;
}

bool WriteDataKit(const std::string& directory) {
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (error) {
        std::fprintf(stderr, "ERROR: Cannot create directory %s: %s\n", directory.c_str(), error.message().c_str());
        return false;
    }
    std::vector<DataFile> files;
    if (!BuildDataKit(kDataKitFont, files)) return false;
    for (const DataFile& file : files)
        if (!WriteFileBytes(directory + "/" + file.name, file.bytes)) return false;
    std::printf("quadscape-data: %zu files written to %s\n", files.size(), directory.c_str());
    return true;
}
