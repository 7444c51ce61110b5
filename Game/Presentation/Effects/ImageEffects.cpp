/*
 * Decides whether a full-screen camera effect can run on the device, and blurs the camera's
 * picture at a reduced size. The checks run at start, on a later enable, and again for each frame
 * the blur handles. A frame is then copied through unchanged, replaced by the kept blur, or
 * blurred afresh through a chain of temporary textures. The refresh flag, the kept texture and the
 * camera's culling mask belong together, because the camera draws no scene while the kept blur is
 * shown.
 */
#include "Game/Presentation/Effects/ImageEffects.h"

#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/SystemInfo.h"
#include "ScriptAPI/Graphics/GL.h"
#include "ScriptAPI/Graphics/Graphics.h"

#include <cmath>

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

namespace
{
Ref<System::String> Text(const std::string& text)
{
    return Ref<System::String>(System::String::New(text.c_str()));
}
std::string NameOf(Ref<ME::Object> object)
{
    if (!ME::EngineObjectIsAlive(object))
        return "(none)";
    Ref<System::String> name = object->get_name();
    return name.IsNull() ? std::string() : name->ToUTF8();
}
} // namespace

std::string ImageEffectBase::EffectName()
{
    return NameOf(Ref<ME::Object>(this));
}

// Without a live shader the component is switched off but isSupported keeps its value; an
// unsupported shader goes through NotSupported, which clears that flag too. Callers therefore have
// to test the returned material as well.
Ref<ME::Material> ImageEffectBase::CheckShaderAndCreateMaterial(Ref<ME::Shader> shader, Ref<ME::Material> existing)
{
    if (!ME::EngineObjectIsAlive(Ref<ME::Object>(shader.Get())))
    {
        ME::Debug::DebugLogMessage(Ref<System::Object>(Text(kMissingShader + EffectName())));
        set_enabled(false);
        return nullptr;
    }
    // The material is kept while it still uses this very shader, so the call can be repeated for
    // each frame.
    if (shader->get_isSupported() && ME::EngineObjectIsAlive(Ref<ME::Object>(existing.Get())) &&
        existing->get_shader().Get() == shader.Get())
        return existing;
    if (!shader->get_isSupported())
    {
        NotSupported();
        ME::Debug::DebugLogMessage(
            Ref<System::Object>(Text(kUnsupportedShader + NameOf(Ref<ME::Object>(shader.Get())) + " on effect " + EffectName())));
        return nullptr;
    }
    Ref<ME::Material> material = SR::New<ME::Material>(shader);
    material->set_hideFlags(ME::HideFlags::DontSave);
    return ME::EngineObjectIsAlive(Ref<ME::Object>(material.Get())) ? material : nullptr;
}

// The milder variant of CheckShaderAndCreateMaterial: both failures leave the component enabled
// and isSupported untouched, and an unsupported shader gives null without a message.
Ref<ME::Material> ImageEffectBase::CreateMaterial(Ref<ME::Shader> shader, Ref<ME::Material> existing)
{
    if (!ME::EngineObjectIsAlive(Ref<ME::Object>(shader.Get())))
    {
        ME::Debug::DebugLogMessage(Ref<System::Object>(Text(kMissingShader + EffectName())));
        return nullptr;
    }
    if (ME::EngineObjectIsAlive(Ref<ME::Object>(existing.Get())) && existing->get_shader().Get() == shader.Get() &&
        shader->get_isSupported())
        return existing;
    if (!shader->get_isSupported())
        return nullptr;
    Ref<ME::Material> material = SR::New<ME::Material>(shader);
    material->set_hideFlags(ME::HideFlags::DontSave);
    return ME::EngineObjectIsAlive(Ref<ME::Object>(material.Get())) ? material : nullptr;
}

bool ImageEffectBase::CheckSupport(bool needDepth)
{
    // Each check starts from true, so an earlier NotSupported does not stick.
    isSupported = true;
    hdrTexturesSupported = ME::SystemInfo::SupportsRenderTextureFormat(ME::RenderTextureFormat::ARGBHalf);
    computeShadersSupported =
        ME::SystemInfo::get_graphicsShaderLevel() >= 50 && ME::SystemInfo::get_supportsComputeShaders();
    if (!ME::SystemInfo::get_supportsImageEffects() || !ME::SystemInfo::get_supportsRenderTextures())
    {
        NotSupported();
        return false;
    }
    if (needDepth && !ME::SystemInfo::SupportsRenderTextureFormat(ME::RenderTextureFormat::Depth))
    {
        NotSupported();
        return false;
    }
    if (needDepth)
    {
        // The depth bit is added to the mode the camera already has, so modes requested by others
        // stay on.
        Ref<ME::Camera> camera = get_gameObject()->GetComponent<ME::Camera>();
        if (ME::EngineObjectIsAlive(Ref<ME::Object>(camera.Get())))
            camera->set_depthTextureMode(
                ME::DepthTextureMode(int32_t(camera->get_depthTextureMode()) | int32_t(ME::DepthTextureMode::Depth)));
    }
    return true;
}

