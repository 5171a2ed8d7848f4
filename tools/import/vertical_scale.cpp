#include "tools/import/vertical_scale.h"

#include <algorithm>
#include <cmath>

#include "formats/heightmap_raw.h"
#include "formats/scene.h"

namespace {

// Enough exaggeration for kLeastRelief units of relief, but no more than
// keeps the highest land inside the range.
double DefaultExaggeration(const VerticalScale& s, double lowest, double highest) {
    const double relief = highest - lowest;
    double exaggeration = 1;
    if (relief > 0) exaggeration = std::max(1.0, kLeastRelief * s.metresAcross / relief);
    const double above = highest - s.baseElevation;
    if (above > 0) exaggeration = std::min(exaggeration, (kTopHeight - s.baseHeight) * s.metresAcross / above);
    return exaggeration;
}

}  // namespace

VerticalScale ChooseVerticalScale(const ImportOptions& options, double metresAcross, double lowest, double highest) {
    VerticalScale s;
    s.metresAcross = metresAcross;
    if (options.heightRange) {
        s.explicitRange = true;
        s.baseElevation = options.rangeLow;
        s.baseHeight = 0;
        s.metresUp = (options.rangeHigh - options.rangeLow) / kTopHeight;
        s.exaggeration = metresAcross / s.metresUp;
        return s;
    }
    s.seaLevel = lowest <= 0;
    s.baseElevation = s.seaLevel ? 0 : lowest;
    s.baseHeight = s.seaLevel ? kWaterLevel : kWaterLevel + kLandAboveWater;
    s.exaggeration = options.exaggeration > 0 ? options.exaggeration : DefaultExaggeration(s, lowest, highest);
    s.metresUp = metresAcross / s.exaggeration;
    return s;
}

int64_t EncodeHeights(const Grid& map, const VerticalScale& scale, std::vector<uint16_t>& raw) {
    // The first raw value above the water plane.
    const long lowestDry = static_cast<long>(std::floor(kWaterLevel * kRawPerUnit)) + 1;
    int64_t clipped = 0;
    raw.resize(map.values.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        const double elevation = map.values[i];
        // Clamped first, so a huge exaggeration cannot overflow; rounded
        // half up by truncating a positive number. Resampling elevations
        // near the float limit can leave no number at all: it goes to the
        // bottom, counted as clipped.
        double units = scale.HeightOf(elevation) * kRawPerUnit;
        units = std::isnan(units) ? -1.0 : std::clamp(units, -1.0, 65536.0);
        long value = static_cast<long>(units + 1.5) - 1;
        if (value < 0 || value > 65535) {
            ++clipped;
            value = std::clamp(value, 0L, 65535L);
        }
        if (!scale.explicitRange && elevation > scale.baseElevation) value = std::max(value, lowestDry);
        raw[i] = static_cast<uint16_t>(value);
    }
    return clipped;
}
