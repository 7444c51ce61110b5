#pragma once

#include "Game/Framework/Utilities/Math/RandomWeightTable.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/Collections/ManagedCollections.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Graphics/Camera.h"
#include "ScriptAPI/Graphics/Texture2D.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Math/Matrix4x4.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Math/Vector3.h"

#include <cstdint>
#include <string>

// High-resolution screenshots: on a key press a camera's view is rendered N x N times at screen
// size with off-centre projections shifted by fractions of a pixel (jittered for anti-aliasing,
// optionally from points of an aperture for depth of field) and the images are interleaved into
// one of N times the screen size, written as a TGA, or as a JPEG through `jpegEncoder`, or posted
// as a JPEG to `uploadUrl` (an https address that must be set; empty means no upload). The
// projection and the anisotropic mode are restored on every exit. Main thread.
namespace Kits::Splines
{
using Mirel::ScriptRuntime::Ref;

class TiledScreenshot : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(TiledScreenshot, MirelEngine::MonoBehaviour, "Kits.Splines", "TiledScreenshot")
    using ByteArray = Mirel::ScriptRuntime::ManagedArray<uint8_t>;
    using ColorArray = Mirel::ScriptRuntime::ManagedArray<MirelEngine::Color>;
    using ColorGrid = Mirel::ScriptRuntime::ManagedArray2D<MirelEngine::Color>;
    using OffsetArray = Mirel::ScriptRuntime::ManagedArray<MirelEngine::Vector2>;
    // The JPEG encoder the game provides (colours bottom row first, quality 0..100); the kit has
    // none of its own.
    using JpegEncodeFunction = Ref<ByteArray> (*)(const Ref<ColorArray>& colours, int32_t width, int32_t height,
                                                  float quality);

    static constexpr int32_t kKeyS = 115;
    static constexpr int32_t kMaxTgaSize = 32767;
    static constexpr float kSecondsPerRender = 0.41f;
    static constexpr int32_t kDofWeightCells = 32;
    static constexpr float kDofWeightJitter = 0.4f;
    static constexpr const char* kSizeSeparator = "x";
    static constexpr const char* kPartSeparator = "_";
    static constexpr const char* kFolderSeparator = "/";
    static constexpr const char* kTgaExtension = ".tga";
    static constexpr const char* kJpegExtension = ".jpg";
    static constexpr const char* kNoCamera = "TiledScreenshot: no camera to capture";
    static constexpr const char* kNoTexture = "TiledScreenshot: the tile texture could not be made";
    static constexpr const char* kTooLarge = "TiledScreenshot: a TGA side may not exceed 32767 pixels";
    static constexpr const char* kBadFolder = "TiledScreenshot: the file's folder may not contain \"..\"";
    static constexpr const char* kNoEncoder = "TiledScreenshot: no JPEG encoder";
    static constexpr const char* kBadUploadUrl = "TiledScreenshot: uploadUrl must be an https:// address";

    inline static JpegEncodeFunction jpegEncoder = nullptr;

    TiledScreenshot();

    MIREL_FIELD(Ref<MirelEngine::Camera>, targetCamera);
    MIREL_FIELD(int32_t, captureKey) = kKeyS;
    MIREL_FIELD(int32_t, scale) = 1;
    MIREL_FIELD(float, filterSize) = 1.0f;
    MIREL_FIELD(int32_t, samples) = 8;
    MIREL_FIELD(int32_t, anisoMode) = 2;
    MIREL_FIELD(bool, randomSamples) = false;
    MIREL_FIELD(Ref<System::String>, fileBaseName);
    // A strftime pattern.
    MIREL_FIELD(Ref<System::String>, dateFormat);
    MIREL_FIELD(Ref<System::String>, folderVariable);
    MIREL_FIELD(Ref<System::String>, dataFolder);
    MIREL_FIELD(bool, depthOfField) = false;
    MIREL_FIELD(float, focalDistance) = 8.0f;
    MIREL_FIELD(int32_t, dofSamples) = 8;
    MIREL_FIELD(float, aperture) = 1.0f;
    MIREL_FIELD(bool, usePrintSize) = false;
    MIREL_FIELD(int32_t, printDpi) = 300;
    MIREL_FIELD(float, printWidth) = 24.0f;
    MIREL_FIELD(int32_t, renderCount) = 0;
    MIREL_FIELD(float, estimatedSeconds) = 0.0f;
    MIREL_FIELD(int32_t, outputWidth) = 0;
    MIREL_FIELD(int32_t, outputHeight) = 0;
    MIREL_FIELD(bool, useCoroutine) = false;
    MIREL_FIELD(bool, useJpeg) = true;
    MIREL_FIELD(float, jpegQuality) = 75.0f;
    MIREL_FIELD(bool, upload) = false;
    // Required for an upload: https only; empty (the default) uploads nothing.
    MIREL_FIELD(Ref<System::String>, uploadUrl);

