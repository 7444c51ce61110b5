#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedString.h"

#include <cstdarg>

// The managed exceptions of the core library and the engine's own, and the C++ exception that
// carries one. A managed exception travels as ManagedException, which holds a GC handle (C++
// exception objects live where the collector does not look); RuntimeApiInvokeMethod catches it.
namespace System
{

namespace Runtime::Serialization
{
// What the deserialising constructors of exceptions take. The runtime has no formatter that
// writes exceptions, so the data holds nothing and the constructors read nothing from it; they
// exist so that exception classes have the constructors that their callers name.
class SerializationInfo final : public Object
{
    MIREL_CLASS(SerializationInfo, Object, "System.Runtime.Serialization", "SerializationInfo")
};

struct StreamingContext
{
    MIREL_VALUE_TYPE(StreamingContext, "System.Runtime.Serialization", "StreamingContext")
    MIREL_FIELD_F(Ref<Object>, m_additionalContext, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(int32_t, m_state, Mirel::ScriptRuntime::kFieldPrivate);
};
} // namespace Runtime::Serialization

class Exception : public Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(Exception, Object, "System", "Exception")

    // COR_E_EXCEPTION, the result code of an exception whose class names no other.
    static constexpr int32_t kDefaultHResult = int32_t(0x80131500u);

    Exception() = default;
    explicit Exception(Ref<String> message);
    Exception(Ref<String> message, Ref<Exception> innerException);
    // A null info raises ArgumentNullException.
    Exception(Ref<Runtime::Serialization::SerializationInfo> info, Runtime::Serialization::StreamingContext context);

    MIREL_FIELD_F(Ref<String>, _message, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<String>, _stackTraceString, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Exception>, _innerException, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(int32_t, _HResult, Mirel::ScriptRuntime::kFieldPrivate) = kDefaultHResult;

    Ref<String> get_Message() { return _message; }
    Ref<String> get_StackTrace() { return _stackTraceString; }
    Ref<Exception> get_InnerException() { return _innerException; }
    int32_t get_HResult() { return _HResult; }
    void set_HResult(int32_t value) { _HResult = value; }
    // The class library's form: the class's full name, ": " and the message when there is one,
    // then each inner exception after " ---> " closed by the end-of-inner-trace line, then the
    // stack text on a line of its own.
    Ref<String> ToString() override;
    MIREL_METHOD(get_Message)
    MIREL_METHOD(get_StackTrace)
    MIREL_METHOD(get_InnerException)
    MIREL_METHOD(get_HResult)
    MIREL_METHOD(ToString)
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
MIREL_EXCEPTION_CLASS(FormatException, SystemException, "System", "FormatException")

namespace Security
{
MIREL_EXCEPTION_CLASS(SecurityException, SystemException, "System.Security", "SecurityException")
}

namespace Runtime::InteropServices
{
// Raised by the marshalling of a platform call that cannot pass a type (a record with a reference
// field, for one).
MIREL_EXCEPTION_CLASS(MarshalDirectiveException, SystemException, "System.Runtime.InteropServices",
                      "MarshalDirectiveException")
}

} // namespace System

namespace MirelEngine
{
// The engine's own exception, which the native side raises when the engine refuses an operation;
// lives in "MirelEngine.dll". Every constructor but the deserialising one gives it the result
// code E_POINTER, also when the native side makes one through the parameterless constructor.
class MirelException : public System::Exception
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(MirelException, System::Exception, "MirelEngine", "MirelException")

    static constexpr int32_t kHResult = int32_t(0x80004003u);

    // With the default message.
    MirelException();
    explicit MirelException(Ref<System::String> message);
    MirelException(Ref<System::String> message, Ref<System::Exception> innerException);
    MirelException(Ref<System::Runtime::Serialization::SerializationInfo> info,
                   System::Runtime::Serialization::StreamingContext context);
};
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
