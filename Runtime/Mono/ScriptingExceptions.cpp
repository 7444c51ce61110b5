/*
 * Turns a printf-style format into a managed exception and raises it through the runtime. The
 * variants that take a format fill a stack buffer first, then meet in RaiseWithMessage, which
 * picks the image, creates the exception by name and raises it. RaiseManagedExceptionObject skips
 * both steps, since its object already exists.
 */
#include "Runtime/Mono/ScriptingExceptions.h"

#include "Platform/ScriptRuntime/ManagedException.h"

#include <cstdio>
#include <cstring>

namespace SR = Mirel::ScriptRuntime;

void FormatScriptingExceptionMessageV(char (&buffer)[kMaxScriptingExceptionMessageBytes + 2], const char* format,
                                      va_list arguments)
{
    SR::FormatExceptionMessageV(buffer, format, arguments);
}

void RaiseManagedExceptionObject(ManagedObject* exception)
{
    // The cast is unchecked: a non-null argument must be an instance of an exception class.
    SR::RuntimeApiRaiseException(static_cast<System::Exception*>(exception));
}

namespace
{
[[noreturn]] void RaiseWithMessage(const char* nameSpace, const char* name, const char* message)
{
    // The dot is part of the seven characters compared, so "System.Security" counts as a core
    // namespace, while "MirelEngine", or a name such as "SystemTools", is looked up in the script
    // manager's image 0.
    const bool engineClass = std::strcmp(nameSpace, "System") != 0 && std::strncmp(nameSpace, "System.", 7) != 0;
    AssemblyImage* image = engineClass ? GetScriptingAssemblyImage(0) : SR::RuntimeApiGetCoreImage();
    System::Exception* exception = SR::RuntimeApiCreateExceptionByName(image, nameSpace, name, message);
    // A missing class raises NullReferenceException: the runtime's stand-in for a null exception.
    SR::RuntimeApiRaiseException(exception);
}
} // namespace

void RaiseManagedExceptionV(const char* nameSpace, const char* name, const char* format, va_list arguments)
{
    char message[kMaxScriptingExceptionMessageBytes + 2];
    FormatScriptingExceptionMessageV(message, format, arguments);
    RaiseWithMessage(nameSpace, name, message);
}

void RaiseManagedException(const char* nameSpace, const char* name, const char* format, ...)
{
    char message[kMaxScriptingExceptionMessageBytes + 2];
    va_list arguments;
    va_start(arguments, format);
    FormatScriptingExceptionMessageV(message, format, arguments);
    // Must come before the raise: RaiseWithMessage never returns, so nothing placed after it would
    // run.
    va_end(arguments);
    RaiseWithMessage(nameSpace, name, message);
}

// A variadic function cannot pass its "..." on to another one, so each expansion walks its own
// argument list instead of calling RaiseManagedException.
#define MIREL_DEFINE_RAISE(Function, NameSpace, Name)                                                  \
    void Function(const char* format, ...)                                                             \
    {                                                                                                  \
        char message[kMaxScriptingExceptionMessageBytes + 2];                                          \
        va_list arguments;                                                                             \
        va_start(arguments, format);                                                                   \
        FormatScriptingExceptionMessageV(message, format, arguments);                                  \
        va_end(arguments);                                                                             \
        RaiseWithMessage(NameSpace, Name, message);                                                    \
    }

MIREL_DEFINE_RAISE(RaiseNullReferenceException, "System", "NullReferenceException")
MIREL_DEFINE_RAISE(RaiseArgumentException, "System", "ArgumentException")
MIREL_DEFINE_RAISE(RaiseIndexOutOfRangeException, "System", "IndexOutOfRangeException")
MIREL_DEFINE_RAISE(RaiseInvalidOperationException, "System", "InvalidOperationException")
MIREL_DEFINE_RAISE(RaiseSecurityException, "System.Security", "SecurityException")
MIREL_DEFINE_RAISE(RaiseMirelException, "MirelEngine", "MirelException")
#undef MIREL_DEFINE_RAISE

void RaiseNullReferenceException()
{
    RaiseWithMessage("System", "NullReferenceException", "");
}

void RaiseMissingMethodException(const char* signature)
{
    // The signature is passed as an argument, not as the format, so a percent sign in it is copied
    // as text. A null signature gives an empty message.
    RaiseManagedException("System", "MissingMethodException", "%s", signature ? signature : "");
}
