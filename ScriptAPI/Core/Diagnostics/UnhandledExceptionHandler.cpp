#include "ScriptAPI/Core/Diagnostics/UnhandledExceptionHandler.h"

#include "ScriptAPI/Core/Debug.h"

#include <string>

namespace MirelEngine
{

void UnhandledExceptionHandler::RegisterUECatcher()
{
    System::AppDomain::get_CurrentDomain()->add_UnhandledException(
        System::UnhandledExceptionEventHandler::Bind<&HandleUnhandledScriptException>());
}

void UnhandledExceptionHandler::HandleUnhandledScriptException(Ref<System::Object>,
                                                               Ref<System::UnhandledExceptionEventArgs> arguments)
{
    Ref<System::Object> thrown = arguments->get_ExceptionObject();
    if (Ref<System::Exception> exception = Mirel::ScriptRuntime::RefCast<System::Exception>(thrown); !exception.IsNull())
        PrintScriptException(System::String::New(kUnhandledTitle), exception);
    NativeUnhandledExceptionHandler();
}

void UnhandledExceptionHandler::PrintScriptException(Ref<System::String> title, Ref<System::Exception> exception)
{
    while (true)
    {
        const std::string text =
            Mirel::ScriptRuntime::ToUTF8(title.Get()) + Mirel::ScriptRuntime::ToUTF8(exception->ToString().Get());
        Debug::DebugLogErrorMessage(System::String::New(text.c_str(), text.size()));
        Ref<System::Exception> inner = exception->get_InnerException();
        if (inner.IsNull())
            return;
        title = System::String::New(kInnerTitle);
        exception = inner;
    }
}

} // namespace MirelEngine
