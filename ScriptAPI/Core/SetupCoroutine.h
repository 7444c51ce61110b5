#pragma once

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedException.h"

#include <cstdint>

// MirelEngine.SetupCoroutine: the two static members through which the native coroutine and
// message machinery calls into scripts; the native side finds them by the class name
// "SetupCoroutine" and the method names. Nothing else calls them. Main thread.
namespace MirelEngine
{

class SetupCoroutine final : public System::Object
{
    MIREL_CLASS(SetupCoroutine, System::Object, "MirelEngine", "SetupCoroutine")

    // Advances the enumerator once and stores whether it yielded as one byte (1 or 0) at the
    // address. A zero address raises ArgumentException before MoveNext runs; a null enumerator
    // raises NullReferenceException.
    static void InvokeMoveNext(Ref<System::Collections::IEnumerator> enumerator, System::IntPtr returnValueAddress);
    // Calls the behaviour's instance method (public or not, declared or inherited) of that name
    // whose parameters take the argument (none for a null argument) and returns its result. No
    // such method raises MissingMethodException; an exception of the method itself leaves as it
    // is. A null behaviour raises NullReferenceException.
    static Ref<System::Object> InvokeMember(Ref<System::Object> behaviour, Ref<System::String> name,
                                            Ref<System::Object> variable);

    // Its body is exactly one step of the enumerator: the engine's coroutine steps may resume a
    // script coroutine in its managed frame without the invoker.
    MIREL_ENUMERATOR_STEP_METHOD(InvokeMoveNext)
    MIREL_METHOD(InvokeMember)
};

// Inline, so that its invoker calls MoveNext without a further call: this runs once per coroutine
// step of every frame.
inline void SetupCoroutine::InvokeMoveNext(Ref<System::Collections::IEnumerator> enumerator,
                                           System::IntPtr returnValueAddress)
{
    namespace SR = Mirel::ScriptRuntime;
    if (returnValueAddress.value == nullptr)
        SR::Raise<System::ArgumentException>("The address of the result may not be zero.\nParameter name: returnValueAddress");
    System::Object* object = enumerator.GetObject();
    if (object == nullptr)
        SR::ThrowNullReference();
    // Every script coroutine is a CoroutineEnumerator, a final class: reached by a plain cast, its
    // MoveNext's body is inline here, without the cross-cast and the virtual call that other
    // enumerators take.
    using System::Runtime::CompilerServices::CoroutineEnumerator;
    bool more;
    if (object->GetRuntimeClass() == CoroutineEnumerator::StaticClass())
        more = static_cast<CoroutineEnumerator*>(object)->Resume();
    else
        more = enumerator->MoveNext();
    *static_cast<uint8_t*>(returnValueAddress.value) = more ? 1 : 0;
}

} // namespace MirelEngine
