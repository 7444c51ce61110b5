#include "Runtime/BaseClasses/Object.h"

#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"

#include <atomic>

Object::Object(MemoryLabel label)
    // The class-id bits start clear: the producer writes them once the object's id is assigned.
    : m_InstanceID(0), m_Flags(uint32_t(label) & kMemoryLabelMask), m_EventIndex(nullptr),
      m_ScriptingObjectHandle(0), m_CachedScriptingObject(nullptr)
{
}

Object::~Object() = default;

void Object::SetHideFlags(uint32_t flags)
{
    m_Flags = (m_Flags & ~(kHideFlagsMask << kHideFlagsShift)) | ((flags & kHideFlagsMask) << kHideFlagsShift);
}

void Object::SetIsPersistent(bool persistent)
{
    // An asset game object is never active in the hierarchy.
    if (persistent != IsPersistent())
        GameObject::NoteActivityInputsChanged();
    m_Flags = persistent ? (m_Flags | kPersistentBit) : (m_Flags & ~kPersistentBit);
}

void Object::SetClassBits()
{
    const uint32_t classId = uint32_t(GetDynamicClassID()) & kClassIdMask;
    m_Flags = (m_Flags & ~(kClassIdMask << kClassIdShift)) | (classId << kClassIdShift);
}

namespace
{
std::atomic<const ScriptingTwinLink*> s_ScriptingTwinLink{nullptr};
}

void SetScriptingTwinLink(const ScriptingTwinLink* link)
{
    s_ScriptingTwinLink.store(link, std::memory_order_release);
}

void Object::SetCachedScriptingObject(ScriptingObjectPtr object)
{
    // The strong handle and the clearing of the twin's native field belong to the scripting
    // bridge; until it installs its link the link is the pointer alone and the handle stays 0.
    const ScriptingTwinLink* link = s_ScriptingTwinLink.load(std::memory_order_acquire);
    if (object != nullptr)
    {
        if (object == m_CachedScriptingObject)
            return;
        const uint64_t previous = m_ScriptingObjectHandle;
        m_ScriptingObjectHandle = link ? link->retain(object) : 0;
        __atomic_store_n(&m_CachedScriptingObject, object, __ATOMIC_RELEASE);
        if (link && previous != 0)
            link->release(nullptr, previous);
        return;
    }
    if (link && m_CachedScriptingObject != nullptr)
        link->release(m_CachedScriptingObject, m_ScriptingObjectHandle);
    __atomic_store_n(&m_CachedScriptingObject, nullptr, __ATOMIC_RELEASE);
    m_ScriptingObjectHandle = 0;
}

// Object stores nothing, but its slots have the same shape as every class's: a root "Base" typed
// "Object" around an empty routine.
MIREL_IMPLEMENT_OBJECT_TRANSFERS(Object)
