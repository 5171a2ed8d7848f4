/*
 * Parses the viewer's arguments; a bad one prints the usage and exits with 2, help prints it and
 * exits with 0, and otherwise the viewer runs.
 */
#include <cstdio>
#include <string>

#include "app/command_line.h"
#include "app/shell.h"

int main(int argc, char** argv) {
    ViewerOptions options;
    std::string error;
    if (!ParseViewerArguments(argc, argv, options, error)) {
        std::fprintf(stderr, "quadscape: %s\n%s", error.c_str(), ViewerUsage());
        return 2;
    }
    if (options.help) {
        std::fputs(ViewerUsage(), stdout);
        return 0;
    }
    return RunViewer(options);
}
