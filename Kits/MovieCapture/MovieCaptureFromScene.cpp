/*
 * Records the screen without handling its pixels here. Preparation settles the size, pixel layout
 * and file name; then each Update of a running, unpaused capture starts a coroutine that waits for
 * the frame's end, sleeps until the recorder wants a frame and triggers the native grab. The
 * base's recorder handle ties these steps together: when it is negative, a hand-over ends before
 * any sound or image is sent.
 */
#include "Kits/MovieCapture/MovieCaptureFromScene.h"

#include "Kits/MovieCapture/MovieCapturePlugin.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "ScriptAPI/Core/Coroutine.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/Screen.h"
#include "ScriptAPI/Core/SystemInfo.h"
#include "ScriptAPI/Graphics/GL.h"
#include "ScriptAPI/Graphics/Material.h"
#include "ScriptAPI/Graphics/Shader.h"

#include <chrono>
#include <thread>

namespace Kits::MovieCapture
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;

void MovieCaptureFromScene::Start()
{
    if (conversionShader.IsNull())
        conversionShader = ME::Shader::Find(Ref<System::String>(System::String::New(kConversionShaderName)));
    conversionMaterial = SR::New<ME::Material>(conversionShader);
    conversionMaterial->set_name(Ref<System::String>(System::String::New(kMaterialName)));
    MovieCaptureBase::Start();
}

void MovieCaptureFromScene::OnDestroy()
{
    UnprepareCapture();
}

void MovieCaptureFromScene::UnprepareCapture()
{
    // Only the reference is dropped, since this class never creates a blit material; the
    // conversion material was made in Start and must be destroyed.
    blitMaterial = nullptr;
    if (ME::EngineObjectIsAlive(Ref<ME::Object>(conversionMaterial.Get())))
        ME::Object::Destroy(Ref<ME::Object>(conversionMaterial.Get()), 0.0f);
    conversionMaterial = nullptr;
    MovieCaptureBase::UnprepareCapture();
}

bool MovieCaptureFromScene::PrepareCapture()
{
    if (get_IsCapturing())
        return false;
    SelectRecordingResolution(ME::Screen::get_width(), ME::Screen::get_height());
    blitMaterial = nullptr;
    useNativeGrab = true;
    pixelFormat = 0;
    Ref<System::String> device = ME::SystemInfo::get_graphicsDeviceVersion();
    // A match at position 0 means "starts with": a version text beginning "Direct3D" selects
    // layout 1 with top-down rows, while a null or other text keeps layout 0, bottom-up.
    if (!device.IsNull() && device->ToUTF8().rfind(kTopDownDevicePrefix, 0) == 0)
    {
        pixelFormat = 1;
        isTopDown = true;
    }
    else
    {
        isTopDown = false;
    }
    if (!PrepareFilename())
        return false;
    return MovieCaptureBase::PrepareCapture();
}

void MovieCaptureFromScene::Update()
{
    if (get_IsCapturing() && !get_IsPaused())
        StartCoroutine(FrameRoutine(Ref<MovieCaptureFromScene>(this)));
    MovieCaptureBase::Update();
}

void MovieCaptureFromScene::CaptureFrame()
{
    while (handle >= 0 && !MovieCapturePlugin::IsNewFrameDue(handle))
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMilliseconds));
    if (handle < 0)
        return;
    if (UsesGameSound())
    {
        audioCapture->TakeSamples();
        MovieCapturePlugin::EncodeAudio(handle, audioCapture->get_BufferPointer(),
                                        static_cast<uint32_t>(audioCapture->get_PCMDataSize()));
        audioCapture->ClearTaken();
    }
    ME::GL::IssuePluginEvent(MovieCapturePlugin::RenderEventId(handle));
    ME::GL::InvalidateState();
    UpdateFPS();
}

Ref<System::Collections::IEnumerator> MovieCaptureFromScene::FrameRoutine(Ref<MovieCaptureFromScene> self)
{
    // The coroutine's own copy of the reference keeps the component reachable across this wait.
    co_yield Ref<System::Object>(SR::New<ME::WaitForEndOfFrame>());
    self->CaptureFrame();
    co_yield nullptr;
}

} // namespace Kits::MovieCapture
