/*
 * Parses the import command line into ImportOptions and derives the output file name from the
 * input. ParseImportArguments first scans every argument for a help flag. It then walks argv with
 * an ArgumentReader: a dash-led argument goes to ParseOption, which consumes that option's values
 * from the arguments after it, and any other argument becomes the single input. After the walk it
 * runs the checks that span several options: an input must be given, --size must fit an explicit
 * --max-size, only one vertical scale may be set, and --cog rules out the options that shape a
 * map. Every refusal goes through ArgumentReader::Fail, which writes the reason into the caller's
 * error string.
 */
#include "tools/import/import_options.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "base/int_math.h"

// Printed to stdout for --help, and to stderr when the tool is run with no arguments at all.
const char* const kImportUsage =
    "Usage: quadscape-import INPUT [--out DIR] [--force] [--size N] [--max-size N] [--band B]\n"
    "                        [--raw-side N] [--exaggeration F | --height-range LOW HIGH] [--colors FILE]\n"
    "       quadscape-import INPUT --cog OUT.tif [--force] [--band B] [--raw-side N]\n"
    "Turns an elevation raster (GeoTIFF, SRTM .hgt, ESRI ASCII grid, 16-bit PNG, or the viewer's raw\n"
    "heightmap with --raw-side) into NAME.raw, NAME-base.tga and NAME.csf; \"script NAME\" shows it.\n"
    "INPUT and IMAGE may be URLs (http:// or https://), read a block at a time.\n"
    "  --out DIR             write into DIR (made when the files are written; default: here)\n"
    "  --force               replace files that exist\n"
    "  --size N              map size, a power of two up to 16384 (default: from the raster)\n"
    "  --max-size N          largest map size chosen from the raster (default 4096)\n"
    "  --band B              the elevation band of a raster with several\n"
    "  --raw-side N          INPUT is a raw heightmap of N x N samples; its heights are kept\n"
    "  --exaggeration F      vertical scale against the ground (1: true proportions)\n"
    "  --height-range L H    elevations L and H go to the lowest and the highest height\n"
    "  --colors FILE         colour ramp in gdaldem colour-relief format, elevations in metres\n"
    "  --image IMAGE         texture: a georeferenced photo or satellite image instead of the tint\n"
    "  --cog OUT.tif         write the elevations unchanged as a Cloud-Optimized GeoTIFF with averaged\n"
    "                        overviews, which the viewer streams (\"quadscape OUT.tif\"), instead of a map\n"
    "  -h, --help            this text\n";

namespace {

// Accepts only when strtol read at least one character and stopped at the end, so "" and "12x" are
// refused. An overflowing value comes back clamped to LONG_MAX or LONG_MIN, which the callers'
// range checks then refuse.
bool ParseInteger(const char* text, long& value) {
    char* end = nullptr;
    value = std::strtol(text, &end, 10);
    return end != text && *end == '\0';
}

// Same whole-string rule as ParseInteger, and it also refuses results that are not finite. So
// "inf", "nan" and overflowing input such as "1e999" all fail here.
bool ParseNumber(const char* text, double& value) {
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == '\0' && std::isfinite(value);
}

// Walks argv; each option takes its values from the arguments after it.
class ArgumentReader {
public:
    ArgumentReader(int argc, const char* const* argv, std::string& error) : argc_(argc), argv_(argv), error_(error) {}
    bool More() const { return next_ < argc_; }
    const char* Take() { return argv_[next_++]; }

