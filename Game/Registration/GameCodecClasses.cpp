#include "Game/Registration/GameClassAreas.h"

#include "Game/Utilities/Codecs/CharJsonReader.h"
#include "Game/Utilities/Codecs/JpegEncoder.h"
#include "Game/Utilities/Codecs/JsonNodeLibrary.h"

namespace Game
{

void RegisterGameCodecClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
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
