#pragma once

#include "Kits/MovieCapture/MovieCaptureBase.h"

#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "ScriptAPI/Core/Attributes/ScriptAttributes.h"

// The capture source of the finished frame on screen: at the end of each rendered frame, once
// the recorder wants a frame, it hands over the listener's sound and issues the render event by
// which the native library grabs the presented frame (its id the kit's base or the recorder's
// handle), then invalidates the engine's cached graphics state. Its conversion material is made at
// start from the conversion shader, the kit's built-in one when none is set. Main thread.
namespace MirelEngine
{
class Material;
class Shader;
} // namespace MirelEngine

namespace Kits::MovieCapture
{

class MovieCaptureFromScene : public MovieCaptureBase
{
    MIREL_CLASS(MovieCaptureFromScene, MovieCaptureBase, "Kits.MovieCapture", "MovieCaptureFromScene")
    MIREL_CLASS_ATTRIBUTE(MirelEngine::ComponentMenu<"Movie Capture/From Scene">)

    // Graphics devices whose grab gives top-down rows in the second pixel layout.
    static constexpr const char* kTopDownDevicePrefix = "Direct3D";
    static constexpr int32_t kPollMilliseconds = 8;
    static constexpr const char* kConversionShaderName = "MovieCapture/SceneConversion";
    static constexpr const char* kMaterialName = "MovieCapture-SceneConversion";

    MIREL_FIELD(Ref<MirelEngine::Shader>, conversionShader);
    MIREL_FIELD(bool, useNativeGrab) = true;
    MIREL_FIELD_F(Ref<MirelEngine::Material>, conversionMaterial, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD(Ref<MirelEngine::Material>, blitMaterial);

    void Start();
    void OnDestroy();
    MIREL_METHOD(Start)
    MIREL_METHOD(OnDestroy)

    void UnprepareCapture() override;
    bool PrepareCapture() override;
    void Update();
    MIREL_METHOD(Update)

    // The frame hand-over of the end-of-frame routine, once the recorder asked for one.
    void CaptureFrame();

private:
    static Ref<System::Collections::IEnumerator> FrameRoutine(Ref<MovieCaptureFromScene> self);
};

} // namespace Kits::MovieCapture
