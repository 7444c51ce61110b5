/*
 * Turns a key press into one large image by rendering the same view scale x scale times and
 * weaving the results together. Update sets the data folder and scale, then reaches Capture
 * directly or through CaptureRoutine. Capture calls Prepare, fills the frustum fields, has
 * RenderTile or RenderDofTile produce each tile, scatters its pixels through OutputIndex and
 * passes the finished buffer to a writer or the uploader. The steps communicate through member
 * fields such as scale, sampleOffsets, accum and tileTexture, so the tile methods need Prepare and
 * Capture to have set them, and two captures must not overlap.
 */
#include "Kits/Splines/Tools/TiledScreenshot.h"

#include "Kits/Splines/SplineKitInternal.h"
#include "Kits/Splines/Tools/ImageUploadRoutine.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Platform/ScriptRuntime/System/ManagedIO.h"
#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Core/Coroutine.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/QualitySettings.h"
#include "ScriptAPI/Core/Screen.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/Camera.h"
#include "ScriptAPI/Graphics/Texture2D.h"
#include "ScriptAPI/Input/Input.h"
#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/Math/Random.h"
#include "ScriptAPI/Math/Rect.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace Kits::Splines
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;

namespace
{
Ref<System::String> Text(const std::string& text)
{
    return Ref<System::String>(System::String::New(text.data(), text.size()));
}

// A null string reads as empty, so the path and name builders can concatenate unset fields.
std::string Utf8(const Ref<System::String>& text)
{
    return text.IsNull() ? std::string() : text->ToUTF8();
}

void Log(const char* text)
{
    ME::Debug::DebugLogMessage(Ref<System::Object>(Text(text)));
}

} // namespace

// The end-of-frame capture: one wait, the capture, one empty step. A managed class, so outside the
// file's anonymous namespace: its class record has external linkage.
class CaptureRoutine final : public System::Object, public System::Collections::IEnumerator
{
    MIREL_CLASS(CaptureRoutine, System::Object, "Kits.Splines", "TiledScreenshotCapture")
    MIREL_IMPLEMENTS(System::Collections::IEnumerator)

public:
    MIREL_FIELD(Ref<TiledScreenshot>, tool);
    MIREL_FIELD(int32_t, step) = 0;
    MIREL_FIELD(Ref<System::Object>, current);

    bool MoveNext() override
    {
        // The counter advances before the case body runs, so a capture that throws is not repeated
        // by a later call.
        switch (step++)
        {
        case 0:
            current = Ref<System::Object>(SR::New<ME::WaitForEndOfFrame>());
            return true;
        case 1:
            if (tool->useJpeg)
                tool->CaptureJpeg();
            else
                tool->CaptureTga();
            current = nullptr;
            return true;
        default:
            // Pins the counter so that further calls keep ending here instead of counting upward.
            step = 3;
            return false;
        }
    }
    Ref<System::Object> get_Current() override { return current; }
    void Reset() override { SR::Raise<System::NotSupportedException>("The capture cannot be restarted."); }
    MIREL_METHOD(MoveNext)
    MIREL_METHOD(get_Current)
    MIREL_METHOD(Reset)
};

TiledScreenshot::TiledScreenshot()
{
    fileBaseName = Text("screenshot");
    dateFormat = Text("%Y-%m-%d_%H-%M-%S");
    folderVariable = Text("");
    dataFolder = Text("");
    uploadUrl = Text("");
    cameraMatrix = ME::Matrix4x4GetIdentity();
}

void TiledScreenshot::Update()
{
    if (!ME::Input::GetKeyDown(captureKey))
        return;
    // Capture reads this field when it builds the file path, so it has to be set before either
    // branch below. Calling CaptureTga or CaptureJpeg directly uses whatever the field holds at
    // that moment.
    dataFolder = Text(Utf8(ME::Application::get_persistentDataPath()) + kFolderSeparator);
    // More than an estimate: with usePrintSize on, this is where the scale used by the capture is
    // set.
    UpdateEstimate();
    if (useCoroutine)
    {
        StartCaptureCoroutine();
        return;
    }
    const float started = ME::Time::get_realtimeSinceStartup();
    if (useJpeg)
        CaptureJpeg();
    else
        CaptureTga();
    char line[96];
    std::snprintf(line, sizeof line, "Screenshot captured in %.2f seconds",
                  ME::Time::get_realtimeSinceStartup() - started);
    Log(line);
}

