#pragma once

#include "Platform/ScriptRuntime/Collections/ManagedCollections.h"

#include <functional>
#include <tuple>
#include <utility>

// Walking values as the class library's non-generic foreach does, and enumerable routines.
namespace Mirel::ScriptRuntime
{

// The enumerator of a value the class library walks as System.Collections.IEnumerable: an
// IEnumerable's own; for arrays (all elements, row by row), List`1 instances and strings, whose
// layouts leave no room for the interface, one over their elements (values boxed, a string's units
// as System.Char). Null for null and for anything else. The array, list and string enumerators stop
// with InvalidOperationException once a list has changed, and their Reset starts them again.
Ref<System::Collections::IEnumerator> GetObjectEnumerator(const Ref<System::Object>& value);
// Whether GetObjectEnumerator gives an enumerator for the value.
bool IsEnumerableObject(const System::Object* value);

void RegisterEnumeration(AssemblyImage* image);

} // namespace Mirel::ScriptRuntime

namespace System::Runtime::CompilerServices
{

// An enumerable routine: a coroutine body, run once for each enumeration. The first GetEnumerator
// hands out the enumerator made with the routine (its own frame); each later one runs the body again
// with the arguments it was made with. Made by MakeEnumerable.
class EnumerableRoutine final : public Object, public Collections::IEnumerable
{
    MIREL_CLASS(EnumerableRoutine, Object, "System.Runtime.CompilerServices", "EnumerableRoutine")
    MIREL_IMPLEMENTS(Collections::IEnumerable)

    using RunFunction = Ref<Collections::IEnumerator> (*)(void* arguments);

    Ref<Collections::IEnumerator> GetEnumerator() override;
    MIREL_METHOD(GetEnumerator)

    MIREL_FIELD_F(Ref<Collections::IEnumerator>, m_First, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(IntPtr, m_Run, Mirel::ScriptRuntime::kFieldPrivate);
    // The arguments' copies, in a block on the managed heap (scanned, so references stay seen).
    void* m_Arguments = nullptr;
};

} // namespace System::Runtime::CompilerServices

namespace Mirel::ScriptRuntime
{
void* AllocateCoroutineFrame(size_t size);

// Makes an enumerable routine of Function, a coroutine returning Ref<IEnumerator> (a member function
// takes its object first): its frame is made now and serves the first enumeration; every later
// enumeration calls Function again with copies of the same arguments, which must be managed
// references or plain values.
//
//   Ref<IEnumerator> CountSteps(int32_t count);
//   Ref<IEnumerable> Count(int32_t count) { return MakeEnumerable<&Counter::CountSteps>(this, count); }
template <auto Function, class... A>
Ref<System::Collections::IEnumerable> MakeEnumerable(A... arguments)
{
    using Arguments = std::tuple<A...>;
    static_assert(((std::is_trivially_copyable_v<A> && std::is_trivially_destructible_v<A>)&&...),
                  "an enumerable routine keeps only managed references and plain values");
    auto* routine = New<System::Runtime::CompilerServices::EnumerableRoutine>();
    auto* kept = new (AllocateCoroutineFrame(sizeof(Arguments))) Arguments(arguments...);
    routine->m_Arguments = kept;
    routine->m_Run.value = reinterpret_cast<void*>(+[](void* block) -> Ref<System::Collections::IEnumerator> {
        return std::apply([](A... copies) { return std::invoke(Function, copies...); },
                          *static_cast<Arguments*>(block));
    });
    routine->m_First = std::invoke(Function, arguments...);
    return Ref<System::Collections::IEnumerable>(routine);
}

} // namespace Mirel::ScriptRuntime
