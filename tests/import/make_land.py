#!/usr/bin/env python3
"""Test land for the importer, from a real elevation model nobody here made.

Reads matplotlib's jacksboro_fault_dem.npz (Debian's python-matplotlib-data)
with the standard library only (zip + the .npy header) and writes into OUTDIR:
  jacksboro.asc (+ .prj)   ESRI ASCII grid in degrees of WGS 84
  jacksboro.tif            the same as a GeoTIFF (gdal_translate)
  holes.asc (+ .prj)       the grid with blocks of no-data; holes.count says how many
  NxxWyyy.hgt              an SRTM HGT tile: the land warped onto its 1 degree tile,
                           the rest of the tile the format's no-data value
  land256.png              a 16-bit PNG of side 256, no georeferencing
  hgt.name                 the tile's file name
"""
import ast
import math
import os
import shutil
import struct
import subprocess
import sys
import zipfile

ARCHIVE = "/usr/share/matplotlib/mpl-data/sample_data/jacksboro_fault_dem.npz"
WGS84 = ('GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563]],'
         'PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]]')
NO_DATA = -9999


def read_npy(data):
    assert data[:6] == b"\x93NUMPY", "not a .npy array"
    major = data[6]
    length_format, start = ("<H", 8) if major == 1 else ("<I", 8)
    (header_length,) = struct.unpack_from(length_format, data, start)
    header_start = start + struct.calcsize(length_format)
    header = ast.literal_eval(data[header_start:header_start + header_length].decode("latin1"))
    body = data[header_start + header_length:]
    shape, descr = header["shape"], header["descr"]
    assert not header["fortran_order"]
    codes = {"<i2": "h", "<f8": "d", "<f4": "f", "<i4": "i", "<i8": "q"}
    count = 1
    for n in shape:
        count *= n
    values = struct.unpack("<%d%s" % (count, codes[descr]), body[:count * struct.calcsize(codes[descr])])
    return shape, list(values)


def read_dem():
    arrays = {}
    with zipfile.ZipFile(ARCHIVE) as archive:
        for name in archive.namelist():
            arrays[name[:-4]] = read_npy(archive.read(name))
    (rows, cols), elevation = arrays["elevation"]
    grid = [elevation[r * cols:(r + 1) * cols] for r in range(rows)]
    scalar = lambda key: arrays[key][1][0]
    return grid, scalar("dx"), scalar("dy"), scalar("xmin"), scalar("ymin")


def write_ascii_grid(path, grid, dx, dy, xmin, ymin):
    rows, cols = len(grid), len(grid[0])
    with open(path, "w") as out:
        out.write("ncols %d\nnrows %d\nxllcorner %.10f\nyllcorner %.10f\n" % (cols, rows, xmin, ymin))
        if abs(dx - dy) < 1e-12:
            out.write("cellsize %.12f\n" % dx)
        else:
            out.write("dx %.12f\ndy %.12f\n" % (dx, dy))
        out.write("NODATA_value %d\n" % NO_DATA)
        for row in grid:
            out.write(" ".join(str(v) for v in row) + "\n")
    with open(path[:-4] + ".prj", "w") as out:
        out.write(WGS84)


def punch_holes(grid):
    """Three blocks of no-data, one touching the border; returns the count."""
    holed = [list(row) for row in grid]
    count = 0
    for top, left, height, width in ((40, 60, 12, 20), (200, 250, 25, 9), (0, 380, 7, 23)):
        for r in range(top, top + height):
            for c in range(left, left + width):
                holed[r][c] = NO_DATA
                count += 1
    return holed, count


def gdal(*arguments):
    environment = dict(os.environ, GDAL_PAM_ENABLED="NO")
    subprocess.run(arguments, check=True, stdout=subprocess.DEVNULL, env=environment)


def main(outdir):
    os.makedirs(outdir, exist_ok=True)
    grid, dx, dy, xmin, ymin = read_dem()
    path = lambda name: os.path.join(outdir, name)
    write_ascii_grid(path("jacksboro.asc"), grid, dx, dy, xmin, ymin)
    holed, count = punch_holes(grid)
    write_ascii_grid(path("holes.asc"), holed, dx, dy, xmin, ymin)
    with open(path("holes.count"), "w") as out:
        out.write("%d\n" % count)
    gdal("gdal_translate", "-q", "-ot", "Int16", "-of", "GTiff", path("jacksboro.asc"), path("jacksboro.tif"))

    # SRTM HGT: 1201 x 1201 samples on whole seconds, the corner samples on
    # the whole degrees, so the tile reaches half a sample beyond them.
    lon, lat = math.floor(xmin), math.floor(ymin)
    tile = "%s%02d%s%03d.hgt" % ("N" if lat >= 0 else "S", abs(lat), "E" if lon >= 0 else "W", abs(lon))
    half = 0.5 / 1200
    gdal("gdalwarp", "-q", "-overwrite", "-te", str(lon - half), str(lat - half), str(lon + 1 + half), str(lat + 1 + half),
         "-ts", "1201", "1201", "-r", "bilinear", "-ot", "Int16", "-dstnodata", "-32768",
         path("jacksboro.tif"), path("tile.tif"))
    gdal("gdal_translate", "-q", "-of", "SRTMHGT", path("tile.tif"), path(tile))
    os.remove(path("tile.tif"))
    with open(path("hgt.name"), "w") as out:
        out.write(tile + "\n")

    gdal("gdal_translate", "-q", "-of", "PNG", "-ot", "UInt16", "-outsize", "256", "256", "-a_nodata", "none",
         path("jacksboro.tif"), path("land256.png"))


if __name__ == "__main__":
    main(sys.argv[1])
