#pragma once

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"

#include <atomic>
#include <cstdint>
#include <vector>

// The run-time record of a script class: its script type and the table of the methods the engine calls.

namespace Mirel::ScriptRuntime
{
struct RuntimeClass;
struct MethodRecord;
} // namespace Mirel::ScriptRuntime

class Object;
struct ScriptFieldCommandCache;

// The fixed method slots of a script class's method table, each filled once when the class's
// record is built; slots from kScriptMessageSlotBase on hold one method per message identifier.
enum ScriptMethodSlot : int32_t
{
    kScriptUpdate = 0,
    kScriptLateUpdate = 1,
    kScriptFixedUpdate = 2,
    kScriptAwake = 3,
    kScriptStart = 4,
    kScriptMain = 5,
    kScriptRenderObject = 6,
    kScriptOnEnable = 7,
    kScriptOnDisable = 8,
    kScriptOnDisableInternal = 9,
    kScriptCoroutineStart = 10,
    kScriptCoroutineMain = 11,
    kScriptRenderImageFilter = 12,
    kScriptDrawGizmos = 13,
    kScriptGUI = 14,
    kScriptValidateProperties = 15,
    kScriptSerializeNetView = 16,
    kScriptNetworkInstantiate = 17,
    kScriptOnDestroy = 18,
    kScriptAudioFilterRead = 19,
    kScriptDidApplyAnimationProperties = 20,
    // Entered by the animation module when it starts.
    kScriptFirstAnimationSlot = 21,
    kScriptFixedSlotCount = 28,
    kScriptMessageSlotBase = kScriptFixedSlotCount,
};

// Script types of a record: 0 and 1 are the two kinds of script, negative values the reasons a
// class cannot be one.
enum ScriptType : int32_t
{
    kScriptTypeMonoBehaviourDerived = 0,
    kScriptTypeScriptableObjectDerived = 1,
    kScriptTypeEditorScriptableObjectDerived = 2,
    kScriptTypeNotInitialized = -1,
    kScriptTypeClassNotInheritingFromMonoBehaviour = -2,
    kScriptTypeClassDoesNotExist = -3,
    kScriptTypeClassIsAbstract = -4,
    kScriptTypeClassIsInterface = -5,
    kScriptTypeClassIsGeneric = -6,
    kScriptTypeScriptMissing = -7,
};

// The run-time record of one script class, shared by all its scripts and script components: the
// class, its script type, the table of the methods the engine calls on it (resolved once, with
// their signatures checked) and the field command cache of script field serialization. Counted;
// the script manager's cache map holds one reference of its own, so a record lives while any
// script or component holds it. Built and released on the main and the loading thread: the
// counts are atomic and the map is guarded by the script manager's lock.
class ScriptingManager;

struct MonoScriptCache
{
    using MethodRecord = Mirel::ScriptRuntime::MethodRecord;

    std::atomic<int32_t> refCount{1};
    Mirel::ScriptRuntime::RuntimeClass* klass = nullptr;
    dynamic_array<MethodRecord*> methods{kMemDynamicArray};
    int32_t scriptType = kScriptTypeNotInitialized;
    uint32_t key = 0;
    bool isStateMachineBehaviour = false;
    bool sharedBetweenAnimators = false;
    // The class's script field command lists: null until the first transfer of the class builds
    // them and installs them here by compare-and-swap; destroyed with the record.
    std::atomic<ScriptFieldCommandCache*> fieldCommandCache{nullptr};
    // The manager whose record map holds this record, or null; set and cleared by the map under the
    // script manager lock. Releasing the record reaches the map through it, not through the global
    // slot: the engine's clean-up empties the slots before it destroys the scripts that still hold
    // records, and the manager destroyed after them must not find a freed record in its map.
    ScriptingManager* registeredIn = nullptr;
    // What FindNamedMethod found (null for a name without a method), in the order first asked.
    struct NamedMethod
    {
        core::string name;
        MethodRecord* method;
    };
    std::vector<NamedMethod> namedMethods;

    // The slot's method, or null (also for a slot beyond the table).
    MethodRecord* GetMethod(int32_t slot) const
    {
        return slot >= 0 && size_t(slot) < methods.size() ? methods[size_t(slot)] : nullptr;
    }
    MethodRecord* GetMessageMethod(int32_t messageIndex) const { return GetMethod(kScriptMessageSlotBase + messageIndex); }

