/*
 * Registers the replay clip, its serializer and the byte compressor with the assembly image the
 * caller passes, one call for each type.
 */
#include "Game/Registration/GameClassAreas.h"

#include "Game/Replay/ReplayClip.h"
#include "Game/Replay/ReplayClipSerializer.h"
#include "Game/Utilities/ByteCompressor.h"

namespace Game
{

void RegisterGameReplayClipClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    Mirel::ScriptRuntime::RegisterClass<ByteCompressor>(image);
    Mirel::ScriptRuntime::RegisterClass<ReplayClip>(image);
    Mirel::ScriptRuntime::RegisterClass<ReplayClipSerializer>(image);
}

} // namespace Game
