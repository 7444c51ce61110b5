#pragma once

#include "ScriptAPI/Core/Interop/BoundMember.h"
#include "ScriptAPI/Core/Interop/MarshalDirection.h"
#include "ScriptAPI/Graphics/Camera.h"
#include "ScriptAPI/Graphics/Material.h"
#include "ScriptAPI/Graphics/Mesh.h"
#include "ScriptAPI/Graphics/Texture.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Math/Matrix4x4.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "ScriptAPI/Math/Rect.h"
#include "ScriptAPI/Math/Vector3.h"

#include <cstddef>

// MirelEngine.Graphics: direct drawing from scripts: a texture in screen pixels, a mesh at once
// with the material pass the script set, and blits of a texture into a render texture (null: the
// screen). All static; each member is one internal call. The native side logs what it refuses
// (no pass set, a bad blit pass, a null texture) and raises ArgumentException for a blit with a
// null material. Main thread.
namespace MirelEngine
{

// The argument record of the texture draw. It crosses only by address: the managed references
// it holds cannot be marshalled field by field.
struct InternalDrawTextureArguments
{
    MIREL_VALUE_TYPE(InternalDrawTextureArguments, "MirelEngine", "InternalDrawTextureArguments")
    MIREL_FIELD(Rect, screenArea);
    MIREL_FIELD(Ref<Texture>, texture);
    MIREL_FIELD(Rect, uvArea);
    MIREL_FIELD(int32_t, borderLeft);
    MIREL_FIELD(int32_t, borderRight);
    MIREL_FIELD(int32_t, borderTop);
    MIREL_FIELD(int32_t, borderBottom);
    MIREL_FIELD(Color32, tint);
    MIREL_FIELD(Ref<Material>, material);

    // A platform call cannot carry the record field by field: its texture is a reference. Raises
    // MarshalDirectiveException either way.
    [[noreturn]] static void MarshalForPlatformCall(MarshalDirection direction);
};
MIREL_BINDING_SAME_SIZE(InternalDrawTextureArguments, Mirel::ScriptRuntime::BindingDrawTextureArguments);
MIREL_BINDING_SAME_FIELD(InternalDrawTextureArguments, screenArea, Mirel::ScriptRuntime::BindingDrawTextureArguments,
                         screenRect);
MIREL_BINDING_SAME_FIELD(InternalDrawTextureArguments, texture, Mirel::ScriptRuntime::BindingDrawTextureArguments, texture);
MIREL_BINDING_SAME_FIELD(InternalDrawTextureArguments, uvArea, Mirel::ScriptRuntime::BindingDrawTextureArguments, sourceRect);
MIREL_BINDING_SAME_FIELD(InternalDrawTextureArguments, borderLeft, Mirel::ScriptRuntime::BindingDrawTextureArguments,
                         leftBorder);
MIREL_BINDING_SAME_FIELD(InternalDrawTextureArguments, borderBottom, Mirel::ScriptRuntime::BindingDrawTextureArguments,
                         bottomBorder);
MIREL_BINDING_SAME_FIELD(InternalDrawTextureArguments, tint, Mirel::ScriptRuntime::BindingDrawTextureArguments, color);
MIREL_BINDING_SAME_FIELD(InternalDrawTextureArguments, material, Mirel::ScriptRuntime::BindingDrawTextureArguments, material);

class Graphics final : public System::Object
{
    MIREL_CLASS(Graphics, System::Object, "MirelEngine", "Graphics")

