// The checker of config.cfg: reads a file with the viewer's own grammar and
// reports, with the line, everything the viewer would ignore or misread
// (unknown sections, settings, actions and key names; values that are no
// number, out of range or not a power of two; duplicates; controls that can
// never drive their action; Quit or Console without a key). Alongside it
// builds the model of what the viewer will use.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "tools/config/config_model.h"

struct Problem {
    int line = 0;              // 0: the file as a whole
    bool blocksWrite = false;  // the tool could not keep what the file says
    std::string message;
};

struct CheckResult {
    ConfigModel model;
    std::vector<Problem> problems;  // in line order, at most kMaxReportedProblems
    size_t unreported = 0;          // problems beyond those
    bool blocked = false;           // some problem blocks writing over the file
};

constexpr size_t kMaxConfigBytes = 1 << 20;
constexpr size_t kMaxReportedProblems = 50;

CheckResult CheckConfigText(std::string_view text);

// The problems of a model as it stands (values, controls, duplicates, Quit
// and Console), as the window shows them while the user edits.
std::vector<Problem> CheckModel(const ConfigModel& model);

// Why a file of this many bytes is refused unread.
std::string SizeProblem(size_t bytes);

// Why value is not what spec allows.
std::string SettingRangeProblem(const SettingSpec& spec, int value);

// A token as a message shows it: quoted, unprintable bytes as \xNN, long
// tokens cut.
std::string QuoteToken(std::string_view token);
