// Output files of one import, written all or nothing: each goes to a
// temporary name first and is renamed into place only when every file is
// complete, so a failure leaves no partial output and never damages a file
// that was there before.
#pragma once

#include <string>
#include <vector>

#include "tools/data/byte_buffer.h"

struct OutputFile {
    std::string name;  // inside the output folder
    Bytes bytes;
};

// The output folder exists and takes new files, or can be made (it is made
// only by WriteOutputs, so a failed import leaves no folder behind), and no
// output would replace an existing file unless force is set, nor a folder
// ever.
bool CheckOutputs(const std::string& folder, const std::vector<std::string>& names, bool force, std::string& error);

// Where a file of that name is written before it is renamed into place.
std::string TemporaryName(const std::string& folder, const std::string& name);

bool WriteOutputs(const std::string& folder, const std::vector<OutputFile>& files, std::string& error);
