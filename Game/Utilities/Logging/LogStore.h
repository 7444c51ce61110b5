#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Core/Application.h"

#include <cstdint>

// The support log's capture: every engine log message the framework's log hook lets through is
// kept in memory (LogStore), appended to this run's log file and mirrored to the system log; the
// last run's file is kept beside it (LogFiles). Both lists keep their newest kMaxEntries entries;
// the current file stops growing at kMaxFileBytes, with one warning in the list. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

// One captured line, copied in and out of the store's lists.
struct LogEntry
{
    MIREL_VALUE_TYPE(LogEntry, "Game", "LogEntry")
    static constexpr const char* kErrorPrefix = "Error: ";
    static constexpr const char* kAssertPrefix = "Assert: ";
    static constexpr const char* kWarningPrefix = "Warning: ";
    static constexpr const char* kExceptionPrefix = "Exception: ";
    static constexpr const char* kSeparator = "\n";

    MIREL_FIELD(Ref<System::String>, message);
    MIREL_FIELD(Ref<System::String>, stackTrace);
    // The engine's log type code: 0 error, 1 assertion, 2 warning, 3 message, 4 exception.
    MIREL_FIELD(int32_t, type) = 0;
    // Laid out by the console, in reference units.
    MIREL_FIELD(float, height) = 0.0f;
    MIREL_FIELD(float, y) = 0.0f;
    // The display text; null until Format. A code outside 0-4 leaves it as it was.
    MIREL_FIELD(Ref<System::String>, text);

    void Format();
    MIREL_METHOD(Format)
};

// The current and the previous run's log file under the persistent data path, in static state.
// A failure of the files is written to the log as one warning (busy keeps that warning out of the
// files) and loses only the line that failed.
class LogFiles final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LogFiles, System::Object, "Game", "LogFiles")
    explicit LogFiles(Ref<System::String> baseDirectory);
    LogFiles();

    static constexpr const char* kDirectoryName = "/Logs";
    static constexpr const char* kPreviousName = "/Logs/previous.log";
    static constexpr const char* kCurrentName = "/Logs/current.log";
    static constexpr int32_t kMaxFileBytes = 8 * 1024 * 1024;
    static constexpr const char* kFailureWarning = "The log file could not be written: ";
    static constexpr const char* kFullWarning = "The log file is full; later lines are kept only in memory.";

    MIREL_STATIC_FIELD(Ref<System::String>, baseDirectory);
    MIREL_STATIC_FIELD(Ref<System::String>, previousPath);
    MIREL_STATIC_FIELD(Ref<System::String>, currentPath);
    MIREL_STATIC_FIELD(bool, currentStarted);
    MIREL_STATIC_FIELD(bool, busy);
    // Bytes in the current file since it was begun in this run; a line that would pass the cap is
    // dropped and the first one dropped gives the warning.
    MIREL_STATIC_FIELD(int32_t, currentBytes);
    MIREL_STATIC_FIELD(bool, fullReported);

    static void Init(Ref<System::String> directory);
    // Once per run, before the store exists: the last run's lines become the previous file.
    static void PrepareAtStartup();
    // The warning it wrote to the log when the line was not written for a failure or the cap (the
    // store keeps that warning in its list), else null.
    static Ref<System::String> Append(Ref<System::String> text);
    // The previous file's lines without their line breaks; empty when it cannot be read.
    static Ref<System::Collections::Generic::List<Ref<System::String>>> ReadPreviousLines();
    // The whole current file as UTF-8 lines, for the report.
    static Ref<System::Collections::Generic::List<Ref<System::String>>> ReadCurrentLines();
    MIREL_METHOD(Init)
    MIREL_METHOD(PrepareAtStartup)
    MIREL_METHOD(Append)
    MIREL_METHOD(ReadPreviousLines)
    MIREL_METHOD(ReadCurrentLines)

private:
    static Ref<System::String> ReportFailure(Ref<System::String> warning);
};

// The capture store: listens on the log hook from construction until Unregister.
class LogStore final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LogStore, System::Object, "Game", "LogStore")
    explicit LogStore(Ref<System::String> baseDirectory);
    LogStore();

    using EntryList = System::Collections::Generic::List<LogEntry>;
    static constexpr int32_t kMaxEntries = 10000;

    MIREL_FIELD(Ref<LogFiles>, files);
    MIREL_FIELD(Ref<EntryList>, current);
    MIREL_FIELD(Ref<EntryList>, previous);
    MIREL_FIELD_F(Ref<MirelEngine::LogCallback>, listener, Mirel::ScriptRuntime::kFieldPrivate);

    void Register();
    void Unregister();
    void OnLogMessage(Ref<System::String> message, Ref<System::String> stackTrace, MirelEngine::LogType type);
    void LoadPrevious();
    MIREL_METHOD(Register)
    MIREL_METHOD(Unregister)
    MIREL_METHOD(OnLogMessage)
    MIREL_METHOD(LoadPrevious)

    // Appends a copy, dropping the oldest entry at the cap.
    static void AddCapped(Ref<EntryList> list, const LogEntry& entry);

    MIREL_BOUND_MEMBER(s_LogLine, void(System::String*), "Mirel.Services.NativeLog::LogLine(System.String)");
};

} // namespace Game
