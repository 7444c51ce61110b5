#pragma once

#include "Runtime/BaseClasses/GameObjects/Component.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Transform/Transform.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// What every internal call looks like: how it finds the native object behind the managed receiver,
// checks its arguments, and passes strings, booleans, arrays, object references and results lists
// between managed and native code. A broken caller contract raises a managed exception with a
// fixed message; a soft failure is logged and gives a neutral result. Main thread; internal calls
// take no lock of their own.

// --- Engine objects ------------------------------------------------------------------------------

// The native object behind a managed reference (given by address) as T; raises
// NullReferenceException without a message when the reference or its native object is null.
// Never returns null.
template <class T>
T* ScriptingObjectToNative(ManagedObject* const* reference)
{
    void* native = reference ? ScriptingObjectGetNativePointer(*reference) : nullptr;
    if (native == nullptr)
        RaiseNullReferenceException();
    return static_cast<T*>(static_cast<Object*>(native));
}

// An object argument that may be null: null for a null reference or a destroyed object.
template <class T>
T* ScriptingObjectToNativeOrNull(ManagedObject* reference)
{
    return static_cast<T*>(static_cast<Object*>(ScriptingObjectGetNativePointer(reference)));
}

// One accessor per native class with internal calls: ScriptingObjectToTransform and so on.
#define MIREL_DEFINE_SCRIPTING_ACCESSOR(NativeClass)                                                   \
    inline NativeClass* ScriptingObjectTo##NativeClass(ManagedObject* const* reference)                \
    {                                                                                                  \
        return ScriptingObjectToNative<NativeClass>(reference);                                        \
    }

MIREL_DEFINE_SCRIPTING_ACCESSOR(Object)
MIREL_DEFINE_SCRIPTING_ACCESSOR(GameObject)
MIREL_DEFINE_SCRIPTING_ACCESSOR(Component)
MIREL_DEFINE_SCRIPTING_ACCESSOR(Transform)

// --- Pointer-holder classes ----------------------------------------------------------------------

// Managed classes that wrap a native object hold its pointer in their first field, right after
// the object header.
constexpr size_t kPointerHolderFieldOffset = 16;

// The fixed messages of a null or released holder.
constexpr const char* kPointerHolderReleasedMessage = "GetRef";
constexpr const char* kBitStreamReleasedMessage = "CHECK_PTR";
constexpr const char* kWWWReleasedMessage = "WWW class has already been disposed.";

inline void* GetPointerHolderField(const ManagedObject* holder)
{
    void* pointer = nullptr;
    if (holder != nullptr)
        std::memcpy(&pointer, reinterpret_cast<const char*>(holder) + kPointerHolderFieldOffset, sizeof(pointer));
    return pointer;
}

inline void SetPointerHolderField(ManagedObject* holder, void* pointer)
{
    std::memcpy(reinterpret_cast<char*>(holder) + kPointerHolderFieldOffset, &pointer, sizeof(pointer));
}

// The wrapped native object; raises NullReferenceException with the class's message when the
// receiver or its pointer is null.
template <class T>
T* GetPointerHolderNative(ManagedObject* const* holder, const char* releasedMessage)
{
    void* pointer = holder ? GetPointerHolderField(*holder) : nullptr;
    if (pointer == nullptr)
        RaiseNullReferenceException("%s", releasedMessage);
    return static_cast<T*>(pointer);
}

// The holders whose natives they own, each with how its native is released. The collector scans
// conservatively, so a stale word on a stack can keep a holder reachable to the end, and its
// finaliser then never runs; the shut-down releases what such holders still own. Any thread (the
// loading thread constructs holders too).
void ListOwnedPointerHolder(ManagedObject* holder, void (*release)(ManagedObject*));
void UnlistOwnedPointerHolder(ManagedObject* holder);
// Releases the natives of every holder still listed, clearing their fields, so that a later call
// raises the class's message. At shut-down, after the last finalisers ran; main thread.
void ReleaseUncollectedPointerHolderNatives();

