#pragma once

#include "Platform/ScriptRuntime/ManagedArray.h"
#include "ScriptAPI/Core/Interop/BoundMember.h"
#include "ScriptAPI/Graphics/Texture.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Math/Rect.h"

#include <algorithm>

// MirelEngine.Texture2D: the script side of the engine's 2D textures: new textures of a size and
// format, the shared white texture that untextured canvas graphics draw with, pixel reads and
// writes of a readable texture, decoding, packing, screen reads and PNG encoding. Each member is
// one internal call or fills defaults for another; the native side checks readability, sizes and
// blocks (a block past the level is refused with its error, nothing written) and raises for a null
// or destroyed texture. Main thread.
namespace MirelEngine
{

enum class TextureFormat : int32_t
{
    Alpha8 = 1,
    ARGB4444 = 2,
    RGB24 = 3,
    RGBA32 = 4,
    ARGB32 = 5,
    RGB565 = 7,
};
MIREL_ENUM(TextureFormat, "MirelEngine", "TextureFormat")
MIREL_ENUM_VALUES(TextureFormat, {"Alpha8", TextureFormat::Alpha8}, {"ARGB4444", TextureFormat::ARGB4444},
                  {"RGB24", TextureFormat::RGB24}, {"RGBA32", TextureFormat::RGBA32},
                  {"ARGB32", TextureFormat::ARGB32}, {"RGB565", TextureFormat::RGB565})

class Texture2D : public Texture
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(Texture2D, Texture, "MirelEngine", "Texture2D")
    using ColorArray = Mirel::ScriptRuntime::ManagedArray<Color>;
    using Color32Array = Mirel::ScriptRuntime::ManagedArray<Color32>;
    using ByteArray = Mirel::ScriptRuntime::ManagedArray<uint8_t>;
    using RectArray = Mirel::ScriptRuntime::ManagedArray<Rect>;
    using TextureArray = System::TypeArrayOf<Texture2D>;

    Texture2D() {}
    // A new ARGB32 texture with mip maps, its colours in sRGB; a size the device cannot hold raises
    // MirelException.
    Texture2D(int32_t width, int32_t height) { s_InternalCreate(this, width, height, 5, 1, 0, nullptr); }
    Texture2D(int32_t width, int32_t height, TextureFormat format, bool mipmap)
    {
        s_InternalCreate(this, width, height, int32_t(format), mipmap ? 1 : 0, 0, nullptr);
    }

    TextureFormat get_format() { return TextureFormat(s_GetFormat(this)); }
    MIREL_METHOD(get_format)
    // Null until the engine made its built-in textures.
    static Ref<Texture2D> get_whiteTexture() { return Ref<Texture2D>::FromObject(s_GetWhiteTexture()); }
    MIREL_METHOD(get_whiteTexture)

    // --- Pixels (first image; MirelException when the texture is not readable) ---

    void SetPixel(int32_t x, int32_t y, Color color)
    {
        s_SetPixel(this, x, y, BindingOf<Mirel::ScriptRuntime::BindingColor>(color));
    }
    Color GetPixel(int32_t x, int32_t y)
    {
        Color colour{};
        s_GetPixel(this, x, y, BindingOf<Mirel::ScriptRuntime::BindingColor>(colour));
        return colour;
    }
    // The colour at normalised (u, v), filtered between its four nearest texels and wrapped or
    // clamped by the wrap mode.
    Color GetPixelBilinear(float u, float v)
    {
        Color colour{};
        s_GetPixelBilinear(this, u, v, BindingOf<Mirel::ScriptRuntime::BindingColor>(colour));
        return colour;
    }
    MIREL_METHOD(SetPixel)
    MIREL_METHOD(GetPixel)
    MIREL_METHOD(GetPixelBilinear)

