#pragma once

#include "ScriptAPI/Core/Interop/BoundMember.h"

#include <cstdint>

// The objects a coroutine yields to say when it continues, and the handle of a started coroutine.
// The native scheduler recognises them by their class names and reads their first field
// at offset 16 right after the header; their classes add nothing in front of it. A coroutine body
// is a C++20 coroutine returning Ref<System::Collections::IEnumerator> (ManagedCoroutine.h):
//
//   Ref<System::Collections::IEnumerator> Blink()
//   {
//       co_yield nullptr;                                          // the next frame
//       co_yield Mirel::ScriptRuntime::New<WaitForSeconds>(0.5f);  // the first coroutine stage 0.5 s on
//       co_yield Mirel::ScriptRuntime::New<WaitForFixedUpdate>();  // the next fixed step
//       co_yield Mirel::ScriptRuntime::New<WaitForEndOfFrame>();   // the end of the frame
//   }
//
// Main thread, like every script.
namespace MirelEngine
{

// The common base of the yield classes and of the asynchronous operations.
class WaitInstruction : public System::Object
{
    MIREL_CLASS(WaitInstruction, System::Object, "MirelEngine", "WaitInstruction")
};

// Continues the coroutine in the first coroutine stage after the seconds have passed.
class WaitForSeconds final : public WaitInstruction
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(WaitForSeconds, WaitInstruction, "MirelEngine", "WaitForSeconds")
    explicit WaitForSeconds(float seconds)
        : m_Seconds(seconds)
    {
    }

    MIREL_FIELD_F(float, m_Seconds, Mirel::ScriptRuntime::kFieldAssembly);
};

// Continues the coroutine at the next fixed step.
class WaitForFixedUpdate final : public WaitInstruction
{
    MIREL_CLASS(WaitForFixedUpdate, WaitInstruction, "MirelEngine", "WaitForFixedUpdate")
};

// Continues the coroutine at the end of the frame.
class WaitForEndOfFrame final : public WaitInstruction
{
    MIREL_CLASS(WaitForEndOfFrame, WaitInstruction, "MirelEngine", "WaitForEndOfFrame")
};

// A started coroutine, made only by the native side, which stores its record in m_Ptr. Yielded, it
// continues the yielding coroutine when this one has finished (at once when it already has); only
// one coroutine may wait for a given one. While the handle lives the record is kept; its finaliser
// hands the record back.
class Coroutine final : public WaitInstruction
{
    MIREL_CLASS(Coroutine, WaitInstruction, "MirelEngine", "Coroutine")

    // Lets the native side free the record when the coroutine has finished, or drop its mark when
    // it is still scheduled. Clears m_Ptr, so a second call does nothing.
    void ReleaseCoroutine() { s_ReleaseCoroutine(this); }
    // ReleaseCoroutine, then always the base finaliser; an exception of the first is raised again
    // after the second.
    void Finalize() override;

    MIREL_FIELD_F(System::IntPtr, m_Ptr, Mirel::ScriptRuntime::kFieldAssembly);

    MIREL_BOUND_MEMBER(s_ReleaseCoroutine, void(System::Object*), "MirelEngine.Coroutine::ReleaseCoroutine()");
};

} // namespace MirelEngine
