#pragma once

#include "ScriptAPI/Core/Interop/BoundMember.h"
#include "ScriptAPI/Graphics/Renderer.h"

// MirelEngine.TrailRenderer: the renderer of the ribbon its game object leaves behind as it
// moves. No managed field: the settings are the native renderer's, each member one internal call
// (the native side raises NullReferenceException for a null or destroyed renderer). Main thread,
// like every script.
namespace MirelEngine
{

class TrailRenderer : public Renderer
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(TrailRenderer, Renderer, "MirelEngine", "TrailRenderer")
    TrailRenderer() {}

    // How many seconds a point of the trail lasts.
    float get_time() { return s_GetTime(this); }
    void set_time(float value) { s_SetTime(this, value); }
    // The widths at the object and at the trail's end.
    float get_startWidth() { return s_GetStartWidth(this); }
    void set_startWidth(float value) { s_SetStartWidth(this, value); }
    float get_endWidth() { return s_GetEndWidth(this); }
    void set_endWidth(float value) { s_SetEndWidth(this, value); }
    MIREL_METHOD(get_time)
    MIREL_METHOD(set_time)
    MIREL_METHOD(get_startWidth)
    MIREL_METHOD(set_startWidth)
    MIREL_METHOD(get_endWidth)
    MIREL_METHOD(set_endWidth)

private:
    using O = System::Object;

public:
    MIREL_BOUND_MEMBER(s_GetTime, float(O*), "MirelEngine.TrailRenderer::get_time()");
    MIREL_BOUND_MEMBER(s_SetTime, void(O*, float), "MirelEngine.TrailRenderer::set_time(System.Single)");
    MIREL_BOUND_MEMBER(s_GetStartWidth, float(O*), "MirelEngine.TrailRenderer::get_startWidth()");
    MIREL_BOUND_MEMBER(s_SetStartWidth, void(O*, float), "MirelEngine.TrailRenderer::set_startWidth(System.Single)");
    MIREL_BOUND_MEMBER(s_GetEndWidth, float(O*), "MirelEngine.TrailRenderer::get_endWidth()");
    MIREL_BOUND_MEMBER(s_SetEndWidth, void(O*, float), "MirelEngine.TrailRenderer::set_endWidth(System.Single)");
};

} // namespace MirelEngine
