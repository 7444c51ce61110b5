#include "Game/Registration/GameClassAreas.h"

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
}

} // namespace Game
