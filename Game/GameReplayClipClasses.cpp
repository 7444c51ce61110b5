/*
 * Registers the single class ByteCompressor in the assembly image the caller passes.
 */
#include "Game/GameClassAreas.h"

#include "Game/Utilities/ByteCompressor.h"

namespace Game
{

void RegisterGameReplayClipClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    Mirel::ScriptRuntime::RegisterClass<ByteCompressor>(image);
}

} // namespace Game
