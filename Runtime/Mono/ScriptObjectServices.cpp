/*
 * Implements the object operations that scripts ask for: destroying, finding, creating scriptable
 * objects, looking up components, sending messages, wrapping native holders and attaching threads.
 * Much of it calls back into script code, which may destroy the very objects being worked on, so
 * the message and disable walks hold instance ids and look objects up again after a call. Creation
 * goes through ProduceScriptableObject, then a binding to a class or script, then the waking.
 * Thread attachment is counted in a small table under a mutex.
 */
#include "Runtime/Mono/ScriptObjectServices.h"

#include "Runtime/BaseClasses/GameObjects/Behaviour.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Misc/DelayedCallManager.h"
#include "Runtime/Mono/ScriptComponents/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptComponents/MonoScript.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Utilities/StringUtility.h"
#include "Runtime/Mono/ScriptingLookups.h"
#include "Runtime/Transform/Transform.h"

#include <pthread.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t kHideFlagDontSaveBit = 1u << 16;

// These numbers are passed to the log as the line of the message, together with an empty file
// name; they don't follow the lines of this source.
enum LogLine : int
{
    kLineDestroyEditMode = 374,
    kLineNoScriptWithName = 504,
    kLineNotScriptableObject = 515,
    kLineUseCreateInstance = 549,
    kLineInvalidType = 799,
    kLineNotEngineObject = 807,
};

void LogLine(const core::string& text, int line, uint32_t mode)
{
    LogMessage(text.c_str(), 0, "", line, mode, 0, 0, 0);
}

// Null covers both an id whose object is gone and an id that belongs to something other than a
// game object, so callers need a single test.
GameObject* FindGameObject(InstanceID instanceID)
{
    Object* object = FindObjectInInstanceIDMap(instanceID);
    return object != nullptr && IsDerivedFrom(*object, GameObject::kClassID) ? static_cast<GameObject*>(object) : nullptr;
}

// The list is read afresh after each disable: OnDisable may add or remove components.
void DisableBehaviours(InstanceID gameObjectID)
{
    for (int i = 0;; ++i)
    {
        // Looked up by id in each round, because the OnDisable of the previous behaviour may have
        // destroyed the game object; the walk then simply ends.
        GameObject* gameObject = FindGameObject(gameObjectID);
        if (gameObject == nullptr || i >= gameObject->GetComponentCount())
            return;
        if (IsDerivedFrom(gameObject->GetComponentClassIDAtIndex(i), Behaviour::kClassID))
            static_cast<Behaviour&>(gameObject->GetComponentAtIndex(i)).SetEnabled(false);
    }
}

// The delayed-call form of a destroy; the user data is unused because the object is all it needs.
void DestroyLater(Object* object, void*)
{
    DestroyObjectHighLevel(object, false);
}

// Appends only the direct children, in transform order, and leaves what the container already
// holds. It is a template because the destroy path fills a temporary array and a broadcast the
// shared stack.
template <class IDs>
void AppendChildGameObjectIDs(const GameObject& gameObject, IDs& ids)
{
    if (const Transform* transform = gameObject.GetTransformPtr())
    {
        for (const Transform* child : transform->GetChildrenInternal())
        {
            if (const GameObject* childObject = child->GetGameObjectPtr())
                ids.push_back(childObject->GetInstanceID());
        }
    }
}

dynamic_array<InstanceID> ChildGameObjectIDs(GameObject& gameObject)
{
    dynamic_array<InstanceID> children(kMemTempAlloc);
    AppendChildGameObjectIDs(gameObject, children);
    return children;
}