// Releases the holder's native object (made with MIREL_NEW under the label) and clears the field,
// so that a later call raises the class's message instead of touching freed memory. A null holder
// or pointer does nothing. For the Cleanup calls that managed finalisers make.
template <class T>
void ReleasePointerHolderNative(ManagedObject* holder, MemoryLabel label)
{
    T* native = static_cast<T*>(GetPointerHolderField(holder));
    if (native == nullptr)
        return;
    SetPointerHolderField(holder, nullptr);
    UnlistOwnedPointerHolder(holder);
    MIREL_DELETE(native, label);
}

template <class T, MemoryLabel Label>
void ReleaseOwnedPointerHolderNative(ManagedObject* holder)
{
    ReleasePointerHolderNative<T>(holder, Label);
}

// Gives the holder a native of its own (made with MIREL_NEW under the label), which its finaliser
// or the shut-down releases.
template <class T, MemoryLabel Label>
void AdoptPointerHolderNative(ManagedObject* holder, T* native)
{
    SetPointerHolderField(holder, native);
    if (native != nullptr)
        ListOwnedPointerHolder(holder, &ReleaseOwnedPointerHolderNative<T, Label>);
}

// --- Values --------------------------------------------------------------------------------------

// Booleans cross as 32-bit integers and reach the engine as exactly 0 or 1.
inline bool ScriptingBoolToBool(int32_t value)
{
    return value != 0;
}
inline int32_t BoolToScriptingBool(bool value)
{
    return value ? 1 : 0;
}

// Strings out: an engine text becomes a managed string of its bytes; a null text a null string.
inline ManagedString* ScriptingStringFromText(std::string_view text)
{
    return ScriptingStringNewWithLength(text.data(), text.size());
}
inline ManagedString* ScriptingStringFromCString(const char* text)
{
    return text ? ScriptingStringNew(text) : nullptr;
}

// A fast-path call gets the address just past its result slot; the result goes in the 8 bytes
// before it.
inline void WriteFastPathResult(void* pastSlot, ManagedObject* result)
{
    std::memcpy(static_cast<char*>(pastSlot) - sizeof(ManagedObject*), &result, sizeof(result));
}

// --- Arrays and results lists --------------------------------------------------------------------

// A managed array of the twins of the native objects, of exactly the given count.
template <class T>
ScriptingArray* CreateScriptingArrayOfObjects(RuntimeClass* elementClass, T* const* objects, int32_t count)
{
    ScriptingArray* array = ScriptingArrayNew(elementClass, sizeof(void*), count);
    for (int32_t i = 0; i < count; ++i)
        ScriptingArraySetObject(array, i, ObjectToScriptingObject(objects[i]));
    return array;
}

// The fields of the class library's generic list that internal calls fill.
struct ScriptingListFields
{
    ScriptingArray* items;
    int32_t count;
    int32_t version;
};
constexpr size_t kScriptingListItemsOffset = 16;

inline ScriptingListFields* GetScriptingListFields(ManagedObject* list)
{
    return reinterpret_cast<ScriptingListFields*>(reinterpret_cast<char*>(list) + kScriptingListItemsOffset);
}

// Fills a results list with count references, element i being element(i): a list whose item array
// is too short gets one of exactly count; slots past count are set to null, the count becomes
// count and the version goes up by one. A null list raises ArgumentException with the message.
template <class Element>
void FillScriptingResultsList(ManagedObject* list, RuntimeClass* elementClass, int32_t count, Element element,
                              const char* nullListMessage = "The results list cannot be null")
{
    if (list == nullptr)
        RaiseArgumentException("%s", nullListMessage);
    ScriptingListFields* fields = GetScriptingListFields(list);
    if (GetScriptingArrayLength(fields->items) < count)
    {
        // A List<T> holds a T[]: a new item array is of the list's own element type, whatever
        // narrower or wider type the query searched for.
        const RuntimeClass* listClass = list->GetRuntimeClass();
        if (listClass != nullptr && listClass->genericArguments.size() == 1)
            elementClass = listClass->genericArguments[0];
        fields->items = ScriptingArrayNew(elementClass, sizeof(void*), count);
    }
    const int32_t capacity = GetScriptingArrayLength(fields->items);
    for (int32_t i = 0; i < count; ++i)
        ScriptingArraySetObject(fields->items, i, element(i));
    for (int32_t i = count; i < capacity; ++i)
        ScriptingArraySetObject(fields->items, i, nullptr);
    fields->count = count;
    ++fields->version;
}
