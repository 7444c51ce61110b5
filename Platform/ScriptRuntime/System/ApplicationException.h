#pragma once

#include "Platform/ScriptRuntime/ManagedException.h"

// The class library's base of errors that applications raise for themselves (not the runtime):
// its own result code, the three common constructors and the deserialising one. Kept out of
// ManagedException.h, which nearly every unit includes.
namespace System
{

class ApplicationException : public Exception
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ApplicationException, Exception, "System", "ApplicationException")

    // COR_E_APPLICATION.
    static constexpr int32_t kHResult = int32_t(0x80131600u);
    static constexpr const char* kDefaultMessage = "Error in the application.";

    ApplicationException()
        : Exception(String::New(kDefaultMessage))
    {
        set_HResult(kHResult);
    }
    explicit ApplicationException(Ref<String> message)
        : Exception(message)
    {
        set_HResult(kHResult);
    }
    ApplicationException(Ref<String> message, Ref<Exception> innerException)
        : Exception(message, innerException)
    {
        set_HResult(kHResult);
    }
    // The runtime writes no exception data, so there is nothing to restore beyond the code.
    ApplicationException(Ref<Runtime::Serialization::SerializationInfo> info,
                         Runtime::Serialization::StreamingContext context)
        : Exception(info, context)
    {
        set_HResult(kHResult);
    }
};

} // namespace System