// The children's ids of every level of a broadcast, on one stack kept from broadcast to
// broadcast: a level pushes its children's ids, walks them by index and drops them as it leaves,
// however it leaves. A receiver's own broadcast stacks above and is gone before the level goes on.
class BroadcastLevel
{
public:
    // m_IDs is declared before m_Base and so is bound first, which the size() call relies on. The
    // base is the stack's height on entry, before this level pushes anything.
    BroadcastLevel() : m_IDs(Stack()), m_Base(m_IDs.size()) {}
    // Cuts the stack back to its height on entry, which removes this level's ids and leaves those
    // of the levels below.
    ~BroadcastLevel() { m_IDs.resize(m_Base); }
    BroadcastLevel(const BroadcastLevel&) = delete;
    BroadcastLevel& operator=(const BroadcastLevel&) = delete;

    std::vector<InstanceID>& IDs() { return m_IDs; }
    size_t Base() const { return m_Base; }

private:
    static std::vector<InstanceID>& Stack()
    {
        // One stack per thread, so broadcasts on different threads can't mix their ids. Pushes may
        // move its storage: keep indices across a call, never pointers or iterators.
        thread_local std::vector<InstanceID> ids;
        return ids;
    }

    std::vector<InstanceID>& m_IDs;
    size_t m_Base;
};

// Makes only the native half. The caller still has to bind a class or script and then hand it to
// FinishScriptableObject, or, for an object made with new, leave the waking to
// AwakeConstructedScriptableObject. May return null.
MonoBehaviour* ProduceScriptableObject()
{
    Object* object = ProduceObject(MonoBehaviour::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    return static_cast<MonoBehaviour*>(object);
}

// A creation that made no managed instance leaves nothing behind.
ManagedObject* FinishScriptableObject(MonoBehaviour* behaviour, bool awake)
{
    if (behaviour->GetInstance() == nullptr)
    {
        DestroySingleObject(behaviour);
        return nullptr;
    }
    // Taken before the waking, because script code run there may destroy the behaviour, which must
    // not be touched afterwards.
    ManagedObject* twin = behaviour->GetInstance();
    ResetAndAwakeNewObject(*behaviour, awake);
    return twin;
}

// A scriptable object made with new, once its construction has ended; a constructor that
// destroyed it leaves nothing to wake.
void AwakeConstructedScriptableObject(ManagedObject* object)
{
    auto* native = static_cast<Object*>(ScriptingObjectGetNativePointer(object));
    // The native pointer is read again rather than carried over, and its class is checked before
    // the object is woken.
    if (native != nullptr && IsDerivedFrom(*native, MonoBehaviour::kClassID))
        ResetAndAwakeNewObject(*native, true);
}

// Tells whether the scene-only search leaves an object out. Persistent objects go first, whatever
// their class. Game objects then need to be active in the hierarchy, and components need an active
// game object; one without a game object counts as inactive. Objects that are neither stay in.
bool SkippedInSceneMode(Object& object)
{
    if (object.IsPersistent())
        return true;
    if (IsDerivedFrom(object, GameObject::kClassID))
        return !static_cast<GameObject&>(object).IsActiveInHierarchy();
    if (!IsDerivedFrom(object, Component::kClassID))
        return false;
    GameObject* gameObject = static_cast<Component&>(object).GetGameObjectPtr();
    const bool inactive = gameObject == nullptr || !gameObject->IsActiveInHierarchy();
    if (!IsDerivedFrom(object, MonoBehaviour::kClassID))
        return inactive;
    // Scriptable objects have no game object and stay.
    return inactive && static_cast<MonoBehaviour&>(object).GetScriptType() != kScriptTypeScriptableObjectDerived;
}

// --- Counted thread attachment ---

struct AttachEntry
{
    // Null marks a free entry, and the search in ScriptingThreadAttachCounted depends on that.
    void* nativeThread = nullptr;
    ScriptingThread* runtimeThread = nullptr;
    // Attaches not yet matched by a detach; an entry in use has at least 1.
    int32_t count = 0;
};
constexpr int kAttachEntryCount = 4;
AttachEntry s_AttachTable[kAttachEntryCount];
// Guards the whole table, including the runtime attach and detach calls made while an entry
// changes.
Mutex s_AttachMutex;

void* CurrentNativeThread()
{
    return reinterpret_cast<void*>(pthread_self());
}
} // namespace

