/*
 * Implements the script side of textures in three groups: properties shared by all textures, pixel
 * work on Texture2D, and render textures with their temporary pool. Self, ReadableSelf and
 * RenderSelf resolve the receiver for the groups; ReadableSelf also refuses a texture whose pixels
 * scripts may not touch. The two create calls make a native object and bind it to the managed one
 * that is being constructed, and later calls find it through that link. Pixel data moves directly
 * between managed arrays and the texture where the size is known beforehand, so element types must
 * match the managed layout.
 */
#include "Runtime/Mono/InternalCalls/Graphics/TextureBindings.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Image/ImageSize.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ManagedTwins.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingValueTypes.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempBufferPool.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureImageLoading.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
// Resolves to the base class, so the calls built on it accept 2D and render textures alike.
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
    // The step through intptr_t is needed because a pointer cannot be cast straight to a narrower
    // integer; on a 64-bit build the upper half is dropped.
    return int32_t(reinterpret_cast<intptr_t>(Self(self)->GetNativeTexturePtr()));
}
// A texture made by a script constructor; one that Resize refused goes again at once. A native
// texture is adopted only when it names a texture of the device's current context.
void Texture2D_Internal_Create(ManagedObject* mono, int32_t width, int32_t height, int32_t format, int32_t mipMapped,
                               int32_t linear, void* nativeTexture)
{
    auto* texture =
        static_cast<Texture2D*>(ProduceObject(Texture2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    // Defaults go in before the script's values, which would otherwise be overwritten by them.
    texture->ResetToDefaults();
    const GfxDevice* device = GetGfxDevicePtr();
    // No pointer means there is nothing to adopt, which is fine. A pointer without a device cannot
    // be checked, so it counts as unknown and creation fails.
    const bool nativeKnown =
        nativeTexture == nullptr || (device != nullptr && device->IsKnownNativeTexture(nativeTexture));
    // The order matters: an unknown native texture stops the test here and never reaches the
    // initialization.
    if (!nativeKnown || !InitializeScriptTexture2D(*texture, width, height, format, ScriptingBoolToBool(mipMapped),
                                                   ScriptingBoolToBool(linear), nativeTexture))
    {
        // Must come before the raise, which does not return. No managed object is bound yet, so
        // nothing else would release the texture.
        DestroySingleObject(texture);
        RaiseMirelException("Failed to create texture because of invalid parameters.");
    }
    // Reached only on success, so a failed constructor never leaves its managed object tied to a
    // destroyed texture.
    BindManagedTwin(mono, texture);
}

ManagedObject* Texture2D_get_whiteTexture()
{
    return ObjectToScriptingObject(GetWhiteTexture());
}

constexpr const char* kNotReadableMessage =
    "Texture '%s' is not readable, the texture memory can not be accessed from scripts. You can make the texture "
    "readable in the Texture Import Settings.";

// The 2D texture behind self, whose pixels scripts may touch; MirelException naming it otherwise.
Texture2D* ReadableSelf(ManagedObject* self)
{
    // The conversion raises first for a null or destroyed object, so IsReadable and GetName run on
    // a live texture.
    Texture2D* texture = ScriptingObjectToNative<Texture2D>(&self);
    if (!texture->IsReadable())
        RaiseMirelException(kNotReadableMessage, texture->GetName());
    return texture;
}

// Pixels that cannot be read (not readable, no data, no size) raise rather than answer white.
void Texture2D_INTERNAL_CALL_GetPixelBilinear(ManagedObject* self, float u, float v, ColorRGBAf* colour)
{
    Texture2D* texture = ReadableSelf(self);
    // ReadableSelf has tested only the readable flag; this also catches a texture that may be read
    // but holds no pixels. The colour stays unwritten if either test raises.
    if (!texture->CheckReadable())
        RaiseMirelException("Texture '%s' is not readable, its pixels can not be read.", texture->GetName());
    *colour = texture->GetPixelBilinear(0, u, v);
}

// The format of the pixels, else the recorded one; ARGB32 when neither says.
int32_t Texture2D_get_format(ManagedObject* self)
{
    // No readable check here, so the format of any live 2D texture can be asked for; -1 is the
    // answer that stands for no known format.
    const int32_t format = ScriptingObjectToNative<Texture2D>(&self)->GetFormat();
    return format == -1 ? kTexFormatARGB32 : format;
}

void Texture2D_INTERNAL_CALL_SetPixel(ManagedObject* self, int32_t x, int32_t y, const ColorRGBAf* colour)
{
    // The coordinates are passed on as given; any treatment of values outside the texture is left
    // to SetPixel.
    ReadableSelf(self)->SetPixel(0, x, y, *colour);
}

void Texture2D_INTERNAL_CALL_GetPixel(ManagedObject* self, int32_t x, int32_t y, ColorRGBAf* colour)
{
    *colour = ReadableSelf(self)->GetPixel(0, x, y);
}

void Texture2D_SetPixels(ManagedObject* self, int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight,
                         ScriptingArray* colours, int32_t mip)
{
    Texture2D* texture = ReadableSelf(self);
    // A null array counts as an empty one. The element pointer is taken only when there is an
    // element 0 to point at.
    const int32_t count = colours != nullptr ? GetScriptingArrayLength(colours) : 0;
    const auto* elements =
        count > 0 ? static_cast<const ColorRGBAf*>(ScriptingArrayElementPtr(colours, 0, sizeof(ColorRGBAf))) : nullptr;
    // The count goes along because the block size and the array length are chosen separately by
    // the script: a 4 by 4 block covers 16 colours, whatever the array holds.
    texture->SetPixels(x, y, blockWidth, blockHeight, elements, count, mip, 0);
}

// The block formats that LoadImage compresses again after decoding.
bool IsRecompressedFormat(int32_t format)
{
    // Both ends are included: 10, 11 and 12 match, 9 and 13 do not.
    return format >= 10 && format <= 12;
}

int32_t Texture2D_LoadImage(ManagedObject* self, ScriptingArray* bytes, int32_t markNonReadable)
{
    Texture2D* texture = ScriptingObjectToNative<Texture2D>(&self);
    // Null and empty input both become a null pointer with length 0, so the loader has one form of
    // "no data" to deal with.
    const int32_t length = bytes != nullptr ? GetScriptingArrayLength(bytes) : 0;
    const auto* data = length > 0 ? static_cast<const uint8_t*>(ScriptingArrayElementPtr(bytes, 0, 1)) : nullptr;
    // The format is read before the loader starts, so the choice to compress again follows the
    // format the texture had when the script called.
    return BoolToScriptingBool(LoadImage(*texture, data, size_t(length), IsRecompressedFormat(texture->GetFormat()),
                                         ScriptingBoolToBool(markNonReadable)));
}

// The element count of a block, or -1 for a block no array can hold.
int32_t BlockElementCount(int32_t width, int32_t height)
{
    // Multiplied in 64 bits, because 65536 by 65536 is 4294967296, which would wrap to 0 in 32
    // bits and pass for an empty block.
    const int64_t count = int64_t(width) * int64_t(height);
    // The signs are tested one by one, since the product hides them: -2 by -3 gives 6, which looks
    // like a valid count.
    return width < 0 || height < 0 || count > INT32_MAX ? -1 : int32_t(count);
}

ScriptingArray* Texture2D_GetPixels(ManagedObject* self, int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight,
                                    int32_t mip)
{
    Texture2D* texture = ReadableSelf(self);
    const int32_t count = BlockElementCount(blockWidth, blockHeight);
    // An impossible block (-1) is given an array of length 0, so the script receives an empty
    // array here and not null.
    ScriptingArray* colours =
        ScriptingArrayNew(GetCommonScriptingClasses().color, sizeof(ColorRGBAf), count < 0 ? 0 : count);
    // Skipped for an empty array, which has no first element to write to. Otherwise the texture
    // fills the managed array in place, with no buffer in between.
    if (count > 0)
        texture->GetPixels(x, y, blockWidth, blockHeight, mip,
                           static_cast<ColorRGBAf*>(ScriptingArrayElementPtr(colours, 0, sizeof(ColorRGBAf))), 0);
    return colours;
}

// One array of the level's size, filled by one copy; returned even when the fill failed.
ScriptingArray* Texture2D_GetPixels32(ManagedObject* self, int32_t mip)
{
    Texture2D* texture = ReadableSelf(self);
    // A negative count means that the level has no pixels to offer; the script then gets null,
    // where GetPixels would give an empty array.
    const int32_t count = GetScriptPixels32Count(*texture, mip);
    if (count < 0)
        return nullptr;
    // The same count sizes the array and is passed as the capacity for the fill, so the two must
    // not drift apart.
    ScriptingArray* colours = ScriptingArrayNew(GetCommonScriptingClasses().color32, sizeof(ColorRGBA32), count);
    texture->GetPixels32(mip, static_cast<ColorRGBA32*>(ScriptingArrayElementPtr(colours, 0, sizeof(ColorRGBA32))),
                         count);
    return colours;
}

void Texture2D_Apply(ManagedObject* self, int32_t updateMipmaps, int32_t makeNoLongerReadable)
{
    // The readable check comes first, so calling Apply on a texture that has already given up its
    // readable state raises and does not upload.
    ReadableSelf(self)->ApplyWithOptions(ScriptingBoolToBool(updateMipmaps), ScriptingBoolToBool(makeNoLongerReadable));
}

int32_t Texture2D_Internal_ResizeWH(ManagedObject* self, int32_t width, int32_t height)
{
    Texture2D* texture = ReadableSelf(self);
    // Resizing keeps the current format and the presence of mip maps. Without a known format it
    // falls back to ARGB32, the same answer that get_format gives.
    const int32_t format = texture->GetFormat() == -1 ? kTexFormatARGB32 : texture->GetFormat();
    // A refused size is reported to the script as false; it does not raise as the constructor
    // does.
    return BoolToScriptingBool(texture->ResizeChecked(width, height, format, texture->HasMipMaps()));
}

// The textures' rectangles in the atlas, null when packing failed. Entries that are null, destroyed
// or not readable get an empty rectangle.
ScriptingArray* Texture2D_PackTextures(ManagedObject* self, ScriptingArray* textures, int32_t padding,
                                       int32_t maximumAtlasSize, int32_t makeNoLongerReadable)
{
    Texture2D* atlas = ScriptingObjectToNative<Texture2D>(&self);
    // A null array raises here, unlike the pixel calls above, which treat it as empty.
    const int32_t count = GetScriptingArrayLength(RaiseIfNullArgument(textures));
    // One slot per input, filled by index, so rectangle i always belongs to texture i; an entry
    // that does not resolve stays null and is not removed.
    std::vector<Texture2D*> natives(size_t(count), nullptr);
    for (int32_t i = 0; i < count; ++i)
        natives[size_t(i)] = ScriptingObjectToNativeOrNull<Texture2D>(ScriptingArrayGetObject(textures, i));
    // Allocated before packing because the packer writes straight into it. If packing fails, the
    // array is simply not returned and is left to the garbage collector.
    ScriptingArray* rects = ScriptingArrayNew(GetCommonScriptingClasses().rect, sizeof(Rectf), count);
    Rectf* out = count > 0 ? static_cast<Rectf*>(ScriptingArrayElementPtr(rects, 0, sizeof(Rectf))) : nullptr;
    if (!ScriptPackTextures(*atlas, natives.data(), count, padding, maximumAtlasSize,
                            ScriptingBoolToBool(makeNoLongerReadable), out))
        return nullptr;
    return rects;
}

void Texture2D_INTERNAL_CALL_ReadPixels(ManagedObject* self, const Rectf* source, int32_t destX, int32_t destY,
                                        int32_t recalculateMipMaps)
{
    Texture2D* texture = ReadableSelf(self);
    // This global flag is tested after the readable check and before any pixel is copied; 0 means
    // that reading is refused.
    if (ScreenReadAllowed == 0)
        RaiseSecurityException("Reading from the screen is not allowed when you have used a downloaded texture "
                               "without proper crossdomain.xml authorization");
    // The casts cut the rectangle's fractions off toward zero, so an x of 10.9 reads from column
    // 10 and a width of 63.5 reads 63 columns.
    ScriptReadPixels(*texture, int32_t(source->x), int32_t(source->y), int32_t(source->width), int32_t(source->height),
                     destX, destY, ScriptingBoolToBool(recalculateMipMaps));
}

// Prefers the class that the manager already holds. The search by name is the fallback, both when
// there is no manager yet and when its entry is null.
RuntimeClass* ByteClass()
{
    const MonoManager* manager = GetMonoManager();
    RuntimeClass* byteClass = manager != nullptr ? manager->GetCoreScriptingClasses().byte : nullptr;
    return byteClass != nullptr ? byteClass : FindClassInAssemblies("System", "Byte");
}

ScriptingArray* Texture2D_EncodeToPNG(ManagedObject* self)
{
    Texture2D* texture = ReadableSelf(self);
    // The encoded size is known only once the encoder has finished, so the bytes collect in a
    // native buffer first and the managed array is then made to fit.
    dynamic_array<uint8_t> encoded(kMemDynamicArray);
    // A failed encode gives the script null, not an exception.
    if (!texture->EncodeToPNG(encoded))
        return nullptr;
    ScriptingArray* bytes = ScriptingArrayNew(ByteClass(), 1, int32_t(encoded.size()));
    // An empty result still returns an array, but there is no first element to copy to.
    if (!encoded.empty())
        std::memcpy(ScriptingArrayElementPtr(bytes, 0, 1), encoded.data(), encoded.size());
    return bytes;
}

// --- Render textures ---

RenderTexture* RenderSelf(ManagedObject* self)
{
    // The receiver must be a RenderTexture. There is no readable check, as these calls deal with
    // settings and not with pixels.
    return ScriptingObjectToNative<RenderTexture>(&self);
}

// No depth buffer for 0 bits or less, the 16-bit format up to 16, the deeper one beyond.
int32_t DepthFormatFromBits(int32_t bits)
{
    // So -1 and 0 give 0, 16 gives 1, and 24 or 32 gives 2.
    return bits <= 0 ? 0 : bits <= 16 ? 1 : 2;
}

// Takes no size or format, so it has nothing to refuse and no failure path; those values can be
// set afterwards through Internal_SetWidth, Internal_SetHeight, set_depth and set_format.
void RenderTexture_Internal_CreateRenderTexture(ManagedObject* mono)
{
    auto* texture =
        static_cast<RenderTexture*>(ProduceObject(RenderTexture::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    texture->SetCreatedFromScript(true);
    texture->ResetToDefaults();
    // Bound before the final initialization, whereas Texture2D binds last because its creation can
    // still be refused.
    BindManagedTwin(mono, texture);
    texture->InitializeAfterLoad(4);
}

// Pooled textures asked for from scripts are marked as made by scripts.
constexpr uint32_t kScriptTempBufferOptions = TempBufferPool::kCreateLazily;

// Only the depth needs translating, from bits to the engine's format number; the other values go
// to the pool as the script gave them. The buffer belongs to the pool, and ReleaseTemporary is how
// a script gives it back.
ManagedObject* RenderTexture_GetTemporary(int32_t width, int32_t height, int32_t depthBuffer, int32_t format,
                                          int32_t readWrite, int32_t antiAliasing)
{
    return ObjectToScriptingObject(GetTempBufferPool().GetTempBuffer(width, height, DepthFormatFromBits(depthBuffer),
                                                                     format, kScriptTempBufferOptions, readWrite,
                                                                     antiAliasing));
}

void RenderTexture_ReleaseTemporary(ManagedObject* texture)
{
    // A null or destroyed texture does not raise here; it reaches the pool as a null pointer.
    GetTempBufferPool().ReleaseTempBuffer(ScriptingObjectToNativeOrNull<RenderTexture>(texture));
}

int32_t RenderTexture_Internal_GetWidth(ManagedObject* self)
{
    return RenderSelf(self)->GetWidth();
}

int32_t RenderTexture_Internal_GetHeight(ManagedObject* self)
{
    return RenderSelf(self)->GetHeight();
}

void RenderTexture_Internal_SetWidth(ManagedObject* self, int32_t width)
{
    RenderSelf(self)->SetWidth(width);
}

void RenderTexture_Internal_SetHeight(ManagedObject* self, int32_t height)
{
    RenderSelf(self)->SetHeight(height);
}

void RenderTexture_Internal_SetSRGBReadWrite(ManagedObject* self, int32_t sRGB)
{
    RenderSelf(self)->SetSRGBReadWrite(ScriptingBoolToBool(sRGB));
}

void RenderTexture_set_depth(ManagedObject* self, int32_t bits)
{
    // The exact bit count is lost in the conversion: 24 and 32 store the same format, as do all
    // values from 1 to 16.
    RenderSelf(self)->SetDepthFormat(DepthFormatFromBits(bits));
}

int32_t RenderTexture_get_format(ManagedObject* self)
{
    return RenderSelf(self)->GetColorFormat();
}

void RenderTexture_set_format(ManagedObject* self, int32_t format)
{
    RenderSelf(self)->SetColorFormat(format);
}

ManagedObject* RenderTexture_get_active()
{
    return ObjectToScriptingObject(RenderTexture::GetActive(0));
}

// Null (or a destroyed texture) binds the back buffer.
void RenderTexture_set_active(ManagedObject* texture)
{
    // The OrNull conversion is what makes null usable as a request; RenderSelf would raise before
    // the back buffer could be bound.
    RenderTexture::BindAsRenderTarget(ScriptingObjectToNativeOrNull<RenderTexture>(texture), 0, -1, 0);
}
} // namespace

// Most entries give only class and method name, with no parameter list, so one C++ function
// answers for that name and its parameters must match the managed declaration. Functions that take
// a ColorRGBAf or Rectf pointer are registered through the ScriptingNative wrapper, the rest by
// plain address. A new call of that kind should follow the same pattern.
void RegisterTextureBindings()
{
    RegisterInternalCall("MirelEngine.Texture::Internal_GetWidth", &Texture_Internal_GetWidth);
    RegisterInternalCall("MirelEngine.Texture::Internal_GetHeight", &Texture_Internal_GetHeight);
    RegisterInternalCall("MirelEngine.Texture::set_filterMode", &Texture_set_filterMode);
    RegisterInternalCall("MirelEngine.Texture::get_wrapMode", &Texture_get_wrapMode);
    RegisterInternalCall("MirelEngine.Texture::set_wrapMode", &Texture_set_wrapMode);
    RegisterInternalCall("MirelEngine.Texture::GetNativeTexturePtr", &Texture_GetNativeTexturePtr);
    RegisterInternalCall("MirelEngine.Texture::GetNativeTextureID", &Texture_GetNativeTextureID);
    RegisterInternalCall("MirelEngine.Texture2D::Internal_Create(MirelEngine.Texture2D,System.Int32,System.Int32,"
                         "MirelEngine.TextureFormat,System.Boolean,System.Boolean,System.IntPtr)",
                         &Texture2D_Internal_Create);
    RegisterInternalCall("MirelEngine.Texture2D::get_whiteTexture", &Texture2D_get_whiteTexture);
    RegisterInternalCall("MirelEngine.Texture2D::INTERNAL_CALL_GetPixelBilinear(MirelEngine.Texture2D,System.Single,"
                         "System.Single,MirelEngine.Color&)",
                         ScriptingNative<&Texture2D_INTERNAL_CALL_GetPixelBilinear>);
    RegisterInternalCall("MirelEngine.Texture2D::get_format", &Texture2D_get_format);
    RegisterInternalCall("MirelEngine.Texture2D::INTERNAL_CALL_SetPixel",
                         ScriptingNative<&Texture2D_INTERNAL_CALL_SetPixel>);
    RegisterInternalCall("MirelEngine.Texture2D::INTERNAL_CALL_GetPixel",
                         ScriptingNative<&Texture2D_INTERNAL_CALL_GetPixel>);
    RegisterInternalCall("MirelEngine.Texture2D::SetPixels", &Texture2D_SetPixels);
    RegisterInternalCall("MirelEngine.Texture2D::LoadImage", &Texture2D_LoadImage);
    RegisterInternalCall("MirelEngine.Texture2D::GetPixels", &Texture2D_GetPixels);
    RegisterInternalCall("MirelEngine.Texture2D::GetPixels32", &Texture2D_GetPixels32);
    RegisterInternalCall("MirelEngine.Texture2D::Apply", &Texture2D_Apply);
    RegisterInternalCall("MirelEngine.Texture2D::Internal_ResizeWH", &Texture2D_Internal_ResizeWH);
    RegisterInternalCall("MirelEngine.Texture2D::PackTextures", &Texture2D_PackTextures);
    RegisterInternalCall("MirelEngine.Texture2D::INTERNAL_CALL_ReadPixels",
                         ScriptingNative<&Texture2D_INTERNAL_CALL_ReadPixels>);
    RegisterInternalCall("MirelEngine.Texture2D::EncodeToPNG", &Texture2D_EncodeToPNG);
    RegisterInternalCall("MirelEngine.RenderTexture::Internal_CreateRenderTexture",
                         &RenderTexture_Internal_CreateRenderTexture);
    RegisterInternalCall("MirelEngine.RenderTexture::GetTemporary", &RenderTexture_GetTemporary);
    RegisterInternalCall("MirelEngine.RenderTexture::ReleaseTemporary", &RenderTexture_ReleaseTemporary);
    // These sit beside the Texture entries of the same method name without clashing, because the
    // class is part of the registered name.
    RegisterInternalCall("MirelEngine.RenderTexture::Internal_GetWidth", &RenderTexture_Internal_GetWidth);
    RegisterInternalCall("MirelEngine.RenderTexture::Internal_GetHeight", &RenderTexture_Internal_GetHeight);
    RegisterInternalCall("MirelEngine.RenderTexture::Internal_SetWidth", &RenderTexture_Internal_SetWidth);
    RegisterInternalCall("MirelEngine.RenderTexture::Internal_SetHeight", &RenderTexture_Internal_SetHeight);
    RegisterInternalCall("MirelEngine.RenderTexture::Internal_SetSRGBReadWrite",
                         &RenderTexture_Internal_SetSRGBReadWrite);
    RegisterInternalCall("MirelEngine.RenderTexture::set_depth", &RenderTexture_set_depth);
    RegisterInternalCall("MirelEngine.RenderTexture::get_format", &RenderTexture_get_format);
    RegisterInternalCall("MirelEngine.RenderTexture::set_format", &RenderTexture_set_format);
    RegisterInternalCall("MirelEngine.RenderTexture::get_active", &RenderTexture_get_active);
    RegisterInternalCall("MirelEngine.RenderTexture::set_active", &RenderTexture_set_active);
}
