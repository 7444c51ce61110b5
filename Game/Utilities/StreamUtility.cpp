/*
 * Pumps bytes between two streams through a single reused buffer, and neither flushes nor closes
 * them.
 */
#include "Game/Utilities/StreamUtility.h"

#include "Platform/ScriptRuntime/ManagedException.h"

namespace Game
{
namespace SR = Mirel::ScriptRuntime;

void StreamUtility::CopyStream(Ref<System::IO::Stream> source, Ref<System::IO::Stream> destination)
{
    if (source.IsNull())
        SR::Raise<System::ArgumentNullException>("source");
    if (destination.IsNull())
        SR::Raise<System::ArgumentNullException>("destination");
    Ref<System::IO::ByteArray> buffer = System::IO::ByteArray::New(kCopyBufferSize);
    // A read may fill only part of the buffer, so just that part is written: 10000 bytes could go
    // as 8192 and then 1808.
    for (int32_t read = source->Read(buffer, 0, kCopyBufferSize); read > 0;
         read = source->Read(buffer, 0, kCopyBufferSize))
        destination->Write(buffer, 0, read);
}

} // namespace Game
