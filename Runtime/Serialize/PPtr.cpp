/*
 * Publishes one process-wide remapper pointer: a reader that loads it also sees the writes made
 * before it was stored.
 */
#include "Runtime/Serialize/PPtr.h"

#include <atomic>

namespace
{
std::atomic<IFileKeyRemapper*> s_FileKeyRemapper{nullptr};
}

IFileKeyRemapper* GetFileKeyRemapper()
{
    return s_FileKeyRemapper.load(std::memory_order_acquire);
}

void SetFileKeyRemapper(IFileKeyRemapper* remapper)
{
    s_FileKeyRemapper.store(remapper, std::memory_order_release);
}
