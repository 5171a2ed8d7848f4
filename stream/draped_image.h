// Imagery over streamed land: the image warped onto the land's own north-up
// grid, made finer by a power of two until it is as fine as the image, as a
// VRT in the cache folder; each node's texture is read from it.
#pragma once
#include <string>
#include <vector>

#include "raster/imagery.h"
#include "stream/land_source.h"

// Opens the image (as GDAL names it) with the bands of source.options over
// the opened land and sets source.imageOpenName, imageCell, stretchLow and
// stretchHigh. False with one line: the image's own refusals, land without
// a place on Earth, an image beside the land, a view that fails to read
// where the land's top level reads it.
bool OpenDrapedImage(const std::string& imageName, LandSource& source, std::string& error);

// Drapes options.more.images too, each as OpenDrapedImage drapes the first
// (their bands by colour interpretation), into source.moreImages. False
// with the first refusal's line.
bool OpenFurtherImages(LandSource& source, std::string& error);
// The smallest cell of the land's images in metres; 0 without imagery.
double FinestImageCell(const LandSource& source);

// The most texels along a node's side at a level that the image holds:
// 2^k + 1 with 2^k the least power of two at least the node's span over
// imageCell, from 17 to kMostTextureSide.
int TextureSide(const LandLayout& layout, double imageCell, int level);

// One thread's handles of the views, the coarsest image first.
struct ImageReader {
    struct View {
        OwnedDataset view;
        Stretch stretch;
        double imageCell = 0;
        int fineness = 0;  // the view has 2^fineness pixels per land sample
        int margin = 0;    // view pixels west and north of the land's first sample
    };
    std::vector<View> views;
};

bool OpenImageReader(const LandSource& source, ImageReader& reader, std::string& error);

// side² texels, side at most TextureSide's: texel (i, j) is the view's
// pixel at the ground point i / (side - 1) of the node's span east of its
// west edge and j / (side - 1) south of its north edge, so neighbours read
// the same pixels on their shared edge; alpha 0 outside the image. Of
// several images, the finest that holds the texel. False with GDAL's reason.
bool ReadNodeTexture(ImageReader& reader, const LandLayout& layout, NodeKey key, int side,
                     std::vector<uint32_t>& texels, std::string& error);
