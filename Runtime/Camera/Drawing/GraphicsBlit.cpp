/*
 * Copies a texture over a whole target by drawing a full-screen quad with a material, or, without
 * a source, by grabbing pixels from the active target. Blit takes the built-in material and hands
 * on to BlitMaterial, which binds the target through GetBlitTargetSurfaces, sets the main texture,
 * saves the device matrices, loads the unit-square projection and then draws. Two pieces of state
 * outlive a call: the redirect, which changes the depth surface a target is bound with, and the
 * instance id of the copy material. Scoped objects undo the texture and the matrices, but a newly
 * bound target stays bound after the call.
 */
#include "Runtime/Camera/Drawing/GraphicsBlit.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/Drawing/ImmediateMatrices.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/FullScreenQuad.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobals.h"

#include <cstdio>

using Mirel::Material;

namespace
{
constexpr const char kBlitShaderName[] = "Hidden/BlitCopy";
// Textures of this usage mode keep their padded size on the device: the quad samples only the
// image part.
constexpr int32_t kPaddedUsageMode = 6;

// Handed out by reference, so other code writes it directly. With the default values no redirect
// happens and a texture is bound with its own depth.
BlitRedirectState s_Redirect;
// By instance id, so a material the object system destroyed is made again instead of reused.
InstanceID s_BlitMaterial = 0;

int32_t MainTexID()
{
    // The name is looked up on the first call only; later calls reuse the id.
    static const int32_t id = GetPropertyID("_MainTex");
    return id;
}

// "_MainTex" of the material for the scope, back to none on every way out.
class MainTextureScope
{
public:
    MainTextureScope(Material& material, Texture* source, const float scale[2], const float offset[2])
        : m_Material(material)
    {
        // Leaving here keeps m_Set false, so the destructor will not touch a texture this scope
        // did not set.
        if (source == nullptr || !material.HasProperty(MainTexID()))
            return;
        material.SetTexture(MainTexID(), source);
        material.SetTextureScaleOffset(MainTexID(), scale, offset);
        m_Set = true;
    }
    ~MainTextureScope()
    {
        // Only the texture is cleared; the scale and offset set by the constructor stay on the
        // material.
        if (m_Set)
            m_Material.SetTexture(MainTexID(), nullptr);
    }
    // A copy would clear the texture when the first of the two objects ends, while the other still
    // relies on it.
    MainTextureScope(const MainTextureScope&) = delete;
    MainTextureScope& operator=(const MainTextureScope&) = delete;

private:
    Material& m_Material;
    bool m_Set = false;
};

// Falls back to sub-shader 0 when the material has no shader or the shader has no runtime form.
int32_t ActiveSubShader(const Material& material)
{
    Shader* shader = material.GetShader();
    return shader != nullptr && shader->GetRuntimeShader() != nullptr
               ? shader->GetRuntimeShader()->GetActiveSubShaderIndex()
               : 0;
}

// The region a source-less blit copies: the current camera's render rectangle while one renders.
RectInt CopyRegion(const RenderTexture& destination)
{
    // The starting region uses the destination's size on the device and holds when no camera is
    // rendering.
    Rectf rect{0.0f, 0.0f, float(destination.GetGLWidth()), float(destination.GetGLHeight())};
    const CameraManager* cameras = GetCameraManagerPtr();
    const Camera* camera = cameras != nullptr ? cameras->GetCurrentCamera() : nullptr;
    if (camera != nullptr && camera->IsRendering())
    {
        const RenderTexture* current = camera->GetCurrentTarget();
        // A target that is neither the camera's own texture nor its first buffer texture is copied
        // whole, from (0, 0). Otherwise the camera may cover just a part of the target, so its
        // rectangle counts.
        if (current != nullptr && current != camera->GetTargetTexture() && current != camera->GetTargetBufferTexture(0))
            rect = Rectf{0.0f, 0.0f, float(current->GetWidth()), float(current->GetHeight())};
        else
            rect = camera->GetCameraRect();
    }
    return RoundRectToPixels(rect);
}
} // namespace

BlitRedirectState& GetBlitRedirectState()
{
    return s_Redirect;
}

bool GetBlitTargetSurfaces(RenderTexture* texture, RenderSurfaceHandle& color, RenderSurfaceHandle& depth)
{
    color = nullptr;
    depth = nullptr;
    if (texture == nullptr)
    {
        // Without a device both handles stay null, yet the result is still true.
        if (GfxDevice* device = GetGfxDevicePtr())
        {
            color = device->GetBackBufferColorSurface();
            depth = device->GetBackBufferDepthSurface();
        }
        return true;
    }
    // The texture has to exist on the device before its surfaces are asked for. On failure both
    // outputs keep the null set above.
    if (!texture->Create())
        return false;
    RenderTexture* source = s_Redirect.chainSource;
    // Colour and depth are bound as a pair, so the redirect needs equal sizes. A 1920x1080 source
    // with a 960x540 destination falls through to the destination's own depth.
    if (texture == s_Redirect.chainDestination && s_Redirect.insideFilter && source != nullptr &&
        source->GetWidth() == texture->GetWidth() && source->GetHeight() == texture->GetHeight())
    {
        source->Create();
        color = texture->GetColorSurface();
        depth = source->GetDepthSurface();
        return true;
    }
    color = texture->GetColorSurface();
    depth = texture->GetDepthSurface();
    return true;
}

