/*
 * Gives the scripts' Texture and Texture2D objects their native calls: size, filter and wrap
 * modes, the native texture handle, construction, the white texture and bilinear pixel reads.
 * Calls on an existing texture turn the managed object into its native one and pass the question
 * or the new value on. Construction runs the other way: a native texture is produced and set up
 * first, and only then tied to the managed object being constructed. RegisterTextureBindings has
 * to run before a script makes one of these calls.
 */
#include "Runtime/Mono/InternalCalls/TextureBindings.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ManagedTwins.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingValueTypes.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Texture.h"

#include <cstdint>

namespace
{
Texture* Self(ManagedObject* self)
{
    return ScriptingObjectToNative<Texture>(&self);
}

int32_t Texture_Internal_GetWidth(ManagedObject* texture)
{
    return Self(texture)->GetWidth();
}

int32_t Texture_Internal_GetHeight(ManagedObject* texture)
{
    return Self(texture)->GetHeight();
}

void Texture_set_filterMode(ManagedObject* self, int32_t mode)
{
    // The script's number is handed on as it is; no range check happens at this level, nor for the
    // wrap mode below.
    Self(self)->SetFilterMode(mode);
}

int32_t Texture_get_wrapMode(ManagedObject* self)
{
    return Self(self)->GetWrapMode();
}

void Texture_set_wrapMode(ManagedObject* self, int32_t mode)
{
    Self(self)->SetWrapMode(mode);
}

void* Texture_GetNativeTexturePtr(ManagedObject* self)
{
    return Self(self)->GetNativeTexturePtr();
}

// The same native object as a number: OpenGL ES texture names fit in 32 bits.
int32_t Texture_GetNativeTextureID(ManagedObject* self)
{
    // The pointer is first read as an integer of pointer width and then cut to 32 bits, so a
    // texture name of 7 held in the pointer arrives in the script as 7.
    return int32_t(reinterpret_cast<intptr_t>(Self(self)->GetNativeTexturePtr()));
}
// A texture made by a script constructor; one that Resize refused goes again at once.
void Texture2D_Internal_Create(ManagedObject* mono, int32_t width, int32_t height, int32_t format, int32_t mipMapped,
                               int32_t linear, void* nativeTexture)
{
    auto* texture = static_cast<Texture2D*>(ProduceObject(Texture2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    texture->ResetToDefaults();
    if (!InitializeScriptTexture2D(*texture, width, height, format, ScriptingBoolToBool(mipMapped),
                                   ScriptingBoolToBool(linear), nativeTexture))
    {
        // The texture is not bound to mono yet, so it can be destroyed here without leaving the
        // managed object pointing at it. This has to precede the raise, which must not return: the
        // binding below would otherwise receive a destroyed texture.
        DestroySingleObject(texture);
        RaiseMirelException("Failed to create texture because of invalid parameters.");
    }
    BindManagedTwin(mono, texture);
}

ManagedObject* Texture2D_get_whiteTexture()
{
    return ObjectToScriptingObject(GetWhiteTexture());
}

// Pixels that cannot be read (not readable, no data, no size) raise rather than answer white.
void Texture2D_INTERNAL_CALL_GetPixelBilinear(ManagedObject* self, float u, float v, ColorRGBAf* colour)
{
    Texture2D* texture = ScriptingObjectToNative<Texture2D>(&self);
    // Checked before the read, so a refused texture raises with its name and colour stays
    // unwritten.
    if (!texture->CheckReadable())
        RaiseMirelException("Texture '%s' is not readable, its pixels can not be read.", texture->GetName());
    *colour = texture->GetPixelBilinear(0, u, v);
}
} // namespace

void RegisterTextureBindings()
{
    RegisterInternalCall("MirelEngine.Texture::Internal_GetWidth", &Texture_Internal_GetWidth);
    RegisterInternalCall("MirelEngine.Texture::Internal_GetHeight", &Texture_Internal_GetHeight);
    RegisterInternalCall("MirelEngine.Texture::set_filterMode", &Texture_set_filterMode);
    RegisterInternalCall("MirelEngine.Texture::get_wrapMode", &Texture_get_wrapMode);
    RegisterInternalCall("MirelEngine.Texture::set_wrapMode", &Texture_set_wrapMode);
    RegisterInternalCall("MirelEngine.Texture::GetNativeTexturePtr", &Texture_GetNativeTexturePtr);
    RegisterInternalCall("MirelEngine.Texture::GetNativeTextureID", &Texture_GetNativeTextureID);
    // The seven types in the name stand in the order of the seven native parameters; the
    // enumeration and both booleans arrive as int32_t.
    RegisterInternalCall("MirelEngine.Texture2D::Internal_Create(MirelEngine.Texture2D,System.Int32,System.Int32,"
                         "MirelEngine.TextureFormat,System.Boolean,System.Boolean,System.IntPtr)",
                         &Texture2D_Internal_Create);
    RegisterInternalCall("MirelEngine.Texture2D::get_whiteTexture", &Texture2D_get_whiteTexture);
    RegisterInternalCall("MirelEngine.Texture2D::INTERNAL_CALL_GetPixelBilinear(MirelEngine.Texture2D,System.Single,"
                         "System.Single,MirelEngine.Color&)",
                         ScriptingNative<&Texture2D_INTERNAL_CALL_GetPixelBilinear>);
}
