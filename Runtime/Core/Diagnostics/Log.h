#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>

// The engine's log: every report leaves through LogMessage, with its mode bits and log types.

class RuntimeCallbackRegistry;

// Every report of the engine leaves through LogMessage: native code logs and returns a neutral
// value instead of throwing. Any thread may log; there is no lock. A message logged on a thread
// that is already inside the log routine (from a hook or a log callback) is dropped.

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

// How much stack trace log lines carry. Process-wide; set once from the command line
// ("stackTraceLogType") and read by every thread that logs.
enum StackTraceLogType : int32_t
{
    kStackTraceLogNone = 0,
    kStackTraceLogScriptOnly = 1,
    kStackTraceLogFull = 2,
};

StackTraceLogType GetStackTraceLogType();
void SetStackTraceLogType(StackTraceLogType type);

LogType GetLogTypeForMode(uint32_t mode);
// The level handed to the printer, from the mode's bits in this order: 0x404 gives 3, 0x280 gives
// 2, 0x200002 gives 1, anything else 0. LogPrintf prints at level 5.
int GetPrintLevelForMode(uint32_t mode);

// Installed by the script runtime so that log lines carry managed stack traces. It fills the
// stripped trace (given to the log callbacks) and the full trace (printed after the message), and
// may replace the file and change the line. Called on the logging thread.
using LogEntryHook = void (*)(const char* message, std::string& strippedStackTrace, std::string& stackTrace,
                              int errorNum, std::string& file, int* line, uint32_t mode, int instanceID);

// Installs the hook (null removes it) and returns the previous one.
LogEntryHook SetLogEntryHook(LogEntryHook hook);

// Installed by the shell to copy every printed text to the system log. Returning 0 keeps the text
// off standard output. Called on the printing thread.
using LogPrintHook = int (*)(int level, const char* format, va_list args);

// Installs the hook (null removes it) and returns the previous one.
LogPrintHook SetLogPrintHook(LogPrintHook hook);

// The entry. identifier and extra are only handed on.
void LogMessage(const char* message, int errorNum, const char* file, int line, uint32_t mode, int instanceID,
                int identifier, uint64_t extra);

// Informs the log callbacks and prints one entry. stackTrace, when not null, is printed on its own
// line after the message (even when empty); strippedStackTrace goes to the callbacks (null is empty).
void FormatLogLine(const char* message, const char* strippedStackTrace, const char* stackTrace, int errorNum,
                   const char* file, int line, uint32_t mode, int instanceID, int identifier, uint64_t extra);

// Writes formatted text through the print hook and to standard output, one write and a flush.
void PrintToLog(int level, const char* format, va_list args);

// The text as it is, at the print level of the mode, through the same printer as log lines: for
// messages of layers below the log that print plain lines, without the file and line fields of
// an entry. A '%' in the text prints as it is.
void PrintPlainLine(uint32_t mode, const char* text);

// The mode a platform layer's report prints at: every such layer has its own severity enumeration
// with the members Error, Warning and Log.
template <class Severity>
constexpr uint32_t LogModeForReportSeverity(Severity severity)
{
    if (severity == Severity::Error)
        return kLogError;
    if (severity == Severity::Warning)
        return kLogScriptingWarning;
    return kLogLog;
}

// Plain formatted output through the same printer as log lines (print level 5).
void LogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Formats the message into a bounded stack buffer (no allocation, so it is safe on the
// out-of-memory path) and logs it with LogMessage.
void LogFormatted(uint32_t mode, const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// Logs the entry unless the same {message, mode, instance id} was logged since the set was last
// cleared. The set exists between InitializeLogMessagesOnce and CleanupLogMessagesOnce (runtime
// start-up and clean-up); without it every call logs. Any thread: the set has its own lock.
void LogMessageOnce(const char* message, uint32_t mode, int instanceID);
void ClearLogMessagesOnce();
void InitializeLogMessagesOnce();
void CleanupLogMessagesOnce();

// The log's runtime module: the log-once set from start-up to clean-up (order 0).
void RegisterLogModule(RuntimeCallbackRegistry& registry);

// Prints a long text line by line (LogPrintf "%s\n"), splitting at carriage returns and line
// feeds and after at most maxPieceLength characters (-1: 1023). Runs of line breaks print nothing.
void PrintLongText(const char* text, int maxPieceLength = -1);

#define MIREL_LOG_ERROR(...) LogFormatted(kLogError, __FILE__, __LINE__, __VA_ARGS__)
#define MIREL_LOG_WARNING(...) LogFormatted(kLogScriptingWarning, __FILE__, __LINE__, __VA_ARGS__)
#define MIREL_LOG(...) LogFormatted(kLogLog, __FILE__, __LINE__, __VA_ARGS__)