    // The block's size decides how many colours are read: an array longer than the block is read
    // only as far as the block, a shorter one is refused by the native side.
    void SetPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight, Ref<ColorArray> colors,
                   int32_t miplevel)
    {
        s_SetPixels(this, x, y, blockWidth, blockHeight, colors.Get(), miplevel);
    }
    void SetPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight, Ref<ColorArray> colors)
    {
        SetPixels(x, y, blockWidth, blockHeight, colors, 0);
    }
    // The whole level, its size from the overridable width and height.
    void SetPixels(Ref<ColorArray> colors, int32_t miplevel)
    {
        SetPixels(0, 0, LevelSize(get_width(), miplevel), LevelSize(get_height(), miplevel), colors, miplevel);
    }
    void SetPixels(Ref<ColorArray> colors) { SetPixels(colors, 0); }
    MIREL_METHOD_SIG(SetPixels, void (Texture2D::*)(int32_t, int32_t, int32_t, int32_t, Ref<ColorArray>, int32_t))

    Ref<ColorArray> GetPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight, int32_t miplevel)
    {
        return Ref<ColorArray>::FromObject(s_GetPixels(this, x, y, blockWidth, blockHeight, miplevel));
    }
    Ref<ColorArray> GetPixels(int32_t miplevel)
    {
        return GetPixels(0, 0, LevelSize(get_width(), miplevel), LevelSize(get_height(), miplevel), miplevel);
    }
    Ref<ColorArray> GetPixels() { return GetPixels(0); }
    MIREL_METHOD_SIG(GetPixels, Ref<ColorArray> (Texture2D::*)(int32_t, int32_t, int32_t, int32_t, int32_t))

    Ref<Color32Array> GetPixels32(int32_t miplevel) { return Ref<Color32Array>::FromObject(s_GetPixels32(this, miplevel)); }
    Ref<Color32Array> GetPixels32() { return GetPixels32(0); }
    MIREL_METHOD_SIG(GetPixels32, Ref<Color32Array> (Texture2D::*)(int32_t))

    // --- Whole texture ---

    // Decodes PNG or JPEG bytes into the texture, resizing it; false for bytes that are neither.
    bool LoadImage(Ref<ByteArray> data, bool markNonReadable) { return s_LoadImage(this, data.Get(), markNonReadable ? 1 : 0) != 0; }
    bool LoadImage(Ref<ByteArray> data) { return LoadImage(data, false); }
    MIREL_METHOD_SIG(LoadImage, bool (Texture2D::*)(Ref<ByteArray>, bool))
    // Uploads the changed pixels; with updateMipmaps the smaller levels are made again from the first.
    void Apply(bool updateMipmaps, bool makeNoLongerReadable)
    {
        s_Apply(this, updateMipmaps ? 1 : 0, makeNoLongerReadable ? 1 : 0);
    }
    void Apply() { Apply(true, false); }
    MIREL_METHOD_SIG(Apply, void (Texture2D::*)(bool, bool))
    bool Resize(int32_t width, int32_t height) { return s_ResizeWH(this, width, height) != 0; }
    MIREL_METHOD(Resize)
    // The textures' places in this texture made an atlas, null when packing failed.
    Ref<RectArray> PackTextures(Ref<TextureArray> textures, int32_t padding, int32_t maximumAtlasSize,
                                bool makeNoLongerReadable)
    {
        return Ref<RectArray>::FromObject(
            s_PackTextures(this, textures.Get(), padding, maximumAtlasSize, makeNoLongerReadable ? 1 : 0));
    }
    MIREL_METHOD(PackTextures)
    // The active render target's pixels of the rectangle into this texture at (destX, destY).
    void ReadPixels(Rect source, int32_t destX, int32_t destY, bool recalculateMipMaps)
    {
        s_ReadPixels(this, BindingOf<Mirel::ScriptRuntime::BindingRect>(source), destX, destY,
                     recalculateMipMaps ? 1 : 0);
    }
    void ReadPixels(Rect source, int32_t destX, int32_t destY) { ReadPixels(source, destX, destY, true); }
    MIREL_METHOD_SIG(ReadPixels, void (Texture2D::*)(Rect, int32_t, int32_t, bool))
    Ref<ByteArray> EncodeToPNG() { return Ref<ByteArray>::FromObject(s_EncodeToPNG(this)); }
    MIREL_METHOD(EncodeToPNG)

    // A level's size along one axis: halved per level, never below 1.
    static int32_t LevelSize(int32_t size, int32_t miplevel)
    {
        const int32_t shift = std::clamp(miplevel, 0, 31);
        return std::max(1, size >> shift);
    }

