/*
 * Forwards each call to a named entry of a native capture library, converting between managed and
 * C types on the way. Every method keeps its entry in a function-local static, bound by name on
 * its first call, and then calls it through a function type written out in place. Flags cross as
 * 32-bit integers, paths go out as UTF-16 copies, and names come back through a byte buffer.
 * Recorders are plain integer handles returned by the two create calls and passed back by the
 * caller; nothing about them is stored here.
 */
#include "Kits/MovieCapture/MovieCapturePlugin.h"

#include "Platform/ScriptRuntime/NativeLibrary.h"

#include <vector>

namespace Kits::MovieCapture
{
namespace
{
using Mirel::ScriptRuntime::NativeEntry;

// A macro and not a function, because each method needs a static of its own; a shared helper would
// hold one entry for all names.
#define MOVIE_ENTRY(Name) static NativeEntry entry(MovieCapturePlugin::kLibraryName, Name)

// The entries are declared with int32_t flags, so the width passed does not depend on the size of
// bool.
int32_t FromBool(bool value)
{
    return value ? 1 : 0;
}

// The zero-terminated UTF-16 copy that the library reads for the call's duration.
std::vector<char16_t> PathCopy(Ref<System::String> path)
{
    std::vector<char16_t> units;
    // A null path leaves just the terminator, so the library gets an empty string and not a null
    // pointer.
    if (!path.IsNull())
        units.assign(path->GetChars(), path->GetChars() + path->get_Length());
    // The length does not count a terminator, so it is added here: "ab" becomes three units.
    units.push_back(u'\0');
    return units;
}

// Shared by the three name getters, whose entries all take an index, a buffer and its capacity.
bool QueryName(NativeEntry& entry, int32_t index, Ref<System::String>& name)
{
    auto* function = entry.As<int32_t(int32_t, char*, int32_t)>();
    // One byte longer than the capacity the library is told, and zeroed, so a call that writes
    // nothing yields an empty name.
    char buffer[MovieCapturePlugin::kNameCapacity + 1] = {};
    const bool found = function(index, buffer, MovieCapturePlugin::kNameCapacity) != 0;
    // Ends the text even when the library fills the whole capacity without a terminator.
    buffer[MovieCapturePlugin::kNameCapacity] = '\0';
    // Assigned whether or not the entry was found; the return value alone tells the two cases
    // apart.
    name = Ref<System::String>(System::String::New(buffer));
    return found;
}
} // namespace

bool MovieCapturePlugin::Init()
{
    MOVIE_ENTRY("Init");
    return entry.As<int32_t()>()() != 0;
}

// The panel treats 0 to this count minus 1 as the valid indices and asks for the names in that
// order.
int32_t MovieCapturePlugin::GetNumAVIVideoCodecs()
{
    MOVIE_ENTRY("GetNumAVIVideoCodecs");
    return entry.As<int32_t()>()();
}

bool MovieCapturePlugin::GetAVIVideoCodecName(int32_t index, Ref<System::String>& name)
{
    MOVIE_ENTRY("GetAVIVideoCodecName");
    return QueryName(entry, index, name);
}

bool MovieCapturePlugin::IsConfigureVideoCodecSupported(int32_t index)
{
    MOVIE_ENTRY("IsConfigureVideoCodecSupported");
    return entry.As<int32_t(int32_t)>()(index) != 0;
}

// The panel offers this only for an index whose configurable flag was set.
void MovieCapturePlugin::ConfigureVideoCodec(int32_t index)
{
    MOVIE_ENTRY("ConfigureVideoCodec");
    entry.As<void(int32_t)>()(index);
}

// Sound codecs are counted apart from video codecs, so an index from one list means nothing in the
// other.
int32_t MovieCapturePlugin::GetNumAVIAudioCodecs()
{
    MOVIE_ENTRY("GetNumAVIAudioCodecs");
    return entry.As<int32_t()>()();
}

bool MovieCapturePlugin::GetAVIAudioCodecName(int32_t index, Ref<System::String>& name)
{
    MOVIE_ENTRY("GetAVIAudioCodecName");
    return QueryName(entry, index, name);
}

bool MovieCapturePlugin::IsConfigureAudioCodecSupported(int32_t index)
{
    MOVIE_ENTRY("IsConfigureAudioCodecSupported");
    return entry.As<int32_t(int32_t)>()(index) != 0;
}

void MovieCapturePlugin::ConfigureAudioCodec(int32_t index)
{
    MOVIE_ENTRY("ConfigureAudioCodec");
    entry.As<void(int32_t)>()(index);
}

int32_t MovieCapturePlugin::GetNumAVIAudioInputDevices()
{
    MOVIE_ENTRY("GetNumAVIAudioInputDevices");
    return entry.As<int32_t()>()();
}

bool MovieCapturePlugin::GetAVIAudioInputDeviceName(int32_t index, Ref<System::String>& name)
{
    MOVIE_ENTRY("GetAVIAudioInputDeviceName");
    return QueryName(entry, index, name);
}

// All arguments after the path are integers or flags that convert silently, so a swapped pair
// still compiles; their order must be kept in step with the function type below.
int32_t MovieCapturePlugin::CreateRecorderAVI(Ref<System::String> path, int32_t width, int32_t height,
                                              int32_t frameRate, int32_t pixelFormat, bool isTopDown,
                                              int32_t videoCodecIndex, bool hasAudio, int32_t sampleRate,
                                              int32_t channels, int32_t audioDeviceIndex, int32_t audioCodecIndex,
                                              bool isRealTime)
{
    MOVIE_ENTRY("CreateRecorderAVI");
    auto* function = entry.As<int32_t(const char16_t*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                      int32_t, int32_t, int32_t, int32_t, int32_t)>();
    // A named local keeps the units alive until the library's call has returned.
    const std::vector<char16_t> units = PathCopy(path);
    return function(units.data(), width, height, frameRate, pixelFormat, FromBool(isTopDown), videoCodecIndex,
                    FromBool(hasAudio), sampleRate, channels, audioDeviceIndex, audioCodecIndex, FromBool(isRealTime));
}

// Takes no codec, sound or real-time arguments, unlike the AVI variant.
int32_t MovieCapturePlugin::CreateRecorderPipe(Ref<System::String> path, int32_t width, int32_t height,
                                               int32_t frameRate, int32_t pixelFormat, bool isTopDown)
{
    MOVIE_ENTRY("CreateRecorderPipe");
    auto* function = entry.As<int32_t(const char16_t*, int32_t, int32_t, int32_t, int32_t, int32_t)>();
    const std::vector<char16_t> units = PathCopy(path);
    return function(units.data(), width, height, frameRate, pixelFormat, FromBool(isTopDown));
}

void MovieCapturePlugin::Start(int32_t handle)
{
    MOVIE_ENTRY("Start");
    entry.As<void(int32_t)>()(handle);
}

bool MovieCapturePlugin::IsNewFrameDue(int32_t handle)
{
    MOVIE_ENTRY("IsNewFrameDue");
    return entry.As<int32_t(int32_t)>()(handle) != 0;
}

// No buffer size is passed, so `pixels` must cover a whole frame of the size and pixel format
// given when the recorder was created.
bool MovieCapturePlugin::EncodeFrame(int32_t handle, const void* pixels)
{
    MOVIE_ENTRY("EncodeFrame");
    return entry.As<int32_t(int32_t, const void*)>()(handle, pixels) != 0;
}

// Unlike pixels, the samples travel with their count.
bool MovieCapturePlugin::EncodeAudio(int32_t handle, const float* samples, uint32_t count)
{
    MOVIE_ENTRY("EncodeAudio");
    return entry.As<int32_t(int32_t, const float*, uint32_t)>()(handle, samples, count) != 0;
}

bool MovieCapturePlugin::EncodeFrameWithAudio(int32_t handle, const void* pixels, const float* samples,
                                              uint32_t count)
{
    MOVIE_ENTRY("EncodeFrameWithAudio");
    return entry.As<int32_t(int32_t, const void*, const float*, uint32_t)>()(handle, pixels, samples, count) != 0;
}

void MovieCapturePlugin::Pause(int32_t handle)
{
    MOVIE_ENTRY("Pause");
    // This entry is declared with an integer result, unlike Start and Stop; the wrapper does not
    // pass it on.
    entry.As<int32_t(int32_t)>()(handle);
}

void MovieCapturePlugin::Stop(int32_t handle)
{
    MOVIE_ENTRY("Stop");
    entry.As<void(int32_t)>()(handle);
}

// A step of its own: Stop makes no call to it, so the owner of the handle has to.
void MovieCapturePlugin::FreeRecorder(int32_t handle)
{
    MOVIE_ENTRY("FreeRecorder");
    entry.As<void(int32_t)>()(handle);
}

uint32_t MovieCapturePlugin::GetNumDroppedFrames(int32_t handle)
{
    MOVIE_ENTRY("GetNumDroppedFrames");
    return entry.As<uint32_t(int32_t)>()(handle);
}

// Counted separately from GetNumDroppedFrames, so neither figure includes the other by any sum
// made here.
uint32_t MovieCapturePlugin::GetNumDroppedEncoderFrames(int32_t handle)
{
    MOVIE_ENTRY("GetNumDroppedEncoderFrames");
    return entry.As<uint32_t(int32_t)>()(handle);
}

uint32_t MovieCapturePlugin::GetNumEncodedFrames(int32_t handle)
{
    MOVIE_ENTRY("GetNumEncodedFrames");
    return entry.As<uint32_t(int32_t)>()(handle);
}

// Whole seconds; a fraction cannot be reported through this type.
uint32_t MovieCapturePlugin::GetEncodedSeconds(int32_t handle)
{
    MOVIE_ENTRY("GetEncodedSeconds");
    return entry.As<uint32_t(int32_t)>()(handle);
}

#undef MOVIE_ENTRY
} // namespace Kits::MovieCapture