// Derives scale from the wanted print width: the screen's width in inches at printDpi, divided
// into printWidth and truncated. A 1920 pixel screen at 300 dpi is 6.4 inches, so 24 inches gives
// 3.75, hence scale 3 and an output 5760 pixels wide. The print is therefore at most the requested
// width unless Prepare has to raise a scale of 0 to 1.
void TiledScreenshot::ApplyPrintSize()
{
    const int32_t width = ME::Screen::get_width(), height = ME::Screen::get_height();
    scale = int32_t(printWidth / (float(width) / float(printDpi)));
    outputWidth = scale * width;
    outputHeight = scale * height;
}

void TiledScreenshot::UpdateEstimate()
{
    if (usePrintSize)
        ApplyPrintSize();
    UpdateEstimateOnly();
}

// Counts camera renders from the raw settings. Scale 3 with 8 samples and no depth of field is 3 *
// 3 * 8 = 72 renders, about 29.5 seconds. The grid in Prepare may use fewer samples than
// requested, so the real count can be lower.
void TiledScreenshot::UpdateEstimateOnly()
{
    renderCount = scale * scale * samples * (depthOfField ? dofSamples : 1);
    estimatedSeconds = float(renderCount) * kSecondsPerRender;
}

bool TiledScreenshot::Prepare(int32_t width, int32_t height, int32_t count)
{
    // One layer for every aperture point the depth-of-field pass takes (at least one).
    dofWeights = Ref<Tarnwell::RandomWeightTable>(SR::New<Tarnwell::RandomWeightTable>(
        kDofWeightCells, kDofWeightCells, dofSamples > 0 ? dofSamples : 1, true, kDofWeightJitter));
    if (scale <= 0)
        scale = 1;
    if (samples <= 0)
        samples = 1;
    // The fallback camera is kept in the field, so later captures reuse it for as long as it is
    // alive.
    if (!Alive(Ref<ME::Object>(targetCamera.Get())))
        targetCamera = ME::Camera::get_main();
    if (!Alive(Ref<ME::Object>(targetCamera.Get())))
    {
        Log(kNoCamera);
        return false;
    }
    StoreCameraPose(targetCamera);
    const int64_t pixels = int64_t(width) * height * scale * scale;
    // Drops the previous capture's buffers before allocating, then creates just the one the format
    // needs; the other stays null. A 1920 x 1080 screen at scale 2 needs 8,294,400 colours, or
    // three times as many bytes for TGA.
    outputBytes = nullptr;
    outputColors = nullptr;
    if (useJpeg)
        outputColors = ColorArray::New(int32_t(pixels));
    else
        outputBytes = ByteArray::New(int32_t(pixels * 3));
    tileTexture = Ref<ME::Texture2D>(SR::New<ME::Texture2D>(width, height, ME::TextureFormat::RGB24, false));
    if (!Alive(Ref<ME::Object>(tileTexture.Get())))
    {
        Log(kNoTexture);
        return false;
    }
    accum = ColorGrid::New(width, height);
    dofAccum = ColorGrid::New(width, height);
    // Saved and changed after the last early return, because Capture does not call Restore when
    // Prepare fails.
    savedAnisoMode = int32_t(ME::QualitySettings::get_anisotropicFiltering());
    ME::QualitySettings::set_anisotropicFiltering(ME::AnisotropicFiltering(anisoMode));

    // The range of sample offsets, in output pixels, centred on 0.5. A filterSize of 1 gives 0..1,
    // exactly one pixel; 2 gives -0.5..1.5, which overlaps the neighbours and softens the image.
    const float lo = (1.0f - filterSize) * 0.5f, hi = (filterSize - 1.0f) * 0.5f + 1.0f;
    if (randomSamples)
    {
        sampleOffsets = OffsetArray::New(count);
        for (int32_t i = 0; i < count; ++i)
        {
            const float r1 = ME::Random::get_value(), r2 = ME::Random::get_value();
            (*sampleOffsets)[i] = ME::Vector2{ME::MathfLerp(lo, hi, r1), ME::MathfLerp(lo, hi, r2)};
        }
    }
    else
    {
        // The regular grid needs a square number of samples, so the count is rounded down: 8 gives
        // k = 2 and 4 samples at offsets 0 and 0.5 on each axis when filterSize is 1. The upper
        // end of the range is not reached.
        int32_t k = int32_t(std::sqrt(float(count)));
        if (k <= 0)
            k = 1;
        sampleOffsets = OffsetArray::New(k * k);
        for (int32_t i = 0; i < k; ++i)
            for (int32_t j = 0; j < k; ++j)
                (*sampleOffsets)[i * k + j] =
                    ME::Vector2{ME::MathfLerp(lo, hi, float(j) / float(k)), ME::MathfLerp(lo, hi, float(i) / float(k))};
    }
    // Taken from the array rather than from count, since the grid may hold fewer entries; the
    // averages divide by this number.
    sampleCount = sampleOffsets->GetLength();
    return true;
}

