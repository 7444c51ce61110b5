#include "Platform/ScriptRuntime/ManagedException.h"

#include "Platform/ScriptRuntime/CoreLibrary.h"

#include <string>

namespace System
{

Exception::Exception(Ref<String> message)
    : _message(message)
{
}

Exception::Exception(Ref<String> message, Ref<Exception> innerException)
    : _message(message)
    , _innerException(innerException)
{
}

Exception::Exception(Ref<Runtime::Serialization::SerializationInfo> info, Runtime::Serialization::StreamingContext)
{
    if (info.IsNull())
        Mirel::ScriptRuntime::Raise<ArgumentNullException>("Value cannot be null.\nParameter name: %s", "info");
}

Ref<String> Exception::ToString()
{
    std::string text = Mirel::ScriptRuntime::ToUTF8(GetType()->ToString().Get());
    if (!_message.IsNull() && _message->GetLength() > 0)
        text += ": " + _message->ToUTF8();
    if (!_innerException.IsNull())
    {
        text += " ---> " + Mirel::ScriptRuntime::ToUTF8(_innerException->ToString().Get());
        text += "\n   --- End of inner exception stack trace ---";
    }
    if (!_stackTraceString.IsNull() && _stackTraceString->GetLength() > 0)
        text += "\n" + _stackTraceString->ToUTF8();
    return String::New(text.c_str(), text.size());
}

} // namespace System

namespace MirelEngine
{

MirelException::MirelException()
    : System::Exception(System::String::New("A Mirel engine error occurred."))
{
    set_HResult(kHResult);
}

MirelException::MirelException(Ref<System::String> message)
    : System::Exception(message)
{
    set_HResult(kHResult);
}

MirelException::MirelException(Ref<System::String> message, Ref<System::Exception> innerException)
    : System::Exception(message, innerException)
{
    set_HResult(kHResult);
}

MirelException::MirelException(Ref<System::Runtime::Serialization::SerializationInfo> info,
                               System::Runtime::Serialization::StreamingContext context)
    : System::Exception(info, context)
{
}

} // namespace MirelEngine
