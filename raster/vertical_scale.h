// A map's vertical scale: from elevations to the viewer's heights (0 to 128
// units, one unit per map sample across) and back. The importer chooses it;
// the relative colour ramp is spread over it.
#pragma once

struct VerticalScale {
    double metresAcross = 1;   // ground distance of one unit across
    double metresUp = 1;       // elevation difference of one unit up
    double exaggeration = 1;   // metresAcross / metresUp
    double baseElevation = 0;  // this elevation ...
    double baseHeight = 0;     // ... is drawn at this height
    bool seaLevel = false;     // the base is sea level on the water plane
    bool explicitRange = false;
    bool rawHeights = false;  // the viewer's own heights, the water plane where it was

    double HeightOf(double elevation) const { return baseHeight + (elevation - baseElevation) / metresUp; }
    double ElevationOf(double height) const { return baseElevation + (height - baseHeight) * metresUp; }
};
