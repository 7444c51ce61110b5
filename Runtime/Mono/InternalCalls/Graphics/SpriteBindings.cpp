/*
 * Gives scripts read access to a native sprite's geometry, texture and border, and to the UV,
 * padding and size figures that SpriteDataUtility works out from it. Nothing here changes a
 * sprite. Structures go back through an out pointer supplied by the caller, written by the small
 * Write helpers, while plain numbers and objects are returned directly. The sprite is resolved
 * before the out pointer is written, so a bad sprite raises with the caller's structure untouched.
 */
#include "Runtime/Mono/InternalCalls/Graphics/SpriteBindings.h"

#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingValueTypes.h"
#include "Runtime/Sprites/Sprite.h"
#include "Runtime/Textures/Texture2D.h"

// Provides ScriptingObjectToSprite, the strict conversion that the calls below use where other
// bindings have a local Self.
MIREL_DEFINE_SCRIPTING_ACCESSOR(Sprite)

namespace
{
using Mirel::ScriptRuntime::BindingVector4;

// Copies field by field, so the engine's rectangle and the script-side one need not share a type
// or layout.
void WriteRect(const Rectf& rect, ScriptingRect* out)
{
    *out = ScriptingRect{rect.x, rect.y, rect.width, rect.height};
}

void WriteVector4(const Vector4f& value, BindingVector4* out)
{
    *out = BindingVector4{value.x, value.y, value.z, value.w};
}

void Sprite_INTERNAL_get_rect(ManagedObject* self, ScriptingRect* rect)
{
    WriteRect(ScriptingObjectToSprite(&self)->GetRect(), rect);
}

float Sprite_get_pixelsPerUnit(ManagedObject* self)
{
    // The engine's pixels-to-units figure is handed over as it is, with no inversion.
    return ScriptingObjectToSprite(&self)->GetPixelsToUnits();
}

ManagedObject* Sprite_get_texture(ManagedObject* self)
{
    return ObjectToScriptingObject(ScriptingObjectToSprite(&self)->GetTexture());
}

void Sprite_INTERNAL_get_textureRect(ManagedObject* self, ScriptingRect* rect)
{
    const Sprite& sprite = *ScriptingObjectToSprite(&self);
    // Tested before anything is written: a tightly packed sprite has no rectangle of its own in
    // the texture to report, so the call raises and leaves rect alone.
    if (sprite.GetRenderData().IsTightlyPacked())
        RaiseMirelException("Sprite is not rectangle-packed. TextureRect is invalid.");
    WriteRect(sprite.GetTextureRect(), rect);
}

void Sprite_INTERNAL_get_border(ManagedObject* self, BindingVector4* border)
{
    WriteVector4(ScriptingObjectToSprite(&self)->GetBorder(), border);
}

// The DataUtility calls have no receiver; the sprite is an ordinary first argument and shows up in
// the registered signature.
void DataUtility_INTERNAL_CALL_GetInnerUV(ManagedObject* sprite, BindingVector4* uv)
{
    WriteVector4(SpriteDataUtility::GetInnerUV(*ScriptingObjectToSprite(&sprite)), uv);
}

void DataUtility_INTERNAL_CALL_GetOuterUV(ManagedObject* sprite, BindingVector4* uv)
{
    WriteVector4(SpriteDataUtility::GetOuterUV(*ScriptingObjectToSprite(&sprite)), uv);
}

void DataUtility_INTERNAL_CALL_GetPadding(ManagedObject* sprite, BindingVector4* padding)
{
    WriteVector4(SpriteDataUtility::GetPadding(*ScriptingObjectToSprite(&sprite)), padding);
}

void DataUtility_Internal_GetMinSize(ManagedObject* sprite, ScriptingVector2* size)
{
    const Vector2f minSize = SpriteDataUtility::GetMinSize(*ScriptingObjectToSprite(&sprite));
    *size = ScriptingVector2{minSize.x, minSize.y};
}
} // namespace

// The DataUtility entries live in the nested MirelEngine.Sprites namespace, and their signatures
// name the sprite as a parameter. The Sprite entries leave it out, because there it is the
// receiver.
void RegisterSpriteBindings()
{
    RegisterInternalCall("MirelEngine.Sprite::INTERNAL_get_rect(MirelEngine.Rect&)", &Sprite_INTERNAL_get_rect);
    RegisterInternalCall("MirelEngine.Sprite::get_pixelsPerUnit()", &Sprite_get_pixelsPerUnit);
    RegisterInternalCall("MirelEngine.Sprite::get_texture()", &Sprite_get_texture);
    RegisterInternalCall("MirelEngine.Sprite::INTERNAL_get_textureRect(MirelEngine.Rect&)",
                         &Sprite_INTERNAL_get_textureRect);
    RegisterInternalCall("MirelEngine.Sprite::INTERNAL_get_border(MirelEngine.Vector4&)", &Sprite_INTERNAL_get_border);
    RegisterInternalCall(
        "MirelEngine.Sprites.DataUtility::INTERNAL_CALL_GetInnerUV(MirelEngine.Sprite,MirelEngine.Vector4&)",
        &DataUtility_INTERNAL_CALL_GetInnerUV);
    RegisterInternalCall(
        "MirelEngine.Sprites.DataUtility::INTERNAL_CALL_GetOuterUV(MirelEngine.Sprite,MirelEngine.Vector4&)",
        &DataUtility_INTERNAL_CALL_GetOuterUV);
    RegisterInternalCall(
        "MirelEngine.Sprites.DataUtility::INTERNAL_CALL_GetPadding(MirelEngine.Sprite,MirelEngine.Vector4&)",
        &DataUtility_INTERNAL_CALL_GetPadding);
    RegisterInternalCall(
        "MirelEngine.Sprites.DataUtility::Internal_GetMinSize(MirelEngine.Sprite,MirelEngine.Vector2&)",
        &DataUtility_Internal_GetMinSize);
}
