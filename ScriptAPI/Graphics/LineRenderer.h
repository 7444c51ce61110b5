#pragma once

#include "ScriptAPI/Core/Interop/BoundMember.h"
#include "ScriptAPI/Graphics/Renderer.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Math/Vector3.h"

#include <cstdint>

// MirelEngine.LineRenderer: the renderer of a polyline drawn as a camera-facing ribbon, whose
// width and colour run from its first position to its last. No managed field: the positions and
// colours are the native renderer's, each member one internal call (the native side raises
// NullReferenceException for a null or destroyed renderer). Main thread, like every script.
//
//   line->SetVertexCount(3);
//   line->SetPosition(2, Vector3{0, 5, 0});  // positions the count adds start at the origin
namespace MirelEngine
{

class LineRenderer : public Renderer
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LineRenderer, Renderer, "MirelEngine", "LineRenderer")
    LineRenderer() {}

    // The colours at the first and the last position, stored as 8-bit channels.
    void SetColors(Color start, Color end)
    {
        const Color first = start;
        const Color last = end;
        s_SetColors(this, BindingOf<Mirel::ScriptRuntime::BindingColor>(first),
                    BindingOf<Mirel::ScriptRuntime::BindingColor>(last));
    }
    // Keeps the positions below the count; a negative count is logged and taken as 0. The line
    // draws from two positions on.
    void SetVertexCount(int32_t count) { s_SetVertexCount(this, count); }
    // An index outside the positions is logged and changes nothing.
    void SetPosition(int32_t index, Vector3 position)
    {
        const Vector3 at = position;
        s_SetPosition(this, index, BindingOf<Mirel::ScriptRuntime::BindingVector3>(at));
    }
    MIREL_METHOD(SetColors)
    MIREL_METHOD(SetVertexCount)
    MIREL_METHOD(SetPosition)

private:
    using O = System::Object;
    using C = Mirel::ScriptRuntime::BindingColor;
    using V3 = Mirel::ScriptRuntime::BindingVector3;

public:
    MIREL_BOUND_MEMBER(s_SetColors, void(O*, const C*, const C*),
                       "MirelEngine.LineRenderer::INTERNAL_CALL_SetColors(MirelEngine.LineRenderer,MirelEngine.Color&,"
                       "MirelEngine.Color&)");
    MIREL_BOUND_MEMBER(s_SetVertexCount, void(O*, int32_t),
                       "MirelEngine.LineRenderer::INTERNAL_CALL_SetVertexCount(MirelEngine.LineRenderer,System.Int32)");
    MIREL_BOUND_MEMBER(s_SetPosition, void(O*, int32_t, const V3*),
                       "MirelEngine.LineRenderer::INTERNAL_CALL_SetPosition(MirelEngine.LineRenderer,System.Int32,"
                       "MirelEngine.Vector3&)");
};

} // namespace MirelEngine
