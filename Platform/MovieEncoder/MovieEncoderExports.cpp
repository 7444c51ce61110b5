// The movie encoder's exported entries, as the movie-capture kit calls them (bools as 32-bit 0 or
// 1, paths as zero-terminated UTF-16, names into the caller's buffer). One video codec, Theora in
// an Ogg file or pipe; no audio codec and no audio input device, so sound handed over is accepted
// and left out of the file. Recorders live in a table of kMaxRecorders slots whose index is the
// handle (the render event carries it in its low 16 bits). Any thread: one lock guards the table.
// The render event runs on the engine's render thread, with its OpenGL ES context current: it
// reads the frame back there and encodes it as the recorder's next.
#include "Platform/MovieEncoder/MovieRecorder.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#define MOVIE_EXPORT extern "C" __attribute__((visibility("default")))

namespace
{
using Mirel::MovieEncoder::MovieRecorder;
using Mirel::MovieEncoder::PixelLayout;
using Mirel::MovieEncoder::RecorderSettings;

constexpr int32_t kMaxRecorders = 64;
// Paths longer than this (in UTF-16 units, before the terminator) are refused: the system's own
// limit is 4,096 bytes.
constexpr size_t kMaxPathUnits = 4096;
constexpr const char* kVideoCodecName = "Theora";

// The render event's id: this base with the recorder's handle in the low 16 bits.
constexpr int32_t kRenderEventBase = 0x0FA30000;
constexpr int32_t kRenderEventMask = static_cast<int32_t>(0xFFFF0000u);

std::mutex g_Lock;
std::array<std::unique_ptr<MovieRecorder>, kMaxRecorders> g_Recorders;
// The render event's read-back and the frame made from it, kept between frames (under g_Lock).
std::vector<uint8_t> g_Grab;
std::vector<uint8_t> g_Frame;

MovieRecorder* Find(int32_t handle)
{
    if (handle < 0 || handle >= kMaxRecorders)
        return nullptr;
    return g_Recorders[size_t(handle)].get();
}

void AppendUtf8(std::string& out, uint32_t code)
{
    if (code < 0x80)
        out += char(code);
    else if (code < 0x800)
    {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    }
    else if (code < 0x10000)
    {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
    else
    {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

// The UTF-8 form of a zero-terminated UTF-16 path; false for none, an empty or over-long one, or
// one with an unpaired surrogate.
bool PathFrom(const char16_t* units, std::string& path)
{
    if (units == nullptr)
        return false;
    path.clear();
    size_t i = 0;
    for (; units[i] != u'\0'; ++i)
    {
        if (i >= kMaxPathUnits)
            return false;
        uint32_t code = units[i];
        if (code >= 0xD800 && code < 0xDC00)
        {
            const uint32_t low = units[i + 1];
            if (low < 0xDC00 || low >= 0xE000)
                return false;
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            ++i;
        }
        else if (code >= 0xDC00 && code < 0xE000)
            return false;
        AppendUtf8(path, code);
    }
    return i > 0;
}

// The open descriptor as a stream, or closed when it cannot be one.
std::FILE* StreamOf(int descriptor)
{
    std::FILE* file = ::fdopen(descriptor, "wb");
    if (file == nullptr)
        ::close(descriptor);
    return file;
}

// A new file only: an existing one (or a link) is never written through or replaced.
std::FILE* CreateFile(const std::string& path)
{
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    return descriptor < 0 ? nullptr : StreamOf(descriptor);
}

// An existing pipe with a reader already on it; no reader gives no recorder rather than a wait.
// It stays non-blocking: a reader that stops reading must not hold the render thread, and with
// it the library's lock. -1 when there is none.
int OpenPipe(const std::string& path)
{
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (descriptor < 0)
        return -1;
    struct stat status{};
    if (::fstat(descriptor, &status) != 0 || !S_ISFIFO(status.st_mode))
    {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

// The last recorder gone, the largest frame grabbed need not stay.
void ReleaseFramesWhenIdle()
{
    for (const auto& recorder : g_Recorders)
        if (recorder != nullptr)
            return;
    std::vector<uint8_t>().swap(g_Grab);
    std::vector<uint8_t>().swap(g_Frame);
}

int32_t Create(const char16_t* path, int32_t width, int32_t height, int32_t frameRate, int32_t pixelFormat,
               int32_t topDown, int32_t realTime, bool pipe)
{
    RecorderSettings settings;
    settings.width = width;
    settings.height = height;
    settings.frameRate = frameRate;
    settings.layout = static_cast<PixelLayout>(pixelFormat);
    settings.topDown = topDown != 0;
    settings.realTime = realTime != 0;
    std::string file;
    if (!Mirel::MovieEncoder::AreValidSettings(settings) || !PathFrom(path, file))
        return -1;
    std::lock_guard<std::mutex> lock(g_Lock);
    int32_t handle = 0;
    while (handle < kMaxRecorders && g_Recorders[size_t(handle)] != nullptr)
        ++handle;
    if (handle == kMaxRecorders)
        return -1;
    std::unique_ptr<MovieRecorder> recorder;
    if (pipe)
    {
        const int descriptor = OpenPipe(file);
        if (descriptor < 0)
            return -1;
        recorder = std::make_unique<MovieRecorder>(settings, descriptor);
    }
    else
    {
        std::FILE* output = CreateFile(file);
        if (output == nullptr)
            return -1;
        recorder = std::make_unique<MovieRecorder>(settings, output);
    }
    if (!recorder->Open())
    {
        recorder.reset();
        if (!pipe)
            ::unlink(file.c_str());
        return -1;
    }
    g_Recorders[size_t(handle)] = std::move(recorder);
    return handle;
}

bool WriteName(const char* name, char* buffer, int32_t capacity)
{
    if (buffer == nullptr || capacity < 1)
        return false;
    const size_t length = std::min(std::strlen(name), size_t(capacity - 1));
    std::memcpy(buffer, name, length);
    buffer[length] = '\0';
    return true;
}

// The viewport of the framebuffer drawn into (the frame just drawn) read back as RGBA rows from
// the bottom into g_Grab; false when nothing could be read. The engine may leave another
// framebuffer bound for reading, and a pixel-pack buffer would take the pixels instead of memory,
// so both are set for the read and put back after it, with the pack state.
bool ReadViewport(GLint viewport[4])
{
    glGetIntegerv(GL_VIEWPORT, viewport);
    if (viewport[2] <= 0 || viewport[3] <= 0 || viewport[2] > Mirel::MovieEncoder::kMaxSide ||
        viewport[3] > Mirel::MovieEncoder::kMaxSide)
        return false;
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const bool es3 = version != nullptr && std::strncmp(version, "OpenGL ES 3", 11) == 0;
    GLint readFramebuffer = 0;
    GLint drawFramebuffer = 0;
    GLint packBuffer = 0;
    GLint rowLength = 0;
    GLint skipRows = 0;
    GLint skipPixels = 0;
    if (es3)
    {
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(drawFramebuffer));
        glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &packBuffer);
        glGetIntegerv(GL_PACK_ROW_LENGTH, &rowLength);
        glGetIntegerv(GL_PACK_SKIP_ROWS, &skipRows);
        glGetIntegerv(GL_PACK_SKIP_PIXELS, &skipPixels);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        glPixelStorei(GL_PACK_SKIP_ROWS, 0);
        glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    }
    GLint alignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // Errors the engine left are not the read's; a lost context may keep answering one, so the
    // clearing is bounded.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i)
    {
    }
    g_Grab.assign(size_t(viewport[2]) * size_t(viewport[3]) * 4, 0);
    glReadPixels(viewport[0], viewport[1], viewport[2], viewport[3], GL_RGBA, GL_UNSIGNED_BYTE, g_Grab.data());
    const bool read = glGetError() == GL_NO_ERROR;
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    if (es3)
    {
        glPixelStorei(GL_PACK_ROW_LENGTH, rowLength);
        glPixelStorei(GL_PACK_SKIP_ROWS, skipRows);
        glPixelStorei(GL_PACK_SKIP_PIXELS, skipPixels);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, GLuint(packBuffer));
        glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(readFramebuffer));
    }
    return read;
}

// g_Grab (width x height, rows from the bottom) as the recorder's frame in g_Frame: scaled to the
// recorder's size by the nearest pixel (the output is the screen's size divided and raised to
// multiples of 4), in its row order and byte order.
void MakeFrame(const RecorderSettings& settings, int32_t width, int32_t height)
{
    g_Frame.resize(size_t(settings.width) * size_t(settings.height) * 4);
    // Where red and blue go: the grab is RGBA.
    const int ri = settings.layout == PixelLayout::kBGRA ? 2 : 0;
    const int bi = 2 - ri;
    for (int32_t y = 0; y < settings.height; ++y)
    {
        // Row y of the output counted from the bottom, then where the recorder wants it.
        const int32_t sourceY = int32_t(int64_t(y) * height / settings.height);
        const int32_t row = settings.topDown ? settings.height - 1 - y : y;
        const uint8_t* source = &g_Grab[size_t(sourceY) * size_t(width) * 4];
        uint8_t* out = &g_Frame[size_t(row) * size_t(settings.width) * 4];
        for (int32_t x = 0; x < settings.width; ++x)
        {
            const uint8_t* pixel = source + size_t(int64_t(x) * width / settings.width) * 4;
            out[ri] = pixel[0];
            out[1] = pixel[1];
            out[bi] = pixel[2];
            out[3] = pixel[3];
            out += 4;
        }
    }
}

uint32_t Statistic(int32_t handle, uint32_t (MovieRecorder::*what)() const)
{
    std::lock_guard<std::mutex> lock(g_Lock);
    MovieRecorder* recorder = Find(handle);
    return recorder != nullptr ? (recorder->*what)() : 0;
}
} // namespace

MOVIE_EXPORT int32_t Init()
{
    return 1;
}

MOVIE_EXPORT void Deinit()
{
    std::lock_guard<std::mutex> lock(g_Lock);
    for (auto& recorder : g_Recorders)
        recorder.reset();
    ReleaseFramesWhenIdle();
}

MOVIE_EXPORT float GetPluginVersion()
{
    return 1.0f;
}

MOVIE_EXPORT int32_t GetNumAVIVideoCodecs()
{
    return 1;
}

MOVIE_EXPORT int32_t GetAVIVideoCodecName(int32_t index, char* buffer, int32_t capacity)
{
    return index == 0 && WriteName(kVideoCodecName, buffer, capacity) ? 1 : 0;
}

MOVIE_EXPORT int32_t IsConfigureVideoCodecSupported(int32_t)
{
    return 0;
}

// The codec has no settings of its own to show.
MOVIE_EXPORT void ConfigureVideoCodec(int32_t) {}

MOVIE_EXPORT int32_t GetNumAVIAudioCodecs()
{
    return 0;
}

MOVIE_EXPORT int32_t GetAVIAudioCodecName(int32_t, char*, int32_t)
{
    return 0;
}

MOVIE_EXPORT int32_t IsConfigureAudioCodecSupported(int32_t)
{
    return 0;
}

MOVIE_EXPORT void ConfigureAudioCodec(int32_t) {}

MOVIE_EXPORT int32_t GetNumAVIAudioInputDevices()
{
    return 0;
}

MOVIE_EXPORT int32_t GetAVIAudioInputDeviceName(int32_t, char*, int32_t)
{
    return 0;
}

// Codec -1 is the library's choice and 0 the one codec; an input device or audio codec can only
// be none (-1), since there are none to choose. The sample rate and channels of the game's sound
// are not used.
MOVIE_EXPORT int32_t CreateRecorderAVI(const char16_t* path, int32_t width, int32_t height, int32_t frameRate,
                                       int32_t pixelFormat, int32_t topDown, int32_t videoCodecIndex, int32_t,
                                       int32_t, int32_t, int32_t audioDeviceIndex, int32_t audioCodecIndex,
                                       int32_t realTime)
{
    if (videoCodecIndex < -1 || videoCodecIndex > 0 || audioDeviceIndex != -1 || audioCodecIndex != -1)
        return -1;
    return Create(path, width, height, frameRate, pixelFormat, topDown, realTime, false);
}

// A pipe recorder hands each frame on as it comes: never paced to real time.
MOVIE_EXPORT int32_t CreateRecorderPipe(const char16_t* path, int32_t width, int32_t height, int32_t frameRate,
                                        int32_t pixelFormat, int32_t topDown)
{
    return Create(path, width, height, frameRate, pixelFormat, topDown, 0, true);
}

MOVIE_EXPORT void Start(int32_t handle)
{
    std::lock_guard<std::mutex> lock(g_Lock);
    if (MovieRecorder* recorder = Find(handle))
        recorder->Start(MovieRecorder::Clock::now());
}

MOVIE_EXPORT int32_t IsNewFrameDue(int32_t handle)
{
    std::lock_guard<std::mutex> lock(g_Lock);
    MovieRecorder* recorder = Find(handle);
    return recorder != nullptr && recorder->IsNewFrameDue(MovieRecorder::Clock::now()) ? 1 : 0;
}

MOVIE_EXPORT int32_t EncodeFrame(int32_t handle, const void* pixels)
{
    std::lock_guard<std::mutex> lock(g_Lock);
    MovieRecorder* recorder = Find(handle);
    return recorder != nullptr && recorder->EncodeFrame(pixels, MovieRecorder::Clock::now()) ? 1 : 0;
}

// No audio codec: the samples are taken (the caller may reuse its buffer) and not recorded.
MOVIE_EXPORT int32_t EncodeAudio(int32_t handle, const float*, uint32_t)
{
    std::lock_guard<std::mutex> lock(g_Lock);
    return Find(handle) != nullptr ? 1 : 0;
}

MOVIE_EXPORT int32_t EncodeFrameWithAudio(int32_t handle, const void* pixels, const float*, uint32_t)
{
    return EncodeFrame(handle, pixels);
}

MOVIE_EXPORT int32_t Pause(int32_t handle)
{
    std::lock_guard<std::mutex> lock(g_Lock);
    MovieRecorder* recorder = Find(handle);
    if (recorder == nullptr)
        return 0;
    recorder->Pause(MovieRecorder::Clock::now());
    return 1;
}

MOVIE_EXPORT void Stop(int32_t handle)
{
    std::lock_guard<std::mutex> lock(g_Lock);
    if (MovieRecorder* recorder = Find(handle))
        recorder->Stop();
}

MOVIE_EXPORT void FreeRecorder(int32_t handle)
{
    std::lock_guard<std::mutex> lock(g_Lock);
    if (Find(handle) != nullptr)
        g_Recorders[size_t(handle)].reset();
    ReleaseFramesWhenIdle();
}

// The engine's render event: an id of the capture's base names the recorder whose next frame is
// the one just drawn. Other ids are some other plugin's. The packed layout is made by a conversion
// material from a texture, never from the screen, so such a recorder takes nothing here.
MOVIE_EXPORT void MirelPluginRenderEvent(int32_t eventID)
{
    if ((eventID & kRenderEventMask) != kRenderEventBase)
        return;
    std::lock_guard<std::mutex> lock(g_Lock);
    MovieRecorder* recorder = Find(eventID & ~kRenderEventMask);
    if (recorder == nullptr || recorder->Settings().layout == PixelLayout::kYCbCr422)
        return;
    GLint viewport[4] = {0, 0, 0, 0};
    if (!ReadViewport(viewport))
        return;
    MakeFrame(recorder->Settings(), viewport[2], viewport[3]);
    recorder->EncodeFrame(g_Frame.data(), MovieRecorder::Clock::now());
}

MOVIE_EXPORT uint32_t GetNumDroppedFrames(int32_t handle)
{
    return Statistic(handle, &MovieRecorder::DroppedFrames);
}

MOVIE_EXPORT uint32_t GetNumDroppedEncoderFrames(int32_t handle)
{
    return Statistic(handle, &MovieRecorder::DroppedEncoderFrames);
}

MOVIE_EXPORT uint32_t GetNumEncodedFrames(int32_t handle)
{
    return Statistic(handle, &MovieRecorder::EncodedFrames);
}

MOVIE_EXPORT uint32_t GetEncodedSeconds(int32_t handle)
{
    return Statistic(handle, &MovieRecorder::EncodedSeconds);
}
