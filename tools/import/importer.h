// One import, from the input raster to the finished files in memory: the
// map (NAME.raw), its texture (NAME-base.tga) and its scene (NAME.csf),
// with the lines that tell the user what was done.
#pragma once

#include <string>
#include <vector>

#include "tools/import/import_files.h"
#include "tools/import/import_options.h"

struct ImportResult {
    std::string name;
    std::vector<OutputFile> files;
    std::vector<std::string> report;  // one line each, without the newline
};

// The names of the files an import of these options writes.
std::vector<std::string> ImportFileNames(const std::string& name);

// Reads, converts and encodes everything; writes nothing. False with one
// line of reason in error.
bool BuildImport(const ImportOptions& options, ImportResult& result, std::string& error);
