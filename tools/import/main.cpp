// quadscape-import: turns an elevation raster (GeoTIFF, SRTM HGT, ESRI ASCII
// grid, 16-bit PNG, the viewer's own raw heightmap...) into a map, its
// texture and a script that shows it: "script NAME" in the viewer.
#include <cstdio>

#include "raster/gdal_grid.h"
#include "raster/network_files.h"
#include "tools/import/base_texture.h"
#include "tools/import/cog_export.h"
#include "tools/import/importer.h"

namespace {

int Refuse(const std::string& reason) {
    std::fprintf(stderr, "quadscape-import: %s\n", reason.c_str());
    return 1;
}

int ExportCog(const ImportOptions& options) {
    std::string error;
    if (!CheckCogOutput(options.cogOut, options.force, error)) return Refuse(error);
    Elevation elevation;
    if (!OpenElevation(options.source, elevation, error)) return Refuse(error);
    if (!WriteCog(elevation, options.cogOut, error)) return Refuse(error);
    std::printf("%s\n", DescribeCog(options.cogOut).c_str());
    std::printf("To fly over it: quadscape %s\n", options.cogOut.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    ImportOptions options;
    std::string error;
    if (argc < 2) {
        std::fputs(kImportUsage, stderr);
        return 2;
    }
    if (!ParseImportArguments(argc, argv, options, error)) return Refuse(error);
    if (options.help) {
        std::fputs(kImportUsage, stdout);
        return 0;
    }
    QuietGdal();
    // A URL is read through GDAL's network file system, a block at a time.
    if (IsNetworkName(options.source.input) || IsNetworkName(options.imagePath)) SetNetworkDefaults();
    options.source.input = GdalOpenName(options.source.input);
    options.imagePath = GdalOpenName(options.imagePath);
    if (!options.cogOut.empty()) return ExportCog(options);
    // Checked before the work, so a refusal costs nothing.
    if (!options.colorsFile.empty() && !CheckColourFile(options.colorsFile, error)) return Refuse(error);
    if (!CheckOutputs(options.outDir, ImportFileNames(ImportName(options.source.input)), options.force, error))
        return Refuse(error);
    ImportResult result;
    if (!BuildImport(options, result, error)) return Refuse(error);
    if (!WriteOutputs(options.outDir, result.files, error)) return Refuse(error);
    for (const std::string& line : result.report) std::printf("%s\n", line.c_str());
    for (const OutputFile& file : result.files) std::printf("wrote %s/%s\n", options.outDir.c_str(), file.name.c_str());
    std::printf("In the viewer (run in %s), type in the console: script %s\n", options.outDir.c_str(),
                result.name.c_str());
    return 0;
}
