/*
 * Passes static calls for shapes, icons, colour and matrix on to bound native functions; the class
 * itself stores neither the colour nor the matrix. Vectors, colours and matrices cross by address
 * through BindingOf, radii by value and the scaling flag as an integer. The shape calls take no
 * colour or matrix argument, so a script sets those before it draws. The colour can be read back
 * here, while the matrix can only be set.
 */
#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Interop/BoundMember.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Math/Matrix4x4.h"
#include "ScriptAPI/Math/Vector3.h"

// MirelEngine.Gizmos: the scene editor's guide shapes and icons in a current colour and matrix.
// Each member is one internal call; the player draws no gizmos, so the native side does nothing
// and the colour always reads opaque white. Main thread.
namespace MirelEngine
{
using Mirel::ScriptRuntime::Ref;

class Gizmos : public System::Object
{
    MIREL_CLASS(Gizmos, System::Object, "MirelEngine", "Gizmos")

public:
    // The vectors are taken by value because V needs a modifiable lvalue: the native call gets the
    // address of this call's own copies, which live until it returns.
    static void DrawLine(Vector3 from, Vector3 to) { s_DrawLine(V(from), V(to)); }
    static void DrawWireSphere(Vector3 center, float radius) { s_DrawWireSphere(V(center), radius); }
    static void DrawSphere(Vector3 center, float radius) { s_DrawSphere(V(center), radius); }
    static void DrawWireCube(Vector3 center, Vector3 size) { s_DrawWireCube(V(center), V(size)); }
    static void DrawCube(Vector3 center, Vector3 size) { s_DrawCube(V(center), V(size)); }
    // The named icon at the world position, scaled with the view's distance when allowed.
    static void DrawIcon(Vector3 center, Ref<System::String> name, bool allowScaling)
    {
        // The flag crosses as int32_t, matching s_DrawIcon's parameter type: true becomes 1, false
        // 0.
        s_DrawIcon(V(center), name.Get(), allowScaling ? 1 : 0);
    }
    // Leaving the flag out means scaling is allowed, so this form ends in the same native call
    // with 1.
    static void DrawIcon(Vector3 center, Ref<System::String> name) { DrawIcon(center, name, true); }
    static Color get_color()
    {
        // The native side fills this local through its address; value-initialising it keeps the
        // result defined even if nothing were written.
        Color colour{};
        s_GetColor(BindingOf<Mirel::ScriptRuntime::BindingColor>(colour));
        return colour;
    }
    static void set_color(Color value) { s_SetColor(BindingOf<Mirel::ScriptRuntime::BindingColor>(value)); }
    static void set_matrix(Matrix4x4 value) { s_SetMatrix(BindingOf<Mirel::ScriptRuntime::BindingMatrix4x4>(value)); }
    // DrawIcon is overloaded, so its entry spells out the signature to pick the three-argument
    // form.
    MIREL_METHOD(DrawLine)
    MIREL_METHOD(DrawWireSphere)
    MIREL_METHOD(DrawSphere)
    MIREL_METHOD(DrawWireCube)
    MIREL_METHOD(DrawCube)
    MIREL_METHOD_SIG(DrawIcon, void (*)(Vector3, Ref<System::String>, bool))
    MIREL_METHOD(get_color)
    MIREL_METHOD(set_color)
    MIREL_METHOD(set_matrix)

private:
    using BVector3 = Mirel::ScriptRuntime::BindingVector3;
    using BColor = Mirel::ScriptRuntime::BindingColor;
    static BVector3* V(Vector3& v) { return BindingOf<BVector3>(v); }

public:
    // These declarations name BVector3 and BColor in their types and so must stay below the
    // aliases; the method bodies above can use them early because bodies are compiled against the
    // complete class.
    MIREL_BOUND_MEMBER(s_DrawLine, void(const BVector3*, const BVector3*),
                       "MirelEngine.Gizmos::INTERNAL_CALL_DrawLine(MirelEngine.Vector3&,MirelEngine.Vector3&)");
    MIREL_BOUND_MEMBER(s_DrawWireSphere, void(const BVector3*, float),
                       "MirelEngine.Gizmos::INTERNAL_CALL_DrawWireSphere(MirelEngine.Vector3&,System.Single)");
    MIREL_BOUND_MEMBER(s_DrawSphere, void(const BVector3*, float),
                       "MirelEngine.Gizmos::INTERNAL_CALL_DrawSphere(MirelEngine.Vector3&,System.Single)");
    MIREL_BOUND_MEMBER(s_DrawWireCube, void(const BVector3*, const BVector3*),
                       "MirelEngine.Gizmos::INTERNAL_CALL_DrawWireCube(MirelEngine.Vector3&,MirelEngine.Vector3&)");
    MIREL_BOUND_MEMBER(s_DrawCube, void(const BVector3*, const BVector3*),
                       "MirelEngine.Gizmos::INTERNAL_CALL_DrawCube(MirelEngine.Vector3&,MirelEngine.Vector3&)");
    MIREL_BOUND_MEMBER(s_DrawIcon, void(const BVector3*, System::String*, int32_t),
                       "MirelEngine.Gizmos::INTERNAL_CALL_DrawIcon(MirelEngine.Vector3&,System.String,System.Boolean)");
    // The pointer is non-const because the colour comes back through it; the setters take const.
    MIREL_BOUND_MEMBER(s_GetColor, void(BColor*), "MirelEngine.Gizmos::INTERNAL_get_color(MirelEngine.Color&)");
    MIREL_BOUND_MEMBER(s_SetColor, void(const BColor*), "MirelEngine.Gizmos::INTERNAL_set_color(MirelEngine.Color&)");
    MIREL_BOUND_MEMBER(s_SetMatrix, void(const Mirel::ScriptRuntime::BindingMatrix4x4*),
                       "MirelEngine.Gizmos::INTERNAL_set_matrix(MirelEngine.Matrix4x4&)");
};

} // namespace MirelEngine
