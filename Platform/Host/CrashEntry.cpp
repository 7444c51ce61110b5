#include "Platform/Host/CrashEntry.h"

#include <cstdio>

namespace Mirel::Host
{

void CrashEntry()
{
    // Null flushes every open output stream; nothing else is tidied, so that the report shows the
    // process as the failure left it.
    std::fflush(nullptr);
    __builtin_trap();
}

} // namespace Mirel::Host
