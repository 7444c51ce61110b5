/*
 * Logs an error and returns null for sinks that do not override the address query.
 */
#include "Runtime/Serialize/Caches/CacheWriterBase.h"

#include "Runtime/Core/Diagnostics/Log.h"

void* CacheWriterBase::GetAddressOfMemory()
{
    LogMessage("GetAddressOfMemory called on CacheWriterBase which does not support it", 0, "", 0, kLogError, 0, 0,
               0);
    return nullptr;
}