    // The instance method of the name on the class or a base (FindMethodInClassHierarchy with
    // kFindMethodInstanceOnly), for messages sent by name and coroutines started by name. Each
    // name is searched once per class and remembered, found or not, up to kMaxNamedMethods names;
    // a remembered name costs no search and no allocation. Main thread only, as those calls are.
    MethodRecord* FindNamedMethod(const char* name);
    static constexpr size_t kMaxNamedMethods = 64;

    // Counts a holder and enters the record into the cache map unless the key holds one already.
    void Retain();
    // Drops a holder; the map's own reference goes with the last one, which frees the record.
    void Release();
    int32_t GetRefCount() const { return refCount.load(std::memory_order_acquire); }
};

// The key of a class: MurmurHash2A of "assembly:namespace:Outer+Inner", or of "ClassNotFound"
// for no class, with the seed 0xD00DD00D.
uint32_t ComputeScriptCacheKey(Mirel::ScriptRuntime::RuntimeClass* klass);
// The key text above.
core::string GetScriptCacheKeyText(Mirel::ScriptRuntime::RuntimeClass* klass);

// The record the cache map holds for the class, else a new one (count 1, not retained yet). The
// owner is only the context of the messages logged while it is built. Call it and retain the
// result under the script manager's lock (LockScriptManager), so that no release frees the record
// in between.
MonoScriptCache* GetOrCreateScriptCache(Mirel::ScriptRuntime::RuntimeClass* klass, bool editor, Object* owner);
// GetOrCreateScriptCache and Retain in one step under the lock.
MonoScriptCache* AcquireScriptCache(Mirel::ScriptRuntime::RuntimeClass* klass, bool editor, Object* owner);

// The text for a script type ("%s" is the class name, "Unknown" when empty); empty for 0, 1
// and any value without a message.
core::string ScriptTypeErrorMessage(int32_t scriptType, const char* className);
bool IsValidScriptType(int32_t scriptType);

// A slot check: gives the method to enter, or null to leave the slot empty. Called only for a
// method that was found.
using ScriptMethodCheck = MonoScriptCache::MethodRecord* (*)(MonoScriptCache::MethodRecord* method,
                                                              Mirel::ScriptRuntime::RuntimeClass* klass,
                                                              Object* owner);
// Enters a fixed slot's name and check (index 0 to 27); records built afterwards use it.
void RegisterScriptMethodSlot(int32_t slot, ScriptMethodCheck check, const char* name);
// The networking module's hook, called with each RPC method's name while a record is built.
void SetRPCRegistrationHook(void (*hook)(const char* methodName));

// True when the method's parameters are of the expected classes (each may be System.Object or a
// base or interface of the expected class); otherwise logs why and answers false.
bool CheckMethodParameters(MonoScriptCache::MethodRecord* method, Mirel::ScriptRuntime::RuntimeClass* klass,
                           Mirel::ScriptRuntime::RuntimeClass* const* expected, int count, Object* owner);
bool CheckMethodParameters(MonoScriptCache::MethodRecord* method, Mirel::ScriptRuntime::RuntimeClass* klass,
                           Mirel::ScriptRuntime::RuntimeClass* a, Mirel::ScriptRuntime::RuntimeClass* b, Object* owner);
bool CheckMethodParameters(MonoScriptCache::MethodRecord* method, Mirel::ScriptRuntime::RuntimeClass* klass,
                           Mirel::ScriptRuntime::RuntimeClass* a, Mirel::ScriptRuntime::RuntimeClass* b,
                           Mirel::ScriptRuntime::RuntimeClass* c, Object* owner);
bool CheckMethodParameters(MonoScriptCache::MethodRecord* method, Mirel::ScriptRuntime::RuntimeClass* klass,
                           Mirel::ScriptRuntime::RuntimeClass* a, Mirel::ScriptRuntime::RuntimeClass* b,
                           Mirel::ScriptRuntime::RuntimeClass* c, Mirel::ScriptRuntime::RuntimeClass* d, Object* owner);

// The script manager's destruction: frees a record of its map that no script or component holds;
// a held one is freed by its last holder. Call under the script manager's lock.
void DropUnheldScriptCache(MonoScriptCache* record);
