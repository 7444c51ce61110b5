#pragma once

#include <cstdarg>
#include <cstdint>

// Every report of the engine leaves through LogMessage: native code logs and returns a neutral
// value instead of throwing. Any thread may log.

// Bits of the mode word given with every entry. The log type and print level are derived from
// them (see GetLogTypeForMode / GetPrintLevelForMode).
enum LogModeBits : uint32_t
{
    kLogError = 1u << 0,
    kLogAssert = 1u << 1,
    kLogLog = 1u << 2,
    kLogFatal = 1u << 4,
    kLogAssetImportError = 1u << 6,
    kLogAssetImportWarning = 1u << 7,
    kLogScriptingError = 1u << 8,
    kLogScriptingWarning = 1u << 9,
    kLogScriptingLog = 1u << 10,
    kLogScriptCompileError = 1u << 11,
    kLogScriptCompileWarning = 1u << 12,
    kLogStickyError = 1u << 13,
    kLogReportBug = 1u << 15,
    kLogScriptingException = 1u << 17,
    kLogGraphCompileError = 1u << 20,
    kLogScriptingAssertion = 1u << 21,
};

enum LogType : int32_t
{
    kLogTypeError = 0,
    kLogTypeAssert = 1,
    kLogTypeWarning = 2,
    kLogTypeLog = 3,
    kLogTypeException = 4,
};

void LogMessage(const char* message, int errorNum, const char* file, int line, uint32_t mode, int instanceID,
                int identifier, uint64_t extra);

// Plain formatted output through the same printer as log lines (print level 5).
void LogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Formats the message into a bounded stack buffer (no allocation, so it is safe on the
// out-of-memory path) and logs it with LogMessage.
void LogFormatted(uint32_t mode, const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

#define MIREL_LOG_ERROR(...) LogFormatted(kLogError, __FILE__, __LINE__, __VA_ARGS__)
#define MIREL_LOG_WARNING(...) LogFormatted(kLogScriptingWarning, __FILE__, __LINE__, __VA_ARGS__)
#define MIREL_LOG(...) LogFormatted(kLogLog, __FILE__, __LINE__, __VA_ARGS__)
