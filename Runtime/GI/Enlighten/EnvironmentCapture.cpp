/*
 * RenderGIEnvironment picks one of three fillers from the render settings' ambient. The skybox and
 * trilight fillers build one image per face and pass it to StoreEnvironmentFace, which converts it
 * to linear floats, while the flat filler writes linear texels straight into the buffer. The view
 * matrices, the skybox passes and the buffer offsets are all indexed by the same face number, so a
 * change to the face order has to reach each of them. Nothing is kept from one call to the next.
 */
#include "Runtime/GI/Enlighten/EnvironmentCapture.h"

#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/Camera/Drawing/DeviceFrameScope.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Image/ImageBuffer.h"
#include "Runtime/Image/ImageSize.h"
#include "Runtime/Image/PixelAccess.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Misc/ColorSpace.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempBufferPool.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cstring>

namespace
{
// A mode other than these two takes the flat fill, and so does the skybox mode when no skybox
// material is set.
constexpr int32_t kAmbientSkybox = 0;
constexpr int32_t kAmbientTrilight = 1;
// Render-texture formats: they index the capabilities' support table and go to the buffer pool.
// They are not interchangeable with the kTexFormat values that the read-back images use.
constexpr int32_t kRenderTextureARGB32 = 0;
constexpr int32_t kRenderTextureARGBHalf = 2;
constexpr int32_t kFaceCount = 6;

// Rows right, up and the negated viewing direction of each face.
constexpr float kFaceRows[kFaceCount][3][3] = {
    {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}, {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}},  {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
    {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},   {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}, {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
};
// Indexed by face number: face 0 (+X) draws with pass 2, face 4 (+Z) with pass 0.
constexpr int32_t kFaceSkyboxPass[kFaceCount] = {2, 3, 4, 5, 0, 1};

// Clamping comes first, so a colour pushed above 1 by the intensity saturates instead of
// overflowing the byte. Adding 0.5 rounds to nearest: 0.5 gives 128, and 1.0 gives 255.5, cut to
// 255.
uint8_t ToByte(float value)
{
    return uint8_t(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// The intensity is applied to the gamma colour before the conversion to linear, as in the other
// two fillers. Alpha is scaled but not converted.
void FillFlat(int32_t size, float* buffer, const RenderSettings& settings)
{
    const ColorRGBAf& sky = settings.GetAmbientSkyColor();
    const float intensity = settings.GetAmbientIntensity();
    const float colour[4] = {GammaToLinear(sky.r * intensity), GammaToLinear(sky.g * intensity),
                             GammaToLinear(sky.b * intensity), sky.a * intensity};
    // Widened before multiplying. A size of 8 gives 384 texels of 16 bytes, 6144 bytes in all,
    // which the caller's buffer must hold.
    const size_t texels = size_t(kFaceCount) * size_t(size) * size_t(size);
    for (size_t i = 0; i < texels; ++i)
        std::memcpy(buffer + i * 4, colour, sizeof(colour));
}

void FillTrilight(int32_t size, float* buffer, const RenderSettings& settings)
{
    const float intensity = settings.GetAmbientIntensity();
    ImageBuffer image;
    image.Allocate(size, size, kTexFormatARGB32);
    for (int32_t face = 0; face < kFaceCount; ++face)
    {
        // Face 2 (+Y) takes the sky colour, face 3 (-Y) the ground colour and the four side faces
        // the equator colour.
        const ColorRGBAf& colour = face == 2   ? settings.GetAmbientSkyColor()
                                   : face == 3 ? settings.GetAmbientGroundColor()
                                               : settings.GetAmbientEquatorColor();
        // Bytes in A, R, G, B order, the layout StoreEnvironmentFace expects when it skips the
        // first byte of each texel.
        const uint8_t texel[4] = {ToByte(colour.a * intensity), ToByte(colour.r * intensity),
                                  ToByte(colour.g * intensity), ToByte(colour.b * intensity)};
        for (int32_t y = 0; y < size; ++y)
            for (int32_t x = 0; x < size; ++x)
                std::memcpy(image.GetRowPtr(y) + x * 4, texel, 4);
        // The scale is 1 because the bytes already contain the intensity; passing it here would
        // apply it twice.
        StoreEnvironmentFace(buffer, 1.0f, image, face);
    }
    image.FreePixels();
}

// The direction towards the sun: the render settings' sun, else the main directional light.
Vector3f SunDirection(const RenderSettings& settings)
{
    const Light* sun = settings.GetSun();
    if (sun == nullptr)
        if (const LightManager* lights = GetLightManager())
            sun = lights->FindMainDirectionalLight(false);
    // A missing light, object or transform ends in the fixed direction (0, 0, -1), so the skybox
    // still renders without a sun.
    const GameObject* object = sun != nullptr ? sun->GetGameObjectPtr() : nullptr;
    const Transform* transform = object != nullptr ? object->GetTransformPtr() : nullptr;
    return transform != nullptr ? transform->TransformDirection(Vector3f(0, 0, -1)) : Vector3f(0, 0, -1);
}

// Each return of false comes before the target is bound and before the first face is stored.
bool CaptureSkybox(int32_t size, float* buffer, const RenderSettings& settings, Mirel::Material& sky)
{
    const GraphicsCapabilities& caps = GetGraphicsCaps();
    GfxDevice* devicePtr = GetGfxDevicePtr();
    if (!caps.supportsRenderTextures || devicePtr == nullptr)
        return false;
    GfxDevice& device = *devicePtr;
    // Lives until the function returns, so the draws, the read-backs and the restoring of state
    // all happen inside the device frame.
    FrameScope frame(device);
    if (!device.IsValidState())
        return false;

    TempBufferPool& pool = GetTempBufferPool();
    RenderTexture* target = nullptr;
    int32_t imageFormat = kTexFormatARGB32;
    // The half-float target is preferred because it keeps sky values above 1, which 8 bits would
    // cut off. The image format has to follow the target chosen, since it decides how
    // StoreEnvironmentFace reads the texels.
    if (caps.renderTextureFormatSupport[kRenderTextureARGBHalf])
    {
        target = pool.GetTempBuffer(size, size, 1, kRenderTextureARGBHalf, 0, 0, 1);
        imageFormat = kTexFormatARGBFloat;
    }
    if (target == nullptr)
    {
        target = pool.GetTempBuffer(size, size, 1, kRenderTextureARGB32, 0, 0, 1);
        // Set again because the half-float attempt may have changed it before the pool returned
        // nothing.
        imageFormat = kTexFormatARGB32;
    }
    if (target == nullptr)
        return false;

    // What a camera's render would set again: the target, the viewport, the sRGB write and the
    // winding. The built-in light values and the matrices are left for the next camera.
    RenderTexture* savedTarget = RenderTexture::GetActive(0);
    const RectInt savedViewport = device.GetViewport();
    const bool savedSRGBWrite = device.GetSRGBWrite();
    ImageBuffer image;
    image.Allocate(size, size, imageFormat);
    RenderTexture::BindAsRenderTarget(target, 0, -1, 0);
    device.SetInvertCulling(true);

    // With 90 degrees and an aspect of 1, each face covers exactly its side of the cube, so the
    // six meet without gaps or overlap.
    Matrix4x4f projection;
    projection.SetPerspective(90.0f, 1.0f, 0.1f, 10.0f);
    device.SetProjectionMatrix(projection);
    const Vector3f toSun = SunDirection(settings);
    // A w of 0 marks a direction rather than a position.
    device.GetBuiltinParamValues().SetVector("_WorldSpaceLightPos0", toSun.x, toSun.y, toSun.z, 0);
    device.GetBuiltinParamValues().SetVector("_LightColor0", 0, 0, 0, 0);

    Shader* shader = sky.GetShader();
    const Corvan::RuntimeShader* tree = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    // Passes 0 to 5 are asked for by index only when the material has exactly six; any other
    // skybox is drawn over a sphere.
    const bool sixPasses = tree != nullptr && tree->GetSubShaderCount() > 0 && sky.GetPassCount() == 6;
    for (int32_t face = 0; face < kFaceCount; ++face)
    {
        Matrix4x4f view;
        GetEnvironmentFaceViewMatrix(face, view.GetPtr());
        device.SetViewMatrix(view);
        Matrix4x4f identity;
        identity.SetIdentity();
        device.SetWorldMatrix(identity);
        // One target serves all six faces, so the previous face's colour and depth must go before
        // the next is drawn.
        device.Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
        if (sixPasses)
            DrawSkyboxCubeFace(sky, GetEnvironmentFaceSkyboxPass(face));
        else
            DrawSkyboxOverSphere(sky);
        // Read back and stored inside the loop, because the next face overwrites both the target
        // and the image.
        device.ReadbackImage(image, 0, 0, size, size, 0, 0);
        // Brings the rows into the same order on devices that read back upside down, so a face is
        // stored alike everywhere.
        if (!caps.readBackIsUpright)
            image.FlipVertically();
        StoreEnvironmentFace(buffer, settings.GetAmbientIntensity(), image, face);
    }

    device.SetInvertCulling(false);
    // The earlier target is bound again before the temporary one returns to the pool, so a
    // released texture is not left as the active target.
    RenderTexture::BindAsRenderTarget(savedTarget, 0, -1, 0);
    device.SetViewport(savedViewport);
    device.SetSRGBWrite(savedSRGBWrite);
    pool.ReleaseTempBuffer(target);
    image.FreePixels();
    return true;
}
} // namespace

bool RenderGIEnvironment(int32_t size, float* buffer)
{
    const RenderSettings* settings = GetRenderSettings();
    if (buffer == nullptr || settings == nullptr || size <= 0)
        return false;
    const int32_t mode = settings->GetAmbientMode();
    Mirel::Material* sky = mode == kAmbientSkybox ? settings->GetSkyboxMaterial() : nullptr;
    // A failed capture is reported, not replaced by the flat colour; UpdateEnvironment then
    // removes the environment from the solver.
    if (sky != nullptr)
        return CaptureSkybox(size, buffer, *settings, *sky);
    if (mode == kAmbientTrilight)
        FillTrilight(size, buffer, *settings);
    else
        FillFlat(size, buffer, *settings);
    return true;
}

void StoreEnvironmentFace(float* buffer, float intensityScale, const ImageBuffer& image, int32_t faceIndex)
{
    const int32_t format = image.GetFormat();
    if (format != kTexFormatARGB32 && format != kTexFormatARGBFloat)
        return;
    const int32_t size = image.GetWidth();
    const bool linear = GetActiveColorSpace() == 1;
    // Faces lie one after another: with a size of 8, face 2 starts at float 2 x 64 x 4 = 512.
    float* out = buffer + size_t(faceIndex) * size_t(size) * size_t(size) * 4;
    for (int32_t y = 0; y < image.GetHeight(); ++y)
    {
        const uint8_t* row = image.GetRowPtr(y);
        for (int32_t x = 0; x < image.GetWidth(); ++x, out += 4)
        {
            if (format == kTexFormatARGB32)
            {
                const uint8_t* texel = row + x * 4;
                // c + 1 skips the alpha byte, and 0.003921569 is 1/255. The scale is applied
                // before the conversion, so it acts on the gamma value.
                for (int c = 0; c < 3; ++c)
                    out[c] = GammaToLinear(intensityScale * 0.003921569f * float(texel[c + 1]));
            }
            else
            {
                float texel[4];
                std::memcpy(texel, row + x * 16, sizeof(texel));
                // In linear colour space the rendered floats are linear, so they go to gamma
                // first; the intensity then acts on a gamma value, as it does for bytes, before
                // the result returns to linear.
                for (int c = 0; c < 3; ++c)
                    out[c] = GammaToLinear(intensityScale * (linear ? LightLinearToGamma(texel[c + 1]) : texel[c + 1]));
            }
            out[3] = 1.0f;
        }
    }
}

void GetEnvironmentFaceViewMatrix(int32_t face, float out[16])
{
    // Column-major: element (row r, column c) at r + 4 c.
    std::fill(out, out + 16, 0.0f);
    // Transposes nothing, only places rows in column-major storage: for face 0, the -1 at row 0,
    // column 2 goes to out[8]. The face must be 0 to 5.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out[r + 4 * c] = kFaceRows[face][r][c];
    out[15] = 1.0f;
}

int32_t GetEnvironmentFaceSkyboxPass(int32_t face)
{
    return kFaceSkyboxPass[face];
}
