#pragma once

// What a read leaves in the modules of a particle's look and motion over its life: settings within
// the limits the read repairs keep, and a step and a draw-time evaluation of a few particles that
// run without fault and give sheet frames within [0, 1].
#include "Fuzz/FuzzTarget.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace fuzz
{
inline void CheckOverLifeModules(ParticleSystem& system)
{
    const UVModule& uv = system.GetUVModule();
    Require(uv.tilesX >= 1 && uv.tilesY >= 1);
    Require(int64_t(uv.tilesX) * uv.tilesY <= std::numeric_limits<int32_t>::max());
    Require(uv.animationType == 0 || uv.animationType == 1);
    Require(uv.rowIndex >= 0 && uv.rowIndex < uv.tilesY);
    Require(uv.cycles >= 1.0f && std::isfinite(uv.cycles) && std::trunc(uv.cycles) == uv.cycles);
    Require(uv.frameOverTime.scalar >= 0.0f && uv.frameOverTime.scalar <= 1.0f);
    const Vector2f colorRange = system.GetColorBySpeedModule().range;
    const Vector2f sizeRange = system.GetSizeBySpeedModule().range;
    const Vector2f rotationRange = system.GetRotationBySpeedModule().range;
    // A range of numbers is open; a lower end that is no number is repaired, an upper end that is
    // none stays as read.
    Require(!(colorRange.x > colorRange.y - 0.001f) && (!std::isnan(colorRange.x) || std::isnan(colorRange.y)));
    Require(!(sizeRange.x > sizeRange.y - 0.001f) && (!std::isnan(sizeRange.x) || std::isnan(sizeRange.y)));
    Require(!(rotationRange.y < rotationRange.x + 0.001f));

    constexpr size_t kCount = 4;
    ParticleStore& store = system.GetStore();
    Require(store.Resize(kCount));
    for (size_t i = 0; i < kCount; ++i)
    {
        store.position[i] = Vector3f(0, 0, 0);
        store.velocity[i] = Vector3f(float(i), 0.5f, -1.0f);
        store.animatedVelocity[i] = Vector3f(0, 0, 0);
        store.rotation[2][i] = 0.0f;
        store.size[i] = 1.0f;
        store.color[i] = ColorRGBA32(255, 255, 255, 255);
        store.randomSeed[i] = uint32_t(i * 2654435761u);
        store.agePercent[i] = 100.0f * float(i) / float(kCount - 1);
        store.invStartLifetime[i] = 1.0f;
    }
    system.EnsureStoreAttributes(0);
    system.UpdateModules(0, kCount, 0.02f);
    system.GetRotationModule().UpdateProcedural(system.GetPlayState(), store, 0.5f);
    system.GetVelocityModule().UpdateProcedural(system.GetMainParameters(), system.GetPlayState(), store);
    system.GetVelocityModule().GetBounds(1.0f, system.GetPlayState().worldToLocal);

    std::vector<ColorRGBA32> colors(kCount);
    std::vector<float> sizes(kCount), frames(kCount);
    ParticleRenderReference reference = system.AcquireRenderReference();
    RenderAttributeArrays out{colors.data(), sizes.data(), frames.data()};
    ParticleSystem::EvaluateRenderAttributes(reference.modules, *reference.store, out, 0, kCount);
    ParticleSystem::ReleaseRenderReference(reference);
    for (size_t i = 0; i < kCount; ++i)
    {
        Require(frames[i] >= 0.0f && frames[i] <= 1.0f);
        Require(!(sizes[i] < 0.0f));
    }
    store.Resize(0);
}
} // namespace fuzz