    // The range is inclusive; "--band 0" fails with "from 1 to 65535". The index moves past the
    // value only on success, and parsing stops at the first false.
    bool Integer(const char* option, long low, long high, int& out) {
        long value = 0;
        if (!More() || !ParseInteger(argv_[next_], value) || value < low || value > high)
            return Fail(std::string(option) + " takes a whole number from " + std::to_string(low) + " to " +
                        std::to_string(high));
        out = static_cast<int>(value);
        ++next_;
        return true;
    }
    // The lower bound of 2 refuses 1 and anything smaller. The upper bound keeps the cast to int
    // exact.
    bool PowerOfTwo(const char* option, int& out) {
        long value = 0;
        if (!More() || !ParseInteger(argv_[next_], value) || !IsPowerOfTwo(value) || value < 2 ||
            value > kLargestMapSize)
            return Fail(std::string(option) + " takes a power of two from 2 to " + std::to_string(kLargestMapSize));
        out = static_cast<int>(value);
        ++next_;
        return true;
    }
    bool Number(const char* option, double& out) {
        if (!More() || !ParseNumber(argv_[next_], out)) return Fail(std::string(option) + " takes a number");
        ++next_;
        return true;
    }
    bool Text(const char* option, std::string& out) {
        // Only an empty value is refused; a value starting with '-' is taken as is, so "--out
        // --force" names a folder "--force".
        if (!More() || argv_[next_][0] == '\0') return Fail(std::string(option) + " takes a value");
        out = argv_[next_++];
        return true;
    }
    // Returns false so that callers can write "return check || args.Fail(...)".
    bool Fail(const std::string& reason) {
        error_ = reason;
        return false;
    }

private:
    int argc_;
    const char* const* argv_;
    // Index of the next unread argument; 1 skips the program name in argv[0].
    int next_ = 1;
    std::string& error_;
};

bool ParseOption(const std::string& option, ArgumentReader& args, ImportOptions& o) {
    if (option == "--out") return args.Text("--out", o.outDir);
    // The assignment yields true, so --force consumes no value and never fails. A repeated option
    // simply overwrites the earlier value.
    if (option == "--force") return o.force = true;
    if (option == "--size") return args.PowerOfTwo("--size", o.size);
    if (option == "--max-size") return args.PowerOfTwo("--max-size", o.maxSize);
    if (option == "--band") return args.Integer("--band", 1, 65535, o.source.band);
    // The upper bound is one more than the largest map size, because a map of size N has N + 1
    // samples a side.
    if (option == "--raw-side") return args.Integer("--raw-side", 2, kLargestMapSize + 1, o.source.rawSide);
    if (option == "--colors") return args.Text("--colors", o.colorsFile);
    if (option == "--image") return args.Text("--image", o.imagePath);
    if (option == "--cog") return args.Text("--cog", o.cogOut);
    if (option == "--exaggeration") {
        if (!args.Number("--exaggeration", o.exaggeration)) return false;
        // 0 is the "choose automatically" default, and CheckCogOptions and ParseImportArguments
        // treat any value above 0 as given, so 0 must be refused here.
        return o.exaggeration > 0 || args.Fail("--exaggeration takes a number above 0");
    }
    if (option == "--height-range") {
        o.heightRange = true;
        if (!args.Number("--height-range", o.rangeLow) || !args.Number("--height-range", o.rangeHigh)) return false;
        // LOW must be strictly below HIGH; equal values are refused.
        return o.rangeLow < o.rangeHigh || args.Fail("--height-range takes LOW and HIGH with LOW below HIGH");
    }
    return args.Fail("unknown option " + option);
}

// A COG keeps the raster as it is: the options that shape a map do not apply.
bool CheckCogOptions(const ImportOptions& o, bool maxSizeGiven, ArgumentReader& args) {
    // Each option is detected by its value differing from the default, so "--out ." passes
    // unnoticed. --max-size needs its own flag because its default of 4096 can also be given
    // explicitly. Only the first given option in table order is reported.
    const std::pair<bool, const char*> mapOptions[] = {
        {o.outDir != ".", "--out"},        {o.size > 0, "--size"},
        {maxSizeGiven, "--max-size"},      {o.exaggeration > 0, "--exaggeration"},
        {o.heightRange, "--height-range"}, {!o.colorsFile.empty(), "--colors"},
        {!o.imagePath.empty(), "--image"},
    };
    for (const auto& [given, option] : mapOptions)
        if (given)
            return args.Fail(std::string("--cog writes the elevations unchanged: ") + option + " does not apply");
    return true;
}

}  // namespace

// Help is looked for before any parsing, so "--size 3 --help" prints the usage instead of a range
// error.
bool ParseImportArguments(int argc, const char* const* argv, ImportOptions& options, std::string& error) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return options.help = true;
    ArgumentReader args(argc, argv, error);
    bool maxSizeGiven = false;
    while (args.More()) {
        const std::string argument = args.Take();
        // The length test makes a lone "-" an input name rather than an option.
        if (argument.size() > 1 && argument[0] == '-') {
            if (!ParseOption(argument, args, options)) return false;
            // Set only after the option parsed, so a failed --max-size never reaches the size
            // check below.
            maxSizeGiven = maxSizeGiven || argument == "--max-size";
        } else if (options.source.input.empty()) {
            options.source.input = argument;
        } else {
            return args.Fail("more than one input: " + options.source.input + " and " + argument);
        }
    }
    if (options.source.input.empty()) return args.Fail("no input file given");
    // A size asked for is its own maximum; only a maximum given with it can refuse it.
    if (maxSizeGiven && options.size > options.maxSize)
        return args.Fail("--size " + std::to_string(options.size) + " is beyond --max-size " +
                         std::to_string(options.maxSize));
    // Example: "--size 8192" alone is accepted despite the default maximum of 4096, but "--size
    // 8192 --max-size 2048" is refused.
    if (options.heightRange && options.exaggeration > 0)
        return args.Fail("--exaggeration and --height-range both set the vertical scale: give one");
    // The --cog checks run only when --cog was given.
    return options.cogOut.empty() || CheckCogOptions(options, maxSizeGiven, args);
}

// Example: "/data/N46E007.hgt" gives "n46e007" and "My Map.tif" gives "my-map". Each byte of a
// multibyte character becomes its own '-'.
std::string ImportName(const std::string& input) {
    std::string name = std::filesystem::path(input).stem().string();
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        // The console takes letters, digits and , - . / in a value; '/'
        // would make the name a path.
        const bool typeable = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ',' || c == '-' || c == '.';
        if (!typeable) c = '-';
    }
    // Falls back to "land" when the stem is empty, for example for an input ending in '/'.
    return name.empty() ? "land" : name;
}
