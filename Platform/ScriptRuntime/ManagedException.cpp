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

// --- The argument failures ---------------------------------------------------------------------

ArgumentException::ArgumentException()
    : SystemException(String::New(kDefaultMessage))
{
}

ArgumentException::ArgumentException(Ref<String> message)
    : SystemException(message)
{
}

ArgumentException::ArgumentException(Ref<String> message, Ref<Exception> innerException)
    : SystemException(message, innerException)
{
}

ArgumentException::ArgumentException(Ref<String> message, Ref<String> paramName)
{
    SetMessageAndParameter(message, paramName);
}

void ArgumentException::SetMessageAndParameter(Ref<String> message, Ref<String> paramName)
{
    _paramName = paramName;
    if (paramName.IsNull() || paramName->GetLength() == 0)
    {
        _message = message;
        return;
    }
    const std::string text = Mirel::ScriptRuntime::ToUTF8(message.Get()) + "\nParameter name: " + paramName->ToUTF8();
    _message = String::New(text.c_str(), text.size());
}

ArgumentNullException::ArgumentNullException()
    : ArgumentException(String::New(kDefaultMessage))
{
}

ArgumentNullException::ArgumentNullException(Ref<String> paramName)
{
    SetMessageAndParameter(String::New(kDefaultMessage), paramName);
}

ArgumentNullException::ArgumentNullException(Ref<String> paramName, Ref<String> message)
{
    SetMessageAndParameter(message, paramName);
}

ArgumentNullException::ArgumentNullException(Ref<String> message, Ref<Exception> innerException)
    : ArgumentException(message, innerException)
{
}

ArgumentOutOfRangeException::ArgumentOutOfRangeException()
    : ArgumentException(String::New(kDefaultMessage))
{
}

ArgumentOutOfRangeException::ArgumentOutOfRangeException(Ref<String> paramName)
{
    SetMessageAndParameter(String::New(kDefaultMessage), paramName);
}

ArgumentOutOfRangeException::ArgumentOutOfRangeException(Ref<String> paramName, Ref<String> message)
{
    SetMessageAndParameter(message, paramName);
}

ArgumentOutOfRangeException::ArgumentOutOfRangeException(Ref<String> message, Ref<Exception> innerException)
    : ArgumentException(message, innerException)
{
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
