#pragma once

#include "Platform/ScriptRuntime/System/AppDomain.h"
#include "ScriptAPI/Core/Interop/BoundMember.h"

// MirelEngine.UnhandledExceptionHandler: what happens to a managed exception that nobody caught.
// The native side runs RegisterUECatcher once, when it starts the script runtime; from then on
// an exception that escapes a thread is written to the log with all its inner exceptions, on that
// thread, and the native side decides the rest: on the main thread it ends the application through
// the shell's crash entry, on any other thread it returns.
namespace MirelEngine
{

class UnhandledExceptionHandler : public System::Object
{
    MIREL_CLASS(UnhandledExceptionHandler, System::Object, "MirelEngine", "UnhandledExceptionHandler")

    static constexpr const char* kUnhandledTitle = "Unhandled Exception: ";
    static constexpr const char* kInnerTitle = "Inner Exception: ";

    // Subscribes HandleUnhandledScriptException to the current domain's unhandled-exception event.
    static void RegisterUECatcher();
    MIREL_METHOD(RegisterUECatcher)

    // Logs the object when it is an exception (a null argument object raises
    // NullReferenceException), then always hands over to the native side.
    static void HandleUnhandledScriptException(Ref<System::Object> sender, Ref<System::UnhandledExceptionEventArgs> arguments);
    MIREL_METHOD(HandleUnhandledScriptException)

    // One error entry for the exception (the title followed by its ToString), then one for each
    // inner exception, outermost first. What ToString raises is not caught here.
    static void PrintScriptException(Ref<System::String> title, Ref<System::Exception> exception);

    static void NativeUnhandledExceptionHandler() { s_NativeUnhandledExceptionHandler(); }

    MIREL_BOUND_MEMBER(s_NativeUnhandledExceptionHandler, void(),
                       "MirelEngine.UnhandledExceptionHandler::NativeUnhandledExceptionHandler()");
};

} // namespace MirelEngine
