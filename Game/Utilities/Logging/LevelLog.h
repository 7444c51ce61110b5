#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "Platform/ScriptRuntime/System/ApplicationException.h"

// Levelled logging for script code that carries its own verbosity: each call takes the caller's
// level (0 silent up to 5 everything) and logs an error, a warning or an information line through
// the engine's log, or raises the error instead (level 2). MapLevel folds the six steps into the
// four-step level 0-3 that other services take. ServiceError is the error type the record mapping
// raises and wraps its failures in. Main thread (the script thread); nothing is locked.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class LevelLog final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LevelLog, System::Object, "Game", "LevelLog")
    LevelLog() = default;

    // Two placeholders each: the caller's tag, then its message.
    static constexpr const char* kErrorTemplate = "[{0}] Error: {1}";
    static constexpr const char* kWarningTemplate = "[{0}] Warning: {1}";
    static constexpr const char* kInfoTemplate = "[{0}] {1}";

    // Level 0 builds no text at all, so arguments whose text conversion would fail are never asked.
    // Levels 1, 3, 4 and 5 log an error; level 2 raises System.Exception with the text; any other
    // level formats and drops it.
    static void Error(int32_t level, Ref<System::Object> a, Ref<System::Object> b);
    // Levels 4 and 5: a warning.
    static void Warning(int32_t level, Ref<System::Object> a, Ref<System::Object> b);
    // Level 5: a plain log line.
    static void Info(int32_t level, Ref<System::Object> a, Ref<System::Object> b);
    // 0 → 0, 1 → 1, 2 and 3 → 2, anything else → 3.
    static int32_t MapLevel(int32_t level);
    MIREL_METHOD(Error)
    MIREL_METHOD(Warning)
    MIREL_METHOD(Info)
    MIREL_METHOD(MapLevel)
};

// No fields of its own; every constructor but the deserialising one sets the application-error
// code through its base.
class ServiceError final : public System::ApplicationException
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ServiceError, System::ApplicationException, "Game", "ServiceError")

    ServiceError()
        : ApplicationException()
    {
    }
    explicit ServiceError(Ref<System::String> message)
        : ApplicationException(message)
    {
    }
    ServiceError(Ref<System::String> message, Ref<System::Exception> innerException)
        : ApplicationException(message, innerException)
    {
    }
    ServiceError(Ref<System::Runtime::Serialization::SerializationInfo> info,
                 System::Runtime::Serialization::StreamingContext context)
        : ApplicationException(info, context)
    {
    }
};

} // namespace Game
