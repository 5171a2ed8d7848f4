// The shipped data/config.cfg, built into the tool: the defaults live only
// in that file (the build generates ShippedConfigText from it).
#pragma once
#include "tools/config/config_model.h"

const char* ShippedConfigText();

// The model of the shipped file.
const ConfigModel& ShippedDefaults();
