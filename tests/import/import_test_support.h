// Shared helpers of the importer tests: a scratch folder, running the
// program, reading what it wrote and the numbers it printed.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "tests/tools/test_files.h"

namespace import_test {

namespace fs = std::filesystem;

// A fresh folder, removed with the object.
class Scratch : public TempDir {
public:
    explicit Scratch(const std::string& name) : TempDir("import-" + name) {}
    size_t Entries() const { return std::distance(fs::directory_iterator(Path()), fs::directory_iterator()); }
};

inline std::string Land(const std::string& name) { return std::string(QS_LAND_DIR) + "/" + name; }

inline std::string ReadText(const std::string& path) {
    const Bytes bytes = tools_test::ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

inline void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

struct Outcome {
    int status = -1;
    std::string out, err;
};

// Runs the importer with the arguments (already quoted as needed).
inline Outcome Import(const std::string& arguments, const Scratch& scratch) {
    const std::string errFile = scratch.Path() + ".err";
    Outcome run;
    int status = -1;
    run.out = tools_test::RunCommand(std::string(QS_IMPORTER) + " " + arguments + " 2>'" + errFile + "'", &status);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.err = ReadText(errFile);
    fs::remove(errFile);
    return run;
}

inline std::vector<uint16_t> ReadRaw(const std::string& path) {
    const std::string bytes = ReadText(path);
    std::vector<uint16_t> raw(bytes.size() / 2);
    for (size_t i = 0; i < raw.size(); ++i)
        raw[i] =
            static_cast<uint16_t>(static_cast<uint8_t>(bytes[2 * i]) | static_cast<uint8_t>(bytes[2 * i + 1]) << 8);
    return raw;
}

// The numbers of the lines the importer prints about its scale and placement.
struct Printed {
    double across = 0, up = 0, exaggeration = 0;  // "1 unit = X m across, Y m up (exaggeration F)"
    double baseHeight = 0, baseElevation = 0;     // "height H = elevation E m (...)"
    int mapSize = 0, landWidth = 0, landHeight = 0;
    double HeightToElevation(double height) const { return baseElevation + (height - baseHeight) * up; }
};

inline Printed ParseReport(const std::string& out) {
    Printed p;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        int side = 0;
        std::sscanf(line.c_str(), "1 unit = %lf m across, %lf m up (exaggeration %lf)", &p.across, &p.up,
                    &p.exaggeration);
        std::sscanf(line.c_str(), "height %lf = elevation %lf m", &p.baseHeight, &p.baseElevation);
        std::sscanf(line.c_str(), "map size %d: the land is %d x %d of its %d", &p.mapSize, &p.landWidth, &p.landHeight,
                    &side);
    }
    return p;
}

// The number in the first printed line that matches the pattern (one group
// of digits), -1 when none does.
inline long long PrintedCount(const std::string& out, const std::string& pattern) {
    std::smatch match;
    return std::regex_search(out, match, std::regex(pattern)) ? std::stoll(match[1]) : -1;
}

}  // namespace import_test
