/*
 * Shared output handling for the importer. CheckOutputs validates the folder and the names up
 * front, before any work. WriteOutputs later writes every file under a temporary name in the
 * target folder and then renames each one into place, so a failure while writing leaves none of
 * the new files under its final name. TemporaryName supplies the hidden per-process name that both
 * this code and the COG writer use.
 */
#include "tools/import/import_files.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The folder itself, or the first of its parents that exists.
fs::path NearestExisting(const fs::path& folder) {
    std::error_code failure;
    fs::path path = fs::absolute(folder, failure);
    while (!fs::exists(path, failure) && path.has_relative_path()) path = path.parent_path();
    return path;
}

void RemoveAll(const std::vector<std::string>& paths) {
    std::error_code ignored;
    // Errors are ignored, so one failed removal does not stop the rest.
    for (const std::string& path : paths) fs::remove(path, ignored);
}

}  // namespace

std::string TemporaryName(const std::string& folder, const std::string& name) {
    // A hidden name carrying the process id, e.g. ".land.tif.part-1234", so two runs into one
    // folder do not write over each other's partial files.
    return (fs::path(folder) / ("." + name + ".part-" + std::to_string(::getpid()))).string();
}

bool CheckOutputs(const std::string& folder, const std::vector<std::string>& names, bool force, std::string& error) {
    std::error_code failure;
    if (!fs::exists(folder, failure)) {
        // A folder that does not exist yet is judged by its nearest existing ancestor, which must
        // be a writable, searchable folder for the folder to be made later; the names are not
        // checked, since nothing can be there yet.
        const fs::path ancestor = NearestExisting(folder);
        if (!fs::is_directory(ancestor, failure) || ::access(ancestor.c_str(), W_OK | X_OK) != 0)
            return error = "cannot make the output folder " + folder + ": " + ancestor.string() +
                           " is not a writable folder",
                   false;
        return true;
    }
    if (!fs::is_directory(folder, failure)) return error = "the output folder " + folder + " is not a folder", false;
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return error = "the output folder " + folder + " is not writable", false;
    for (const std::string& name : names) {
        const fs::path path = fs::path(folder) / name;
        // A folder at the output name blocks the file even with --force.
        if (fs::is_directory(path, failure))
            return error = "the output " + path.string() + " is a folder: no file can replace it", false;
        if (fs::exists(path, failure) && !force)
            return error = path.string() + " exists: give --force to replace it", false;
    }
    return true;
}

bool WriteOutputs(const std::string& folder, const std::vector<OutputFile>& files, std::string& error) {
    std::error_code failure;
    if (!fs::is_directory(folder, failure) && !fs::create_directories(folder, failure))
        return error = "cannot make the output folder " + folder + (failure ? ": " + failure.message() : ""), false;
    std::vector<std::string> temporaries;
    // Every file is written before any is renamed, so a write failure removes all the temporaries
    // and leaves the folder's existing files as they were.
    for (const OutputFile& file : files) {
        temporaries.push_back(TemporaryName(folder, file.name));
        int ignored = 0;
        const std::string_view bytes(reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size());
        if (WriteFileAtomically(temporaries.back(), bytes, ignored) != WriteStep::Done) {
            RemoveAll(temporaries);
            return error = "writing " + (fs::path(folder) / file.name).string() + " failed", false;
        }
    }
    for (size_t i = 0; i < files.size(); ++i) {
        std::error_code failure;
        fs::rename(temporaries[i], fs::path(folder) / files[i].name, failure);
        if (failure) {
            RemoveAll(temporaries);
            return error =
                       "renaming into " + (fs::path(folder) / files[i].name).string() + " failed: " + failure.message(),
                   false;
        }
    }
    return true;
}
