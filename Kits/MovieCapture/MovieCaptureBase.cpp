/*
 * Runs a recording from start to stop around one native recorder, known by handle; a negative
 * handle means there is none. PrepareFilename settles filePath, and StartCapture has
 * PrepareCapture set the game's pacing and make the recorder when there is none yet. Frames reach
 * the library through EncodePointer, with the listener's samples when the game's own sound is
 * recorded. StopCapture frees the recorder and resets the pacing, also after a start that got no
 * handle. Codecs and device are chosen before the start, because their indices are handed over
 * when the recorder is made.
 */
#include "Kits/MovieCapture/MovieCaptureBase.h"

#include "Kits/MovieCapture/MovieCapturePlugin.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/System/ManagedIO.h"
#include "ScriptAPI/Audio/AudioSettings.h"
#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/QualitySettings.h"
#include "ScriptAPI/Core/Screen.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Graphics/Texture2D.h"
#include "ScriptAPI/Input/Input.h"

#include <chrono>
#include <cstdio>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

namespace Kits::MovieCapture
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;

namespace
{
constexpr const char* kDefaultCodecs[5] = {"H.264", "MPEG-4", "Motion JPEG", "VP8", "Lossless"};
constexpr const char* kPixelFormatNames[3] = {"RGBA32", "BGRA32", "YCbCr422"};

Ref<System::String> Text(const std::string& text)
{
    return Ref<System::String>(System::String::New(text.c_str()));
}

// Null becomes empty text, so unset fields can go into paths and log lines without a test at each
// use.
std::string Utf8(const Ref<System::String>& text)
{
    return text.IsNull() ? std::string() : text->ToUTF8();
}

void Log(const std::string& line)
{
    ME::Debug::DebugLogMessage(Ref<System::Object>(Text(line)));
}

void Warn(const std::string& line)
{
    ME::Debug::DebugLogWarningMessage(Ref<System::Object>(Text(line)));
}

bool IsRooted(const std::string& path)
{
    return !path.empty() && path[0] == '/';
}

// The platform's join: a rooted second part replaces the first, an empty first part gives the
// second, else one separator between them.
std::string Join(const std::string& first, const std::string& second)
{
    if (IsRooted(second) || first.empty())
        return second;
    if (first.back() == '/')
        return first + second;
    return first + "/" + second;
}

std::string ApplicationFolder()
{
    std::error_code error;
    // With an error code, absolute gives an empty path on failure instead of throwing, and Join
    // then returns kApplicationFolder alone.
    std::filesystem::path data = std::filesystem::absolute(Utf8(ME::Application::get_dataPath()), error);
    return Join(data.lexically_normal().string(), MovieCaptureBase::kApplicationFolder);
}

// The first of name, name-1, name-2, ... (the number before the extension) that no file has.
std::string FreePath(const std::string& folder, const std::string& name)
{
    // Only the last dot starts the extension, so a taken "a.b.avi" is followed by "a.b-1.avi". A
    // name whose only dot comes first, such as ".avi", is all stem.
    const size_t dot = name.rfind('.');
    const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    const std::string extension = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
    std::string path = Join(folder, name);
    std::error_code error;
    // The link test is needed as well: exists follows links and is false for one whose target is
    // gone, though the name is taken.
    for (int32_t n = 1; std::filesystem::exists(path, error) || std::filesystem::is_symlink(path, error); ++n)
        path = Join(folder, stem + "-" + std::to_string(n) + extension);
    return path;
}

// Whether the text may be part of a file name: no separator, no "..", no NUL.
bool IsPlainPart(const Ref<System::String>& text)
{
    // Null counts as plain because Utf8 turns it into empty text, which adds nothing to a name.
    if (text.IsNull())
        return true;
    const char16_t* chars = text->GetChars();
    const int32_t length = text->get_Length();
    for (int32_t i = 0; i < length; ++i)
    {
        if (chars[i] == u'/' || chars[i] == u'\\' || chars[i] == u'\0')
            return false;
        if (chars[i] == u'.' && i + 1 < length && chars[i + 1] == u'.')
            return false;
    }
    return true;
}
} // namespace

