// What every sequence of commands must leave behind, checked by the tests
// and by the fuzz targets after each input: a camera the view can be drawn
// from and particle systems whose settings are numbers.
#pragma once
#include <climits>
#include <cmath>
#include <string>

#include "app/camera.h"
#include "particles/particles.h"

// Empty when the camera is sound, else what is wrong with it.
inline std::string CameraFault(const Camera& camera) {
    if (!HoldsView(camera.world)) return "the world matrix is not finite or its position out of reach";
    const Vector3 axes[3] = {camera.X(), camera.Y(), camera.Z()};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (std::fabs(Dot(axes[i], axes[j]) - (i == j ? 1.0f : 0.0f)) > 1e-3f)
                return "the axes are not orthonormal";
    if (!HoldsProjection(camera.ProjectionMatrix())) return "the projection is not finite";
    if (!(camera.tanH > 0 && camera.tanV > 0 && camera.nearDistance < camera.farDistance))
        return "the projection has no opening or no depth range";
    return "";
}

// Empty when every particle system is sound, else the first fault found.
inline std::string ParticleFault() {
    for (uint32_t id = 1; id < kParticleSlots; ++id) {
        const ParticleSystem* s = GetParticleSystem(id);
        if (s == nullptr) continue;
        const std::string name = "particle system " + std::to_string(id) + ": ";
        if (!std::isfinite(s->lifetime) || !std::isfinite(s->size) || !AllFinite(s->color, 4))
            return name + "a setting is not finite";
        if (s->count > uint32_t(INT_MAX)) return name + "its count does not fit a console integer";
        if (s->liveCount > 0 && (s->particles == nullptr || s->motion == nullptr))
            return name + "live particles without arrays";
    }
    return "";
}
