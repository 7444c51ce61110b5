#pragma once

#include "Platform/ScriptRuntime/Collections/ManagedCollections.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/ManagedList.h"

#include <cstring>

// What the core library's generic collections beyond List and Dictionary share: the enumerator
// they give to code that walks them as System.Collections.IEnumerable, the element comparison and
// the registration of their generic definitions. Each collection keeps its elements in managed
// arrays or managed nodes, so the collector sees every element; each has a version that changes
// with every change of its contents, and its enumerator raises InvalidOperationException at the
// next step once the version moved. C++ script code walks them with range-for, without an
// enumerator object.
namespace Mirel::ScriptRuntime
{

// Elements compare as the class library's default comparer does: references with Equals (two
// nulls are equal), values with their operator == where they have one, otherwise by their bits.
template <class T>
bool ElementsEqual(const T& a, const T& b)
{
    if constexpr (IsRef<T>::value)
    {
        if (a.GetObject() == b.GetObject())
            return true;
        return !a.IsNull() && !b.IsNull() && a.GetObject()->Equals(b.GetObject());
    }
    else if constexpr (requires { bool(a == b); })
        return a == b;
    else
        return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// An element as an object: a reference as itself, a value boxed.
template <class T>
Ref<System::Object> ElementAsObject(const T& value)
{
    if constexpr (IsRef<T>::value)
        return Ref<System::Object>::FromObject(value.GetObject());
    else
        return Ref<System::Object>(RuntimeApiObjectBox(ResolveClass<T>(), &value));
}

[[noreturn]] void RaiseCollectionModified();

void RegisterGenericCollections(AssemblyImage* image);

} // namespace Mirel::ScriptRuntime

namespace System::Collections::Generic
{

// Walks one generic collection for IEnumerable callers; the collection's Step function moves it
// on and fills the current element. Current before the first MoveNext or after the last raises
// InvalidOperationException.
class CollectionEnumerator final : public Object, public IEnumerator
{
    MIREL_CLASS(CollectionEnumerator, Object, "System.Collections.Generic", "CollectionEnumerator")
    MIREL_IMPLEMENTS(IEnumerator)

    // Moves to the next element: true with _current set, false at the end.
    using StepFunction = bool (*)(CollectionEnumerator& enumerator);
    using VersionFunction = int32_t (*)(Object* collection);

    static Ref<IEnumerator> Make(Object* collection, int32_t version, StepFunction step, VersionFunction versionOf);

    MIREL_FIELD_F(Ref<Object>, _collection, Mirel::ScriptRuntime::kFieldPrivate);
    // The position: an index for the array collections, the current node for the linked list.
    MIREL_FIELD_F(Ref<Object>, _node, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(int32_t, _index, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(int32_t, _version, Mirel::ScriptRuntime::kFieldPrivate);
    // 0 before the first element, 1 on an element, 2 past the end.
    MIREL_FIELD_F(int32_t, _state, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Object>, _current, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(IntPtr, _step, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(IntPtr, _versionOf, Mirel::ScriptRuntime::kFieldPrivate);

    bool MoveNext() override;
    Ref<Object> get_Current() override;
    void Reset() override;
    MIREL_METHOD(MoveNext)
    MIREL_METHOD(get_Current)
    MIREL_METHOD(Reset)

private:
    void CheckVersion();
};

} // namespace System::Collections::Generic
