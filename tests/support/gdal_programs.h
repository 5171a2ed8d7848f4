// GDAL's translate and warp programs driven through its API with options in
// argv form, for tests that compare what the viewer makes of a raster with
// what GDAL itself makes of it.
#pragma once
#include <gdal_utils.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "raster/gdal_grid.h"

// A raster made by one of GDAL's programs, closed with the object.
using Made = OwnedDataset;

inline std::vector<char*> Argv(std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    return argv;
}

inline Made Translate(const std::string& to, GDALDatasetH from, std::vector<std::string> arguments) {
    std::vector<char*> argv = Argv(arguments);
    GDALTranslateOptions* options = GDALTranslateOptionsNew(argv.data(), nullptr);
    Made made(GDALTranslate(to.c_str(), from, options, nullptr));
    GDALTranslateOptionsFree(options);
    EXPECT_TRUE(made) << to;
    return made;
}

// Into the open dataset `into` (returns null), else into a new file `to`.
inline Made Warp(const std::string& to, GDALDatasetH into, GDALDatasetH from, std::vector<std::string> arguments) {
    std::vector<char*> argv = Argv(arguments);
    GDALWarpAppOptions* options = GDALWarpAppOptionsNew(argv.data(), nullptr);
    GDALDatasetH sources[] = {from};
    GDALDatasetH out = GDALWarp(into ? nullptr : to.c_str(), into, 1, sources, options, nullptr);
    GDALWarpAppOptionsFree(options);
    EXPECT_NE(out, nullptr) << to << ": " << CPLGetLastErrorMsg();
    return Made(into ? nullptr : out);
}

inline std::string CopyOf(const std::string& image, const std::string& to, std::vector<std::string> arguments) {
    Made source(GDALOpen(image.c_str(), GA_ReadOnly));
    Translate(to, source.get(), std::move(arguments));
    return to;
}