private:
    using O = System::Object;
    using A = System::Array;
    using BColor = Mirel::ScriptRuntime::BindingColor;

public:
    MIREL_BOUND_MEMBER(s_InternalCreate, void(O*, int32_t, int32_t, int32_t, int32_t, int32_t, void*),
                       "MirelEngine.Texture2D::Internal_Create(MirelEngine.Texture2D,System.Int32,System.Int32,"
                       "MirelEngine.TextureFormat,System.Boolean,System.Boolean,System.IntPtr)");
    MIREL_BOUND_MEMBER(s_GetFormat, int32_t(O*), "MirelEngine.Texture2D::get_format()");
    MIREL_BOUND_MEMBER(s_GetWhiteTexture, O*(), "MirelEngine.Texture2D::get_whiteTexture()");
    MIREL_BOUND_MEMBER(s_SetPixel, void(O*, int32_t, int32_t, const BColor*),
                       "MirelEngine.Texture2D::INTERNAL_CALL_SetPixel(MirelEngine.Texture2D,System.Int32,"
                       "System.Int32,MirelEngine.Color&)");
    MIREL_BOUND_MEMBER(s_GetPixel, void(O*, int32_t, int32_t, BColor*),
                       "MirelEngine.Texture2D::INTERNAL_CALL_GetPixel(MirelEngine.Texture2D,System.Int32,"
                       "System.Int32,MirelEngine.Color&)");
    MIREL_BOUND_MEMBER(
        s_GetPixelBilinear, void(O*, float, float, BColor*),
        "MirelEngine.Texture2D::INTERNAL_CALL_GetPixelBilinear(MirelEngine.Texture2D,System.Single,System.Single,MirelEngine.Color&)");
    MIREL_BOUND_MEMBER(s_SetPixels, void(O*, int32_t, int32_t, int32_t, int32_t, A*, int32_t),
                       "MirelEngine.Texture2D::SetPixels(System.Int32,System.Int32,System.Int32,System.Int32,"
                       "MirelEngine.Color[],System.Int32)");
    MIREL_BOUND_MEMBER(s_GetPixels, A*(O*, int32_t, int32_t, int32_t, int32_t, int32_t),
                       "MirelEngine.Texture2D::GetPixels(System.Int32,System.Int32,System.Int32,System.Int32,"
                       "System.Int32)");
    MIREL_BOUND_MEMBER(s_GetPixels32, A*(O*, int32_t), "MirelEngine.Texture2D::GetPixels32(System.Int32)");
    MIREL_BOUND_MEMBER(s_LoadImage, int32_t(O*, A*, int32_t),
                       "MirelEngine.Texture2D::LoadImage(System.Byte[],System.Boolean)");
    MIREL_BOUND_MEMBER(s_Apply, void(O*, int32_t, int32_t), "MirelEngine.Texture2D::Apply(System.Boolean,System.Boolean)");
    MIREL_BOUND_MEMBER(s_ResizeWH, int32_t(O*, int32_t, int32_t),
                       "MirelEngine.Texture2D::Internal_ResizeWH(System.Int32,System.Int32)");
    MIREL_BOUND_MEMBER(s_PackTextures, A*(O*, A*, int32_t, int32_t, int32_t),
                       "MirelEngine.Texture2D::PackTextures(MirelEngine.Texture2D[],System.Int32,System.Int32,"
                       "System.Boolean)");
    MIREL_BOUND_MEMBER(s_ReadPixels, void(O*, const Mirel::ScriptRuntime::BindingRect*, int32_t, int32_t, int32_t),
                       "MirelEngine.Texture2D::INTERNAL_CALL_ReadPixels(MirelEngine.Texture2D,MirelEngine.Rect&,"
                       "System.Int32,System.Int32,System.Boolean)");
    MIREL_BOUND_MEMBER(s_EncodeToPNG, A*(O*), "MirelEngine.Texture2D::EncodeToPNG()");
};

} // namespace MirelEngine
