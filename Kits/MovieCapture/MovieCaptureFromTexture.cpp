/*
 * Records a texture by redrawing it on the GPU and reading the result back. Start builds one
 * material per pixel layout, PrepareCapture picks one and makes a frame texture to match, and
 * Update draws the source through that material, copies the pixels into the frame texture and
 * passes them to the base's encoder call. A source texture must be set before preparation, and the
 * materials from Start must still be alive.
 */
#include "Kits/MovieCapture/MovieCaptureFromTexture.h"

#include "Kits/MovieCapture/MovieCapturePlugin.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Graphics/GL.h"
#include "ScriptAPI/Graphics/Graphics.h"
#include "ScriptAPI/Graphics/Material.h"
#include "ScriptAPI/Graphics/RenderTexture.h"
#include "ScriptAPI/Graphics/Shader.h"
#include "ScriptAPI/Graphics/Texture2D.h"

#include <chrono>
#include <thread>

namespace Kits::MovieCapture
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;

namespace
{
Ref<System::String> Text(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

// Takes the field by reference so that it ends up null; a null or already destroyed material skips
// the Destroy call.
void DestroyMaterial(Ref<ME::Material>& material)
{
    if (ME::EngineObjectIsAlive(Ref<ME::Object>(material.Get())))
        ME::Object::Destroy(Ref<ME::Object>(material.Get()), 0.0f);
    material = nullptr;
}
} // namespace

void MovieCaptureFromTexture::Start()
{
    rgbaMaterial = SR::New<ME::Material>(rgbaShader);
    packedMaterial = SR::New<ME::Material>(packedShader);
    rgbaMaterial->set_name(Text(kMaterialName));
    packedMaterial->set_name(Text(kMaterialName));
    packedMaterial->SetFloat(Text(kFlipProperty), 1.0f);
    MovieCaptureBase::Start();
}

void MovieCaptureFromTexture::OnDestroy()
{
    UnprepareCapture();
}

void MovieCaptureFromTexture::UnprepareCapture()
{
    // This is a second reference to one of the two materials below, so it is cleared, not
    // destroyed.
    activeMaterial = nullptr;
    DestroyMaterial(rgbaMaterial);
    DestroyMaterial(packedMaterial);
    MovieCaptureBase::UnprepareCapture();
}

void MovieCaptureFromTexture::SetSourceTexture(Ref<ME::Texture> texture)
{
    // The source rectangle is in fractions of the texture, so 0, 0, 1, 1 covers it whole.
    SetSourceTexture(texture, ME::RectCtor(0, 0, 1, 1));
}

void MovieCaptureFromTexture::SetSourceTexture(Ref<ME::Texture> texture, ME::Rect rect)
{
    sourceTexture = texture;
    sourceRect = rect;
}

bool MovieCaptureFromTexture::PrepareCapture()
{
    if (get_IsCapturing())
        return false;
    pixelFormat = useFastPixelFormat ? 2 : 0;
    if (pixelFormat == 2)
    {
        activeMaterial = packedMaterial;
        if (ME::EngineObjectIsAlive(Ref<ME::Object>(packedMaterial.Get())))
            packedMaterial->SetFloat(Text(kFlipProperty), 1.0f);
    }
    else
    {
        activeMaterial = rgbaMaterial;
    }
    isTopDown = true;
    if (!ME::EngineObjectIsAlive(Ref<ME::Object>(activeMaterial.Get())))
    {
        ME::Debug::DebugLogErrorMessage(Ref<System::Object>(Text(kNoMaterial).GetObject()));
        return false;
    }
    // A null source raises an error instead of returning false, and does so before the previous
    // frame texture is replaced.
    if (sourceTexture.IsNull())
        SR::ThrowNullReference();
    SelectRecordingResolution(sourceTexture->get_width(), sourceTexture->get_height());
    // A start that failed before leaves its frame texture: one per preparation is enough.
    if (ME::EngineObjectIsAlive(Ref<ME::Object>(frameTexture.Get())))
        ME::Object::DestroyImmediate(Ref<ME::Object>(frameTexture.Get()), false);
    // In format 2 one 32-bit texel carries two output pixels, so a 1280-pixel-wide target needs a
    // 640-texel texture. Target widths are multiples of 4, so the halving leaves no remainder.
    frameTexture = SR::New<ME::Texture2D>(pixelFormat == 2 ? targetWidth / 2 : targetWidth, targetHeight,
                                          ME::TextureFormat::ARGB32, false);
    frameTexture->set_name(Text(kFrameTextureName));
    if (!PrepareFilename())
        return false;
    return MovieCaptureBase::PrepareCapture();
}

void MovieCaptureFromTexture::Update()
{
    CaptureFrame();
    MovieCaptureBase::Update();
}

void MovieCaptureFromTexture::CaptureFrame()
{
    if (!get_IsCapturing() || get_IsPaused() || !ME::EngineObjectIsAlive(Ref<ME::Object>(sourceTexture.Get())))
        return;
    // Blocks the main thread in 8 ms sleeps until the recorder is due for a frame.
    while (handle >= 0 && !MovieCapturePlugin::IsNewFrameDue(handle))
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMilliseconds));
    if (handle < 0)
        return;
    // The size comes from the frame texture, not the target size, because the packed layout is
    // half as wide.
    const int32_t width = frameTexture->get_width();
    const int32_t height = frameTexture->get_height();
    Ref<ME::RenderTexture> previous = ME::RenderTexture::get_active();
    Ref<ME::RenderTexture> target = ME::RenderTexture::GetTemporary(width, height, 0);
    ME::RenderTexture::set_active(target);
    ME::GL::PushMatrix();
    // Bottom is the height and top is 0, so y grows downwards and the rectangle drawn next fills
    // the target exactly.
    ME::GL::LoadPixelMatrix(0.0f, static_cast<float>(width), static_cast<float>(height), 0.0f);
    ME::Graphics::DrawTexture(ME::RectCtor(0, 0, static_cast<float>(width), static_cast<float>(height)), sourceTexture,
                              sourceRect, 0, 0, 0, 0, activeMaterial);
    ME::GL::PopMatrix();
    // ReadPixels copies from the active render texture, so the target has to stay active until
    // here. No upload to the GPU follows, as the encoder takes the pixels from memory.
    frameTexture->ReadPixels(ME::RectCtor(0, 0, static_cast<float>(width), static_cast<float>(height)), 0, 0, false);
    EncodeTexture(frameTexture);
    ME::RenderTexture::ReleaseTemporary(target);
    ME::RenderTexture::set_active(previous);
    UpdateFPS();
}

} // namespace Kits::MovieCapture
