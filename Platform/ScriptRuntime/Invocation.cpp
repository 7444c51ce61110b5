// Invoking managed methods, managed exceptions and the managed stack.
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/InlineInvocation.h"
#include "Platform/ScriptRuntime/InternalCalls.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/ManagedHeapInternal.h"
#include "Platform/ScriptRuntime/ManagedList.h"

#include <atomic>
#include <cstdio>
#include <exception>
#include <new>

namespace Mirel::ScriptRuntime
{

constinit thread_local ManagedStack t_ManagedStack;

namespace
{
void AppendFrameName(std::string& out, const RuntimeClass* klass)
{
    if (klass->declaringClass != nullptr)
    {
        AppendFrameName(out, klass->declaringClass);
        out += "/";
    }
    else if (klass->nameSpace[0] != '\0')
    {
        out += klass->nameSpace;
        out += ".";
    }
    out += klass->name;
}
} // namespace

std::string RuntimeApiGetManagedStackTrace()
{
    const ManagedStack& stack = t_ManagedStack;
    std::string trace;
    const int top = stack.depth < ManagedStack::kMaxFrames ? stack.depth : ManagedStack::kMaxFrames;
    for (int i = top - 1; i >= 0; --i)
    {
        const MethodRecord* method = stack.frames[i];
        AppendFrameName(trace, method->klass);
        trace += ":";
        trace += method->name;
        trace += " ()\n";
    }
    return trace;
}

// --- ManagedException -----------------------------------------------------------------------------

ManagedException::ManagedException(System::Exception* exception)
    : m_Handle(RuntimeApiGCHandleNew(exception, false))
{
}

ManagedException::ManagedException(const ManagedException& other)
    : m_Handle(RuntimeApiGCHandleNew(other.GetException(), false))
{
}

ManagedException::~ManagedException()
{
    RuntimeApiGCHandleFree(m_Handle);
}

System::Exception* ManagedException::GetException() const
{
    return static_cast<System::Exception*>(RuntimeApiGCHandleGetTarget(m_Handle));
}

System::Exception* NewExceptionWithMessage(RuntimeClass* klass, const char* message)
{
    System::Object* object = RuntimeApiObjectNew(klass);
    if (object == nullptr)
        return nullptr;
    RuntimeApiObjectInit(object);
    auto* exception = static_cast<System::Exception*>(object);
    exception->_message = System::String::New(message ? message : "");
    return exception;
}

void FormatExceptionMessageV(char (&buffer)[kMaxExceptionMessageBytes + 2], const char* format, va_list arguments)
{
    const int written = std::vsnprintf(buffer, sizeof(buffer), format ? format : "", arguments);
    if (written < 0)
    {
        buffer[0] = '\0';
        return;
    }
    if (size_t(written) <= kMaxExceptionMessageBytes)
        return;
    size_t cut = kMaxExceptionMessageBytes;
    while (cut > 0 && (static_cast<unsigned char>(buffer[cut]) & 0xC0u) == 0x80u)
        --cut;
    buffer[cut] = '\0';
}

System::Exception* NewExceptionFormatV(RuntimeClass* klass, const char* format, va_list arguments)
{
    char buffer[kMaxExceptionMessageBytes + 2];
    FormatExceptionMessageV(buffer, format, arguments);
    return NewExceptionWithMessage(klass, buffer);
}

System::Exception* RuntimeApiCreateExceptionByName(const AssemblyImage* image, const char* nameSpace, const char* name,
                                                   const char* message)
{
    RuntimeClass* klass = RuntimeApiFindClass(image, nameSpace, name);
    if (klass == nullptr || !RuntimeApiClassIsSubclassOf(klass, System::Exception::StaticClass(), false))
        return nullptr;
    return NewExceptionWithMessage(klass, message);
}

void RuntimeApiRaiseException(System::Exception* exception)
{
    if (exception == nullptr)
        exception = NewExceptionWithMessage(System::NullReferenceException::StaticClass(), "");
    if (exception->_stackTraceString.IsNull())
        exception->_stackTraceString = System::String::New(RuntimeApiGetManagedStackTrace().c_str());
    throw ManagedException(exception);
}

void ThrowNullReference()
{
    RuntimeApiRaiseException(NewExceptionWithMessage(System::NullReferenceException::StaticClass(), ""));
}

void ThrowIndexOutOfRange()
{
    Raise<System::IndexOutOfRangeException>("Index was outside the bounds of the array.");
}

void ThrowArgumentOutOfRange(const char* parameter)
{
    Raise<System::ArgumentOutOfRangeException>("Argument is out of range.\nParameter name: %s", parameter);
}

void RaiseMissingMethod(const char* signature)
{
    Raise<System::MissingMethodException>("%s", signature);
}

// --- Invocation --------------------------------------------------------------------------------------

// Script code that lets a C++ exception escape gets it as a managed exception, so it is contained
// where the engine invokes scripts like any other.
static System::Exception* WrapNativeException(const char* what)
{
    return NewExceptionWithMessage(System::Exception::StaticClass(), what);
}

System::Object* RuntimeApiInvokeMethod(const MethodRecord* method, void* target, void** arguments,
                                       System::Object** exception)
{
    if (exception != nullptr)
        *exception = nullptr;
    ManagedFrame frame(method);
    try
    {
        if (method->invoker == nullptr)
            Raise<System::InvalidOperationException>("Late bound operations cannot be performed on types or methods "
                                                     "for which ContainsGenericParameters is true.");
        if (method->IsInstance() && target == nullptr)
            ThrowNullReference();
        return method->invoker(method, target, arguments);
    }
    catch (const ManagedException& managed)
    {
        if (exception == nullptr)
            throw;
        *exception = managed.GetException();
    }
    catch (const std::bad_alloc&)
    {
        throw;
    }
    catch (const std::exception& native)
    {
        System::Exception* wrapped = WrapNativeException(native.what());
        if (exception == nullptr)
            RuntimeApiRaiseException(wrapped);
        *exception = wrapped;
    }
    return nullptr;
}

namespace
{
std::atomic<MessageFailureHandler> s_MessageFailureHandler{nullptr};
} // namespace

void RuntimeApiSetMessageFailureHandler(MessageFailureHandler handler)
{
    s_MessageFailureHandler.store(handler, std::memory_order_release);
}

void RuntimeApiMessageFailed(const ManagedFrame& frame, int32_t callerID)
{
    if (MessageFailureHandler handler = s_MessageFailureHandler.load(std::memory_order_acquire))
    {
        handler(frame, callerID);
        return;
    }
    System::Object* dropped = nullptr;
    RuntimeApiStoreInvocationException(&dropped);
    frame.Leave();
}

void RuntimeApiStoreInvocationException(System::Object** exception)
{
    try
    {
        throw;
    }
    catch (const ManagedException& managed)
    {
        *exception = managed.GetException();
    }
    catch (const std::bad_alloc&)
    {
        throw;
    }
    catch (const std::exception& native)
    {
        *exception = WrapNativeException(native.what());
    }
}

void RuntimeApiObjectRunDefaultConstructor(System::Object* object, System::Object** exception)
{
    if (exception != nullptr)
        *exception = nullptr;
    if (object == nullptr)
        return;
    RuntimeClass* klass = object->GetRuntimeClass();
    if (klass->constructDefault == nullptr)
        return;
    try
    {
        ConstructionScope scope(klass);
        klass->constructDefault(object);
    }
    catch (const ManagedException& managed)
    {
        AbandonConstruction(object);
        if (exception != nullptr)
            *exception = managed.GetException();
        return;
    }
    catch (...)
    {
        AbandonConstruction(object);
        throw;
    }
    CompleteConstruction(object);
}

void RuntimeApiObjectInit(System::Object* object)
{
    System::Object* dropped = nullptr;
    RuntimeApiObjectRunDefaultConstructor(object, &dropped);
}

} // namespace Mirel::ScriptRuntime