// Play mode only. The object isn't destroyed here but handed to the delayed calls, so the caller
// can go on using it for now. With no delay, its behaviours are switched off at once: the object
// itself if it is a behaviour, or those on a game object and its direct children.
void DestroyObjectFromScript(InstanceID instanceID, float delay)
{
    if (!IsPlayModeActive())
    {
        LogLine("Destroy may not be called from edit mode! Use DestroyImmediate instead.\nAlso think twice if you "
                "really want to destroy something in edit mode. Since this will destroy objects permanently.",
                kLineDestroyEditMode, kLogError);
        return;
    }
    Object* object = DereferenceInstanceID(instanceID);
    if (object == nullptr)
        return;
    if (delay <= 0.0f)
    {
        if (IsDerivedFrom(*object, Behaviour::kClassID))
            static_cast<Behaviour&>(*object).SetEnabled(false);
        else if (IsDerivedFrom(*object, GameObject::kClassID))
        {
            // The ids are gathered before anything is disabled, since an OnDisable may rearrange
            // or destroy the hierarchy being walked.
            const dynamic_array<InstanceID> children = ChildGameObjectIDs(static_cast<GameObject&>(*object));
            DisableBehaviours(instanceID);
            for (InstanceID child : children)
                DisableBehaviours(child);
        }
    }
    // Scheduled by id rather than by pointer. A delay of 2.5 is passed as it is, while zero and
    // negative delays all become -1.
    if (DelayedCallManager* delayed = GetDelayedCallManagerPtr())
        delayed->Schedule(&DestroyLater, instanceID, nullptr, nullptr,
                          DelayedCallMode::FixedStep | DelayedCallMode::Frame | DelayedCallMode::FrameStart,
                          delay > 0.0f ? delay : -1.0f, 0.0f);
}

void DestroyImmediateFromScript(Object* object, bool)
{
    if (object != nullptr)
        DestroyObjectHighLevel(object, false);
}

// Null means the type itself was refused and an error was logged; a valid type without matches
// gives an empty array. The search runs in two stages: the engine class yields the candidates,
// then the mode and the managed class thin them out.
ScriptingArray* FindAllObjectsOfType(ManagedObject* type, int32_t mode)
{
    RuntimeClass* klass = type != nullptr ? ScriptingClassFromTypeObject(type) : nullptr;
    if (klass == nullptr)
    {
        LogLine("FindAllObjectsOfType: Invalid Type", kLineInvalidType, kLogError);
        return nullptr;
    }
    const ClassID classID = FindEngineClassIdByClassName(klass);
    // The range is tested before the record lookup, so an id outside the table never reaches it.
    if (classID < 0 || classID >= kClassIdCount || FindClassRecord(classID) == nullptr)
    {
        LogLine(FormatString("FindAllObjectsOfType: The type has to be derived from MirelEngine.Object. Type is %s.",
                             ScriptingClassGetName(klass)),
                kLineNotEngineObject, kLogError);
        return nullptr;
    }

    dynamic_array<Object*> candidates(kMemTempAlloc);
    Object::FindObjectsOfType(classID, candidates, true);
    dynamic_array<ManagedObject*> kept(kMemTempAlloc);
    for (Object* object : candidates)
    {
        if (mode != kFindObjectsAll && (object->GetFlagsWord() & kHideFlagDontSaveBit) != 0)
            continue;
        // Scene-only mode applies both filters: this one and the hide-flag test above. The mode
        // for all objects skips both.
        if (mode == kFindObjectsSceneOnly && SkippedInSceneMode(*object))
            continue;
        ManagedObject* twin = ObjectToScriptingObject(object);
        // Several script classes can share one engine class, so the managed class of each object
        // decides. Objects without a managed twin are left out.
        if (twin != nullptr && ScriptingClassIsSubclassOf(ScriptingObjectGetClass(twin), klass))
            kept.push_back(twin);
    }
    return CreateScriptingArrayFromObjects(kept.data(), int32_t(kept.size()), klass);
}

