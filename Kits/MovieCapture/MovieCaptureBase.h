#pragma once

#include "Kits/MovieCapture/ListenerAudioCapture.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/System/ManagedIO.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Math/Vector2.h"

#include <cstdint>

// The heart of the movie-capture kit: one capture's settings (size, frame rate, codecs, sound,
// output file), its native recorder and its statistics. It picks the codecs and the sound input,
// computes the output size (multiples of 4), names the output file inside the output folder, and
// paces the game's frame rate while recording; the frame sources derive from it and hand it one
// frame at a time. Every call that reaches the native encoder raises the runtime's
// library-not-found error while the library is missing; a start that fails that way leaves the
// vertical sync and the frame pacing as they were. Output names are plain file names: a prefix,
// extension or fixed name with a path separator, ".." or a NUL is refused, and an existing file is
// never replaced (a free name is taken instead). Main thread.
namespace MirelEngine
{
class Texture2D;
}

namespace Kits::MovieCapture
{
using Mirel::ScriptRuntime::Ref;

class MovieCaptureBase : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(MovieCaptureBase, MirelEngine::MonoBehaviour, "Kits.MovieCapture",
                                    "MovieCaptureBase")

    using TextArray = Mirel::ScriptRuntime::ManagedArray<Ref<System::String>>;

    static constexpr int32_t kCustomDownScale = 100;
    static constexpr const char* kUncompressedLabel = "Uncompressed";
    static constexpr const char* kNoDeviceLabel = "None";
    static constexpr const char* kNoAudioLabel = "No audio";
    static constexpr const char* kUnknownName = "Unknown";
    // The output folder of folder type 0, under the application's data folder.
    static constexpr const char* kApplicationFolder = "Captures";
    static constexpr const char* kFilenameRefused = "MovieCapture: refused the output file name ";
    static constexpr const char* kNoRecorder = "MovieCapture: the recorder could not be created";
    static constexpr const char* kNoCodec = "MovieCapture: no video codec found, recording uncompressed";
    static constexpr const char* kNoAudioCodec = "MovieCapture: no audio codec found, recording uncompressed";

