#pragma once

#include "ScriptAPI/Core/Interop/BoundMember.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Graphics/Texture2D.h"
#include "ScriptAPI/Math/Rect.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Math/Vector4.h"

// MirelEngine.Sprite: the script side of a sprite asset, read only: its rectangle in the source
// image, its pixels per unit, its texture and where it lies in that texture, and its 9-slice
// borders. No managed field; each member is one internal call, and the native side raises
// NullReferenceException for a null or destroyed sprite. Main thread, like every script.
namespace MirelEngine
{

class Sprite : public Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(Sprite, Object, "MirelEngine", "Sprite")
    Sprite() {}

    // In pixels of the source image.
    Rect get_rect()
    {
        Rect out{};
        s_GetRect(this, BindingOf<R>(out));
        return out;
    }
    float get_pixelsPerUnit() { return s_GetPixelsPerUnit(this); }
    // Null when the sprite's texture is gone.
    Ref<Texture2D> get_texture() { return Ref<Texture2D>::FromObject(s_GetTexture(this)); }
    // In texels of the texture; a tightly packed sprite raises MirelException.
    Rect get_textureRect()
    {
        Rect out{};
        s_GetTextureRect(this, BindingOf<R>(out));
        return out;
    }
    // Left, bottom, right, top, in pixels.
    Vector4 get_border()
    {
        Vector4 out{};
        s_GetBorder(this, BindingOf<V4>(out));
        return out;
    }
    MIREL_METHOD(get_rect)
    MIREL_METHOD(get_pixelsPerUnit)
    MIREL_METHOD(get_texture)
    MIREL_METHOD(get_textureRect)
    MIREL_METHOD(get_border)

private:
    using R = Mirel::ScriptRuntime::BindingRect;
    using V4 = Mirel::ScriptRuntime::BindingVector4;
    using O = System::Object;

public:
    MIREL_BOUND_MEMBER(s_GetRect, void(O*, R*), "MirelEngine.Sprite::INTERNAL_get_rect(MirelEngine.Rect&)");
    MIREL_BOUND_MEMBER(s_GetPixelsPerUnit, float(O*), "MirelEngine.Sprite::get_pixelsPerUnit()");
    MIREL_BOUND_MEMBER(s_GetTexture, O*(O*), "MirelEngine.Sprite::get_texture()");
    MIREL_BOUND_MEMBER(s_GetTextureRect, void(O*, R*),
                       "MirelEngine.Sprite::INTERNAL_get_textureRect(MirelEngine.Rect&)");
    MIREL_BOUND_MEMBER(s_GetBorder, void(O*, V4*), "MirelEngine.Sprite::INTERNAL_get_border(MirelEngine.Vector4&)");
};

namespace Sprites
{

// MirelEngine.Sprites.DataUtility: what canvas images need of a sprite: the texture coordinates of
// the whole picture and of the part inside the borders as (uMin, vMin, uMax, vMax), the transparent
// margins cut away at packing (left, bottom, right, top, in pixels) and the minimum size (the
// borders' sums). A sprite without a live texture has the UVs (0, 0, 1, 1). Static; main thread.
class DataUtility final : public System::Object
{
    MIREL_CLASS(DataUtility, System::Object, "MirelEngine.Sprites", "DataUtility")

    static Vector4 GetInnerUV(Ref<Sprite> sprite)
    {
        Vector4 out{};
        s_GetInnerUV(sprite.Get(), BindingOf<V4>(out));
        return out;
    }
    static Vector4 GetOuterUV(Ref<Sprite> sprite)
    {
        Vector4 out{};
        s_GetOuterUV(sprite.Get(), BindingOf<V4>(out));
        return out;
    }
    static Vector4 GetPadding(Ref<Sprite> sprite)
    {
        Vector4 out{};
        s_GetPadding(sprite.Get(), BindingOf<V4>(out));
        return out;
    }
    static Vector2 GetMinSize(Ref<Sprite> sprite)
    {
        Vector2 out{};
        s_GetMinSize(sprite.Get(), BindingOf<V2>(out));
        return out;
    }
    MIREL_METHOD(GetInnerUV)
    MIREL_METHOD(GetOuterUV)
    MIREL_METHOD(GetPadding)
    MIREL_METHOD(GetMinSize)

private:
    using V4 = Mirel::ScriptRuntime::BindingVector4;
    using V2 = Mirel::ScriptRuntime::BindingVector2;
    using O = System::Object;

public:
    MIREL_BOUND_MEMBER(
        s_GetInnerUV, void(O*, V4*),
        "MirelEngine.Sprites.DataUtility::INTERNAL_CALL_GetInnerUV(MirelEngine.Sprite,MirelEngine.Vector4&)");
    MIREL_BOUND_MEMBER(
        s_GetOuterUV, void(O*, V4*),
        "MirelEngine.Sprites.DataUtility::INTERNAL_CALL_GetOuterUV(MirelEngine.Sprite,MirelEngine.Vector4&)");
    MIREL_BOUND_MEMBER(
        s_GetPadding, void(O*, V4*),
        "MirelEngine.Sprites.DataUtility::INTERNAL_CALL_GetPadding(MirelEngine.Sprite,MirelEngine.Vector4&)");
    MIREL_BOUND_MEMBER(s_GetMinSize, void(O*, V2*),
                       "MirelEngine.Sprites.DataUtility::Internal_GetMinSize(MirelEngine.Sprite,MirelEngine.Vector2&)");
};

} // namespace Sprites
} // namespace MirelEngine
