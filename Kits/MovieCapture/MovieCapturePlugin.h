#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedString.h"

#include <cstdint>

// The movie encoder's native entries as the capture components call them: each one a platform
// call into the library "mirelmoviecapture", resolved on its first call and raising the runtime's
// library-not-found error while the library is missing (every call, the second too). Texts pass as
// zero-terminated UTF-16 copies, names come back through a 256-character buffer, bools pass as
// 32-bit 0 or 1. The scene source's render event for a recorder is RenderEventId. Main thread.
namespace Kits::MovieCapture
{
using Mirel::ScriptRuntime::Ref;

class MovieCapturePlugin : public System::Object
{
    MIREL_CLASS(MovieCapturePlugin, System::Object, "Kits.MovieCapture", "MovieCapturePlugin")

    static constexpr const char* kLibraryName = "mirelmoviecapture";
    static constexpr int32_t kRenderEventBase = 0x0FA30000;
    static constexpr int32_t kNameCapacity = 256;

    // The id of the render event that grabs the presented frame for the recorder.
    static int32_t RenderEventId(int32_t handle) { return kRenderEventBase | handle; }

    static bool Init();
    static int32_t GetNumAVIVideoCodecs();
    static bool GetAVIVideoCodecName(int32_t index, Ref<System::String>& name);
    static bool IsConfigureVideoCodecSupported(int32_t index);
    static void ConfigureVideoCodec(int32_t index);
    static int32_t GetNumAVIAudioCodecs();
    static bool GetAVIAudioCodecName(int32_t index, Ref<System::String>& name);
    static bool IsConfigureAudioCodecSupported(int32_t index);
    static void ConfigureAudioCodec(int32_t index);
    static int32_t GetNumAVIAudioInputDevices();
    static bool GetAVIAudioInputDeviceName(int32_t index, Ref<System::String>& name);
    static int32_t CreateRecorderAVI(Ref<System::String> path, int32_t width, int32_t height, int32_t frameRate,
                                     int32_t pixelFormat, bool isTopDown, int32_t videoCodecIndex, bool hasAudio,
                                     int32_t sampleRate, int32_t channels, int32_t audioDeviceIndex,
                                     int32_t audioCodecIndex, bool isRealTime);
    static int32_t CreateRecorderPipe(Ref<System::String> path, int32_t width, int32_t height, int32_t frameRate,
                                      int32_t pixelFormat, bool isTopDown);
    static void Start(int32_t handle);
    static bool IsNewFrameDue(int32_t handle);
    static bool EncodeFrame(int32_t handle, const void* pixels);
    static bool EncodeAudio(int32_t handle, const float* samples, uint32_t count);
    static bool EncodeFrameWithAudio(int32_t handle, const void* pixels, const float* samples, uint32_t count);
    static void Pause(int32_t handle);
    static void Stop(int32_t handle);
    static void FreeRecorder(int32_t handle);
    static uint32_t GetNumDroppedFrames(int32_t handle);
    static uint32_t GetNumDroppedEncoderFrames(int32_t handle);
    static uint32_t GetNumEncodedFrames(int32_t handle);
    static uint32_t GetEncodedSeconds(int32_t handle);
};

} // namespace Kits::MovieCapture
