#include "tools/import/vertical_scale.h"

#include <algorithm>
#include <cmath>

#include "formats/heightmap_raw.h"

namespace {

// The highest raw value strictly under a height, and the lowest strictly above.
long RawUnder(double height) { return static_cast<long>(std::ceil(height * kRawPerUnit)) - 1; }
long RawAbove(double height) { return static_cast<long>(std::floor(height * kRawPerUnit)) + 1; }

// Lifts land whose relief is small against the map's width, so it reads as
// land and not as a plane, and squeezes land that would pass the top.
double DefaultExaggeration(const VerticalScale& s, int mapSize, const ElevationRange& range) {
    const double relief = range.highest - (s.seaLevel ? 0.0 : range.lowest);
    double exaggeration = 1;
    if (relief > 0) exaggeration = std::clamp(kLeastReliefShare * s.metresAcross * mapSize / relief, 1.0, kMostLift);
    const double above = range.highest - s.baseElevation;
    if (above > 0) exaggeration = std::min(exaggeration, (kTopHeight - s.baseHeight) * s.metresAcross / above);
    return exaggeration;
}

// The viewer's own heights in units: kept, unless an exaggeration is asked
// for, which stretches them about the water plane so lakes stay lakes.
VerticalScale RawScale(const ImportOptions& options, double metresAcross) {
    VerticalScale s;
    s.metresAcross = metresAcross;
    s.rawHeights = true;
    s.baseElevation = s.baseHeight = kWaterLevel;
    s.metresUp = options.exaggeration > 0 ? metresAcross / options.exaggeration : 1.0;
    s.exaggeration = metresAcross / s.metresUp;
    return s;
}

VerticalScale RangeScale(const ImportOptions& options, double metresAcross) {
    VerticalScale s;
    s.metresAcross = metresAcross;
    s.explicitRange = true;
    s.baseElevation = options.rangeLow;
    s.baseHeight = 0;
    s.metresUp = (options.rangeHigh - options.rangeLow) / kTopHeight;
    s.exaggeration = metresAcross / s.metresUp;
    return s;
}

// Elevations at or below this lie under the water plane.
double ShoreElevation(const VerticalScale& s) {
    if (s.rawHeights) return kWaterLevel;
    return s.seaLevel ? 0.0 : -HUGE_VAL;
}

}  // namespace

ElevationRange FiniteRange(const Grid& map) {
    double lowest = HUGE_VAL, highest = -HUGE_VAL;
    for (float v : map.values)
        if (std::isfinite(v)) {
            lowest = std::min(lowest, double(v));
            highest = std::max(highest, double(v));
        }
    if (lowest > highest) return {};
    return {lowest, highest};
}

VerticalScale ChooseVerticalScale(const ImportOptions& options, double metresAcross, int mapSize,
                                  const ElevationRange& range) {
    if (options.heightRange) return RangeScale(options, metresAcross);
    if (options.source.rawSide > 0) return RawScale(options, metresAcross);
    VerticalScale s;
    s.metresAcross = metresAcross;
    s.seaLevel = range.lowest <= 0;
    s.baseElevation = s.seaLevel ? 0 : range.lowest;
    s.baseHeight = s.seaLevel ? kWaterLevel : kWaterLevel + kLandAboveWater;
    s.exaggeration = options.exaggeration > 0 ? options.exaggeration : DefaultExaggeration(s, mapSize, range);
    s.metresUp = metresAcross / s.exaggeration;
    return s;
}

int64_t EncodeHeights(const Grid& map, const VerticalScale& scale, std::vector<uint16_t>& raw) {
    const long lowestDry = RawAbove(kWaterLevel);
    const long highestWet = RawUnder(scale.rawHeights ? kWaterLevel : kOutsideHeight);
    const long outside = RawUnder(kOutsideHeight);
    const double shore = ShoreElevation(scale);
    int64_t clipped = 0;
    raw.resize(map.values.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        const double elevation = map.values[i];
        if (std::isnan(elevation)) {
            raw[i] = static_cast<uint16_t>(outside);
            continue;
        }
        // Clamped first, so a huge exaggeration cannot overflow; rounded
        // half up by truncating a positive number.
        const double units = std::clamp(scale.HeightOf(elevation) * kRawPerUnit, -1.0, 65536.0);
        long value = static_cast<long>(units + 1.5) - 1;
        if (value < 0 || value > 65535) {
            ++clipped;
            value = std::clamp(value, 0L, 65535L);
        }
        if (!scale.explicitRange) value = elevation <= shore ? std::min(value, highestWet) : std::max(value, lowestDry);
        raw[i] = static_cast<uint16_t>(value);
    }
    return clipped;
}
