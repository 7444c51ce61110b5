#pragma once

#include "ScriptAPI/Core/BoundMember.h"
#include "ScriptAPI/Core/Object.h"

// MirelEngine.RenderSettings: the active scene's render settings. Static; main thread.
namespace MirelEngine
{

class RenderSettings final : public Object
{
    MIREL_CLASS(RenderSettings, Object, "MirelEngine", "RenderSettings")

    // The multiplier of the ambient colours; without scene settings nothing changes.
    static void set_ambientIntensity(float value) { s_SetAmbientIntensity(value); }
    MIREL_METHOD(set_ambientIntensity)

    MIREL_BOUND_MEMBER(s_SetAmbientIntensity, void(float),
                       "MirelEngine.RenderSettings::set_ambientIntensity(System.Single)");
};

} // namespace MirelEngine
