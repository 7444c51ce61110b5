/*
 * Turns reports into callback notifications and printed text. LogMessage lets the entry hook
 * supply stack traces, FormatLogLine informs the log callbacks and composes the line, and
 * PrintToLog offers it to the print hook before writing to standard output. A thread-local flag
 * guards the first two steps, while PrintToLog, and so LogPrintf and PrintPlainLine, does not look
 * at it. Hooks and the stack-trace setting are atomics; the log-once set has a mutex and filters
 * repeats only after InitializeLogMessagesOnce has created it.
 */
#include "Runtime/Core/Diagnostics/Log.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Core/Initialization/RuntimeCallbackRegistry.h"
#include "Runtime/Core/Memory/LabelStlAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/CurrentThread.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <string_view>

namespace
{
constexpr uint32_t kExceptionModeBits = 0x20000;
// The union of kLogError, kLogFatal, kLogAssetImportError, kLogScriptingError,
// kLogScriptCompileError, kLogStickyError and kLogGraphCompileError. A new error bit must be added
// here too, or GetLogTypeForMode will not classify it as an error.
constexpr uint32_t kErrorModeBits = 0x102951;
constexpr uint32_t kAssertModeBits = 0x200002;
constexpr uint32_t kWarningModeBits = 0x1280;
// Script errors and warnings always carry their file and line, whatever the stack-trace setting.
constexpr uint32_t kScriptFileLineModeBits = 0x300;

constexpr int kLogPrintfLevel = 5;
constexpr int kDefaultLongTextPiece = 1023;

std::atomic<int32_t> g_StackTraceLogType{kStackTraceLogScriptOnly};
std::atomic<LogEntryHook> g_LogEntryHook{nullptr};
std::atomic<LogPrintHook> g_LogPrintHook{nullptr};

// Set while this thread is inside the log routine; anything it logs meanwhile is dropped, so a
// hook or callback that logs cannot recurse.
thread_local bool t_InsideLog = false;

// Leaving the scope clears the flag rather than restoring its earlier value, so scopes must not
// nest. Both users test the flag before opening one.
class InsideLogScope
{
public:
    InsideLogScope() { t_InsideLog = true; }
    ~InsideLogScope() { t_InsideLog = false; }
    InsideLogScope(const InsideLogScope&) = delete;
    InsideLogScope& operator=(const InsideLogScope&) = delete;
};

void PrintToLogFormatted(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

void PrintToLogFormatted(int level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    PrintToLog(level, format, args);
    va_end(args);
}

// The log-once set lives under the log's own label.
template <class T>
using LogAllocator = LabelStlAllocator<T, kMemLog>;

using LogString = std::basic_string<char, std::char_traits<char>, LogAllocator<char>>;

struct LogOnceEntry
{
    LogString message;
    uint32_t mode;
    int instanceID;
};

// Borrowed form of an entry, so that a lookup needs no LogString. The message bytes must stay
// alive for as long as the key is used.
struct LogOnceKey
{
    std::string_view message;
    uint32_t mode;
    int instanceID;
};

// Instance id, then mode, then the message's bytes (a prefix sorts first).
struct LogOnceLess
{
    using is_transparent = void;

    static LogOnceKey Key(const LogOnceEntry& entry)
    {
        return {std::string_view(entry.message.data(), entry.message.size()), entry.mode, entry.instanceID};
    }
    static const LogOnceKey& Key(const LogOnceKey& key) { return key; }

    template <class A, class B>
    bool operator()(const A& a, const B& b) const
    {
        const LogOnceKey ka = Key(a);
        const LogOnceKey kb = Key(b);
        if (ka.instanceID != kb.instanceID)
            return ka.instanceID < kb.instanceID;
        if (ka.mode != kb.mode)
            return ka.mode < kb.mode;
        return ka.message < kb.message;
    }
};

using LogMessages = std::set<LogOnceEntry, LogOnceLess, LogAllocator<LogOnceEntry>>;

// Read and written only with g_LogMessagesMutex held. Null means there is no set.
LogMessages* g_LogMessages = nullptr;
// Shader keywords are registered, and their overflow reported, on the loading thread too.
std::mutex g_LogMessagesMutex;

void StartLogMessagesOnce(void*)
{
    InitializeLogMessagesOnce();
}

void StopLogMessagesOnce(void*)
{
    CleanupLogMessagesOnce();
}
} // namespace

void RegisterLogModule(RuntimeCallbackRegistry& registry)
{
    // The log-once set lives from the runtime start-up to its clean-up.
    registry.Register(&StartLogMessagesOnce, &StopLogMessagesOnce, 0, nullptr);
}

StackTraceLogType GetStackTraceLogType()
{
    // Relaxed order is enough because the setting stands alone: no other data is published through
    // it.
    return StackTraceLogType(g_StackTraceLogType.load(std::memory_order_relaxed));
}

void SetStackTraceLogType(StackTraceLogType type)
{
    g_StackTraceLogType.store(type, std::memory_order_relaxed);
}

// The first matching group wins, so a mode of 0x201 (error plus scripting warning) is an error. A
// mode in none of the groups, such as kLogReportBug alone, is a plain log.
LogType GetLogTypeForMode(uint32_t mode)
{
    if (mode & kExceptionModeBits)
        return kLogTypeException;
    if (mode & kErrorModeBits)
        return kLogTypeError;
    if (mode & kAssertModeBits)
        return kLogTypeAssert;
    if (mode & kWarningModeBits)
        return kLogTypeWarning;
    return kLogTypeLog;
}

// The level does not follow the log type: kLogError (0x1) matches none of the masks and gives 0,
// and so does kLogScriptCompileWarning (0x1000), although its type is a warning.
int GetPrintLevelForMode(uint32_t mode)
{
    if (mode & 0x404)
        return 3;
    if (mode & 0x280)
        return 2;
    if (mode & kAssertModeBits)
        return 1;
    return 0;
}

LogEntryHook SetLogEntryHook(LogEntryHook hook)
{
    return g_LogEntryHook.exchange(hook, std::memory_order_acq_rel);
}

LogPrintHook SetLogPrintHook(LogPrintHook hook)
{
    return g_LogPrintHook.exchange(hook, std::memory_order_acq_rel);
}

void PrintPlainLine(uint32_t mode, const char* text)
{
    PrintToLogFormatted(GetPrintLevelForMode(mode), "%s", text);
}

void PrintToLog(int level, const char* format, va_list args)
{
    if (LogPrintHook hook = g_LogPrintHook.load(std::memory_order_acquire))
    {
        va_list hookArgs;
        // The hook may consume its argument list, and a consumed va_list cannot be read again, so
        // it gets a copy and the original stays usable for vfprintf below.
        va_copy(hookArgs, args);
        const int keepGoing = hook(level, format, hookArgs);
        va_end(hookArgs);
        if (keepGoing == 0)
            return;
    }

    static FILE* const stream = stdout;
    if (stream == nullptr)
        return;
    // One formatted write per text: the stream's own lock keeps lines of different threads whole.
    std::vfprintf(stream, format, args);
    // Flushed at once because std::abort need not write out stdio buffers, and ReportAssertFailure
    // aborts right after logging.
    std::fflush(stream);
}

void FormatLogLine(const char* message, const char* strippedStackTrace, const char* stackTrace, int errorNum,
                   const char* file, int line, uint32_t mode, int, int, uint64_t)
{
    if (t_InsideLog)
        return;
    InsideLogScope inside;

    if (message == nullptr)
        message = "";
    if (strippedStackTrace == nullptr)
        strippedStackTrace = "";
    if (file == nullptr)
        file = "";

    // Callbacks run before any printing, so they receive the entry even when the print hook keeps
    // it off standard output. They get the bare message, without file, line or error number.
    GetGlobalCallbacks().logMessage.Invoke(message, strippedStackTrace, GetLogTypeForMode(mode),
                                           CurrentThreadIsMainThread());

    const int level = GetPrintLevelForMode(mode);
    // With kStackTraceLogNone and no error number, kLogLog (0x4) prints the message alone, without
    // even a given stack trace, while kLogScriptingWarning (0x200) keeps its file and line.
    const bool withFileAndLine = errorNum != 0 || GetStackTraceLogType() != kStackTraceLogNone ||
                                 (mode & kScriptFileLineModeBits) != 0;
    if (!withFileAndLine)
    {
        PrintToLogFormatted(level, "%s\n", message);
        return;
    }

    // The printed text is the message, a line end and the stack trace. It is joined on the stack so
    // that this path never allocates (the out-of-memory report comes through here).
    const char* text = message;
    bool multiLine = std::strchr(message, '\n') != nullptr;
    char joined[4096];
    if (stackTrace != nullptr)
    {
        // A non-null trace selects the multi-line layout even when empty. Message "Hi" with trace
        // "" is joined as "Hi\n" and printed as "Hi\n \n(Filename: a.cpp Line: 7)\n\n".
        multiLine = true;
        const size_t messageLength = std::strlen(message);
        const size_t traceLength = std::strlen(stackTrace);
        // The buffer must also hold the line end and the terminator, so message and trace together
        // may take at most 4094 of the 4096 bytes.
        if (messageLength + 1 + traceLength >= sizeof(joined))
        {
            // Too long to join here: the same bytes, printed from their parts.
            if (errorNum != 0)
                PrintToLogFormatted(level, "%s\n%s \n(Error: %i Filename: %s Line: %i)\n\n", message, stackTrace,
                                    errorNum, file, line);
            else
                PrintToLogFormatted(level, "%s\n%s \n(Filename: %s Line: %i)\n\n", message, stackTrace, file, line);
            return;
        }
        std::memcpy(joined, message, messageLength);
        joined[messageLength] = '\n';
        // The extra byte copies the trace's terminator, which ends the joined text.
        std::memcpy(joined + messageLength + 1, stackTrace, traceLength + 1);
        text = joined;
    }

    if (errorNum != 0)
    {
        if (multiLine)
            PrintToLogFormatted(level, "%s \n(Error: %i Filename: %s Line: %i)\n\n", text, errorNum, file, line);
        else
            PrintToLogFormatted(level, "%s (Error: %i Filename: %s Line: %i)\n", text, errorNum, file, line);
    }
    else
    {
        if (multiLine)
            PrintToLogFormatted(level, "%s \n(Filename: %s Line: %i)\n\n", text, file, line);
        else
            PrintToLogFormatted(level, "%s (Filename: %s Line: %i)\n", text, file, line);
    }
}

void LogMessage(const char* message, int errorNum, const char* file, int line, uint32_t mode, int instanceID,
                int identifier, uint64_t extra)
{
    // Checked before the hook as well: a hook that logs must not recurse into itself.
    if (t_InsideLog)
        return;

    // Loaded once, so the pointer tested for null is the one called, even if another thread swaps
    // the hook meanwhile.
    LogEntryHook hook = g_LogEntryHook.load(std::memory_order_acquire);
    if (hook == nullptr)
    {
        FormatLogLine(message, "", "", errorNum, file, line, mode, instanceID, identifier, extra);
        return;
    }

    std::string strippedStackTrace;
    std::string stackTrace;
    // A copy the hook can replace. It lives until FormatLogLine returns, which keeps the pointer
    // passed below valid.
    std::string hookFile(file != nullptr ? file : "");
    {
        // The scope has to close before FormatLogLine is called: that function tests the same flag
        // and would drop this very entry.
        InsideLogScope inside;
        hook(message != nullptr ? message : "", strippedStackTrace, stackTrace, errorNum, hookFile, &line, mode,
             instanceID);
    }
    // The hook is called even when traces are off, since it may still change the file and line;
    // only its traces are discarded.
    if (GetStackTraceLogType() == kStackTraceLogNone)
    {
        strippedStackTrace.clear();
        stackTrace.clear();
    }
    FormatLogLine(message, strippedStackTrace.c_str(), stackTrace.c_str(), errorNum, hookFile.c_str(), line, mode,
                  instanceID, identifier, extra);
}

void LogPrintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    PrintToLog(kLogPrintfLevel, format, args);
    va_end(args);
}