void TiledScreenshot::StoreCameraPose(const Ref<ME::Camera>& camera)
{
    Ref<ME::Transform> t = camera->get_transform();
    cameraMatrix = t->get_localToWorldMatrix();
    cameraPosition = t->get_position();
    cameraForward = t->TransformGetForward();
}

// Places the camera on a circle of radius aperture in its own XY plane and turns it towards the
// focal point. With 8 samples, index 2 is a quarter turn, local (0, aperture, 0). Both the circle
// and the focal point come from the pose saved by StoreCameraPose, not the current transform, so
// successive moves do not accumulate. What lies near the focal point stays put between views while
// nearer and farther things shift and blur.
void TiledScreenshot::MoveCameraForDofSample(int32_t index)
{
    const float angle = float(index) / float(dofSamples) * 3.1415927f * 2.0f;
    Ref<ME::Transform> t = targetCamera->get_transform();
    t->set_position(cameraMatrix.Matrix4x4MultiplyPoint3x4(
        ME::Vector3{aperture * std::cos(angle), aperture * std::sin(angle), 0.0f}));
    t->LookAt(cameraPosition + cameraForward * focalDistance, ME::Vector3{0.0f, 1.0f, 0.0f});
}

// Builds an OpenGL-style projection for a window that need not be centred: m02 and m12 carry the
// off-centre shift and are 0 for a symmetric window. Depth maps the near plane to -1 and the far
// plane to 1.
ME::Matrix4x4 TiledScreenshot::OffCenterPerspective(float l, float r, float b, float t, float n, float f)
{
    ME::Matrix4x4 m = ME::Matrix4x4GetIdentity();
    m.m00 = 2.0f * n / (r - l);
    m.m11 = 2.0f * n / (t - b);
    m.m02 = (l + r) / (r - l);
    m.m12 = (b + t) / (t - b);
    m.m22 = -(f + n) / (f - n);
    m.m23 = -(2.0f * f * n) / (f - n);
    // Copies the negated view depth into w for the perspective divide; the 1 left in m33 by the
    // identity must be cleared for that to hold.
    m.m32 = -1.0f;
    m.m33 = 0.0f;
    return m;
}

// The jitter is in screen pixels: 1 moves the near-plane window by one pixel's width. With a
// window 1 unit wide on 1000 pixels, a jitter of 0.5 shifts it by 0.0005. A positive jitter moves
// the window left and down, so the picture moves right and up.
ME::Matrix4x4 TiledScreenshot::JitteredPerspective(float l, float r, float b, float t, float n, float f, float jx,
                                                   float jy, int32_t screenWidth, int32_t screenHeight)
{
    const float gx = (r - l) / float(screenWidth) * jx, gy = (t - b) / float(screenHeight) * jy;
    return OffCenterPerspective(l - gx, r - gx, b - gy, t - gy, n, f);
}

// The column and row are mirrored because a larger jitter samples the scene further left and
// lower. With n = 2, column 0 lands on the odd output columns and column 1 on the even ones before
// them. For width 100, pixel (3, 0) of tile (0, 0) goes to (0 + 1) * 200 + 6 + 1 = 207.
int32_t TiledScreenshot::OutputIndex(int32_t x, int32_t y, int32_t column, int32_t row, int32_t n, int32_t width)
{
    return (n * y + (n - 1 - row)) * (n * width) + n * x + (n - 1 - column);
}

