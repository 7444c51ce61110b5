// Provisional printer; the full log routine replaces this file.
#include "Runtime/Player/Log.h"

#include <cstdio>

// The unnamed parameters are ignored. Flushing after each message keeps it from being lost in the
// buffer if the process dies.
void LogMessage(const char* message, int errorNum, const char* file, int line, uint32_t, int, int, uint64_t)
{
    if (errorNum != 0)
        std::printf("%s (Error: %i Filename: %s Line: %i)\n", message, errorNum, file, line);
    else
        std::printf("%s (Filename: %s Line: %i)\n", message, file, line);
    std::fflush(stdout);
}

void LogPrintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::fflush(stdout);
}

// Text past 2047 characters is cut off. The result is passed on as an argument, not as a format,
// so percent signs in it print as they are.
void LogFormatted(uint32_t mode, const char* file, int line, const char* format, ...)
{
    char buffer[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    LogMessage(buffer, 0, file, line, mode, 0, 0, 0);
}
