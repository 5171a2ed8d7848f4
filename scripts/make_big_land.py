#!/usr/bin/python3
"""Writes a large elevation raster of smooth made-up land for the importer's
memory benchmark: SIDE x SIDE Int16 metres on 10 m cells of UTM zone 32N,
as a tiled GeoTIFF (DEFLATE with a predictor, BigTIFF), a band of rows at a
time so that making it takes little memory. Smooth land compresses well: a
65536 x 65536 raster (8 GB of samples) takes a few hundred MB of disk.

  scripts/make_big_land.py SIDE OUT.tif [--overviews]

--overviews adds averaged overviews (2, 4, ... down to about 512 samples).
Needs GDAL's Python bindings and NumPy (/usr/bin/python3 on Debian).
"""
import math
import sys

import numpy as np
from osgeo import gdal

CELL = 10.0
ROWS_PER_BAND = 1024


def waves(coordinate, side, terms):
    """A sum of sines along one axis: (amplitude, cycles across the land, phase)."""
    t = coordinate * (2 * math.pi / side)
    return sum(a * np.sin(cycles * t + phase) for a, cycles, phase in terms).astype(np.float32)


def land_band(x, y, side):
    """Elevations of the rows y, in metres; the lowest valleys dip under the sea."""
    east = waves(x, side, [(300, 1.5, 0.3), (60, 7, 1.1), (12, 41, 0.2)])
    north = waves(y, side, [(250, 1.2, 2.0), (45, 9, 0.7), (10, 37, 1.9)])
    ridges = waves(x, side, [(1, 3, 0.5)])[None, :] * waves(y, side, [(120, 2.5, 0.1)])[:, None]
    return 300 + east[None, :] + north[:, None] + ridges


def main(side, out, overviews):
    gdal.UseExceptions()
    options = ["TILED=YES", "BLOCKXSIZE=512", "BLOCKYSIZE=512", "COMPRESS=DEFLATE", "PREDICTOR=2", "ZLEVEL=1",
               "BIGTIFF=YES"]
    dataset = gdal.GetDriverByName("GTiff").Create(out, side, side, 1, gdal.GDT_Int16, options)
    dataset.SetGeoTransform((300000, CELL, 0, 5500000 + side * CELL, 0, -CELL))
    dataset.SetProjection("EPSG:32632")
    band = dataset.GetRasterBand(1)
    x = np.arange(side, dtype=np.float64)
    for top in range(0, side, ROWS_PER_BAND):
        y = np.arange(top, min(top + ROWS_PER_BAND, side), dtype=np.float64)
        band.WriteArray(np.rint(land_band(x, y, side)).astype(np.int16), 0, top)
    dataset = None
    if overviews:
        levels = []
        while side // (2 ** (len(levels) + 1)) >= 512:
            levels.append(2 ** (len(levels) + 1))
        gdal.Open(out, gdal.GA_Update).BuildOverviews("AVERAGE", levels)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    main(int(sys.argv[1]), sys.argv[2], "--overviews" in sys.argv[3:])
