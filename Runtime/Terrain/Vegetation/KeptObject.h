#pragma once

// A run-time object a terrain part makes and destroys itself, remembered with its instance id: the
// player's final clean-up destroys every object, these included, possibly before their owner, so
// the owner destroys (or uses) one only while its id still names it. Main thread.

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Serialize/PPtr.h"

// An object made on the loading thread for an asset being loaded: outside the id map and without an
// instance id, so that nothing else can find it before the main thread adopts it
// (Object::AssignNewInstanceId) or deletes it (DeleteObjectMemory). Null when the class cannot be
// made.
template <class T>
T* MakeObjectOutsideIdMap(MemoryLabel label)
{
    const ClassRecord* record = FindClassRecord(T::kClassID);
    if (record == nullptr || record->factory == nullptr)
        return nullptr;
    Object* object = record->factory(label, kCreateObjectFromLoadingThread);
    if (object == nullptr)
        return nullptr;
    object->SetClassBits();
    return static_cast<T*>(object);
}

template <class T>
class KeptObject
{
public:
    KeptObject() = default;
    explicit KeptObject(T* object) { Reset(object); }

    // The object while it lives, else null.
    T* Get() const
    {
        return m_Object != nullptr && DereferenceInstanceID(m_ID) == static_cast<const Object*>(m_Object) ? m_Object
                                                                                                          : nullptr;
    }
    T* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    void Reset(T* object)
    {
        m_Object = object;
        m_ID = object != nullptr ? object->GetInstanceID() : 0;
    }
    // Destroys the object unless the object system already did.
    void Destroy()
    {
        if (T* object = Get())
            DestroySingleObject(object);
        m_Object = nullptr;
        m_ID = 0;
    }

private:
    T* m_Object = nullptr;
    InstanceID m_ID = 0;
};