MovieCaptureBase::MovieCaptureBase() : MonoBehaviour()
{
    videoCodecPriority = Ref<TextArray>(TextArray::New(5));
    for (int32_t i = 0; i < 5; ++i)
        (*videoCodecPriority)[i] = Text(kDefaultCodecs[i]);
    // With no entries, SelectAudioCodec leaves the audio codec index as it is unless one is
    // forced.
    audioCodecPriority = Ref<TextArray>(TextArray::New(0));
    filenamePrefix = Text("MovieCapture");
    filenameExtension = Text("avi");
    forceFilename = Text("movie.avi");
    videoCodecName = Text(kUncompressedLabel);
    audioCodecName = Text(kUncompressedLabel);
    audioDeviceName = Text(kNoDeviceLabel);
}

void MovieCaptureBase::Start()
{
    // Keeps the game running, and so delivering frames, while its window does not have the focus.
    ME::Application::set_runInBackground(true);
    if (captureOnStart)
        StartCapture();
}

void MovieCaptureBase::Update()
{
    if (toggleKey != 0 && ME::Input::GetKeyDown(toggleKey))
        ToggleCapture();
    // The counts stay at their last values while paused and after the stop, so they can still be
    // read then.
    if (handle >= 0 && !paused)
    {
        numDroppedFrames = MovieCapturePlugin::GetNumDroppedFrames(handle);
        numDroppedEncoderFrames = MovieCapturePlugin::GetNumDroppedEncoderFrames(handle);
        numEncodedFrames = MovieCapturePlugin::GetNumEncodedFrames(handle);
        totalEncodedSeconds = MovieCapturePlugin::GetEncodedSeconds(handle);
    }
    if (queuedStart)
    {
        // Cleared before the call, because StartCapture can throw and the request would otherwise
        // be repeated on the next frame.
        queuedStart = false;
        StartCapture();
    }
}

// The size set here goes into both the generated file name and the recorder, so it has to be
// settled before either is made.
void MovieCaptureBase::SelectRecordingResolution(int32_t width, int32_t height)
{
    const ME::Vector2 size = GetRecordingResolution(width, height, downScale, customSize);
    targetWidth = static_cast<int32_t>(size.x);
    targetHeight = static_cast<int32_t>(size.y);
}

ME::Vector2 MovieCaptureBase::GetRecordingResolution(int32_t width, int32_t height, int32_t downScale,
                                                     ME::Vector2 customSize)
{
    if (downScale == kCustomDownScale)
    {
        // A custom size below 1 on either axis is ignored as a whole, and the given width and
        // height are kept.
        if (customSize.x >= 1.0f && customSize.y >= 1.0f)
        {
            width = static_cast<int32_t>(std::floor(customSize.x));
            height = static_cast<int32_t>(std::floor(customSize.y));
        }
    }
    else if (downScale == 0)
    {
        width = 0;
        height = 0;
    }
    else
    {
        // Integer division drops the remainder before the sizes go through NextMultipleOf4: 1366
        // by 768 at a down scale of 2 becomes 683 by 384 here.
        width /= downScale;
        height /= downScale;
    }
    return ME::Vector2{static_cast<float>(NextMultipleOf4(width)), static_cast<float>(NextMultipleOf4(height))};
}

Ref<System::String> MovieCaptureBase::GenerateFilename(Ref<System::String> prefix, Ref<System::String> extension)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The time of day is written as seconds since midnight: 13:05:09 is 46800 + 300 + 9, so the
    // name holds 47109s.
    const int32_t seconds = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    char line[64];
    // The pattern ends with the dot, so the extension is expected without one.
    std::snprintf(line, sizeof line, "-%04d-%02d-%02d-%ds-%dx%d.", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, seconds, targetWidth, targetHeight);
    return Text(Utf8(prefix) + line + Utf8(extension));
}

// For type 0 a rooted folder replaces the application folder, by the rule of Join. A type other
// than 0 or 1 gives empty text, and GenerateFilePath then returns the bare name.
Ref<System::String> MovieCaptureBase::OutputFolder(int32_t folderType, Ref<System::String> folder)
{
    if (folderType == 0)
        return Text(Join(ApplicationFolder(), Utf8(folder)));
    if (folderType == 1)
        return Text(Utf8(folder));
    return Text("");
}

Ref<System::String> MovieCaptureBase::GenerateFilePath(int32_t folderType, Ref<System::String> folder,
                                                       Ref<System::String> name)
{
    return Text(Join(Utf8(OutputFolder(folderType, folder)), Utf8(name)));
}

bool MovieCaptureBase::IsPlainFileName(Ref<System::String> name)
{
    // A lone "." passes IsPlainPart, which refuses only two dots in a row, so it is tested here.
    return !name.IsNull() && name->get_Length() > 0 && IsPlainPart(name) && Utf8(name) != ".";
}