// Averages sampleCount jittered renders into tileTexture. The returned texture is the shared one,
// overwritten by the next tile, so the caller has to copy its pixels out first.
Ref<ME::Texture2D> TiledScreenshot::RenderTile(float tileX, float tileY)
{
    const int32_t w = captureWidth, h = captureHeight;
    ColorGrid& sum = *accum;
    for (int32_t s = 0; s < sampleCount; ++s)
    {
        const ME::Vector2 o = (*sampleOffsets)[s];
        // Sample offsets are in output pixels, hence the division by scale. At scale 2, offset 0.5
        // in the tile at 0.5 gives a jitter of 0.75 screen pixels.
        targetCamera->set_projectionMatrix(
            JitteredPerspective(frustumLeft, frustumRight, frustumBottom, frustumTop, targetCamera->get_nearClipPlane(),
                                targetCamera->get_farClipPlane(), o.x / float(scale) + tileX,
                                o.y / float(scale) + tileY, w, h));
        targetCamera->Render();
        tileTexture->ReadPixels(ME::RectCtor(0.0f, 0.0f, float(w), float(h)), 0, 0);
        tileTexture->Apply();
        for (int32_t x = 0; x < w; ++x)
            for (int32_t y = 0; y < h; ++y)
            {
                const ME::Color c = tileTexture->GetPixel(x, y);
                // The first sample overwrites what the previous tile left in accum, so no separate
                // clearing pass is needed.
                sum(x, y) = s == 0 ? c : sum(x, y) + c;
            }
    }
    for (int32_t x = 0; x < w; ++x)
        for (int32_t y = 0; y < h; ++y)
            tileTexture->SetPixel(x, y, sum(x, y) / float(sampleCount));
    tileTexture->Apply();
    return tileTexture;
}

// Like RenderTile, but for one aperture point, and the average stays in accum as floats instead of
// going back through the 8-bit texture. RenderDofTile consumes it before the next layer clears the
// grid.
void TiledScreenshot::RenderDofSampleTile(float tileX, float tileY)
{
    const int32_t w = captureWidth, h = captureHeight;
    ColorGrid& sum = *accum;
    for (int32_t x = 0; x < w; ++x)
        for (int32_t y = 0; y < h; ++y)
            sum(x, y) = ME::Color{0.0f, 0.0f, 0.0f, 1.0f};
    for (int32_t s = 0; s < sampleCount; ++s)
    {
        const ME::Vector2 o = (*sampleOffsets)[s];
        targetCamera->set_projectionMatrix(
            JitteredPerspective(frustumLeft, frustumRight, frustumBottom, frustumTop, targetCamera->get_nearClipPlane(),
                                targetCamera->get_farClipPlane(), o.x / float(scale) + tileX,
                                o.y / float(scale) + tileY, w, h));
        targetCamera->Render();
        tileTexture->ReadPixels(ME::RectCtor(0.0f, 0.0f, float(w), float(h)), 0, 0);
        tileTexture->Apply();
        for (int32_t x = 0; x < w; ++x)
            for (int32_t y = 0; y < h; ++y)
                sum(x, y) = sum(x, y) + tileTexture->GetPixel(x, y);
    }
    for (int32_t x = 0; x < w; ++x)
        for (int32_t y = 0; y < h; ++y)
            sum(x, y) = sum(x, y) / float(sampleCount);
}

// Leaves the finished tile in dofAccum. For each aperture point the camera must be moved first,
// then rendered into accum, then blended in with that layer's weights.
void TiledScreenshot::RenderDofTile(float tileX, float tileY)
{
    const int32_t w = captureWidth, h = captureHeight;
    ColorGrid& out = *dofAccum;
    for (int32_t x = 0; x < w; ++x)
        for (int32_t y = 0; y < h; ++y)
            out(x, y) = ME::Color{0.0f, 0.0f, 0.0f, 1.0f};
    const int32_t layers = dofSamples > 0 ? dofSamples : 1;
    for (int32_t i = 0; i < layers; ++i)
    {
        MoveCameraForDofSample(i);
        RenderDofSampleTile(tileX, tileY);
        dofWeights->Accumulate(dofAccum, accum, w, h, i);
    }
}

// The test looks for two consecutive dots anywhere, so a harmless name such as "a..b" is refused
// too. An unset environment variable leaves the folder part empty.
bool TiledScreenshot::FolderPart(std::string& folder) const
{
    folder.clear();
    const std::string variable = Utf8(folderVariable);
    if (!variable.empty())
        if (const char* value = std::getenv(variable.c_str()))
            folder = value;
    return folder.find("..") == std::string::npos && Utf8(fileBaseName).find("..") == std::string::npos;
}

// Uses the size stored by Capture, so it is meaningful once that has been set: scale 2 on a 1920 x
// 1080 screen gives "screenshot_3840x2160_", then the date and the extension.
std::string TiledScreenshot::FileName(const char* extension) const
{
    char date[128] = {};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const std::string pattern = Utf8(dateFormat);
    // strftime returns 0 when the text does not fit, leaving the buffer's contents unspecified, so
    // the date is reset to empty.
    if (pattern.empty() || std::strftime(date, sizeof date, pattern.c_str(), &local) == 0)
        date[0] = 0;
    const int32_t n = scale;
    return Utf8(fileBaseName) + kPartSeparator + std::to_string(n * captureWidth) + kSizeSeparator +
           std::to_string(n * captureHeight) + kPartSeparator + date + extension;
}