// The array has exactly count elements in the order given. With a count of zero the objects
// pointer isn't read, so it may then be null.
ScriptingArray* CreateScriptingArrayFromObjects(ManagedObject* const* objects, int32_t count, RuntimeClass* elementClass)
{
    ScriptingArray* array = ScriptingArrayNew(elementClass, sizeof(void*), count);
    for (int32_t i = 0; i < count; ++i)
        ScriptingArraySetObject(array, i, objects[i]);
    return array;
}

ManagedObject* CreateScriptableObjectFromType(ManagedObject* type, bool awake)
{
    RuntimeClass* klass = type != nullptr ? ScriptingClassFromTypeObject(type) : nullptr;
    if (klass == nullptr)
        return nullptr;
    MonoBehaviour* behaviour = ProduceScriptableObject();
    if (behaviour == nullptr)
        return nullptr;
    // Binds by class without a script asset; the null second argument means there is no managed
    // object yet to attach to. FinishScriptableObject then checks whether an instance came of it.
    behaviour->SetScriptClass(klass, nullptr);
    return FinishScriptableObject(behaviour, awake);
}

ManagedObject* CreateScriptableObjectFromName(const char* className)
{
    MonoManager* manager = GetMonoManager();
    MonoScript* script = manager != nullptr ? manager->FindScriptByClassName(className) : nullptr;
    if (script == nullptr)
    {
        LogLine(FormatString("Instance of %s couldn't be created because there is no script with that name.", className),
                kLineNoScriptWithName, kLogError);
        return nullptr;
    }
    // Checked before anything is produced, so a refused name leaves no native object to clean up.
    if (script->GetScriptType() != kScriptTypeScriptableObjectDerived)
    {
        LogLine(FormatString("Instance of %s couldn't be created. The the script class needs to derive from ScriptableObject.",
                       className),
                kLineNotScriptableObject, kLogError);
        return nullptr;
    }
    MonoBehaviour* behaviour = ProduceScriptableObject();
    if (behaviour == nullptr)
        return nullptr;
    behaviour->SetScript(script->GetInstanceID(), nullptr);
    return FinishScriptableObject(behaviour, true);
}

void CreateScriptableObjectForManagedObject(ManagedObject* object)
{
    // A nonzero id means the object already has its native half; going on would log a false
    // warning and bind a second one.
    if (object == nullptr || ScriptingObjectGetInstanceId(object) != 0)
        return;
    RuntimeClass* klass = ScriptingObjectGetClass(object);
    const char* nameSpace = ScriptingClassGetNamespace(klass);
    const char* name = ScriptingClassGetName(klass);
    // The dot appears only with a namespace: "Game" and "Item" give "Game.Item", an empty
    // namespace just "Item".
    LogLine(FormatString("%s%s%s must be instantiated using the ScriptableObject.CreateInstance method instead of new %s.",
                   nameSpace, nameSpace[0] != '\0' ? "." : "", name, name),
            kLineUseCreateInstance, kLogScriptingWarning);
    MonoBehaviour* behaviour = ProduceScriptableObject();
    if (behaviour == nullptr)
        return;
    // Passing the object binds the behaviour to the instance under construction instead of making
    // a new one.
    behaviour->SetScriptClass(klass, object);
    // Bound at once, so the rest of the construction sees its native object; the messages wait
    // for the derived classes' initialisers and their own C++ type, as CreateInstance's do.
    ScriptingObjectWhenConstructed(object, &AwakeConstructedScriptableObject);
}

