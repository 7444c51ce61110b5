/*
 * Tests the calling thread and returns the answer, so that a caller can still back out when the
 * assert handler lets the program go on.
 */
#include "Runtime/Audio/sound/SoundMainThread.h"

#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Threads/CurrentThread.h"

bool AssertMainThread(const char* signature, const char* file, int line)
{
    if (CurrentThreadIsMainThread())
        return true;
    LogFormatted(kLogError, file, line, "Function %s may only be called from main thread!", signature);
    ReportAssertFailure("CurrentThreadIsMainThread()", file, line);
    return false;
}