    MIREL_FIELD(int32_t, toggleKey) = 0;
    MIREL_FIELD(bool, captureOnStart) = false;
    MIREL_FIELD(Ref<TextArray>, videoCodecPriority);
    MIREL_FIELD(Ref<TextArray>, audioCodecPriority);
    MIREL_FIELD(int32_t, forceVideoCodecIndex) = -1;
    MIREL_FIELD(int32_t, forceAudioCodecIndex) = -1;
    MIREL_FIELD(int32_t, forceAudioDeviceIndex) = -1;
    MIREL_FIELD(int32_t, frameRate) = 30;
    MIREL_FIELD(int32_t, downScale) = 1;
    MIREL_FIELD(MirelEngine::Vector2, customSize);
    MIREL_FIELD(bool, isRealTime) = true;
    MIREL_FIELD(bool, autoGenerateFilename) = true;
    MIREL_FIELD(int32_t, outputFolderType) = 0;
    MIREL_FIELD(Ref<System::String>, outputFolderPath);
    MIREL_FIELD(Ref<System::String>, filenamePrefix);
    MIREL_FIELD(Ref<System::String>, filenameExtension);
    MIREL_FIELD(Ref<System::String>, forceFilename);
    MIREL_FIELD(int32_t, outputType) = 0;
    MIREL_FIELD_F(Ref<System::String>, videoCodecName, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(int32_t, videoCodecIndex, Mirel::ScriptRuntime::kFieldPrivate) = -1;
    MIREL_FIELD_F(Ref<System::String>, audioCodecName, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(int32_t, audioCodecIndex, Mirel::ScriptRuntime::kFieldPrivate) = -1;
    MIREL_FIELD_F(Ref<System::String>, audioDeviceName, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(int32_t, audioDeviceIndex, Mirel::ScriptRuntime::kFieldPrivate) = -1;
    MIREL_FIELD(bool, noAudio) = true;
    MIREL_FIELD_F(int32_t, listenerSampleRate, Mirel::ScriptRuntime::kFieldPrivate) = -1;
    MIREL_FIELD_F(int32_t, listenerChannels, Mirel::ScriptRuntime::kFieldPrivate) = -1;
    MIREL_FIELD(Ref<ListenerAudioCapture>, audioCapture);
    MIREL_FIELD_F(Ref<MirelEngine::Texture2D>, frameTexture, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(int32_t, handle, Mirel::ScriptRuntime::kFieldPrivate) = -1;
    MIREL_FIELD_F(int32_t, targetWidth, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    MIREL_FIELD_F(int32_t, targetHeight, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    MIREL_FIELD_F(bool, capturing, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(bool, paused, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(Ref<System::String>, filePath, Mirel::ScriptRuntime::kFieldPrivate);
    // The output file's information for the size query, made once the file exists.
    MIREL_FIELD_F(Ref<System::IO::FileInfo>, fileInfo, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(int32_t, pixelFormat, Mirel::ScriptRuntime::kFieldPrivate) = 2;
    MIREL_FIELD_F(int32_t, savedVSyncCount, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    MIREL_FIELD_F(bool, isTopDown, Mirel::ScriptRuntime::kFieldPrivate) = true;
    MIREL_FIELD(bool, keepBottomUp) = false;
    MIREL_FIELD_F(bool, queuedStart, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(uint32_t, numDroppedFrames, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    MIREL_FIELD_F(uint32_t, numDroppedEncoderFrames, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    MIREL_FIELD_F(uint32_t, numEncodedFrames, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    MIREL_FIELD_F(uint32_t, totalEncodedSeconds, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    MIREL_FIELD_F(float, fps, Mirel::ScriptRuntime::kFieldPrivate) = 0.0f;
    MIREL_FIELD_F(int32_t, totalFrames, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    MIREL_FIELD_F(int32_t, framesThisSecond, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    MIREL_FIELD_F(float, fpsTimer, Mirel::ScriptRuntime::kFieldPrivate) = 0.0f;

    MovieCaptureBase();

    Ref<System::String> get_LastFilePath() { return filePath; }
    uint32_t get_NumDroppedFrames() { return numDroppedFrames; }
    uint32_t get_NumDroppedEncoderFrames() { return numDroppedEncoderFrames; }
    uint32_t get_NumEncodedFrames() { return numEncodedFrames; }
    uint32_t get_TotalEncodedSeconds() { return totalEncodedSeconds; }
    bool get_IsCapturing() { return capturing; }
    bool get_IsPaused() { return paused; }
    int32_t GetRecordingWidth() { return targetWidth; }
    int32_t GetRecordingHeight() { return targetHeight; }
    MIREL_METHOD(get_LastFilePath)
    MIREL_METHOD(get_TotalEncodedSeconds)
    MIREL_METHOD(get_IsCapturing)
    MIREL_METHOD(get_IsPaused)

    // What a source made for its capture; the base has nothing.
    virtual void UnprepareCapture() {}
    virtual void EncodePointer(const void* pixels);
    // Hands the texture's 32-bit pixels of its first level to EncodePointer; the collector does
    // not move the array while the call runs.
    void EncodeTexture(Ref<MirelEngine::Texture2D> texture);
    virtual Ref<System::String> GenerateFilename(Ref<System::String> prefix, Ref<System::String> extension);
    // Whether a recorder exists; sources override it and end by calling this.
    virtual bool PrepareCapture();

    void Start();
    void Update();
    MIREL_METHOD(Start)
    MIREL_METHOD(Update)

    bool StartCapture();
    void StopCapture();
    void PauseCapture();
    void ResumeCapture();
    void ToggleCapture();
    void QueueStartCapture() { queuedStart = true; }
    MIREL_METHOD(StartCapture)
    MIREL_METHOD(StopCapture)
    MIREL_METHOD(PauseCapture)
    MIREL_METHOD(ResumeCapture)

    void SelectVideoCodec(bool logList);
    void SelectAudioCodec(bool logList);
    void SelectAudioDevice(bool logList);

    void SelectRecordingResolution(int32_t width, int32_t height);
    static MirelEngine::Vector2 GetRecordingResolution(int32_t width, int32_t height, int32_t downScale,
                                                       MirelEngine::Vector2 customSize);
    static int32_t NextMultipleOf4(int32_t value) { return (value + 3) & ~3; }

    // The folder the output file goes into for the folder type (empty for "no folder").
    static Ref<System::String> OutputFolder(int32_t folderType, Ref<System::String> folder);
    static Ref<System::String> GenerateFilePath(int32_t folderType, Ref<System::String> folder,
                                                Ref<System::String> name);
    // Where a fixed file name goes: inside the folder of the folder type, except that type 0 with a
    // rooted folder takes the name alone, as other types do. Null when the name is not a plain file
    // name (rooted, climbing, holding a separator or a NUL): it could reach outside the folder.
    static Ref<System::String> ResolveFilePath(int32_t folderType, Ref<System::String> folder,
                                               Ref<System::String> path);
    // A plain file name: not empty, no path separator, no "..", no NUL.
    static bool IsPlainFileName(Ref<System::String> name);
    // Sets `filePath` to a name in the output folder that no file has (for a pipe, `outputType`
    // 1, the name itself: the pipe its reader made); false (a warning logged, `filePath` none)
    // when the name is not a plain file name.
    bool PrepareFilename();

    void UpdateFPS();
    void ResetFPS();
    // 0 without a recorder or before the output file exists; raises FileNotFoundException when the
    // file went away after it was first seen.
    int64_t GetCaptureFileSize();
    // Raises FileNotFoundException for a missing file.
    static int64_t GetFileSize(Ref<System::String> path);
    void ConfigureVideoCodec();

protected:
    // The listener's sound is what the capture records: a component, no input device, sound on.
    bool UsesGameSound();
};

} // namespace Kits::MovieCapture
