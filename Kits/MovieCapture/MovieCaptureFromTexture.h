#pragma once

#include "Kits/MovieCapture/MovieCaptureBase.h"
#include "ScriptAPI/Math/Rect.h"
#include "ScriptAPI/Core/Attributes/ScriptAttributes.h"

// The capture source of any texture: once the recorder wants a frame, the texture's source
// rectangle is drawn through a conversion material into a temporary render target, read back into
// the frame texture and handed over. With the fast pixel layout one texel of the frame texture
// carries two output pixels, so the frame texture is half as wide as the output. Main thread.
namespace MirelEngine
{
class Material;
class Shader;
class Texture;
} // namespace MirelEngine

namespace Kits::MovieCapture
{

class MovieCaptureFromTexture : public MovieCaptureBase
{
    MIREL_CLASS(MovieCaptureFromTexture, MovieCaptureBase, "Kits.MovieCapture", "MovieCaptureFromTexture")
    MIREL_CLASS_ATTRIBUTE(MirelEngine::ComponentMenu<"Movie Capture/From Texture">)

    static constexpr const char* kMaterialName = "MovieCapture-TextureConversion";
    static constexpr const char* kFrameTextureName = "MovieCapture-Frame";
    static constexpr const char* kFlipProperty = "_FlipY";
    static constexpr const char* kNoMaterial = "MovieCaptureFromTexture: no conversion material for the pixel format";
    static constexpr int32_t kPollMilliseconds = 1;

    MIREL_FIELD(Ref<MirelEngine::Texture>, sourceTexture);
    // In texture-relative units.
    MIREL_FIELD(MirelEngine::Rect, sourceRect) = MirelEngine::RectCtor(0, 0, 1, 1);
    MIREL_FIELD(bool, useFastPixelFormat) = true;
    MIREL_FIELD(Ref<MirelEngine::Shader>, rgbaShader);
    MIREL_FIELD(Ref<MirelEngine::Shader>, packedShader);
    MIREL_FIELD_F(Ref<MirelEngine::Material>, rgbaMaterial, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<MirelEngine::Material>, packedMaterial, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<MirelEngine::Material>, activeMaterial, Mirel::ScriptRuntime::kFieldPrivate);

    void Start();
    void Update();
    void OnDestroy();
    MIREL_METHOD(Start)
    MIREL_METHOD(Update)
    MIREL_METHOD(OnDestroy)

    void SetSourceTexture(Ref<MirelEngine::Texture> texture);
    void SetSourceTexture(Ref<MirelEngine::Texture> texture, MirelEngine::Rect rect);
    MIREL_METHOD_SIG(SetSourceTexture, void (MovieCaptureFromTexture::*)(Ref<MirelEngine::Texture>, MirelEngine::Rect))

    void UnprepareCapture() override;
    // A missing source texture raises the null-reference error.
    bool PrepareCapture() override;

    // The per-frame hand-over: nothing unless capturing, not paused, with a source texture and a
    // recorder; it waits until the recorder wants a frame.
    void CaptureFrame();
};

} // namespace Kits::MovieCapture