bool ImageEffectBase::CheckSupport(bool needDepth, bool needHdr)
{
    if (!CheckSupport(needDepth))
        return false;
    if (needHdr && !hdrTexturesSupported)
    {
        NotSupported();
        return false;
    }
    return true;
}

void ImageEffectBase::NotSupported()
{
    set_enabled(false);
    isSupported = false;
}

void ImageEffectBase::ReportAutoDisable()
{
    ME::Debug::DebugLogWarningMessage(Ref<System::Object>(Text(kAutoDisabled + EffectName())));
}

bool ImageEffectBase::CheckShader(Ref<ME::Shader> shader)
{
    ME::Debug::DebugLogMessage(Ref<System::Object>(
        Text("The shader " + NameOf(Ref<ME::Object>(shader.Get())) + " on effect " + EffectName() +
             " is not part of the platform's supported shaders.")));
    if (ME::EngineObjectIsAlive(Ref<ME::Object>(shader.Get())) && !shader->get_isSupported())
        NotSupported();
    return false;
}

// The unit square covers the whole target, so at 200 x 100 pixels the side bands are 0.005 wide
// and the others 0.01 high. The bands overlap in the corners, which are drawn twice per pass.
void ImageEffectBase::DrawBorder(Ref<ME::RenderTexture> target, Ref<ME::Material> material)
{
    ME::RenderTexture::set_active(target);
    ME::GL::PushMatrix();
    ME::GL::LoadOrtho();
    const float x = 1.0f / float(target->get_width());
    const float y = 1.0f / float(target->get_height());
    // Left, right, bottom and top bands as (x0, x1, y0, y1).
    const float bands[4][4] = {{0.0f, x, 0.0f, 1.0f},
                               {1.0f - x, 1.0f, 0.0f, 1.0f},
                               {0.0f, 1.0f, 0.0f, y},
                               {0.0f, 1.0f, 1.0f - y, 1.0f}};
    const int32_t passes = material->get_passCount();
    for (int32_t pass = 0; pass < passes; ++pass)
    {
        material->SetPass(pass);
        ME::GL::Begin(ME::GL::QUADS);
        for (const auto& band : bands)
        {
            ME::GL::TexCoord2(0.0f, 1.0f);
            ME::GL::Vertex3(band[0], band[2], 0.1f);
            ME::GL::TexCoord2(1.0f, 1.0f);
            ME::GL::Vertex3(band[1], band[2], 0.1f);
            ME::GL::TexCoord2(1.0f, 0.0f);
            ME::GL::Vertex3(band[1], band[3], 0.1f);
            ME::GL::TexCoord2(0.0f, 0.0f);
            ME::GL::Vertex3(band[0], band[3], 0.1f);
        }
        ME::GL::End();
    }
    ME::GL::PopMatrix();
}

void ImageEffectBase::Start()
{
    started = true;
    CheckResources();
}

void ImageEffectBase::OnEnable()
{
    // The engine enables a component before its Start, so the first check is left to Start; later
    // enables check again and rebuild the material OnDisable destroyed.
    if (started)
        CheckResources();
}

void BlurImageEffect::Awake()
{
    targetCamera = get_gameObject()->GetComponent<ME::Camera>();
}

bool BlurImageEffect::CheckResources()
{
    // This has to run first: it sets isSupported back to true and would wipe out a failure found
    // by the shader check.
    CheckSupport();
    blurMaterial = CheckShaderAndCreateMaterial(blurShader, blurMaterial);
    if (!isSupported)
        ReportAutoDisable();
    // A missing shader disables the component but leaves the device's support standing; the
    // frame must still pass through untouched rather than reach a material that is not there.
    return isSupported && ME::EngineObjectIsAlive(Ref<ME::Object>(blurMaterial.Get()));
}

