#pragma once

#include "Platform/ScriptRuntime/RuntimeTypes.h"

// The road of RuntimeApiInvokeMethod, inline for the callers that invoke scripts by the thousand
// every frame (the per-frame messages, the coroutine steps): the managed frame, the guard and the
// invoker without a further call of their own. Same answers as RuntimeApiInvokeMethod.
namespace System
{
class Object;
}

namespace Mirel::ScriptRuntime
{

// The managed frames of a thread: every invocation through the runtime pushes its method, so a
// raised exception can record which managed methods it passed through.
struct ManagedStack
{
    static constexpr int kMaxFrames = 256;
    const MethodRecord* frames[kMaxFrames] = {};
    int depth = 0;
};
// Constant-initialised, so that no access pays a check for the thread's first use.
extern constinit thread_local ManagedStack t_ManagedStack;

class ManagedFrame
{
public:
    explicit ManagedFrame(const MethodRecord* method) : m_Depth(t_ManagedStack.depth)
    {
        ManagedStack& stack = t_ManagedStack;
        if (m_Depth < ManagedStack::kMaxFrames) [[likely]]
            stack.frames[m_Depth] = method;
        stack.depth = m_Depth + 1;
    }
    // Back to the depth it found, which nested frames restored before it: the depth is not read
    // again after the call, so consecutive invocations do not wait on each other's store.
    ~ManagedFrame() { t_ManagedStack.depth = m_Depth; }
    // Back to that depth before the frame's end, for a handler that goes on to log: the same
    // state the end leaves, which ending again keeps.
    void Leave() const { t_ManagedStack.depth = m_Depth; }
    ManagedFrame(const ManagedFrame&) = delete;
    ManagedFrame& operator=(const ManagedFrame&) = delete;

private:
    const int m_Depth;
};

System::Object* RuntimeApiInvokeMethod(const MethodRecord* method, void* target, void** arguments,
                                       System::Object** exception);
// Inside a catch block of an invocation: stores the managed exception (a native one wrapped) in
// the out value; an allocation failure and anything that is not a std::exception go on up.
void RuntimeApiStoreInvocationException(System::Object** exception);

// Called inside the catch block of a framed message invocation (MethodRecord::framedMessage) with
// its frame and the caller's id; installed once by the engine's scripting layer. Without one the
// exception is dropped.
using MessageFailureHandler = void (*)(const ManagedFrame& frame, int32_t callerID);
void RuntimeApiSetMessageFailureHandler(MessageFailureHandler handler);
[[gnu::cold]] void RuntimeApiMessageFailed(const ManagedFrame& frame, int32_t callerID);

// RuntimeApiInvokeMethod with an out value, which must not be null.
inline System::Object* RuntimeApiInvokeMethodInline(const MethodRecord* method, void* target, void** arguments,
                                                    System::Object** exception)
{
    // The refusals (no invoker, no target for an instance method) raise: the full road reports them.
    if (method->invoker == nullptr || (target == nullptr && method->IsInstance())) [[unlikely]]
        return RuntimeApiInvokeMethod(method, target, arguments, exception);
    *exception = nullptr;
    ManagedFrame frame(method);
    try
    {
        return method->invoker(method, target, arguments);
    }
    catch (...)
    {
        RuntimeApiStoreInvocationException(exception);
    }
    return nullptr;
}

} // namespace Mirel::ScriptRuntime
