#!/usr/bin/python3
"""Writes large made-up land for the benchmarks and tests: SIDE x SIDE Int16
metres on 10 m cells of UTM zone 32N. Land with seas, plains, hills and
mountain massifs that rise inland, fractal at every scale: its broad shape is
synthesised once from power-law spectra on a grid of at most 4096 samples,
and finer detail from a 1024-sample periodic field of the same spectrum,
scaled by the local relief. The raster is written a tile at a time on both
cores, so memory stays small and a 65536 x 65536 land (8 GB of samples, 2 GB
on disk in each form) takes minutes.

  scripts/make_big_land.py SIDE OUT.tif [--overviews] [LAND]
      one tiled GeoTIFF (DEFLATE with a predictor, BigTIFF); --overviews adds
      averaged overviews down to about 512 samples
  scripts/make_big_land.py SIDE OUT.vrt [--tiles-only] [LAND]
      a VRT mosaic of 16 x 16 GeoTIFF tiles in the folder OUT-tiles/, each
      with its own overviews (2, 4, 8), and overviews for the mosaic's coarse
      levels (16 and coarser, down to 256 samples) made from averages kept
      while the tiles are written: a view of the whole land reads little.
      --tiles-only leaves out the mosaic's overviews, as gdalbuildvrt makes
      a mosaic from a folder of tiles: a view of the whole land reads the
      tiles' own coarsest overviews, all of them
  scripts/make_big_land.py SIDE OUT.tif --cog [LAND]
      a Cloud-Optimized GeoTIFF (GDAL's COG driver, DEFLATE with a predictor,
      the mosaic's overviews), made from the mosaic OUT.vrt (OUT without
      .tif), which is written first when missing and kept

LAND: --rough makes land with steep detail at every scale (for crack
tests); --half-rough makes the western half gentle plains and hills and the
eastern half rough mountains. The same SIDE and LAND give the same land in
every form.
Check the overviews with: gdalinfo OUT.vrt | grep Overviews
Needs GDAL's Python bindings and NumPy (/usr/bin/python3 on Debian).
"""
import math
import multiprocessing
import os
import sys

import numpy as np
from osgeo import gdal

CELL = 10.0
ORIGIN_EAST, ORIGIN_NORTH = 300000.0, 5500000.0
BROAD_SIDE = 4096  # largest grid of the broad shape
DETAIL_PERIOD = 1024
TILES_PER_SIDE = 16
TILE_OVERVIEWS = [2, 4, 8]
COARSE_FACTOR = 16  # the mosaic's first level not read from the tiles
SMALLEST_LEVEL = 256
SEA_SHARE = 0.15  # of the land under sea level
TIFF_OPTIONS = ["TILED=YES", "BLOCKXSIZE=256", "BLOCKYSIZE=256", "COMPRESS=DEFLATE", "PREDICTOR=2", "ZLEVEL=1"]


class Shape:
    """How rough the land is: the spectrum's Hurst exponent (lower is
    rougher), the height of the finest detail, the share of the full relief
    it rises to, and the seeds of its broad shape and of its detail."""

    def __init__(self, hurst, detail_metres, relief_share, seeds):
        self.hurst = hurst
        self.detail_metres = detail_metres
        self.relief_share = relief_share
        self.broad_seed, self.detail_seed = seeds


SMOOTH = Shape(0.8, 2.0, 1.0, (3, 5))
ROUGH = Shape(0.5, 60.0, 1.0, (7, 11))
GENTLE = Shape(0.8, 2.0, 0.1, (3, 5))  # plains and hills a few hundred metres high
HALF_ROUGH_SEAM = (0.45, 0.55)  # of the width, where gentle land turns into rough


def relief_metres(side):
    """Larger land has higher mountains: 2000 m at 4096 samples, 4000 m at 65536."""
    return 500.0 * math.log2(side / 256)