Ref<System::String> MovieCaptureBase::ResolveFilePath(int32_t folderType, Ref<System::String> folder,
                                                      Ref<System::String> path)
{
    // PrepareFilename reads a null result as a refused name.
    if (!IsPlainFileName(path))
        return nullptr;
    const std::string name = Utf8(path);
    if (folderType == 0)
        return Text(IsRooted(Utf8(folder)) ? name : Join(Join(ApplicationFolder(), Utf8(folder)), name));
    if (folderType == 1)
        return Text(Join(Utf8(folder), name));
    return Text(name);
}

bool MovieCaptureBase::PrepareFilename()
{
    // Cleared first, so that a refused name does not leave the path of an earlier recording
    // behind.
    filePath = nullptr;
    Ref<System::String> name;
    Ref<System::String> path;
    if (!autoGenerateFilename && !forceFilename.IsNull() && forceFilename->get_Length() > 0)
    {
        name = forceFilename;
        path = ResolveFilePath(outputFolderType, outputFolderPath, forceFilename);
    }
    else if (IsPlainPart(filenamePrefix) && IsPlainPart(filenameExtension))
    {
        name = GenerateFilename(filenamePrefix, filenameExtension);
        // The whole name is tested again, since plain parts can join into a refused one: the
        // generated text ends with a dot, so the extension ".avi" would make two dots in a row.
        if (IsPlainFileName(name))
            path = GenerateFilePath(outputFolderType, outputFolderPath, name);
    }
    // A typed prefix, extension or name reaches outside the output folder, or names no file.
    if (path.IsNull())
    {
        std::string line(kFilenameRefused);
        line.append(1, '"').append(Utf8(name)).append(1, '"');
        Warn(line);
        return false;
    }
    // The path ends with the plain name; what comes before it is the folder.
    const std::string full = Utf8(path);
    const std::string plain = Utf8(name);
    // Cutting by length keeps the separator: "/v/movie.avi" less the 9 bytes of "movie.avi" leaves
    // "/v/", to which Join adds no second one. Both lengths are in UTF-8 bytes.
    const std::string folder = full.substr(0, full.size() - plain.size());
    if (!folder.empty())
    {
        std::error_code error;
        std::filesystem::create_directories(folder, error);
    }
    // A pipe is written where it is: its reader made it under that name and waits on it.
    filePath = outputType == 1 ? path : Text(FreePath(folder, plain));
    return true;
}

// A chosen input device takes precedence over the listener. This has to agree with the audio
// branches of PrepareCapture: the recorder is told the listener's rate and channels there, and
// EncodePointer sends samples by this test.
bool MovieCaptureBase::UsesGameSound()
{
    return ME::EngineObjectIsAlive(Ref<ME::Object>(audioCapture.Get())) && audioDeviceIndex < 0 && !noAudio;
}