    // The texture's uv area into the screen area with the border bands unscaled, tinted mid-grey at
    // half alpha (bytes 128, 128, 128, 128) whatever the caller's state.
    static void DrawTexture(Rect screenRect, Ref<Texture> texture, Rect sourceRect, int32_t leftBorder,
                            int32_t rightBorder, int32_t topBorder, int32_t bottomBorder, Ref<Material> mat)
    {
        InternalDrawTextureArguments arguments{};
        arguments.screenArea = screenRect;
        arguments.texture = texture;
        arguments.uvArea = sourceRect;
        arguments.borderLeft = leftBorder;
        arguments.borderRight = rightBorder;
        arguments.borderTop = topBorder;
        arguments.borderBottom = bottomBorder;
        arguments.tint = Color32{128, 128, 128, 128};
        arguments.material = mat;
        DrawTexture(&arguments);
    }
    // The record as filled by the caller (the immediate-mode GUI fills its own).
    static void DrawTexture(InternalDrawTextureArguments* arguments)
    {
        s_DrawTexture(BindingOf<Mirel::ScriptRuntime::BindingDrawTextureArguments>(*arguments));
    }
    MIREL_METHOD_SIG(DrawTexture, void (*)(Rect, Ref<Texture>, Rect, int32_t, int32_t, int32_t, int32_t, Ref<Material>))

    static void DrawMeshNow(Ref<Mesh> mesh, Vector3 position, Quaternion rotation, int32_t materialIndex)
    {
        s_DrawMeshNow1(mesh.Get(), BindingOf<Mirel::ScriptRuntime::BindingVector3>(position),
                       BindingOf<Mirel::ScriptRuntime::BindingQuaternion>(rotation), materialIndex);
    }
    static void DrawMeshNow(Ref<Mesh> mesh, Matrix4x4 matrix, int32_t materialIndex)
    {
        s_DrawMeshNow2(mesh.Get(), BindingOf<Mirel::ScriptRuntime::BindingMatrix4x4>(matrix), materialIndex);
    }
    MIREL_METHOD_SIG(DrawMeshNow, void (*)(Ref<Mesh>, Vector3, Quaternion, int32_t))

    static void Blit(Ref<Texture> source, Ref<RenderTexture> dest) { s_Blit(source.Get(), dest.Get()); }
    // Every pass of the material in order.
    static void Blit(Ref<Texture> source, Ref<RenderTexture> dest, Ref<Material> mat) { Blit(source, dest, mat, -1); }
    static void Blit(Ref<Texture> source, Ref<RenderTexture> dest, Ref<Material> mat, int32_t pass)
    {
        s_BlitMaterial(source.Get(), dest.Get(), mat.Get(), pass, 1);
    }
    MIREL_METHOD_SIG(Blit, void (*)(Ref<Texture>, Ref<RenderTexture>, Ref<Material>, int32_t))

private:
    using O = System::Object;
    using BVector3 = Mirel::ScriptRuntime::BindingVector3;
    using BQuaternion = Mirel::ScriptRuntime::BindingQuaternion;
    using BMatrix = Mirel::ScriptRuntime::BindingMatrix4x4;

public:
    MIREL_BOUND_MEMBER(s_DrawTexture, void(const Mirel::ScriptRuntime::BindingDrawTextureArguments*),
                       "MirelEngine.Graphics::DrawTexture(MirelEngine.InternalDrawTextureArguments&)");
    MIREL_BOUND_MEMBER(s_DrawMeshNow1, void(O*, const BVector3*, const BQuaternion*, int32_t),
                       "MirelEngine.Graphics::INTERNAL_CALL_Internal_DrawMeshNow1(MirelEngine.Mesh,"
                       "MirelEngine.Vector3&,MirelEngine.Quaternion&,System.Int32)");
    MIREL_BOUND_MEMBER(s_DrawMeshNow2, void(O*, const BMatrix*, int32_t),
                       "MirelEngine.Graphics::INTERNAL_CALL_Internal_DrawMeshNow2(MirelEngine.Mesh,"
                       "MirelEngine.Matrix4x4&,System.Int32)");
    MIREL_BOUND_MEMBER(s_Blit, void(O*, O*), "MirelEngine.Graphics::Blit(MirelEngine.Texture,MirelEngine.RenderTexture)");
    MIREL_BOUND_MEMBER(s_BlitMaterial, void(O*, O*, O*, int32_t, int32_t),
                       "MirelEngine.Graphics::Internal_BlitMaterial(MirelEngine.Texture,MirelEngine.RenderTexture,"
                       "MirelEngine.Material,System.Int32,System.Boolean)");
};

} // namespace MirelEngine
