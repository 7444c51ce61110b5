#include "Runtime/BaseClasses/Object.h"

#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Core/Threads/Mutex.h"

namespace
{
// Run-time ids count down in steps of two from here, so the first one is -12; -1 and -2 stay free
// for the id map's reserved keys.
InstanceID s_LowestRuntimeInstanceId = -10;

// Guards the counter until the id map brings the object mutex; created on first use so that
// static initialisation does no work.
Mutex& GetRuntimeIdMutex()
{
    static Mutex mutex;
    return mutex;
}
}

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
    m_Flags = persistent ? (m_Flags | kPersistentBit) : (m_Flags & ~kPersistentBit);
}

void Object::SetClassBits()
{
    const uint32_t classId = uint32_t(GetDynamicClassID()) & kClassIdMask;
    m_Flags = (m_Flags & ~(kClassIdMask << kClassIdShift)) | (classId << kClassIdShift);
}

void Object::SetCachedScriptingObject(ScriptingObjectPtr object)
{
    // The strong handle and the clearing of the twin's native field belong to the scripting
    // bridge; until it exists the link is the pointer alone and the handle stays 0.
    if (object != nullptr)
    {
        m_CachedScriptingObject = object;
        return;
    }
    m_CachedScriptingObject = nullptr;
    m_ScriptingObjectHandle = 0;
}

// Object stores nothing, but its slots have the same shape as every class's: a root "Base" typed
// "Object" around an empty routine.
MIREL_IMPLEMENT_OBJECT_TRANSFERS(Object)

void Object::AssignNewInstanceId(Object& object)
{
    Mutex::AutoLock lock(GetRuntimeIdMutex());
    object.SetInstanceID(TakeNextRuntimeInstanceId());
    object.SetClassBits();
}

InstanceID TakeNextRuntimeInstanceId()
{
    s_LowestRuntimeInstanceId -= 2;
    return s_LowestRuntimeInstanceId;
}
