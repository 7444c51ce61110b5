#pragma once

// Shared between the runtime's own sources; not part of the layer's contract.
#include "Platform/ScriptRuntime/RuntimeTypes.h"

#include <cstddef>
#include <vector>

namespace Mirel::ScriptRuntime
{

// Blocks on the managed heap that are not objects (coroutine frames, closures) start with a zero
// word and this marker, so the reachability walk scans them without reporting them.
inline constexpr char kRawBlockMarker = 0;
struct RawBlockHeader
{
    void* zero;
    const char* marker;
};

// Managed-heap memory for a non-object block; its contents are scanned by the collector.
void* AllocateRawBlock(size_t size);
void* TryAllocateObjectMemory(RuntimeClass* klass, size_t size);

// Runs the actions the object's constructors left for the end of its construction (FinishObject
// does it for New; the parameterless constructor the runtime runs for an allocated object, here).
void CompleteConstruction(System::Object* object);

void StartCollector();
bool IsCollectorStarted();

// Every static field of every registered class.
const std::vector<FieldRecord*>& AllStaticFields();

// Whether the element type is one of the eight integer kinds (I1 to U8).
constexpr bool IsIntegerTypeCode(int32_t code)
{
    return code >= kTypeI1 && code <= kTypeU8;
}

// An integer stored in the width of its element type, widened to 64 bits; any other code reads
// the full 64 bits.
int64_t ReadIntegerOfTypeCode(int32_t code, const void* data);

// Resolves the types of every field, parameter and return value of the image's classes once it
// is registered, so that the typed array classes they name exist before any array of them is
// made: an array made earlier would be a plain array under its typed view.
void ResolveMemberTypes(AssemblyImage* image);

} // namespace Mirel::ScriptRuntime
