// quadscape-config: the set-up program that writes the viewer's config.cfg.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/config/command_line.h"
#include "tools/config/config_window.h"

int main(int argc, char** argv) {
    // The program name is dropped, so args holds only the options.
    const std::vector<std::string> args(argv + 1, argv + argc);
    Options options;
    const std::string error = ParseOptions(args, options);
    if (!error.empty()) {
        // Bad options print the reason and the usage, and exit with 2.
        fprintf(stderr, "quadscape-config: %s\n%s", error.c_str(), kUsage);
        return 2;
    }
    // RunConfigWindow returns 1 when there is no display or no window.
    if (WantsWindow(options)) return RunConfigWindow(options.path, options.force);
    return RunOptions(options, stdout, stderr);
}
