#pragma once

#include "ScriptAPI/Core/Interop/BoundMember.h"
#include "ScriptAPI/Math/Matrix4x4.h"
#include "ScriptAPI/Math/Rect.h"
#include "ScriptAPI/Math/Vector2.h"

// MirelEngine.GUIClip: the script side of the current display's clip stack. Groups and scroll
// views push a clip before their contents and pop it after; the GUI matrix is read and written
// here. Unbalanced pushes are reported natively at the end of the behaviour's GUI. Main thread.
namespace MirelEngine
{

class GUIClip final : public System::Object
{
    MIREL_CLASS(GUIClip, System::Object, "MirelEngine", "GUIClip")

public:
    static void Push(Rect screenRect, Vector2 scrollOffset, Vector2 renderOffset, bool resetOffset)
    {
        s_Push(BindingOf<Mirel::ScriptRuntime::BindingRect>(screenRect),
               BindingOf<Mirel::ScriptRuntime::BindingVector2>(scrollOffset),
               BindingOf<Mirel::ScriptRuntime::BindingVector2>(renderOffset), resetOffset ? 1 : 0);
    }
    static void Pop() { s_Pop(); }
    static Matrix4x4 GetMatrix()
    {
        Matrix4x4 matrix{};
        s_GetMatrix(BindingOf<Mirel::ScriptRuntime::BindingMatrix4x4>(matrix));
        return matrix;
    }
    // A matrix without inverse is refused (logged natively) and the old one kept.
    static void SetMatrix(Matrix4x4 matrix) { s_SetMatrix(BindingOf<Mirel::ScriptRuntime::BindingMatrix4x4>(matrix)); }
    MIREL_METHOD(Push)
    MIREL_METHOD(Pop)
    MIREL_METHOD(GetMatrix)
    MIREL_METHOD(SetMatrix)

    MIREL_BOUND_MEMBER(s_Push,
                       void(const Mirel::ScriptRuntime::BindingRect*, const Mirel::ScriptRuntime::BindingVector2*,
                            const Mirel::ScriptRuntime::BindingVector2*, int32_t),
                       "MirelEngine.GUIClip::INTERNAL_CALL_Push(MirelEngine.Rect&,MirelEngine.Vector2&,MirelEngine.Vector2&,"
                       "System.Boolean)");
    MIREL_BOUND_MEMBER(s_Pop, void(), "MirelEngine.GUIClip::Pop()");
    MIREL_BOUND_MEMBER(s_GetMatrix, void(Mirel::ScriptRuntime::BindingMatrix4x4*),
                       "MirelEngine.GUIClip::INTERNAL_CALL_GetMatrix(MirelEngine.Matrix4x4&)");
    MIREL_BOUND_MEMBER(s_SetMatrix, void(const Mirel::ScriptRuntime::BindingMatrix4x4*),
                       "MirelEngine.GUIClip::INTERNAL_CALL_SetMatrix(MirelEngine.Matrix4x4&)");
};

} // namespace MirelEngine