// Tries the name as an engine component class first and, if it is one, returns that result even
// when it is null, without looking at scripts. Otherwise the name is resolved to a script class,
// and the first component whose instance is of that class or a subclass is returned. The name must
// not be null, as its first character is read.
ManagedObject* GetComponentByTypeName(GameObject& gameObject, const char* typeName)
{
    const ClassID engineClass = ClassNameToId(typeName);
    if (engineClass >= 0 && FindClassRecord(engineClass) != nullptr && IsDerivedFrom(engineClass, Component::kClassID))
    {
        Component* component = gameObject.QueryComponentDerivedFrom(engineClass);
        return component != nullptr ? ObjectToScriptingObject(component) : nullptr;
    }

    RuntimeClass* klass = nullptr;
    MonoManager* manager = GetMonoManager();
    if (MonoScript* script = manager != nullptr ? manager->FindScriptByClassName(typeName) : nullptr)
        klass = script->GetClass();
    else if (typeName[0] != '\0')
    {
        // With no script of that name, the components' own display names are compared. The loop
        // doesn't stop at a match, so the last one sets the class.
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            if (gameObject.GetComponentClassIDAtIndex(i) != MonoBehaviour::kClassID)
                continue;
            const MonoBehaviour& behaviour = static_cast<const MonoBehaviour&>(gameObject.GetComponentAtIndex(i));
            if (behaviour.GetScriptClassDisplayName() == typeName)
                klass = behaviour.GetClass();
        }
    }
    if (klass == nullptr)
        return nullptr;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (!IsDerivedFrom(gameObject.GetComponentClassIDAtIndex(i), MonoBehaviour::kClassID))
            continue;
        // A script component may lack a managed instance; it is passed over rather than ending the
        // search.
        ManagedObject* twin = static_cast<MonoBehaviour&>(gameObject.GetComponentAtIndex(i)).GetInstance();
        if (twin != nullptr && ScriptingClassIsSubclassOf(ScriptingObjectGetClass(twin), klass))
            return twin;
    }
    return nullptr;
}

// Calls the method on each script component that has it and returns whether at least one was
// called, even if it threw. An inactive game object receives nothing. The component count is read
// again each round because receivers can add or remove components.
bool SendScriptMessage(GameObject& gameObject, const char* methodName, ManagedObject* value)
{
    if (!gameObject.IsActiveInHierarchy() || gameObject.GetComponentCount() == 0)
        return false;
    const InstanceID gameObjectID = gameObject.GetInstanceID();
    bool found = false;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (gameObject.GetComponentClassIDAtIndex(i) != MonoBehaviour::kClassID)
            continue;
        MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(gameObject.GetComponentAtIndex(i));
        MethodRecord* method = behaviour.FindMethod(methodName);
        if (method == nullptr)
            continue;
        // Taken before the call, as the behaviour may be gone by the time its exception is logged.
        const InstanceID behaviourID = behaviour.GetInstanceID();
        ManagedObject* exception = nullptr;
        behaviour.CallMethodWithArgument(method, value, &exception);
        if (exception != nullptr)
            LogScriptingException(exception, behaviourID, "");
        found = true;
        // The receiver destroyed the game object, so the reference is dead and even the loop
        // condition may not touch it.
        if (FindObjectInInstanceIDMap(gameObjectID) == nullptr)
            return true;
    }
    return found;
}

// Sends to the game object, then depth first to its descendants. An inactive object gets no
// message itself, but its children are still visited and judged on their own state.
bool BroadcastScriptMessage(GameObject& gameObject, const char* methodName, ManagedObject* value)
{
    const InstanceID gameObjectID = gameObject.GetInstanceID();
    bool found = SendScriptMessage(gameObject, methodName, value);
    // A send that called nothing ran no script, so the game object is still there.
    GameObject* self = found ? FindGameObject(gameObjectID) : &gameObject;
    if (self == nullptr)
        return found;
    // By id: receivers may change or destroy the hierarchy meanwhile.
    BroadcastLevel level;
    std::vector<InstanceID>& ids = level.IDs();
    AppendChildGameObjectIDs(*self, ids);
    // Fixed before the walk, as deeper levels push above it. With three children at base 0 the end
    // is 3; a child with two of its own uses slots 3 and 4 and cuts the stack back to 3 on
    // leaving.
    const size_t end = ids.size();
    for (size_t i = level.Base(); i < end; ++i)
    {
        if (GameObject* childObject = FindGameObject(ids[i]))
            found = BroadcastScriptMessage(*childObject, methodName, value) || found;
    }
    return found;
}

