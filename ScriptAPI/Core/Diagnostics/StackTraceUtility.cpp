#include "ScriptAPI/Core/Diagnostics/StackTraceUtility.h"

#include "Platform/ScriptRuntime/InlineInvocation.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedException.h"

#include <atomic>
#include <cstring>
#include <string>

namespace MirelEngine
{
namespace
{
using Text = System::String::Text;

// The pieces of a frame line: "Namespace.Type:Method(A, B) (at file:line)".
constexpr const char* kNamespaceSeparator = ".";
constexpr const char* kMemberSeparator = ":";
constexpr const char* kParametersOpen = "(";
constexpr const char* kParameterSeparator = ", ";
constexpr const char* kClosing = ")";
constexpr const char* kLocationOpen = " (at ";
constexpr const char* kLineEnd = "\n";

// An exception's texts.
constexpr const char* kCause = "Rethrow as ";
constexpr const char* kMessageSeparator = ": ";
constexpr const char* kNullException = "ExtractStringFromExceptionInternal called with null exception";
constexpr const char* kNotAnException =
    "ExtractStringFromExceptionInternal called with an exception that was not of type System.Exception";

// Frames of the runtime's own libraries.
constexpr const char* kSystemFramePrefixes[] = {"System.", "Microsoft.", "Mirel.ScriptRuntime.",
                                                "Internal.Runtime.", "<Module>", "(wrapper "};

// The engine's logging classes: their frames say nothing of where a message came from, so no
// location is written for them.
struct LoggingType
{
    const char* nameSpace;
    const char* name;
};
constexpr LoggingType kLoggingTypes[] = {
    {"MirelEngine", "Debug"},
    {"MirelEngine", "ScriptLogger"},
    {"MirelEngine", "DebugLogHandler"},
    {"MirelEngine.Assertions", "Assert"},
};

// What the post-processing takes out of raw stack texts. A raw frame of the runtime may read
// "at Game.Mover:Update (Single) (0x0012) in: /project/Scripts/Mover.cs:12".
constexpr const char* kLocationLinePrefix = "(Filename: ";    // the native log's own location line
constexpr const char* kEngineEntryPrefix = "MirelEngine.SetupCoroutine:"; // the engine's frames follow
constexpr const char* kSystemFrameCut = " (";                   // a folded system frame keeps its name
constexpr const char* kHelperFrames[] = {"StackTraceUtility:ExtractStackTrace",
                                         "StackTraceUtility:ExtractStringFromExceptionInternal",
                                         "MirelEngine.DebugLogHandler:Internal_Log"};
constexpr const char* kDebugFramePrefix = "MirelEngine.Debug:";
constexpr const char* kEndText = ")";
constexpr const char* kFramePrefix = "at ";      // 3 characters
constexpr const char* kOffsetOpen = " (0x";
constexpr const char* kUnknownFile = "<filename unknown>";
constexpr const char* kFileMarker = " in: ";     // 5 characters

Text T(const char* text)
{
    return System::String::New(text);
}

// The folder is set on the first logging thread while others may be formatting: read and
// written whole.
Text LoadFolder()
{
    return std::atomic_ref<Ref<System::String>>(StackTraceUtility::projectFolder).load(std::memory_order_acquire);
}

std::string FolderText()
{
    return Mirel::ScriptRuntime::ToUTF8(LoadFolder().Get());
}

bool IsLoggingType(const Mirel::ScriptRuntime::RuntimeClass* klass)
{
    for (const LoggingType& type : kLoggingTypes)
    {
        if (std::strcmp(klass->name, type.name) == 0 && std::strcmp(klass->nameSpace, type.nameSpace) == 0)
            return true;
    }
    return false;
}

std::string ParameterTypeName(Mirel::ScriptRuntime::TypeResolver resolver)
{
    const Mirel::ScriptRuntime::RuntimeType* type = resolver != nullptr ? resolver() : nullptr;
    if (type == nullptr || type->klass == nullptr)
        return std::string();
    std::string name = type->klass->name;
    if (type->byRef)
        name += "&";
    return name;
}

bool StartsWith(const Text& line, const char* prefix)
{
    return line->StartsWith(T(prefix));
}

bool IsSystemFrame(const Text& line)
{
    for (const char* prefix : kSystemFramePrefixes)
    {
        if (StartsWith(line, prefix))
            return true;
    }
    return false;
}
} // namespace

void StackTraceUtility::SetProjectFolder(Ref<System::String> folder)
{
    std::atomic_ref<Ref<System::String>>(projectFolder).store(folder, std::memory_order_release);
}

std::vector<StackTraceFrame> StackTraceUtility::CurrentFrames(const char* ownMethod)
{
    const Mirel::ScriptRuntime::ManagedStack& stack = Mirel::ScriptRuntime::t_ManagedStack;
    const int top = stack.depth < Mirel::ScriptRuntime::ManagedStack::kMaxFrames ? stack.depth
                                                                                 : Mirel::ScriptRuntime::ManagedStack::kMaxFrames;
    int i = top - 1;
    while (i >= 0 && stack.frames[i] != nullptr && stack.frames[i]->klass == StaticClass() &&
           std::strcmp(stack.frames[i]->name, ownMethod) == 0)
        --i;
    std::vector<StackTraceFrame> frames;
    frames.reserve(size_t(i + 1));
    for (; i >= 0; --i)
        frames.push_back(StackTraceFrame{stack.frames[i], nullptr, 0});
    return frames;
}

Ref<System::String> StackTraceUtility::FormatStackTrace(std::span<const StackTraceFrame> frames)
{
    const std::string folder = FolderText();
    std::string text;
    text.reserve(255);
    for (const StackTraceFrame& frame : frames)
    {
        const Mirel::ScriptRuntime::MethodRecord* method = frame.method;
        if (method == nullptr || method->klass == nullptr)
            continue;
        const Mirel::ScriptRuntime::RuntimeClass* type = method->klass;
        if (type->nameSpace != nullptr && type->nameSpace[0] != '\0')
        {
            text += type->nameSpace;
            text += kNamespaceSeparator;
        }
        text += type->name;
        text += kMemberSeparator;
        text += method->name;
        text += kParametersOpen;
        for (size_t p = 0; p < method->parameterTypes.size(); ++p)
        {
            if (p != 0)
                text += kParameterSeparator;
            text += ParameterTypeName(method->parameterTypes[p]);
        }
        text += kClosing;
        if (frame.fileName != nullptr && frame.fileName[0] != '\0' && !IsLoggingType(type))
        {
            std::string file = frame.fileName;
            if (!folder.empty() && file.compare(0, folder.size(), folder) == 0)
                file.erase(0, folder.size());
            text += kLocationOpen;
            text += file;
            text += kMemberSeparator;
            text += std::to_string(frame.lineNumber);
            text += kClosing;
        }
        text += kLineEnd;
    }
    return T(text.c_str());
}

Ref<System::String> StackTraceUtility::ExtractStackTrace()
{
    const std::vector<StackTraceFrame> frames = CurrentFrames("ExtractStackTrace");
    return FormatStackTrace(frames);
}

void StackTraceUtility::ExtractStringFromExceptionInternal(Ref<System::Object> exceptionObject,
                                                           Ref<System::String>& message,
                                                           Ref<System::String>& stackTrace)
{
    if (exceptionObject.IsNull())
        Mirel::ScriptRuntime::Raise<System::ArgumentException>("%s", kNullException);
    Ref<System::Exception> exception = Mirel::ScriptRuntime::RefCast<System::Exception>(exceptionObject);
    if (exception.IsNull())
        Mirel::ScriptRuntime::Raise<System::ArgumentException>("%s", kNotAnException);

    std::string messageText;
    std::string text;
    for (Ref<System::Exception> e = exception; !e.IsNull(); e = e->get_InnerException())
    {
        std::string current = Mirel::ScriptRuntime::ToUTF8(e->get_StackTrace().Get());
        if (!text.empty())
        {
            current += kLineEnd;
            current += text;
        }
        text = std::move(current);

        std::string name = e->GetRuntimeClass()->name;
        const Ref<System::String> ownMessage = e->get_Message();
        if (!ownMessage.IsNull() && ownMessage->Trim()->GetLength() != 0)
        {
            name += kMessageSeparator;
            name += ownMessage->ToUTF8();
        }
        messageText = name;
        if (!e->get_InnerException().IsNull())
            text = kCause + name + kLineEnd + text;
    }

    std::string builder = text;
    builder += kLineEnd;
    const std::vector<StackTraceFrame> frames = CurrentFrames("ExtractStringFromExceptionInternal");
    builder += FormatStackTrace(frames)->ToUTF8();
    message = T(messageText.c_str());
    stackTrace = T(builder.c_str());
}

bool StackTraceUtility::IsSystemFrameText(Ref<System::Object> line)
{
    if (!line.IsNull() && Mirel::ScriptRuntime::RefCast<System::String>(line).IsNull())
        Mirel::ScriptRuntime::Raise<System::InvalidCastException>("Specified cast is not valid.");
    const Text text = Mirel::ScriptRuntime::RefCast<System::String>(line);
    if (text.IsNull())
        Mirel::ScriptRuntime::ThrowNullReference();
    return IsSystemFrame(text);
}

Ref<System::String> StackTraceUtility::PostprocessStacktrace(Ref<System::String> text, bool stripEngineFrames)
{
    if (text.IsNull())
        return System::String::Empty();
    const Ref<System::String::TextArray> lines = text->Split(u'\n');
    const int32_t count = lines->GetLength();
    for (int32_t j = 0; j < count; ++j)
        (*lines)[j] = (*lines)[j]->Trim();

    const Text folder = LoadFolder();
    std::u16string out;
    out.reserve(size_t(text->GetLength()));
    for (int32_t j = 0; j < count; ++j)
    {
        Text line = (*lines)[j];
        if (line->GetLength() == 0 || line->GetChars()[0] == u'\n' || StartsWith(line, kLocationLinePrefix))
            continue;
        if (stripEngineFrames)
        {
            if (StartsWith(line, kEngineEntryPrefix))
                break;
            if (j + 1 < count && IsSystemFrame(line))
            {
                if (IsSystemFrame((*lines)[j + 1]))
                    continue;
                const int32_t cut = line->IndexOf(T(kSystemFrameCut));
                if (cut >= 0)
                    line = line->Substring(0, cut);
            }
        }
        bool dropped = false;
        for (const char* helper : kHelperFrames)
            dropped = dropped || line->Contains(T(helper));
        if (stripEngineFrames && StartsWith(line, kDebugFramePrefix) && line->EndsWith(T(kEndText)))
            dropped = true;
        if (dropped)
            continue;
        if (StartsWith(line, kFramePrefix))
            line = line->Substring(3);
        const int32_t open = line->IndexOf(T(kOffsetOpen));
        if (open >= 0)
        {
            const int32_t end = line->IndexOf(T(kEndText), open);
            if (end > open)
                line = line->Remove(open, end - open + 1);
        }
        line = line->Replace(T(kUnknownFile), nullptr);
        if (!System::String::IsNullOrEmpty(folder))
            line = line->Replace(folder, nullptr);
        line = line->Replace(u'\\', u'/');
        const int32_t marker = line->LastIndexOf(T(kFileMarker));
        if (marker >= 0)
        {
            line = line->Remove(marker, 5)->Insert(marker, T(kLocationOpen));
            line = System::String::Concat(line, T(kClosing));
        }
        out.append(line->GetChars(), size_t(line->GetLength()));
        out += u'\n';
    }
    return System::String::NewUTF16(out.data(), int32_t(out.size()));
}

} // namespace MirelEngine
