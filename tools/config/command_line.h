// quadscape-config without a window: --show, --check and the edits that
// write the file (--set, --bind, --unbind, --defaults, --force).
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "formats/config_file.h"

struct Edit {
    enum Kind { Set, Bind, Unbind } kind;
    std::string name;   // setting or action
    std::string value;  // value or key name
};

struct Options {
    bool show = false, check = false, defaults = false, force = false, help = false;
    std::vector<Edit> edits;  // in the order given
    std::string path = kConfigFile;
};

// Reads the arguments after the program name; "" or why they are wrong.
std::string ParseOptions(const std::vector<std::string>& args, Options& options);

// No option at all: the window.
bool WantsWindow(const Options& options);

// Runs a command-line form; returns the exit code (0 done, 1 problems or
// refused).
int RunOptions(const Options& options, FILE* out, FILE* err);

extern const char* const kUsage;
