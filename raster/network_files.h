// Rasters on web servers and object stores, read through GDAL's network
// file systems piece by piece with range requests: how they are named and
// the network settings GDAL reads them with.
#pragma once
#include <string>

// True for a URL (http://, https://) and for names of GDAL's network file
// systems (/vsicurl/, /vsis3/, /vsigs/ ...).
bool IsNetworkName(const std::string& name);

// The name GDAL opens: a URL through /vsicurl/, anything else as given.
std::string GdalOpenName(const std::string& name);

// GDAL's network settings for reading land a block at a time, set once,
// each unless the environment sets it already: no directory listing on
// open, bounded connect and transfer times, a transfer that stalls counts
// as failed, no retries of GDAL's own (the caller backs off for the source
// as a whole), chunks the size of a compressed 256² tile.
void SetNetworkDefaults();

// GDAL's cache of the chunks it fetched holds at most `bytes` (unless the
// environment sets CPL_VSIL_CURL_CACHE_SIZE); GDAL reads it once, on the
// first network open, so it is set before.
void LimitNetworkCache(size_t bytes);

// Why GDAL finds no file of that name, in one line beginning with the name:
// a URL (or /vsicurl/ URL) is asked of its server once more, for its
// headers alone, to tell a server that cannot be reached (named) from one
// that has no such file (HTTP 404) or refuses it; anything else is "no
// such file".
std::string MissingFileReason(const std::string& name);