void LogFormatted(uint32_t mode, const char* file, int line, const char* format, ...)
{
    char buffer[2048];
    va_list args;
    va_start(args, format);
    // Longer text is cut to 2047 characters, and vsnprintf still terminates it.
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    LogMessage(buffer, 0, file, line, mode, 0, 0, 0);
}

void InitializeLogMessagesOnce()
{
    std::lock_guard lock(g_LogMessagesMutex);
    MIREL_ASSERT(g_LogMessages == nullptr);
    // An assert handler may return, in which case the existing set is kept instead of being
    // overwritten and leaked.
    if (g_LogMessages == nullptr)
        g_LogMessages = MIREL_NEW(LogMessages, kMemLog);
}

void CleanupLogMessagesOnce()
{
    std::lock_guard lock(g_LogMessagesMutex);
    MIREL_DELETE(g_LogMessages, kMemLog);
    // Reset so that later LogMessageOnce calls see no set and log unfiltered, and so that a new
    // InitializeLogMessagesOnce can succeed.
    g_LogMessages = nullptr;
}

void ClearLogMessagesOnce()
{
    std::lock_guard lock(g_LogMessagesMutex);
    if (g_LogMessages != nullptr)
        g_LogMessages->clear();
}

void LogMessageOnce(const char* message, uint32_t mode, int instanceID)
{
    if (message == nullptr)
        message = "";
    {
        // The lock covers only the lookup and the insertion. LogMessage runs hooks and callbacks
        // that may use the log-once functions themselves, and std::mutex is not recursive. Finding
        // and inserting under one lock lets just one of several threads with the same new entry go
        // on to log it.
        std::lock_guard lock(g_LogMessagesMutex);
        if (g_LogMessages != nullptr)
        {
            const LogOnceKey key{message, mode, instanceID};
            if (g_LogMessages->find(key) != g_LogMessages->end())
                return;
            g_LogMessages->insert(LogOnceEntry{LogString(message), mode, instanceID});
        }
    }
    LogMessage(message, 0, "", 0, mode, instanceID, 0, 0);
}