    MIREL_FIELD(float, frustumLeft) = 0.0f;
    MIREL_FIELD(float, frustumRight) = 0.0f;
    MIREL_FIELD(float, frustumTop) = 0.0f;
    MIREL_FIELD(float, frustumBottom) = 0.0f;
    MIREL_FIELD(Ref<OffsetArray>, sampleOffsets);
    MIREL_FIELD(int32_t, sampleCount) = 0;
    MIREL_FIELD(Ref<MirelEngine::Texture2D>, tileTexture);
    MIREL_FIELD(Ref<ColorGrid>, accum);
    MIREL_FIELD(Ref<ColorGrid>, dofAccum);
    MIREL_FIELD(Ref<ByteArray>, outputBytes);
    MIREL_FIELD(Ref<ColorArray>, outputColors);
    MIREL_FIELD(int32_t, savedAnisoMode) = 0;
    // Each aperture point's share of a depth-of-field pixel, jittered in 32 x 32 cells.
    MIREL_FIELD(Ref<Tarnwell::RandomWeightTable>, dofWeights);
    MIREL_FIELD(MirelEngine::Vector3, cameraForward){};
    MIREL_FIELD(MirelEngine::Vector3, cameraPosition){};
    MIREL_FIELD(MirelEngine::Matrix4x4, cameraMatrix){};
    // The screen size the capture started with: the output layout.
    MIREL_FIELD(int32_t, captureWidth) = 0;
    MIREL_FIELD(int32_t, captureHeight) = 0;

    void Update();
    void ApplyPrintSize();
    void UpdateEstimate();
    void UpdateEstimateOnly();
    // Screen size W x H; false (logged) without a camera or texture, the anisotropic mode then
    // left as it was.
    bool Prepare(int32_t width, int32_t height, int32_t count);
    void StoreCameraPose(const Ref<MirelEngine::Camera>& camera);
    void MoveCameraForDofSample(int32_t index);
    static MirelEngine::Matrix4x4 OffCenterPerspective(float left, float right, float bottom, float top, float near,
                                                       float far);
    static MirelEngine::Matrix4x4 JitteredPerspective(float left, float right, float bottom, float top, float near,
                                                      float far, float jitterX, float jitterY, int32_t screenWidth,
                                                      int32_t screenHeight);
    // Output pixel of source pixel (x, y) of tile column c, row r: (N x + N - 1 - c, N y + N - 1 - r).
    static int32_t OutputIndex(int32_t x, int32_t y, int32_t column, int32_t row, int32_t n, int32_t width);
    Ref<MirelEngine::Texture2D> RenderTile(float tileX, float tileY);
    void RenderDofSampleTile(float tileX, float tileY);
    void RenderDofTile(float tileX, float tileY);
    void CaptureTga();
    void CaptureJpeg();
    // False (logged, nothing written) for a side above kMaxTgaSize or a byte count that does not
    // match; I/O errors raise.
    static bool WriteTga(const Ref<System::String>& path, int32_t width, int32_t height, const Ref<ByteArray>& bytes);
    void EncodeAndSave(const Ref<System::String>& path, int32_t width, int32_t height, const Ref<ColorArray>& colours);
    void EncodeAndUpload(const Ref<System::String>& name, int32_t width, int32_t height,
                         const Ref<ColorArray>& colours);
    // Nothing (logged) unless `uploadUrl` is an https:// address.
    void StartUpload(const Ref<ByteArray>& bytes, const Ref<System::String>& url, const Ref<System::String>& name);
    Ref<System::Collections::IEnumerator> CreateUploadRoutineA(const Ref<ByteArray>& bytes,
                                                               const Ref<System::String>& url,
                                                               const Ref<System::String>& fileName);
    void RestoreAnisoMode();
    void StartCaptureCoroutine();
    static bool IsUploadAddress(const Ref<System::String>& url);
    // The folder part (the environment variable's value, or nothing), or false when it or the
    // base name would climb out of its folder.
    bool FolderPart(std::string& folder) const;
    std::string FileName(const char* extension) const;

private:
    void Capture(bool jpeg);
    void Restore();
};

} // namespace Kits::Splines
