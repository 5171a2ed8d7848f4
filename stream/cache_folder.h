// Files streamed land makes for a raster it may not write beside:
// $XDG_CACHE_HOME/quadscape, or ~/.cache/quadscape.
#pragma once
#include <string>

// The path of a file in the cache folder made for input, named after it
// and after its full path, size and time of change, so that a changed
// raster gets new files; the folder is created. False with one line.
bool CacheFileFor(const std::string& input, const std::string& suffix, std::string& path, std::string& error);

// A folder inside the cache folder, created when missing. False with one line.
bool CacheSubfolder(const std::string& name, std::string& path, std::string& error);

// Text's fingerprint as 16 hex digits, the same from run to run: names a
// cache file after everything it depends on.
std::string Fingerprint(const std::string& text);
