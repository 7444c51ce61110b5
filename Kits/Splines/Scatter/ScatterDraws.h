#pragma once

#include "Kits/Splines/Clones/CloneLayout.h"
#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "ScriptAPI/Math/Random.h"
#include "ScriptAPI/Math/Vector3.h"

// The random draws of one scattered copy, in their fixed order: the scale per axis, the along
// position (through the density curve when set), the across position where the layer has one, and
// the jittered rotation. The layers reseed the generator before their first copy, so the same
// settings give the same copies. Main thread.
namespace Kits::Splines::Scatter
{

struct CopyDraw
{
    MirelEngine::Vector3 scale{};
    float along = 0.0f;
    float across = 0.0f;
    MirelEngine::Quaternion jitter{};
};

// Draws in order: scale x, y, z; along; across (where the layer has one); the jitter.
template <class Layer>
CopyDraw DrawCopy(const Layer& layer)
{
    const MirelEngine::Vector3 lo = MirelEngine::Vector3Scale(layer.scaleMin, layer.scale);
    const MirelEngine::Vector3 hi = MirelEngine::Vector3Scale(layer.scaleMax, layer.scale);
    CopyDraw draw;
    draw.scale.x = (layer.scale.x + MirelEngine::MathfLerp(lo.x, hi.x, MirelEngine::Random::get_value())) * layer.globalScale;
    draw.scale.y = (layer.scale.y + MirelEngine::MathfLerp(lo.y, hi.y, MirelEngine::Random::get_value())) * layer.globalScale;
    draw.scale.z = (layer.scale.z + MirelEngine::MathfLerp(lo.z, hi.z, MirelEngine::Random::get_value())) * layer.globalScale;
    const float d = layer.useDensityCurve ? Clones::DensityDraw(layer.densityCurve) : MirelEngine::Random::get_value();
    draw.along = layer.scroll + layer.alongStart + d * layer.alongRange;
    if constexpr (requires { layer.acrossStart; })
        draw.across = layer.acrossOffset + layer.acrossStart + MirelEngine::Random::get_value() * layer.acrossRange;
    // One value for all three axes.
    const float j = 2.0f * MirelEngine::Random::get_value() - 1.0f;
    draw.jitter = MirelEngine::QuaternionEulerVector(layer.rotation + layer.rotationJitter * j);
    return draw;
}

} // namespace Kits::Splines::Scatter