// Gives back what the effect holds: the material, the camera's culling mask and the temporary
// texture. The kept picture is gone afterwards, so a new freeze needs refreshRequested set again.
void BlurImageEffect::OnDisable()
{
    if (ME::EngineObjectIsAlive(Ref<ME::Object>(blurMaterial.Get())))
        ME::Object::DestroyImmediate(Ref<ME::Object>(blurMaterial.Get()), false);
    blurMaterial = nullptr;
    SetCullingSuppressed(false);
    if (ME::EngineObjectIsAlive(Ref<ME::Object>(frozenTexture.Get())))
        ME::RenderTexture::ReleaseTemporary(frozenTexture);
    frozenTexture = nullptr;
}

void BlurImageEffect::SetCullingSuppressed(bool on)
{
    // A second call with true must stop here; it would save the mask 0 as the original, and the
    // camera could not get its scene back.
    if (cullingSuppressed == on)
        return;
    cullingSuppressed = on;
    if (!ME::EngineObjectIsAlive(Ref<ME::Object>(targetCamera.Get())))
        return;
    if (on)
    {
        savedCullingMask = targetCamera->get_cullingMask();
        targetCamera->set_cullingMask(0);
    }
    else
    {
        targetCamera->set_cullingMask(savedCullingMask);
    }
}

void BlurImageEffect::OnRenderImage(Ref<ME::RenderTexture> source, Ref<ME::RenderTexture> destination)
{
    const Ref<ME::Texture> sourceTexture(source.Get());
    if (!CheckResources())
    {
        ME::Graphics::Blit(sourceTexture, destination);
        return;
    }
    // The kept blur is shown until a refresh is requested; if its texture has been lost, the frame
    // falls through and is blurred like a new one.
    if (freezeResult && !refreshRequested)
    {
        if (ME::EngineObjectIsAlive(Ref<ME::Object>(frozenTexture.Get())))
        {
            ME::Graphics::Blit(Ref<ME::Texture>(frozenTexture.Get()), destination);
            return;
        }
        ME::Debug::DebugLogErrorMessage(Ref<System::Object>(Text(kFrozenMissing)));
    }

    const Ref<System::String> offsets = Text(kOffsetsProperty);
    // A shift of 1 halves the size and gives f = 0.5, so a spread of 3 becomes an offset of 1.5; a
    // 1920 pixel wide source is blurred at 960.
    const float f = 1.0f / std::ldexp(1.0f, downsampleShift);
    blurMaterial->SetVector(offsets, ME::Vector4{spread * f, -spread * f, 0.0f, 0.0f});
    source->set_filterMode(ME::FilterMode::Bilinear);
    const int32_t w = source->get_width() >> downsampleShift;
    const int32_t h = source->get_height() >> downsampleShift;
    const ME::RenderTextureFormat format = source->get_format();

    if (ME::EngineObjectIsAlive(Ref<ME::Object>(frozenTexture.Get())))
        ME::RenderTexture::ReleaseTemporary(frozenTexture);
    frozenTexture = ME::RenderTexture::GetTemporary(w, h, 0, format);
    frozenTexture->set_filterMode(ME::FilterMode::Bilinear);
    ME::Graphics::Blit(sourceTexture, frozenTexture, blurMaterial, 0);

    for (int32_t i = 0; i < iterations; ++i)
    {
        blurMaterial->SetVector(offsets, ME::Vector4{spread * f + float(i), -spread * f - float(i), 0.0f, 0.0f});
        // Kernel 0 runs passes 1 and 2, other values 3 and 4; pass 0 has already done the
        // shrinking copy.
        for (const int32_t pass : {kernel == 0 ? 1 : 3, kernel == 0 ? 2 : 4})
        {
            // A pass cannot read the texture it writes, so it draws into a fresh one, and the old
            // one goes back to the pool at once. frozenTexture thus owns one temporary at a time.
            Ref<ME::RenderTexture> next = ME::RenderTexture::GetTemporary(w, h, 0, format);
            next->set_filterMode(ME::FilterMode::Bilinear);
            ME::Graphics::Blit(Ref<ME::Texture>(frozenTexture.Get()), next, blurMaterial, pass);
            ME::RenderTexture::ReleaseTemporary(frozenTexture);
            frozenTexture = next;
        }
    }
    ME::Graphics::Blit(Ref<ME::Texture>(frozenTexture.Get()), destination);

    // Keeping a frame takes both flags; the return then skips the release below, and the texture
    // lives until the next blur or OnDisable. Culling is suppressed after the blur, once the
    // camera's picture has been used.
    if (refreshRequested)
    {
        refreshRequested = false;
        if (freezeResult)
        {
            SetCullingSuppressed(true);
            return;
        }
    }
    ME::RenderTexture::ReleaseTemporary(frozenTexture);
    frozenTexture = nullptr;
}

} // namespace Game