// Uses filePath, the target size and the codec and device indices as they stand; none of them is
// worked out here. StartCapture calls it only while handle is negative.
bool MovieCaptureBase::PrepareCapture()
{
    // What the start changes, put back when the library call fails.
    const int32_t vSyncBefore = ME::QualitySettings::get_vSyncCount();
    const int32_t targetFrameRateBefore = ME::Application::get_targetFrameRate();
    const int32_t savedVSyncBefore = savedVSyncCount;
    if (!ME::Screen::get_fullScreen() && vSyncBefore >= 1)
    {
        // A positive savedVSyncCount tells StopCapture that there is a count to put back; 0 means
        // the sync was not touched.
        savedVSyncCount = vSyncBefore;
        ME::QualitySettings::set_vSyncCount(0);
    }
    // The catch block and StopCapture have to undo whichever of the two settings is made here.
    if (isRealTime)
        ME::Application::set_targetFrameRate(frameRate);
    else
        ME::Time::set_captureFramerate(frameRate);

    bool hasAudio = false;
    bool enabledListener = false;
    // With hasAudio set, a device index still at -1 means the listener's sound; the log line below
    // tells the two apart by it.
    int32_t deviceIndex = -1;
    int32_t codecIndex = -1;
    listenerSampleRate = -1;
    listenerChannels = -1;
    const bool hasListener = ME::EngineObjectIsAlive(Ref<ME::Object>(audioCapture.Get()));
    if (noAudio || (!hasListener && audioDeviceIndex < 0))
        audioDeviceName = Text(kNoAudioLabel);
    else if (audioDeviceIndex >= 0)
    {
        hasAudio = true;
        deviceIndex = audioDeviceIndex;
        codecIndex = audioCodecIndex;
    }
    else
    {
        hasAudio = true;
        codecIndex = audioCodecIndex;
        if (!audioCapture->get_enabled())
        {
            audioCapture->set_enabled(true);
            // Remembered so that a failed start turns the listener off only if it was this call
            // that turned it on.
            enabledListener = true;
        }
        listenerSampleRate = ME::AudioSettings::get_outputSampleRate();
        listenerChannels = audioCapture->get_NumChannels();
    }

    std::string line = std::to_string(targetWidth) + "x" + std::to_string(targetHeight) + " @ " +
                       std::to_string(frameRate) + "fps [" +
                       (pixelFormat >= 0 && pixelFormat < 3 ? kPixelFormatNames[pixelFormat] : "?") + "] vcodec:'" +
                       Utf8(videoCodecName) + "'";
    if (hasAudio)
    {
        if (deviceIndex < 0)
            line += " audio:" + std::to_string(listenerSampleRate) + "Hz/" + std::to_string(listenerChannels) + "ch";
        else
            line += " audio device:'" + Utf8(audioDeviceName) + "'";
        line += " acodec:'" + Utf8(audioCodecName) + "'";
    }
    line += " to file: '" + Utf8(filePath) + "'";

    try
    {
        // An output type other than 0 or 1 makes no recorder, so handle stays negative and the
        // start ends in the warning below.
        if (outputType == 0)
        {
            Log("MovieCapture: start recording to AVI " + line);
            handle = MovieCapturePlugin::CreateRecorderAVI(filePath, targetWidth, targetHeight, frameRate, pixelFormat,
                                                           isTopDown, videoCodecIndex, hasAudio, listenerSampleRate,
                                                           listenerChannels, deviceIndex, codecIndex, isRealTime);
        }
        else if (outputType == 1)
        {
            Log("MovieCapture: start recording to pipe " + line);
            handle = MovieCapturePlugin::CreateRecorderPipe(filePath, targetWidth, targetHeight, frameRate,
                                                            pixelFormat, isTopDown);
        }
    }
    catch (const SR::ManagedException&)
    {
        // The recorder was never made: the game keeps the pacing and sync it had.
        ME::QualitySettings::set_vSyncCount(vSyncBefore);
        // The saved count goes back too; otherwise a later StopCapture would apply the count taken
        // by this failed start.
        savedVSyncCount = savedVSyncBefore;
        if (isRealTime)
            ME::Application::set_targetFrameRate(targetFrameRateBefore);
        else
            ME::Time::set_captureFramerate(0);
        if (enabledListener)
            audioCapture->set_enabled(false);
        // The settings are back in place by now, and the caller still gets the library's
        // exception.
        throw;
    }
    if (handle >= 0)
        return true;
    Warn(kNoRecorder);
    // A negative handle comes without an exception, so the undo is left to StopCapture, which
    // resets the pacing, puts back the sync and disables the listener.
    StopCapture();
    return false;
}

bool MovieCaptureBase::StartCapture()
{
    if (capturing)
        return false;
    // A recorder that already exists is used as it is, without preparing again.
    if (handle < 0 && !PrepareCapture())
        return false;
    // Drops the sound gathered before the start, so that the first frame does not carry it.
    if (UsesGameSound())
        audioCapture->FlushBuffer();
    if (handle >= 0)
    {
        MovieCapturePlugin::Start(handle);
        ResetFPS();
        capturing = true;
        paused = false;
    }
    return true;
}

// Can be called with nothing running, as PrepareCapture does after a failed start: the recorder
// and sync steps are guarded, and the rest only set defaults.
void MovieCaptureBase::StopCapture()
{
    if (capturing)
    {
        Log("MovieCapture: stopping capture");
        capturing = false;
    }
    if (handle >= 0)
    {
        MovieCapturePlugin::Stop(handle);
        // Blocks the calling thread for 100 ms between stopping the recorder and freeing it.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        MovieCapturePlugin::FreeRecorder(handle);
        handle = -1;
    }
    // GetCaptureFileSize keeps this object for one file, so it must not outlive the recording.
    fileInfo = nullptr;
    if (ME::EngineObjectIsAlive(Ref<ME::Object>(audioCapture.Get())))
        audioCapture->set_enabled(false);
    ME::Time::set_captureFramerate(0);
    // This sets -1 and not the rate from before the start, which only the catch block of
    // PrepareCapture knows.
    ME::Application::set_targetFrameRate(-1);
    if (savedVSyncCount > 0)
    {
        ME::QualitySettings::set_vSyncCount(savedVSyncCount);
        // Reset so that a second stop does not overwrite a sync count chosen in the meantime.
        savedVSyncCount = 0;
    }
    if (ME::EngineObjectIsAlive(Ref<ME::Object>(frameTexture.Get())))
        ME::Object::Destroy(Ref<ME::Object>(frameTexture.Get()), 0.0f);
    frameTexture = nullptr;
}