void TiledScreenshot::Restore()
{
    if (Alive(Ref<ME::Object>(targetCamera.Get())))
        targetCamera->ResetProjectionMatrix();
    RestoreAnisoMode();
}

void TiledScreenshot::RestoreAnisoMode()
{
    ME::QualitySettings::set_anisotropicFiltering(ME::AnisotropicFiltering(savedAnisoMode));
}

void TiledScreenshot::Capture(bool jpeg)
{
    // Prepare picks the buffer to allocate from useJpeg, so the field takes the requested format
    // for that call and gets the user's setting back before the result is checked.
    const bool wasJpeg = useJpeg;
    useJpeg = jpeg;
    const int32_t w = ME::Screen::get_width(), h = ME::Screen::get_height();
    const bool prepared = Prepare(w, h, samples);
    useJpeg = wasJpeg;
    if (!prepared)
        return;
    // From here on the projection and the anisotropic mode are restored on every way out.
    try
    {
        captureWidth = w;
        captureHeight = h;
        // Half the vertical field of view, in radians, gives the near window's half height. At 90
        // degrees, near 0.3 and aspect 2, the window is -0.3..0.3 high and -0.6..0.6 wide.
        const float e = std::tan(targetCamera->get_fieldOfView() * 0.5f * 0.017453292f);
        const float near = targetCamera->get_nearClipPlane(), aspect = targetCamera->get_aspect();
        frustumTop = near * e;
        frustumBottom = -(near * e);
        frustumLeft = aspect * frustumBottom;
        frustumRight = frustumTop * aspect;
        const int32_t n = scale;
        for (int32_t r = 0; r < n; ++r)
            for (int32_t c = 0; c < n; ++c)
            {
                // Tile offsets are fractions of a screen pixel, not regions of the screen: each
                // tile shows the whole view, and n = 2 uses offsets 0 and 0.5.
                const float tx = float(c) / float(n), ty = float(r) / float(n);
                Ref<ME::Texture2D> tile;
                if (depthOfField)
                    RenderDofTile(tx, ty);
                else
                    tile = RenderTile(tx, ty);
                for (int32_t x = 0; x < w; ++x)
                    for (int32_t y = 0; y < h; ++y)
                    {
                        const ME::Color colour = depthOfField ? (*dofAccum)(x, y) : tile->GetPixel(x, y);
                        const int32_t index = OutputIndex(x, y, c, r, n, w);
                        if (jpeg)
                            (*outputColors)[index] = colour;
                        else
                        {
                            // TGA stores blue, green, red. The conversion truncates, so 0.5
                            // becomes 127. The offset is widened to 64 bits before multiplying by
                            // 3.
                            uint8_t* p = outputBytes->Data() + int64_t(index) * 3;
                            p[0] = uint8_t(int32_t(colour.b * 255.0f));
                            p[1] = uint8_t(int32_t(colour.g * 255.0f));
                            p[2] = uint8_t(int32_t(colour.r * 255.0f));
                        }
                    }
            }
        std::string folder;
        // A refused name also stops an upload. The upload setting matters for JPEG alone; a TGA
        // capture goes to disk regardless.
        if (!FolderPart(folder))
            Log(kBadFolder);
        else if (!jpeg)
            WriteTga(Text(folder + Utf8(dataFolder) + FileName(kTgaExtension)), n * w, n * h, outputBytes);
        else if (upload)
            EncodeAndUpload(Text(FileName(kJpegExtension)), n * w, n * h, outputColors);
        else
            EncodeAndSave(Text(folder + Utf8(dataFolder) + FileName(kJpegExtension)), n * w, n * h, outputColors);
    }
    catch (...)
    {
        Restore();
        throw;
    }
    Restore();
}

void TiledScreenshot::CaptureTga()
{
    Capture(false);
}

void TiledScreenshot::CaptureJpeg()
{
    Capture(true);
}

