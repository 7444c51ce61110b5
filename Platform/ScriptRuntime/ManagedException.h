#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedString.h"

#include <cstdarg>

// The managed exceptions of the core library and the engine's own, and the C++ exception that
// carries one. A managed exception travels as ManagedException, which holds a GC handle (C++
// exception objects live where the collector does not look); RuntimeApiInvokeMethod catches it.
namespace System
{

class Exception : public Object
{
    MIREL_CLASS(Exception, Object, "System", "Exception")
    MIREL_FIELD_F(Ref<String>, _message, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<String>, _stackTraceString, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Exception>, _innerException, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<String> get_Message() { return _message; }
    Ref<String> get_StackTrace() { return _stackTraceString; }
    MIREL_METHOD(get_Message)
    MIREL_METHOD(get_StackTrace)
};

#define MIREL_EXCEPTION_CLASS(Self, Base, Namespace, Name)                                                   \
    class Self : public Base                                                                                 \
    {                                                                                                        \
        MIREL_CLASS(Self, Base, Namespace, Name)                                                             \
    };

MIREL_EXCEPTION_CLASS(SystemException, Exception, "System", "SystemException")
MIREL_EXCEPTION_CLASS(NullReferenceException, SystemException, "System", "NullReferenceException")
MIREL_EXCEPTION_CLASS(ArgumentException, SystemException, "System", "ArgumentException")
MIREL_EXCEPTION_CLASS(ArgumentNullException, ArgumentException, "System", "ArgumentNullException")
MIREL_EXCEPTION_CLASS(ArgumentOutOfRangeException, ArgumentException, "System", "ArgumentOutOfRangeException")
MIREL_EXCEPTION_CLASS(IndexOutOfRangeException, SystemException, "System", "IndexOutOfRangeException")
MIREL_EXCEPTION_CLASS(InvalidOperationException, SystemException, "System", "InvalidOperationException")
MIREL_EXCEPTION_CLASS(InvalidCastException, SystemException, "System", "InvalidCastException")
MIREL_EXCEPTION_CLASS(MemberAccessException, SystemException, "System", "MemberAccessException")
MIREL_EXCEPTION_CLASS(MissingMemberException, MemberAccessException, "System", "MissingMemberException")
MIREL_EXCEPTION_CLASS(MissingMethodException, MissingMemberException, "System", "MissingMethodException")
MIREL_EXCEPTION_CLASS(ArithmeticException, SystemException, "System", "ArithmeticException")
MIREL_EXCEPTION_CLASS(OverflowException, ArithmeticException, "System", "OverflowException")
MIREL_EXCEPTION_CLASS(KeyNotFoundException, SystemException, "System.Collections.Generic", "KeyNotFoundException")

namespace Security
{
MIREL_EXCEPTION_CLASS(SecurityException, SystemException, "System.Security", "SecurityException")
}

} // namespace System

namespace MirelEngine
{
// The engine's own exception; lives in "MirelEngine.dll".
MIREL_EXCEPTION_CLASS(MirelException, System::Exception, "MirelEngine", "MirelException")
} // namespace MirelEngine

namespace Mirel::ScriptRuntime
{

class ManagedException
{
public:
    explicit ManagedException(System::Exception* exception);
    ManagedException(const ManagedException& other);
    ManagedException& operator=(const ManagedException& other) = delete;
    ~ManagedException();

    System::Exception* GetException() const;
    // The exception as T, or null when it is of another class.
    template <class T>
    T* As() const
    {
        return RefCast<T>(Ref<System::Exception>(GetException())).Get();
    }

private:
    GCHandle m_Handle;
};

// Messages are cut at 5119 bytes, at a code-point boundary.
constexpr size_t kMaxExceptionMessageBytes = 5119;

// Formats an exception message into the buffer, cut as above. The buffer has room for one byte
// past the cut, so a cut inside a multi-byte sequence is seen and moved back to its lead byte.
void FormatExceptionMessageV(char (&buffer)[kMaxExceptionMessageBytes + 2], const char* format, va_list arguments);

System::Exception* NewExceptionWithMessage(RuntimeClass* klass, const char* message);
System::Exception* NewExceptionFormatV(RuntimeClass* klass, const char* format, va_list arguments);

// Raises a managed exception of class E with a printf-style message.
template <class E>
[[noreturn]] __attribute__((format(printf, 1, 2))) void Raise(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    System::Exception* exception = NewExceptionFormatV(E::StaticClass(), format, arguments);
    va_end(arguments);
    RuntimeApiRaiseException(exception);
}

} // namespace Mirel::ScriptRuntime