void MovieCaptureBase::PauseCapture()
{
    if (!capturing || paused)
        return;
    MovieCapturePlugin::Pause(handle);
    // The recorder and capturing are kept, so StartCapture refuses while paused and ResumeCapture
    // is the way on.
    paused = true;
    ResetFPS();
}

void MovieCaptureBase::ResumeCapture()
{
    if (!capturing || !paused)
        return;
    MovieCapturePlugin::Start(handle);
    paused = false;
}

void MovieCaptureBase::ToggleCapture()
{
    // A paused capture still counts as capturing, so the toggle stops it and does not resume it.
    if (capturing)
    {
        Log("MovieCapture: toggle stops the capture");
        StopCapture();
    }
    else
    {
        Log("MovieCapture: toggle starts a capture");
        StartCapture();
    }
}

namespace
{
// The walk of a priority list over the library's names; the chosen index, or `current` kept.
template <class CountFn, class NameFn>
void SelectCodec(Ref<MovieCaptureBase::TextArray> priority, int32_t force, bool logList, const char* listing,
                 CountFn count, NameFn nameOf, Ref<System::String>& name, int32_t& index)
{
    const int32_t n = count();
    if (logList)
        for (int32_t i = 0; i < n; ++i)
            Log(std::string(listing) + std::to_string(i) + ": " + Utf8(nameOf(i)));
    if (force < 0)
    {
        const int32_t entries = priority.IsNull() ? 0 : priority->GetLength();
        bool done = false;
        for (int32_t e = 0; e < entries && !done; ++e)
        {
            Ref<System::String> entry = (*priority)[e];
            if (entry.IsNull())
                SR::ThrowNullReference();
            Ref<System::String> trimmed = entry->Trim();
            // A blank entry ends the list: the entries after it are not tried.
            if (trimmed->get_Length() == 0)
                break;
            for (int32_t i = 0; i < n; ++i)
            {
                // Only the entry is trimmed; the match with the library's name is otherwise exact,
                // and the lowest matching index wins.
                if (System::String::Equals(trimmed, nameOf(i)))
                {
                    name = trimmed;
                    index = i;
                    done = true;
                    break;
                }
            }
            // An index chosen earlier ends the walk at the first entry without a match and is
            // kept. Starting from -1, a list of "H.264" and "MPEG-4" goes on to the second when
            // the first is missing; starting from 5, it stops there with 5.
            if (!done && index >= 0)
                done = true;
        }
    }
    else if (force < n)
    {
        // A forced index of n or more does not get here, and name and index keep what they had.
        name = nameOf(force);
        index = force;
    }
}

Ref<System::String> NameOrPlaceholder(bool found, Ref<System::String> name)
{
    return found ? name : Text(MovieCaptureBase::kUnknownName);
}
} // namespace

void MovieCaptureBase::SelectVideoCodec(bool logList)
{
    SelectCodec(
        videoCodecPriority, forceVideoCodecIndex, logList, "VideoCodec ", [] { return MovieCapturePlugin::GetNumAVIVideoCodecs(); },
        [](int32_t i) {
            Ref<System::String> name;
            return NameOrPlaceholder(MovieCapturePlugin::GetAVIVideoCodecName(i, name), name);
        },
        videoCodecName, videoCodecIndex);
    // A negative index stands for uncompressed video, so the name is set to match it, whatever it
    // held before.
    if (videoCodecIndex < 0)
    {
        videoCodecName = Text(kUncompressedLabel);
        Warn(kNoCodec);
    }
}

void MovieCaptureBase::SelectAudioCodec(bool logList)
{
    SelectCodec(
        audioCodecPriority, forceAudioCodecIndex, logList, "AudioCodec ", [] { return MovieCapturePlugin::GetNumAVIAudioCodecs(); },
        [](int32_t i) {
            Ref<System::String> name;
            return NameOrPlaceholder(MovieCapturePlugin::GetAVIAudioCodecName(i, name), name);
        },
        audioCodecName, audioCodecIndex);
    if (audioCodecIndex < 0)
    {
        audioCodecName = Text(kUncompressedLabel);
        Warn(kNoAudioCodec);
    }
}