void PrintLongText(const char* text, int maxPieceLength)
{
    // A piece of zero characters would never advance.
    MIREL_ASSERT(maxPieceLength > 0 || maxPieceLength == -1);
    // Also catches a bad limit when an assert handler returns: zero and every negative value fall
    // back to 1023.
    const size_t limit = maxPieceLength > 0 ? size_t(maxPieceLength) : size_t(kDefaultLongTextPiece);
    if (text == nullptr)
        return;

    auto isLineBreak = [](char c) { return c == '\r' || c == '\n'; };

    const char* p = text;
    while (isLineBreak(*p))
        ++p;
    if (*p == '\0')
        return;

    // Pieces are copied out to be printed with "%s\n"; only a caller's limit beyond the default
    // needs more than the stack.
    char stackPiece[kDefaultLongTextPiece + 1];
    char* piece = stackPiece;
    size_t rest = std::strlen(p);
    // The heap is used only if both the limit and the text exceed 1023. A limit of 5000 with 3000
    // characters left allocates 3001 bytes; with 800 left, the stack buffer is enough.
    if (limit > kDefaultLongTextPiece && rest > kDefaultLongTextPiece)
        piece = static_cast<char*>(MIREL_MALLOC(kMemLog, (limit < rest ? limit : rest) + 1));
    if (piece == nullptr)
        return;

    while (*p != '\0')
    {
        size_t length = 0;
        // With a limit of 3, "ab\r\n\ncdef" prints as "ab", "cde" and "f".
        while (p[length] != '\0' && !isLineBreak(p[length]) && length < limit)
            ++length;
        std::memcpy(piece, p, length);
        piece[length] = '\0';
        LogPrintf("%s\n", piece);
        p += length;
        // Skipping the breaks makes each pass start on a printable piece of at least one
        // character, so the loop keeps advancing.
        while (isLineBreak(*p))
            ++p;
    }

    if (piece != stackPiece)
        MIREL_FREE(kMemLog, piece);
}
