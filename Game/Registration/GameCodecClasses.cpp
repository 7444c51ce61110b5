/*
 * Registers the JSON and JPEG codec classes and lends the game's JPEG encoder to the spline kit.
 * The link is a static function pointer in the kit: registration stores EncodeScreenshot there,
 * and a call through it passes colours, size and quality and gets the finished bytes back.
 */
#include "Game/Registration/GameClassAreas.h"

#include "Game/Utilities/Codecs/CharJsonReader.h"
#include "Game/Utilities/Codecs/JpegEncoder.h"
#include "Game/Utilities/Codecs/JsonNodeLibrary.h"
#include "Kits/Splines/Tools/TiledScreenshot.h"

#include <algorithm>
#include <cmath>

namespace Game
{
namespace
{
// The spline kit's screenshots are written as JPEG files by the game's encoder: the kit has none.
Ref<JpegEncoder::ByteArray> EncodeScreenshot(const Ref<JpegPixelSource::ColorArray>& colours, int32_t width,
                                             int32_t height, float quality)
{
    // Clamping comes before rounding, so a huge value never reaches the integer conversion: 130
    // gives 100, -3 gives 0, and 74.5 rounds away from zero to 75.
    const int32_t rounded = int32_t(std::lround(std::clamp(quality, 0.0f, 100.0f)));
    Ref<JpegEncoder> encoder(Mirel::ScriptRuntime::New<JpegEncoder>(colours, width, height, rounded));
    // Encode has to run before GetBytes, which hands over its result.
    encoder->Encode();
    return encoder->GetBytes();
}
} // namespace

void RegisterGameCodecClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    // Replaces any encoder the kit held; screenshots taken earlier do not go through this one.
    Kits::Splines::TiledScreenshot::jpegEncoder = &EncodeScreenshot;
    Mirel::ScriptRuntime::RegisterClass<JsonNode>(image);
    Mirel::ScriptRuntime::RegisterClass<JsonArrayNode>(image);
    Mirel::ScriptRuntime::RegisterClass<JsonObjectNode>(image);
    Mirel::ScriptRuntime::RegisterClass<JsonValueNode>(image);
    Mirel::ScriptRuntime::RegisterClass<JsonPendingNode>(image);
    Mirel::ScriptRuntime::RegisterClass<JsonNodeLibrary>(image);
    Mirel::ScriptRuntime::RegisterClass<CharJsonReader>(image);
    Mirel::ScriptRuntime::RegisterClass<CharJsonFacade>(image);
    Mirel::ScriptRuntime::RegisterClass<JpegBitCode>(image);
    Mirel::ScriptRuntime::RegisterClass<JpegPixelSource>(image);
    Mirel::ScriptRuntime::RegisterClass<JpegBitBuffer>(image);
    Mirel::ScriptRuntime::RegisterClass<JpegEncoder>(image);
}

} // namespace Game
