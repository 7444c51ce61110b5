#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/System/ManagedIO.h"

// Copies what remains of one stream into another. Any thread that may use both streams.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class StreamUtility final : public System::Object
{
    MIREL_CLASS(StreamUtility, System::Object, "Game", "StreamUtility")

    static constexpr int32_t kCopyBufferSize = 8192;

    // Reads through one buffer and writes what each read gave, until a read gives nothing. A null
    // stream raises ArgumentNullException naming it, the source first.
    static void CopyStream(Ref<System::IO::Stream> source, Ref<System::IO::Stream> destination);
    MIREL_METHOD(CopyStream)
};

} // namespace Game
