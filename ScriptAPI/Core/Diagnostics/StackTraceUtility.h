#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedString.h"

#include <span>
#include <vector>

// The texts of managed stacks and exceptions that the native log attaches to its messages. The
// scripting bridge calls SetProjectFolder, ExtractStackTrace, ExtractStringFromExceptionInternal
// and PostprocessStacktrace by name: when a message is logged on a thread attached to the runtime,
// and when a script exception is logged. A frame is written
//
//   Game.Mover:Update(Single, Int32&) (at Scripts/Mover.cs:12)
//
// (the location only when the frame knows its file); an exception's text lists the innermost
// exception's frames first, then for each outer one a "Rethrow as " line and its frames, then the
// stack of the caller. Any thread attached to the runtime; the project folder is set once at the
// first log, on the logging thread, and read and written whole.
namespace MirelEngine
{

// One frame of a managed stack: the method, whose class declares it, and where it stands in
// source when that is known (the runtime of compiled scripts knows no source for its frames).
struct StackTraceFrame
{
    const Mirel::ScriptRuntime::MethodRecord* method = nullptr;
    const char* fileName = nullptr;
    int32_t lineNumber = 0;
};

class StackTraceUtility : public System::Object
{
    MIREL_CLASS(StackTraceUtility, System::Object, "MirelEngine", "StackTraceUtility")

    // The path prefix taken off file names in stack texts; null stands for empty.
    MIREL_STATIC_FIELD_F(Ref<System::String>, projectFolder, Mirel::ScriptRuntime::kFieldPrivate);

    static void SetProjectFolder(Ref<System::String> folder);
    // The calling thread's managed stack, this method's own frame left out.
    static Ref<System::String> ExtractStackTrace();
    // The innermost exception's class name and message, and the text of the exception's frames
    // and its causes followed by the caller's stack. A null exception or an object that is not an
    // exception raises ArgumentException.
    static void ExtractStringFromExceptionInternal(Ref<System::Object> exception, Ref<System::String>& message,
                                                   Ref<System::String>& stackTrace);
    // A raw stack text made readable for the log: frames of the runtime's own libraries folded,
    // offsets, the project folder and the logging frames taken out, locations in the form of
    // FormatStackTrace. A null text gives the empty text.
    static Ref<System::String> PostprocessStacktrace(Ref<System::String> text, bool stripEngineFrames);
    // Whether a line (which must be a text, else InvalidCastException) is a frame of the runtime's
    // own libraries.
    static bool IsSystemFrameText(Ref<System::Object> line);
    MIREL_METHOD(SetProjectFolder)
    MIREL_METHOD(ExtractStackTrace)
    MIREL_METHOD(ExtractStringFromExceptionInternal)
    MIREL_METHOD(PostprocessStacktrace)
    MIREL_METHOD(IsSystemFrameText)

    // One line per frame, innermost first; frames without a method or class are left out, and
    // the frames of the engine's logging classes are written without their location.
    static Ref<System::String> FormatStackTrace(std::span<const StackTraceFrame> frames);
    // The calling thread's managed stack, innermost first, without the innermost frames that are
    // calls of the named method of this class (the helper's own frame when the bridge invoked it).
    static std::vector<StackTraceFrame> CurrentFrames(const char* ownMethod);
};

} // namespace MirelEngine
