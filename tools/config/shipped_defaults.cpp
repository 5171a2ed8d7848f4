/*
 * Builds the shipped default model once, on first call, by checking the built-in config text.
 */
#include "tools/config/config_check.h"
#include "tools/config/shipped_config.h"

const ConfigModel& ShippedDefaults() {
    static const ConfigModel model = CheckConfigText(ShippedConfigText()).model;
    return model;
}