def spectral_field(n, hurst, wavelengths, seed):
    """A periodic n x n field whose Fourier amplitudes fall as k^-(hurst+1),
    holding the wavelengths from wavelengths[0] to wavelengths[1] samples,
    normalised to unit standard deviation."""
    rng = np.random.default_rng(seed)
    k = np.fft.fftfreq(n).astype(np.float32)
    radius = np.sqrt(k[None, :] ** 2 + k[:, None] ** 2)
    radius[0, 0] = 1.0  # the mean, removed below
    amplitude = radius ** -(hurst + 1.0)
    amplitude[0, 0] = 0.0
    amplitude[(radius < 1.0 / wavelengths[1]) | (radius > 1.0 / wavelengths[0])] = 0.0
    phases = np.exp(2j * np.pi * rng.random((n, n), dtype=np.float32))
    field = np.fft.ifft2(amplitude * phases).real.astype(np.float32)
    return field / field.std()


def broad_shape(n, relief, shape, seed):
    """Elevations of the land's broad shape on an n x n grid: continents and
    seas, hills everywhere, and ridged mountain ranges that rise inland."""
    continent = spectral_field(n, shape.hurst, (n / 8, n), seed)
    continent -= np.quantile(continent, SEA_SHARE)
    continent *= 0.4 * relief / (continent.max() - continent.min())
    ranges = spectral_field(n, shape.hurst, (2, n / 8), seed + 1)
    inland = np.clip(continent / continent.max(), 0, 1)
    # Steep peaks over wide valleys, as erosion leaves them.
    peaks = (np.maximum(ranges, 0) / 2.5) ** 1.5
    return continent + 0.6 * relief * inland * peaks + 0.04 * relief * ranges