namespace Graphics
{
Material* GetBlitMaterial()
{
    if (Material* kept = Material::FindKept(s_BlitMaterial))
        return kept;
    Shader* shader = ScriptMapper::FindShaderInGlobalMap(kBlitShaderName);
    // A missing shader is logged but does not end the call: CreateKept gets the null shader, and
    // callers have to check the result for null, as Blit does.
    if (shader == nullptr)
        LogMessage("Unable to use Blit. Shader is not yet initialized!", 0, __FILE__, __LINE__, kLogError, 0, 0, 0);
    return Material::CreateKept(s_BlitMaterial, shader);
}

void ReleaseBlitMaterial()
{
    // The id can outlive its object, so the object is destroyed only if the id map still knows it.
    // The id is cleared either way.
    if (s_BlitMaterial != 0)
        if (Object* object = FindObjectInInstanceIDMap(s_BlitMaterial))
            DestroySingleObject(object);
    s_BlitMaterial = 0;
}

void ForgetBlitMaterial()
{
    s_BlitMaterial = 0;
}

void Blit(Texture* source, RenderTexture* destination)
{
    // This path needs no material and draws no quad. With neither source nor destination there is
    // nothing to do.
    if (source == nullptr)
    {
        GfxDevice* device = GetGfxDevicePtr();
        if (destination == nullptr || device == nullptr)
            return;
        const RectInt region = CopyRegion(*destination);
        GfxDeviceEmptySurfaceHook(*device, region);
        destination->GrabPixelsFromActiveTarget(region.x, region.y, region.width, region.height);
        return;
    }
    Material* material = GetBlitMaterial();
    if (material == nullptr)
        return;
    const float scale[2] = {1.0f, 1.0f};
    const float offset[2] = {0.0f, 0.0f};
    // Pass -1 draws every pass, and setTarget is true so that a null destination really binds the
    // back buffer instead of leaving the current target active.
    BlitMaterial(source, destination, material, -1, true, -1, scale, offset);
}

void BlitMaterial(Texture* source, RenderTexture* destination, Material* material, int32_t pass, bool setTarget,
                  int32_t cubeFace, const float textureScale[2], const float textureOffset[2])
{
    GfxDevice* device = GetGfxDevicePtr();
    if (device == nullptr || material == nullptr)
        return;
    // No device here needs the target bound for a blit on its own account.
    const RenderTexture* active = RenderTexture::GetActive(0);
    // An anti-aliased active target forces a bind even when the caller passed setTarget as false,
    // so such a caller cannot count on its own target staying active.
    const bool activeAntiAliased = active != nullptr && active->GetAntiAliasing() > 1;
    if (activeAntiAliased || setTarget)
    {
        RenderSurfaceHandle color;
        RenderSurfaceHandle depth;
        // When the surfaces cannot be had, nothing is bound and the drawing below goes to the
        // target that was already active.
        if (GetBlitTargetSurfaces(destination, color, depth))
        {
            RenderTexture* const textures[1] = {destination};
            RenderTexture::SetActiveTargets(1, &color, depth, textures, 0, cubeFace, activeAntiAliased ? 2 : 0);
        }
    }

    float sx = 1.0f;
    float sy = 1.0f;
    bool flipped = false;
    // Lives to the end of the function, so the texture stays set across all passes drawn below.
    MainTextureScope mainTexture(*material, source, textureScale, textureOffset);
    if (source != nullptr)
    {
        // A negative texel height is taken to mean an upside-down image, which the quad then turns
        // over.
        flipped = source->GetTexelSizeY() < 0.0f;
        if (source->GetUsageMode() == kPaddedUsageMode && source->GetGLWidth() > 0 && source->GetGLHeight() > 0)
        {
            // The share of the padded texture that the image fills: a 100x50 image in a 128x64
            // texture gives 100/128 = 0.78125 and 50/64 = 0.78125. The size test above keeps the
            // divisions from dividing by zero.
            sx = float(source->GetWidth()) / float(source->GetGLWidth());
            sy = float(source->GetHeight()) / float(source->GetGLHeight());
        }
    }

    // Must come before LoadOrthoMatrix, which overwrites projection and view. Being declared last,
    // it is also undone first, before the texture is cleared.
    SavedDeviceMatrices saved(*device);
    LoadOrthoMatrix(false, *device, -1.0f, 100.0f);
    const int32_t passCount = material->GetPassCount();
    const int32_t subShader = ActiveSubShader(*material);
    ShaderPassContext& context = GetGlobalShaderPassContext();
    if (pass == -1)
    {
        for (int32_t i = 0; i < passCount; ++i)
        {
            // The channel bindings belong to the pass just set, so they are fetched anew for each
            // draw.
            const ShaderChannelBindings* channels = material->SetPass(i, context, subShader);
            DrawFullScreenQuad(*device, channels, flipped, sx, sy);
        }
    }
    else if (pass >= 0 && pass < passCount)
    {
        const ShaderChannelBindings* channels = material->SetPass(pass, context, subShader);
        DrawFullScreenQuad(*device, channels, flipped, sx, sy);
    }
    else
    {
        // Reached, for example, by pass 3 of a three-pass material or by -2. The target has been
        // bound by this point, so a rejected pass can still change the active target. A long
        // material name is cut to fit the buffer.
        char message[512];
        std::snprintf(message, sizeof(message), "Invalid pass number (%d) for Graphics.Blit. Material=%s, npasses=%d",
                      pass, material->GetName(), passCount);
        LogMessage(message, 0, __FILE__, __LINE__, kLogError, material->GetInstanceID(), 0, 0);
    }
}
} // namespace Graphics