void MovieCaptureBase::SelectAudioDevice(bool logList)
{
    const int32_t n = MovieCapturePlugin::GetNumAVIAudioInputDevices();
    auto nameOf = [](int32_t i) {
        Ref<System::String> name;
        return NameOrPlaceholder(MovieCapturePlugin::GetAVIAudioInputDeviceName(i, name), name);
    };
    if (logList)
        for (int32_t i = 0; i < n; ++i)
            Log("AudioDevice " + std::to_string(i) + ": " + Utf8(nameOf(i)));
    if (forceAudioDeviceIndex < 0)
    {
        audioDeviceName = Text(kNoDeviceLabel);
        // With no device forced, -1 makes UsesGameSound turn to the listener, if there is one.
        audioDeviceIndex = -1;
    }
    else if (forceAudioDeviceIndex < n)
    {
        // A forced index past the last device changes nothing, so the earlier choice stays.
        audioDeviceName = nameOf(forceAudioDeviceIndex);
        audioDeviceIndex = forceAudioDeviceIndex;
    }
}

void MovieCaptureBase::EncodePointer(const void* pixels)
{
    if (UsesGameSound())
    {
        // The order matters: taking moves the ring's samples into the buffer, the library is then
        // given its start and count, and only afterwards is the count cleared. Without the
        // clearing, the next frame would send the same samples again.
        audioCapture->TakeSamples();
        MovieCapturePlugin::EncodeFrameWithAudio(handle, pixels, audioCapture->get_BufferPointer(),
                                                 static_cast<uint32_t>(audioCapture->get_PCMDataSize()));
        audioCapture->ClearTaken();
    }
    else
    {
        MovieCapturePlugin::EncodeFrame(handle, pixels);
    }
}

void MovieCaptureBase::EncodeTexture(Ref<ME::Texture2D> texture)
{
    if (texture.IsNull())
        SR::ThrowNullReference();
    // The local reference keeps the pixel array alive while the library reads from its pointer.
    Ref<ME::Texture2D::Color32Array> pixels = texture->GetPixels32(0);
    EncodePointer(pixels.IsNull() ? nullptr : static_cast<const void*>(pixels->Data()));
}

void MovieCaptureBase::UpdateFPS()
{
    ++framesThisSecond;
    ++totalFrames;
    const float now = ME::Time::get_realtimeSinceStartup();
    const float elapsed = now - fpsTimer;
    // The rate is averaged over at least one second: 45 frames in 1.5 seconds give 30. Between
    // updates fps keeps its last value, while totalFrames goes on counting.
    if (elapsed >= 1.0f)
    {
        fps = static_cast<float>(framesThisSecond) / elapsed;
        framesThisSecond = 0;
        fpsTimer = now;
    }
}

void MovieCaptureBase::ResetFPS()
{
    fps = 0.0f;
    totalFrames = 0;
    framesThisSecond = 0;
    fpsTimer = 0.0f;
}

int64_t MovieCaptureBase::GetCaptureFileSize()
{
    if (handle < 0)
        return 0;
    if (fileInfo.IsNull())
    {
        // The file may not be there yet just after the start; the answer is then 0 and the next
        // call looks again.
        if (!System::IO::File::Exists(filePath))
            return 0;
        fileInfo = SR::New<System::IO::FileInfo>(filePath);
    }
    // FileInfo remembers the length it read, so without the refresh a growing file would keep
    // reporting its old size.
    fileInfo->Refresh();
    return fileInfo->get_Length();
}

int64_t MovieCaptureBase::GetFileSize(Ref<System::String> path)
{
    // Works without a recording and, unlike GetCaptureFileSize, does not test first whether the
    // file exists.
    return SR::New<System::IO::FileInfo>(path)->get_Length();
}

void MovieCaptureBase::ConfigureVideoCodec()
{
    // The library is initialised before its codecs are listed. The selection also updates the
    // stored codec name and index, so a later recording uses the codec configured here.
    MovieCapturePlugin::Init();
    SelectVideoCodec(false);
    if (videoCodecIndex >= 0)
        MovieCapturePlugin::ConfigureVideoCodec(videoCodecIndex);
}

} // namespace Kits::MovieCapture