class Land:
    """Elevations of any window of a SIDE x SIDE land of one shape, in metres."""

    def __init__(self, side, shape):
        self.side = side
        self.relief = shape.relief_share * relief_metres(side)
        self.upsampling = max(1, side // BROAD_SIDE)
        n = min(side, BROAD_SIDE)
        self.broad = broad_shape(n, self.relief, shape, shape.broad_seed)
        # Detail only holds what the broad grid cannot: wavelengths under
        # two of its cells.
        self.detail = None
        if self.upsampling > 1:
            self.detail = shape.detail_metres * spectral_field(DETAIL_PERIOD, shape.hurst,
                                                              (2, 2 * self.upsampling), shape.detail_seed)

    def broad_rows(self, top, rows, left, columns):
        """The broad shape under the window, bilinear between its samples."""
        u = self.upsampling
        n = self.broad.shape[0]
        y = (np.arange(top, top + rows, dtype=np.float32) + 0.5) / u - 0.5
        x = (np.arange(left, left + columns, dtype=np.float32) + 0.5) / u - 0.5
        y0, x0 = np.floor(y).astype(np.int64), np.floor(x).astype(np.int64)
        fy, fx = (y - y0)[:, None], (x - x0)[None, :]
        # The broad grid is periodic, so its edges wrap instead of clamping.
        near = self.broad[np.ix_(y0 % n, x0 % n)]
        right = self.broad[np.ix_(y0 % n, (x0 + 1) % n)]
        below = self.broad[np.ix_((y0 + 1) % n, x0 % n)]
        diagonal = self.broad[np.ix_((y0 + 1) % n, (x0 + 1) % n)]
        return (near * (1 - fx) + right * fx) * (1 - fy) + (below * (1 - fx) + diagonal * fx) * fy

    def metres(self, top, rows, left, columns):
        metres = self.broad_rows(top, rows, left, columns)
        if self.detail is not None:
            p = DETAIL_PERIOD
            detail = self.detail[np.ix_(np.arange(top, top + rows) % p, np.arange(left, left + columns) % p)]
            # Mountains are rough, plains and the sea floor smooth.
            roughness = np.clip(np.abs(metres) / (0.25 * self.relief), 0.1, 1.0)
            metres = metres + detail * roughness
        return metres

    def window(self, top, rows, left, columns):
        return np.rint(self.metres(top, rows, left, columns)).astype(np.int16)


class HalfRoughLand:
    """Gentle land in the west and rough mountains in the east, blended
    smoothly across the seam."""

    def __init__(self, side):
        self.side = side
        self.gentle = Land(side, GENTLE)
        self.rough = Land(side, ROUGH)

    def window(self, top, rows, left, columns):
        east = (np.arange(left, left + columns, dtype=np.float32) + 0.5) / self.side
        start, end = HALF_ROUGH_SEAM
        weight = np.clip((east - start) / (end - start), 0.0, 1.0)[None, :]
        weight = weight * weight * (3 - 2 * weight)
        metres = (1 - weight) * self.gentle.metres(top, rows, left, columns) + \
            weight * self.rough.metres(top, rows, left, columns)
        return np.rint(metres).astype(np.int16)


def make_land(side, kind):
    if kind == "half-rough":
        return HalfRoughLand(side)
    return Land(side, ROUGH if kind == "rough" else SMOOTH)


def geotransform(side, factor=1):
    cell = CELL * factor
    return (ORIGIN_EAST, cell, 0, ORIGIN_NORTH + side * CELL, 0, -cell)


def create_tiff(path, side, factor=1, options=()):
    width = side // factor
    dataset = gdal.GetDriverByName("GTiff").Create(path, width, width, 1, gdal.GDT_Int16,
                                                   TIFF_OPTIONS + list(options))
    dataset.SetGeoTransform(geotransform(side, factor))
    dataset.SetProjection("EPSG:32632")
    return dataset


def averaged(samples, factor):
    rows, columns = samples.shape
    return samples.reshape(rows // factor, factor, columns // factor, factor).mean(axis=(1, 3), dtype=np.float32)


def overview_factors(side, smallest):
    factors = []
    while side // (2 ** (len(factors) + 1)) >= smallest:
        factors.append(2 ** (len(factors) + 1))
    return factors


land = None  # each worker's, made before the pool forks


def write_tile(job):
    """Writes one tile with its overviews; returns its coarse averages."""
    path, top, left, tile = job
    samples = land.window(top, tile, left, tile)
    dataset = gdal.GetDriverByName("GTiff").Create(path, tile, tile, 1, gdal.GDT_Int16, TIFF_OPTIONS)
    transform = list(geotransform(land.side))
    transform[0] += left * CELL
    transform[3] -= top * CELL
    dataset.SetGeoTransform(transform)
    dataset.SetProjection("EPSG:32632")
    dataset.GetRasterBand(1).WriteArray(samples)
    dataset.BuildOverviews("AVERAGE", TILE_OVERVIEWS)
    dataset = None
    return top, left, averaged(samples, COARSE_FACTOR)


def tile_jobs(side, folder):
    tile = side // TILES_PER_SIDE
    return [(os.path.join(folder, f"tile-{row:02d}-{column:02d}.tif"), row * tile, column * tile, tile)
            for row in range(TILES_PER_SIDE) for column in range(TILES_PER_SIDE)]


def mosaic_xml(side, factor, jobs, folder_name, overviews):
    """A VRT of the tiles at 1/factor of their resolution: GDAL reads each
    tile's own overview of that factor."""
    width = side // factor
    lines = [f'<VRTDataset rasterXSize="{width}" rasterYSize="{width}">',
             "  <SRS>EPSG:32632</SRS>",
             "  <GeoTransform>" + ", ".join(repr(v) for v in geotransform(side, factor)) + "</GeoTransform>",
             '  <VRTRasterBand dataType="Int16" band="1">']
    for name in overviews:
        lines.append(f'    <Overview><SourceFilename relativeToVRT="1">{name}</SourceFilename>'
                     "<SourceBand>1</SourceBand></Overview>")
    for path, top, left, tile in jobs:
        name = folder_name + "/" + os.path.basename(path)
        lines += ["    <SimpleSource>",
                  f'      <SourceFilename relativeToVRT="1">{name}</SourceFilename>',
                  "      <SourceBand>1</SourceBand>",
                  f'      <SourceProperties RasterXSize="{tile}" RasterYSize="{tile}" DataType="Int16" '
                  'BlockXSize="256" BlockYSize="256"/>',
                  f'      <SrcRect xOff="0" yOff="0" xSize="{tile}" ySize="{tile}"/>',
                  f'      <DstRect xOff="{left // factor}" yOff="{top // factor}" xSize="{tile // factor}" '
                  f'ySize="{tile // factor}"/>',
                  "    </SimpleSource>"]
    lines += ["  </VRTRasterBand>", "</VRTDataset>", ""]
    return "\n".join(lines)


def write_coarse_levels(side, coarse, folder):
    """The mosaic's levels from COARSE_FACTOR on, each a small GeoTIFF."""
    names = []
    factor = COARSE_FACTOR
    while side // factor >= SMALLEST_LEVEL:
        name = f"level-{factor}.tif"
        dataset = create_tiff(os.path.join(folder, name), side, factor)
        dataset.GetRasterBand(1).WriteArray(np.rint(coarse).astype(np.int16))
        dataset = None
        names.append(name)
        coarse = averaged(coarse, 2)
        factor *= 2
    return names


def make_mosaic(side, out, kind, tiles_only):
    global land
    folder = os.path.splitext(out)[0] + "-tiles"
    folder_name = os.path.basename(folder)
    os.makedirs(folder, exist_ok=True)
    land = make_land(side, kind)
    jobs = tile_jobs(side, folder)
    coarse = np.zeros((side // COARSE_FACTOR,) * 2, np.float32)
    step = side // TILES_PER_SIDE // COARSE_FACTOR
    with multiprocessing.get_context("fork").Pool(os.cpu_count()) as pool:
        for done, (top, left, averages) in enumerate(pool.imap_unordered(write_tile, jobs), 1):
            coarse[top // COARSE_FACTOR:top // COARSE_FACTOR + step,
                   left // COARSE_FACTOR:left // COARSE_FACTOR + step] = averages
            if done % TILES_PER_SIDE == 0:
                print(f"{out}: {done} of {len(jobs)} tiles", flush=True)
    if tiles_only:
        gdal.BuildVRT(out, [path for path, _, _, _ in jobs])
        return
    overviews = [folder_name + "/" + name for name in write_coarse_levels(side, coarse, folder)]
    fine = []
    for factor in TILE_OVERVIEWS:
        name = f"level-{factor}.vrt"
        with open(os.path.join(folder, name), "w") as level:
            level.write(mosaic_xml(side, factor, jobs, ".", []))
        fine.append(folder_name + "/" + name)
    with open(out, "w") as mosaic:
        mosaic.write(mosaic_xml(side, 1, jobs, folder_name, fine + overviews))


def make_tiff(side, out, kind, overviews):
    dataset = create_tiff(out, side, options=["BIGTIFF=YES"])
    band = dataset.GetRasterBand(1)
    lands = make_land(side, kind)
    for _, top, left, tile in tile_jobs(side, ""):
        band.WriteArray(lands.window(top, tile, left, tile), left, top)
    dataset = None
    if overviews:
        gdal.Open(out, gdal.GA_Update).BuildOverviews("AVERAGE", overview_factors(side, 512))


def make_cog(side, out, kind):
    mosaic = os.path.splitext(out)[0] + ".vrt"
    if not os.path.exists(mosaic):
        make_mosaic(side, mosaic, kind, False)
    options = ["COMPRESS=DEFLATE", "PREDICTOR=YES", "LEVEL=1", "BLOCKSIZE=512", "BIGTIFF=YES",
               "NUM_THREADS=ALL_CPUS", "OVERVIEW_RESAMPLING=AVERAGE"]
    gdal.Translate(out, mosaic, format="COG", creationOptions=options,
                   callback=gdal.TermProgress_nocb)


def main(arguments):
    flags = {a for a in arguments if a.startswith("--")}
    positional = [a for a in arguments if not a.startswith("--")]
    kinds = flags & {"--rough", "--half-rough"}
    mosaic = positional[-1:] != [] and positional[-1].endswith(".vrt") and "--cog" not in flags
    if (len(positional) != 2 or len(kinds) > 1 or
            not flags <= {"--overviews", "--rough", "--half-rough", "--cog", "--tiles-only"} or
            ("--tiles-only" in flags and not mosaic)):
        sys.exit(__doc__)
    side, out = int(positional[0]), positional[1]
    if side % (TILES_PER_SIDE * COARSE_FACTOR) != 0:
        sys.exit(f"SIDE must be a multiple of {TILES_PER_SIDE * COARSE_FACTOR}")
    gdal.UseExceptions()
    kind = kinds.pop()[2:] if kinds else "smooth"
    if "--cog" in flags:
        make_cog(side, out, kind)
    elif mosaic:
        make_mosaic(side, out, kind, "--tiles-only" in flags)
    else:
        make_tiff(side, out, kind, "--overviews" in flags)


if __name__ == "__main__":
    main(sys.argv[1:])
