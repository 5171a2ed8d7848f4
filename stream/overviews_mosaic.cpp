#include "stream/overviews_mosaic.h"

#include <cpl_conv.h>
#include <cpl_minixml.h>
#include <cpl_string.h>
#include <cpl_vsi.h>
#include <gdal.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "base/log.h"
#include "base/write_file.h"
#include "raster/gdal_grid.h"
#include "stream/cache_folder.h"
#include "stream/level_reader.h"
#include "stream/overviews_sidecar.h"

namespace {

struct XmlCloser {
    void operator()(CPLXMLNode* node) const { CPLDestroyXMLNode(node); }
};
using OwnedXml = std::unique_ptr<CPLXMLNode, XmlCloser>;

struct Rect {
    long long x = 0, y = 0, width = 0, height = 0;
};

// A tile of the mosaic as its VRT places it, and where each level it holds
// lies among its overviews.
struct Tile {
    const CPLXMLNode* node = nullptr;  // its SimpleSource or ComplexSource
    std::string path;
    int band = 1;
    Rect source, target;  // SrcRect in the tile, DstRect in the mosaic: the same size
    struct Level {
        int overview = kWhole;  // GDAL's overview index, or kWhole
        int width = 0, height = 0, blockX = 0, blockY = 0;
        GDALDataType type = GDT_Unknown;
    };
    // A small tile without the level's overview (the last sample's row of
    // a 2^n + 1 mosaic) is read whole and averaged down.
    static constexpr int kWhole = -1;
    std::vector<Level> levels;  // levels 1, 2 ...
};

bool ReadRect(const CPLXMLNode* node, const char* name, Rect& rect) {
    const CPLXMLNode* r = CPLGetXMLNode(node, name);
    if (!r) return false;
    double values[4];
    const char* keys[4] = {"xOff", "yOff", "xSize", "ySize"};
    for (int i = 0; i < 4; ++i) {
        values[i] = CPLAtof(CPLGetXMLValue(r, keys[i], "nan"));
        if (!(values[i] >= 0 && values[i] == std::floor(values[i]) && values[i] < 1e15)) return false;
    }
    rect = {(long long)values[0], (long long)values[1], (long long)values[2], (long long)values[3]};
    return true;
}

bool IsTileSource(const CPLXMLNode* node) {
    return std::strcmp(node->pszValue, "SimpleSource") == 0 || std::strcmp(node->pszValue, "ComplexSource") == 0;
}

// The tiles of a plain mosaic: band 1 made only of tiles placed one to one,
// without overviews of its own. False for any other raster.
bool ReadTiles(const std::string& vrt, const CPLXMLNode* dataset, std::vector<Tile>& tiles) {
    if (!dataset || CPLGetXMLValue(dataset, "subClass", nullptr)) return false;
    const CPLXMLNode* band = CPLGetXMLNode(dataset, "VRTRasterBand");
    if (!band || CPLGetXMLNode(band, "Overview") || CPLGetXMLValue(band, "subClass", nullptr)) return false;
    const std::string folder = CPLGetPath(vrt.c_str());
    for (const CPLXMLNode* child = band->psChild; child; child = child->psNext) {
        if (child->eType != CXT_Element) continue;
        const bool isSource = std::strstr(child->pszValue, "Source") != nullptr;
        if (!isSource) continue;
        Tile tile;
        tile.node = child;
        const char* name = CPLGetXMLValue(child, "SourceFilename", nullptr);
        if (!IsTileSource(child) || !name || CPLGetXMLNode(child, "OpenOptions") ||
            !ReadRect(child, "SrcRect", tile.source) || !ReadRect(child, "DstRect", tile.target) ||
            tile.source.width != tile.target.width || tile.source.height != tile.target.height)
            return false;
        const bool relative = std::atoi(CPLGetXMLValue(child, "SourceFilename.relativeToVRT", "0")) != 0;
        tile.path = relative ? CPLProjectRelativeFilename(folder.c_str(), name) : name;
        tile.band = std::atoi(CPLGetXMLValue(child, "SourceBand", "1"));
        tiles.push_back(std::move(tile));
    }
    return !tiles.empty();
}

long long CeilDivide(long long a, long long b) { return (a + b - 1) / b; }

// Tiles of at most this many samples need no overviews of their own.
constexpr long long kSmallTile = 1 << 16;

// The level's overview of the band, or a small band itself; false when neither.
bool FindLevel(GDALRasterBandH band, int level, Tile::Level& found) {
    const int width = GDALGetRasterBandXSize(band), height = GDALGetRasterBandYSize(band);
    for (int i = 0; i < GDALGetOverviewCount(band); ++i) {
        GDALRasterBandH overview = GDALGetOverview(band, i);
        if (GDALGetRasterBandXSize(overview) != LevelSamples(width, level) ||
            GDALGetRasterBandYSize(overview) != LevelSamples(height, level))
            continue;
        band = overview;
        found.overview = i;
        break;
    }
    if (found.overview == Tile::kWhole && (long long)width * height > kSmallTile) return false;
    found.width = GDALGetRasterBandXSize(band), found.height = GDALGetRasterBandYSize(band);
    GDALGetBlockSize(band, &found.blockX, &found.blockY);
    found.type = GDALGetRasterDataType(band);
    return true;
}

// The levels a tile holds from level 1 up, each an overview of its own
// size on the level's grid: at most `levels` - 1.
void FindTileLevels(Tile& tile, int levels) {
    OwnedDataset dataset(GDALOpenEx(tile.path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
    if (!dataset || tile.band < 1 || tile.band > GDALGetRasterCount(dataset.get())) return;
    GDALRasterBandH band = GDALGetRasterBand(dataset.get(), tile.band);
    for (int level = 1; level < levels; ++level) {
        const long long f = 1LL << level;
        Tile::Level found;
        if (tile.source.x % f || tile.source.y % f || tile.target.x % f || tile.target.y % f ||
            !FindLevel(band, level, found))
            return;
        const bool whole = found.overview == Tile::kWhole;
        if (!whole && (tile.source.x / f + CeilDivide(tile.source.width, f) > found.width ||
                       tile.source.y / f + CeilDivide(tile.source.height, f) > found.height))
            return;
        tile.levels.push_back(found);
    }
}

// What the band is, for the VRTs that stand for it.
struct BandFacts {
    int width = 0, height = 0;
    std::string type;
    std::string noData;  // the NoDataValue element, or empty
};

bool ReadBandFacts(const std::string& name, BandFacts& facts) {
    OwnedDataset dataset(GDALOpenEx(name.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
    if (!dataset) return false;
    GDALRasterBandH band = GDALGetRasterBand(dataset.get(), 1);
    facts.width = GDALGetRasterXSize(dataset.get()), facts.height = GDALGetRasterYSize(dataset.get());
    facts.type = GDALGetDataTypeName(GDALGetRasterDataType(band));
    int hasNoData = 0;
    const double noData = GDALGetRasterNoDataValue(band, &hasNoData);
    if (hasNoData) facts.noData = "<NoDataValue>" + std::string(CPLSPrintf("%.18g", noData)) + "</NoDataValue>";
    return true;
}

std::string Escaped(const std::string& text) {
    char* escaped = CPLEscapeString(text.c_str(), -1, CPLES_XML);
    std::string result = escaped;
    CPLFree(escaped);
    return result;
}

std::string RectXml(const char* name, long long x, long long y, long long width, long long height) {
    return CPLSPrintf("<%s xOff=\"%lld\" yOff=\"%lld\" xSize=\"%lld\" ySize=\"%lld\"/>", name, x, y, width, height);
}

std::string BandStart(int width, int height, const BandFacts& facts) {
    return CPLSPrintf(
               "<VRTDataset rasterXSize=\"%d\" rasterYSize=\"%d\">\n<VRTRasterBand dataType=\"%s\" band=\"1\">\n",
               width, height, facts.type.c_str()) +
           facts.noData + "\n";
}

// The elements of a source other than those a level sets itself (a
// ComplexSource's no-data, scaling, look-up table...), as they were.
std::string KeptElements(const CPLXMLNode* node) {
    std::string kept;
    for (const CPLXMLNode* child = node->psChild; child; child = child->psNext) {
        if (child->eType != CXT_Element) continue;
        const std::string name = child->pszValue;
        if (name == "SourceFilename" || name == "SourceBand" || name == "SourceProperties" || name == "SrcRect" ||
            name == "DstRect")
            continue;
        CPLXMLNode alone = *child;
        alone.psNext = nullptr;
        char* text = CPLSerializeXMLTree(&alone);
        kept += text;
        CPLFree(text);
    }
    return kept;
}

// A level the tiles hold: each tile's own overview, placed on the level's grid.
std::string LevelXml(const std::vector<Tile>& tiles, int level, const BandFacts& facts) {
    const long long f = 1LL << level;
    std::string xml = BandStart(LevelSamples(facts.width, level), LevelSamples(facts.height, level), facts);
    for (const Tile& tile : tiles) {
        const Tile::Level& l = tile.levels[level - 1];
        const bool whole = l.overview == Tile::kWhole;
        const long long width = CeilDivide(tile.source.width, f), height = CeilDivide(tile.source.height, f);
        xml += std::string("<") + tile.node->pszValue + (whole ? " resampling=\"average\">\n" : ">\n");
        xml += "<SourceFilename relativeToVRT=\"0\">" + Escaped(tile.path) + "</SourceFilename>\n";
        if (!whole) xml += CPLSPrintf("<OpenOptions><OOI key=\"OVERVIEW_LEVEL\">%d</OOI></OpenOptions>\n", l.overview);
        xml += CPLSPrintf("<SourceBand>%d</SourceBand>\n", tile.band);
        xml += CPLSPrintf(
            "<SourceProperties RasterXSize=\"%d\" RasterYSize=\"%d\" DataType=\"%s\" BlockXSize=\"%d\" "
            "BlockYSize=\"%d\"/>\n",
            l.width, l.height, GDALGetDataTypeName(l.type), l.blockX, l.blockY);
        if (whole)
            xml += RectXml("SrcRect", tile.source.x, tile.source.y, tile.source.width, tile.source.height) + "\n";
        else
            xml += RectXml("SrcRect", tile.source.x / f, tile.source.y / f, width, height) + "\n";
        xml += RectXml("DstRect", tile.target.x / f, tile.target.y / f, width, height) + "\n";
        xml += KeptElements(tile.node);
        xml += std::string("</") + tile.node->pszValue + ">\n";
    }
    return xml + "</VRTRasterBand>\n</VRTDataset>\n";
}

// The mosaic itself as level 0, with every coarser level as an overview.
std::string ViewXml(const std::string& mosaic, const std::vector<std::string>& overviews, const BandFacts& facts) {
    std::string xml = BandStart(facts.width, facts.height, facts);
    for (const std::string& overview : overviews)
        xml += "<Overview><SourceFilename relativeToVRT=\"0\">" + Escaped(overview) +
               "</SourceFilename><SourceBand>1</SourceBand></Overview>\n";
    xml += "<SimpleSource>\n<SourceFilename relativeToVRT=\"0\">" + Escaped(AbsoluteName(mosaic)) +
           "</SourceFilename>\n<SourceBand>1</SourceBand>\n";
    xml += RectXml("SrcRect", 0, 0, facts.width, facts.height) + "\n";
    xml += RectXml("DstRect", 0, 0, facts.width, facts.height) + "\n";
    return xml + "</SimpleSource>\n</VRTRasterBand>\n</VRTDataset>\n";
}

bool WriteText(const std::string& path, const std::string& text, std::string& error) {
    int errorNumber = 0;
    if (WriteFileAtomically(path, text, errorNumber) == WriteStep::Done) return true;
    return error = path + " cannot be written: " + std::strerror(errorNumber), false;
}

// Names the files made for the mosaic after every tile's size and time of
// change too: a tile rebuilt with other overviews gets new files.
std::string TilesKey(const std::vector<Tile>& tiles) {
    std::string stamps;
    for (const Tile& tile : tiles) {
        VSIStatBufL stat{};
        if (VSIStatL(tile.path.c_str(), &stat) != 0) stat = VSIStatBufL{};
        stamps += tile.path + "|" + std::to_string(stat.st_size) + "|" + std::to_string((long long)stat.st_mtime) + "|";
    }
    return Fingerprint(stamps);
}

// Writes the level VRTs 1 .. held, builds the coarser levels from the
// coarsest of them, and lists them all for the view.
bool MakeLevels(const LandSource& source, const std::vector<Tile>& tiles, int held, const std::string& stem,
                const BandFacts& facts, OpenProgress progress, std::vector<std::string>& overviews,
                std::string& error) {
    const int levels = source.layout.levels;
    for (int level = 1; level <= held; ++level) {
        overviews.push_back(stem + "-level-" + std::to_string(level) + ".vrt");
        if (!WriteText(overviews.back(), LevelXml(tiles, level, facts), error)) return false;
    }
    if (held == levels - 1) return true;
    const std::string coarsest = overviews.back();
    std::vector<int> factors;
    for (int level = held + 1; level < levels; ++level) factors.push_back(1 << (level - held));
    Console::PrintfLine(Console::kUncut,
                        "Building the coarse overviews of %s once, levels %d to %d: its tiles hold 1 to %d\n",
                        source.options.path.c_str(), held + 1, levels - 1, held);
    if (!BuildSidecar(coarsest, factors, source.options.path, progress, error)) return false;
    for (size_t page = 1; page <= factors.size(); ++page)
        overviews.push_back("GTIFF_DIR:" + std::to_string(page) + ":" + coarsest + ".ovr");
    return true;
}

}  // namespace

bool UseTileOverviews(LandSource& source, OpenProgress progress, bool& used, std::string& error) {
    used = false;
    const int levels = source.layout.levels;
    OwnedXml root(CPLParseXMLFile(source.openName.c_str()));
    std::vector<Tile> tiles;
    if (!root || !ReadTiles(source.openName, CPLGetXMLNode(root.get(), "=VRTDataset"), tiles)) return true;
    // Without a cache folder the mosaic is a raster like any other.
    std::string stem, noCache;
    if (!CacheFileFor(source.openName, "-" + TilesKey(tiles), stem, noCache)) return true;
    const std::string view = stem + "-levels.vrt";
    VSIStatBufL stat;
    if (VSIStatL(view.c_str(), &stat) == 0 && HoldsEveryLevel(view, levels)) {
        source.openName = view;
        return used = true;
    }
    int held = levels - 1;
    for (Tile& tile : tiles) {
        FindTileLevels(tile, held + 1);
        held = std::min(held, int(tile.levels.size()));
        if (held == 0) return true;
    }
    BandFacts facts;
    if (!ReadBandFacts(source.openName, facts))
        return error = source.options.path + " cannot be opened again: " + GdalReason("unknown reason"), false;
    std::vector<std::string> overviews;
    if (!MakeLevels(source, tiles, held, stem, facts, progress, overviews, error) ||
        !WriteText(view, ViewXml(source.openName, overviews, facts), error))
        return false;
    if (!HoldsEveryLevel(view, levels))
        return error = "the levels made of the tiles of " + source.options.path +
                       " cannot be read: " + GdalReason("unknown reason"),
               false;
    source.openName = view;
    return used = true;
}
