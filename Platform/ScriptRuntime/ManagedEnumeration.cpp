#include "Platform/ScriptRuntime/ManagedEnumeration.h"

#include "Platform/ScriptRuntime/Collections/ManagedGenericCollections.h"
#include "Platform/ScriptRuntime/ManagedString.h"

#include <cstddef>

namespace Mirel::ScriptRuntime
{
namespace
{
using System::Collections::IEnumerator;
using System::Collections::Generic::CollectionEnumerator;

bool IsArrayClass(const RuntimeClass* klass)
{
    return klass->elementClass != nullptr && klass->rank >= 1;
}

bool IsListClass(const RuntimeClass* klass)
{
    return klass->genericDefinition != nullptr && klass->genericDefinition == GetCoreClasses().listDefinition;
}

// Every List`1 instance has this layout whatever its element type (ManagedList.h).
struct ListLayout
{
    void* header[2];
    System::Array* items;
    int32_t size;
    int32_t version;
};
static_assert(offsetof(ListLayout, items) == offsetof(System::Collections::Generic::List<int32_t>, _items));
static_assert(offsetof(ListLayout, size) == offsetof(System::Collections::Generic::List<int32_t>, _size));
static_assert(offsetof(ListLayout, version) == offsetof(System::Collections::Generic::List<int32_t>, _version));

Ref<System::Object> ElementOf(System::Array* array, RuntimeClass* elementClass, int32_t index)
{
    char* data = static_cast<char*>(array->GetData());
    if (!elementClass->isValueType)
        return Ref<System::Object>::FromObject(reinterpret_cast<System::Object**>(data)[index]);
    return Ref<System::Object>(RuntimeApiObjectBox(elementClass, data + size_t(index) * elementClass->valueSize));
}

int32_t NoVersion(System::Object*)
{
    return 0;
}

bool StepArray(CollectionEnumerator& enumerator)
{
    auto* array = static_cast<System::Array*>(enumerator._collection.Get());
    const int32_t next = enumerator._state == 0 ? 0 : enumerator._index + 1;
    if (next >= array->GetLength())
        return false;
    enumerator._index = next;
    enumerator._current = ElementOf(array, array->GetRuntimeClass()->elementClass, next);
    return true;
}

int32_t ListVersion(System::Object* list)
{
    return reinterpret_cast<ListLayout*>(list)->version;
}

bool StepList(CollectionEnumerator& enumerator)
{
    System::Object* list = enumerator._collection.Get();
    const ListLayout& layout = *reinterpret_cast<ListLayout*>(list);
    const int32_t next = enumerator._state == 0 ? 0 : enumerator._index + 1;
    if (next >= layout.size)
        return false;
    enumerator._index = next;
    enumerator._current = ElementOf(layout.items, list->GetRuntimeClass()->genericArguments[0], next);
    return true;
}

bool StepString(CollectionEnumerator& enumerator)
{
    auto* text = static_cast<System::String*>(enumerator._collection.Get());
    const int32_t next = enumerator._state == 0 ? 0 : enumerator._index + 1;
    if (next >= text->GetLength())
        return false;
    enumerator._index = next;
    enumerator._current = Ref<System::Object>(RuntimeApiObjectBox(GetCoreClasses().charClass, &text->GetChars()[next]));
    return true;
}
} // namespace

bool IsEnumerableObject(const System::Object* value)
{
    if (value == nullptr)
        return false;
    const RuntimeClass* klass = value->GetRuntimeClass();
    return IsArrayClass(klass) || IsListClass(klass) || klass == GetCoreClasses().string ||
           RuntimeApiClassIsSubclassOf(klass, System::Collections::IEnumerable::StaticClass(), true);
}

Ref<IEnumerator> GetObjectEnumerator(const Ref<System::Object>& value)
{
    System::Object* object = value.GetObject();
    if (object == nullptr)
        return nullptr;
    const RuntimeClass* klass = object->GetRuntimeClass();
    if (IsArrayClass(klass))
        return CollectionEnumerator::Make(object, 0, &StepArray, &NoVersion);
    if (IsListClass(klass))
        return CollectionEnumerator::Make(object, ListVersion(object), &StepList, &ListVersion);
    if (klass == GetCoreClasses().string)
        return CollectionEnumerator::Make(object, 0, &StepString, &NoVersion);
    Ref<System::Collections::IEnumerable> enumerable = RefCast<System::Collections::IEnumerable>(value);
    if (enumerable.IsNull())
        return nullptr;
    return enumerable->GetEnumerator();
}

void RegisterEnumeration(AssemblyImage* image)
{
    RegisterClass<System::Runtime::CompilerServices::EnumerableRoutine>(image);
}

} // namespace Mirel::ScriptRuntime

namespace System::Runtime::CompilerServices
{

Ref<Collections::IEnumerator> EnumerableRoutine::GetEnumerator()
{
    // The first enumeration takes the frame made with the routine; it is handed out only once.
    if (!m_First.IsNull())
    {
        Ref<Collections::IEnumerator> first = m_First;
        m_First = nullptr;
        return first;
    }
    return reinterpret_cast<RunFunction>(m_Run.value)(m_Arguments);
}

} // namespace System::Runtime::CompilerServices
