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
// The named-value record (System/SerializationInfo.h). The deserialising constructors of
// exceptions take one but read nothing from it: the runtime has no formatter that writes
// exceptions; they exist so that exception classes have the constructors that their callers name.
class SerializationInfo;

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

// An exception with the class library's three common constructors; made without a message, it
// carries its class's default message (also when the runtime makes one by name and then sets the
// message it was given).
#define MIREL_EXCEPTION_CLASS_DEFAULT_MESSAGE(Self, Base, Namespace, Name, DefaultMessage)                   \
    class Self : public Base                                                                                 \
    {                                                                                                        \
        MIREL_CLASS_CUSTOM_CONSTRUCTORS(Self, Base, Namespace, Name)                                         \
        static constexpr const char* kDefaultMessage = DefaultMessage;                                       \
        Self()                                                                                               \
            : Base(::System::String::New(kDefaultMessage))                                                   \
        {                                                                                                    \
        }                                                                                                    \
        explicit Self(Ref<::System::String> message)                                                         \
            : Base(message)                                                                                  \
        {                                                                                                    \
        }                                                                                                    \
        Self(Ref<::System::String> message, Ref<::System::Exception> innerException)                         \
            : Base(message, innerException)                                                                  \
        {                                                                                                    \
        }                                                                                                    \
    };

MIREL_EXCEPTION_CLASS_DEFAULT_MESSAGE(SystemException, Exception, "System", "SystemException", "System error.")
MIREL_EXCEPTION_CLASS_DEFAULT_MESSAGE(NullReferenceException, SystemException, "System", "NullReferenceException",
                                      "Object reference not set to an instance of an object.")

// The argument failures keep the name of the parameter at fault; the constructors that take one
// put it on a line of its own after the message, as the runtime's own argument messages do.
class ArgumentException : public SystemException
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ArgumentException, SystemException, "System", "ArgumentException")
    static constexpr const char* kDefaultMessage = "Value does not fall within the expected range.";

    ArgumentException();
    explicit ArgumentException(Ref<String> message);
    ArgumentException(Ref<String> message, Ref<Exception> innerException);
    ArgumentException(Ref<String> message, Ref<String> paramName);

    MIREL_FIELD_F(Ref<String>, _paramName, Mirel::ScriptRuntime::kFieldPrivate);

    // Null when no parameter was named.
    Ref<String> get_ParamName() { return _paramName; }
    MIREL_METHOD(get_ParamName)

protected:
    // The message with the parameter's line, and the parameter kept.
    void SetMessageAndParameter(Ref<String> message, Ref<String> paramName);
};

// Its one-text constructor takes the parameter's name, as the class library's does.
class ArgumentNullException : public ArgumentException
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ArgumentNullException, ArgumentException, "System", "ArgumentNullException")
    static constexpr const char* kDefaultMessage = "Value cannot be null.";

    ArgumentNullException();
    explicit ArgumentNullException(Ref<String> paramName);
    ArgumentNullException(Ref<String> paramName, Ref<String> message);
    ArgumentNullException(Ref<String> message, Ref<Exception> innerException);
};

// Its one-text constructor takes the parameter's name, as the class library's does.
class ArgumentOutOfRangeException : public ArgumentException
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ArgumentOutOfRangeException, ArgumentException, "System",
                                    "ArgumentOutOfRangeException")
    static constexpr const char* kDefaultMessage = "Specified argument was out of the range of valid values.";

    ArgumentOutOfRangeException();
    explicit ArgumentOutOfRangeException(Ref<String> paramName);
    ArgumentOutOfRangeException(Ref<String> paramName, Ref<String> message);
    ArgumentOutOfRangeException(Ref<String> message, Ref<Exception> innerException);
};

MIREL_EXCEPTION_CLASS_DEFAULT_MESSAGE(IndexOutOfRangeException, SystemException, "System", "IndexOutOfRangeException",
                                      "Index was outside the bounds of the array.")
MIREL_EXCEPTION_CLASS_DEFAULT_MESSAGE(InvalidOperationException, SystemException, "System",
                                      "InvalidOperationException",
                                      "Operation is not valid due to the current state of the object.")
MIREL_EXCEPTION_CLASS_DEFAULT_MESSAGE(InvalidCastException, SystemException, "System", "InvalidCastException",
                                      "Specified cast is not valid.")
MIREL_EXCEPTION_CLASS_DEFAULT_MESSAGE(NotSupportedException, SystemException, "System", "NotSupportedException",
                                      "Specified method is not supported.")
MIREL_EXCEPTION_CLASS_DEFAULT_MESSAGE(NotImplementedException, SystemException, "System", "NotImplementedException",
                                      "The method or operation is not implemented.")
MIREL_EXCEPTION_CLASS_DEFAULT_MESSAGE(MemberAccessException, SystemException, "System", "MemberAccessException",
                                      "Cannot access member.")
MIREL_EXCEPTION_CLASS_DEFAULT_MESSAGE(MissingMemberException, MemberAccessException, "System",
                                      "MissingMemberException", "Cannot access member.")
MIREL_EXCEPTION_CLASS_DEFAULT_MESSAGE(MissingMethodException, MissingMemberException, "System",
                                      "MissingMethodException", "Cannot find method.")
MIREL_EXCEPTION_CLASS_DEFAULT_MESSAGE(ArithmeticException, SystemException, "System", "ArithmeticException",
                                      "Overflow or underflow in the arithmetic operation.")
MIREL_EXCEPTION_CLASS_DEFAULT_MESSAGE(OverflowException, ArithmeticException, "System", "OverflowException",
                                      "Arithmetic operation resulted in an overflow.")
MIREL_EXCEPTION_CLASS_DEFAULT_MESSAGE(KeyNotFoundException, SystemException, "System.Collections.Generic",
                                      "KeyNotFoundException", "The given key was not present in the dictionary.")
MIREL_EXCEPTION_CLASS_DEFAULT_MESSAGE(FormatException, SystemException, "System", "FormatException",
                                      "One of the identified items was in an invalid format.")

namespace Security
{
MIREL_EXCEPTION_CLASS_DEFAULT_MESSAGE(SecurityException, SystemException, "System.Security", "SecurityException",
                                      "Security error.")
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

// Raises a managed exception of class E with its class's default message.
template <class E>
[[noreturn]] void Raise()
{
    RuntimeApiRaiseException(New<E>());
}

} // namespace Mirel::ScriptRuntime