bool TiledScreenshot::WriteTga(const Ref<System::String>& path, int32_t width, int32_t height,
                               const Ref<ByteArray>& bytes)
{
    // The header's sizes are signed 16-bit.
    if (width <= 0 || height <= 0 || width > kMaxTgaSize || height > kMaxTgaSize)
    {
        Log(kTooLarge);
        return false;
    }
    const int64_t pixels = int64_t(width) * height * 3;
    // This exit returns false without a log line. The length check keeps the copy loop below
    // within the array.
    if (bytes.IsNull() || bytes->GetLength() != pixels)
        return false;
    Ref<ByteArray> file = ByteArray::New(int32_t(18 + pixels));
    uint8_t* p = file->Data();
    // Fields of the 18-byte header not set below stay 0, including the descriptor byte, which
    // marks the first row as the bottom one, matching the row order of OutputIndex.
    for (int i = 0; i < 18; ++i)
        p[i] = 0;
    // Type 2 is uncompressed true colour. Sizes are little-endian: a width of 1920 (0x780) is
    // stored as 0x80, 0x07.
    p[2] = 2;
    p[12] = uint8_t(width & 0xff);
    p[13] = uint8_t(width >> 8);
    p[14] = uint8_t(height & 0xff);
    p[15] = uint8_t(height >> 8);
    p[16] = 24;
    for (int64_t i = 0; i < pixels; ++i)
        p[18 + i] = bytes->Data()[i];
    System::IO::File::WriteAllBytes(path, file);
    return true;
}

// The clamped quality is written back to the field, so an out-of-range setting stays corrected
// afterwards. Without an encoder nothing is written.
void TiledScreenshot::EncodeAndSave(const Ref<System::String>& path, int32_t width, int32_t height,
                                    const Ref<ColorArray>& colours)
{
    jpegQuality = ME::MathfClamp(jpegQuality, 0.0f, 100.0f);
    if (jpegEncoder == nullptr)
    {
        Log(kNoEncoder);
        return;
    }
    System::IO::File::WriteAllBytes(path, jpegEncoder(colours, width, height, jpegQuality));
}

// Encoding happens before StartUpload checks the address, so a refused address still costs the
// encoding time.
void TiledScreenshot::EncodeAndUpload(const Ref<System::String>& name, int32_t width, int32_t height,
                                      const Ref<ColorArray>& colours)
{
    jpegQuality = ME::MathfClamp(jpegQuality, 0.0f, 100.0f);
    if (jpegEncoder == nullptr)
    {
        Log(kNoEncoder);
        return;
    }
    StartUpload(jpegEncoder(colours, width, height, jpegQuality), uploadUrl, name);
}

bool TiledScreenshot::IsUploadAddress(const Ref<System::String>& url)
{
    const std::string text = Utf8(url);
    static constexpr const char kScheme[] = "https://";
    // sizeof counts the terminating zero, hence the - 1. The strict comparison refuses a bare
    // scheme with nothing after it, and the match is case-sensitive. A null address reads as empty
    // and is refused.
    return text.size() > sizeof kScheme - 1 && text.compare(0, sizeof kScheme - 1, kScheme) == 0;
}

void TiledScreenshot::StartUpload(const Ref<ByteArray>& bytes, const Ref<System::String>& url,
                                  const Ref<System::String>& name)
{
    if (!IsUploadAddress(url))
    {
        Log(kBadUploadUrl);
        return;
    }
    Log("Uploading screenshot");
    Ref<ImageUploadRoutine> routine(SR::New<ImageUploadRoutine>(bytes, url, name, false));
    StartCoroutine(Ref<System::Collections::IEnumerator>(routine));
    Log(("Screenshot bytes: " + std::to_string(bytes.IsNull() ? 0 : bytes->GetLength())).c_str());
}

// Builds the routine without starting it, which is left to the caller; unlike StartUpload it
// passes true as the last argument.
Ref<System::Collections::IEnumerator> TiledScreenshot::CreateUploadRoutineA(const Ref<ByteArray>& bytes,
                                                                            const Ref<System::String>& url,
                                                                            const Ref<System::String>& fileName)
{
    return Ref<System::Collections::IEnumerator>(
        Ref<ImageUploadRoutine>(SR::New<ImageUploadRoutine>(bytes, url, fileName, true)));
}

// The format is chosen when the routine reaches its capture step, so a change to useJpeg before
// then takes effect. The tool reference must be set before that step uses it.
void TiledScreenshot::StartCaptureCoroutine()
{
    Ref<CaptureRoutine> routine(SR::New<CaptureRoutine>());
    routine->tool = Ref<TiledScreenshot>(this);
    StartCoroutine(Ref<System::Collections::IEnumerator>(routine));
}

} // namespace Kits::Splines
