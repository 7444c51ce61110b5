#pragma once

#include "Platform/ScriptRuntime/CoreLibrary.h"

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

    MIREL_METHOD(InvokeMoveNext)
    MIREL_METHOD(InvokeMember)
};

} // namespace MirelEngine