bool SendScriptMessageUpwards(GameObject& gameObject, const char* methodName, ManagedObject* value)
{
    bool found = false;
    // Each game object is found again by id after its call: a receiver may destroy a parent.
    for (InstanceID current = gameObject.GetInstanceID(); current != 0;)
    {
        GameObject* receiver = FindGameObject(current);
        if (receiver == nullptr)
            break;
        found = SendScriptMessage(*receiver, methodName, value) || found;
        // Looked up a second time because the send may have destroyed it. The parent is read only
        // now, so a receiver that moved its object sends the message up the new chain.
        receiver = FindGameObject(current);
        if (receiver == nullptr)
            break;
        Transform* transform = receiver->GetTransformPtr();
        Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
        GameObject* parentObject = parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
        current = parentObject != nullptr ? parentObject->GetInstanceID() : 0;
    }
    return found;
}

// Keeps one wrapper per holder: as long as the handle still has a target, that same object is
// returned and klass isn't consulted. A handle of 0 means none has been made.
ManagedObject* GetOrCreateTrackedWrapper(TrackedWrapperHolder* holder, RuntimeClass* klass)
{
    if (holder == nullptr)
        return nullptr;
    if (holder->handle != 0)
    {
        if (ManagedObject* target = ScriptingGCHandleGetTarget(holder->handle))
            return target;
        // The target is gone but the handle still takes up a slot. It is freed and zeroed before
        // the allocation, so a failure there leaves the holder clean for the next try.
        ScriptingGCHandleFree(holder->handle);
        holder->handle = 0;
    }
    ManagedObject* wrapper = ScriptingObjectNew(klass);
    if (wrapper == nullptr)
        return nullptr;
    holder->handle = ScriptingGCHandleNew(wrapper);
    *reinterpret_cast<TrackedWrapperHolder**>(reinterpret_cast<char*>(wrapper) + 16) = holder;
    return wrapper;
}

// Attaches the calling thread on its first call and only counts further ones, so nested users can
// pair their calls without knowing of each other. Success returns the thread's own value; null
// means that all four entries belong to other threads and nothing was attached.
void* ScriptingThreadAttachCounted(ScriptingDomain* domain)
{
    void* self = CurrentNativeThread();
    Mutex::AutoLock lock(s_AttachMutex);
    // The thread's own entry wins over an earlier free one: taking a free entry while holding
    // another would attach the thread twice.
    AttachEntry* free = nullptr;
    for (AttachEntry& entry : s_AttachTable)
    {
        if (entry.nativeThread == self)
        {
            ++entry.count;
            return self;
        }
        if (entry.nativeThread == nullptr && free == nullptr)
            free = &entry;
    }
    if (free == nullptr)
        return nullptr;
    free->nativeThread = self;
    free->runtimeThread = ScriptingThreadAttach(domain);
    free->count = 1;
    return self;
}

// Undoes one attach of the calling thread. After two attaches the first detach leaves a count of 1
// and the thread attached; the second reaches 0 and really detaches it. False means the thread has
// no entry.
bool ScriptingThreadDetachCounted()
{
    void* self = CurrentNativeThread();
    Mutex::AutoLock lock(s_AttachMutex);
    for (AttachEntry& entry : s_AttachTable)
    {
        if (entry.nativeThread != self)
            continue;
        if (--entry.count == 0)
        {
            ScriptingThreadDetach(entry.runtimeThread);
            // Resetting the entry clears the native thread, which makes the slot free for another
            // thread.
            entry = AttachEntry();
        }
        return true;
    }
    return false;
}
