#pragma once

#include "Runtime/Core/Memory/MemoryLabel.h"
#include "Runtime/Serialize/PPtr.h"

#include <cstdint>

// The base of every engine object, its class ids and the macros every engine class declares itself with.

class TypeTreeBuildTransfer;
class BinaryWriteTransfer;
class InstanceIdRemapTransfer;
class TypeTreeConvertingRead;
template <bool kSwap>
class StreamedBinaryRead;
using BinaryReadTransfer = StreamedBinaryRead<false>;
using SwappedBinaryReadTransfer = StreamedBinaryRead<true>;

struct EventEntry;
template <class T>
class dynamic_array;

// A class's fixed numeric id. Stored in files, so an id never changes once given to a class.
using ClassID = int32_t;

// The size of the class-id space: every registered id is below it.
constexpr ClassID kClassIdCount = 327;

// How an object is being created; passed to factories and to ProduceObject.
enum ObjectCreationMode : int32_t
{
    // Main thread; the callee locks the id map.
    kCreateObjectDefault = 0,
    // The loading thread: the object stays out of the id map until the persistent manager
    // integrates it on the main thread.
    kCreateObjectFromLoadingThread = 1,
    // The caller already holds the object mutex.
    kCreateObjectMutexHeld = 2,
};

// The managed twin as the engine sees it: an opaque object of the script runtime.
using ScriptingObjectPtr = void*;

// How the scripting layer keeps a bound twin alive while its object holds it (a strong handle),
// and lets it go: release frees the handle and, when given the twin, cuts the twin's link to the
// object. Installed by the scripting layer before it binds its first twin; until then the link is
// the pointer alone.
struct ScriptingTwinLink
{
    uint64_t (*retain)(ScriptingObjectPtr twin);
    void (*release)(ScriptingObjectPtr twin, uint64_t handle);
};
void SetScriptingTwinLink(const ScriptingTwinLink* link);

// Declares what every engine class derived from Object repeats in its body: its base (`Super`),
// its registered id and name, its dynamic class id and the six transfer slots. The class writes
// its field routine `template <class TransferFunction> void Transfer(TransferFunction&)`, which
// runs Super::Transfer first, and instantiates the slots with MIREL_IMPLEMENT_OBJECT_TRANSFERS in
// its source file.
#define MIREL_DECLARE_OBJECT_CLASS(ClassName, BaseName, Id)                                            \
public:                                                                                                \
    using Super = BaseName;                                                                            \
    static constexpr ClassID kClassID = Id;                                                            \
    static const char* GetClassStringStatic() { return #ClassName; }                                  \
    static ClassID GetClassIDStatic() { return Id; }                                                   \
    ClassID GetDynamicClassID() const override { return Id; }                                          \
    void TransferWrite(BinaryWriteTransfer& transfer) override;                                        \
    void TransferRead(BinaryReadTransfer& transfer) override;                                          \
    void TransferRemapPPtr(InstanceIdRemapTransfer& transfer) override;                                \
    void TransferGenerateTypeTree(TypeTreeBuildTransfer& transfer) override;                           \
    void TransferReadSwapped(SwappedBinaryReadTransfer& transfer) override;                            \
    void TransferSafeRead(TypeTreeConvertingRead& transfer) override;                                  \
    template <class TransferFunction>                                                                  \
    void Transfer(TransferFunction& transfer);

// The six slots of a class, each wrapping the class routine in the root "Base" named after the
// class. Used in the source file that defines the class's Transfer template, after including
// ObjectTransfers.h. It also instantiates the routine for the six kinds, so that subclasses defined
// in other files can run it first.
#define MIREL_IMPLEMENT_OBJECT_TRANSFERS(ClassName)                                                    \
    void ClassName::TransferWrite(BinaryWriteTransfer& transfer)                                       \
    {                                                                                                  \
        TransferClassRoot(*this, GetClassStringStatic(), transfer);                                    \
    }                                                                                                  \
    void ClassName::TransferRead(BinaryReadTransfer& transfer)                                         \
    {                                                                                                  \
        TransferClassRoot(*this, GetClassStringStatic(), transfer);                                    \
    }                                                                                                  \
    void ClassName::TransferRemapPPtr(InstanceIdRemapTransfer& transfer)                               \
    {                                                                                                  \
        TransferClassRoot(*this, GetClassStringStatic(), transfer);                                    \
    }                                                                                                  \
    void ClassName::TransferGenerateTypeTree(TypeTreeBuildTransfer& transfer)                          \
    {                                                                                                  \
        TransferClassRoot(*this, GetClassStringStatic(), transfer);                                    \
    }                                                                                                  \
    void ClassName::TransferReadSwapped(SwappedBinaryReadTransfer& transfer)                           \
    {                                                                                                  \
        TransferClassRoot(*this, GetClassStringStatic(), transfer);                                    \
    }                                                                                                  \
    void ClassName::TransferSafeRead(TypeTreeConvertingRead& transfer)                                 \
    {                                                                                                  \
        TransferClassRoot(*this, GetClassStringStatic(), transfer);                                    \
    }                                                                                                  \
    template void ClassName::Transfer(BinaryWriteTransfer&);                                           \
    template void ClassName::Transfer(BinaryReadTransfer&);                                            \
    template void ClassName::Transfer(InstanceIdRemapTransfer&);                                       \
    template void ClassName::Transfer(TypeTreeBuildTransfer&);                                         \
    template void ClassName::Transfer(SwappedBinaryReadTransfer&);                                     \
    template void ClassName::Transfer(TypeTreeConvertingRead&);

// The base of every engine object: game objects, components, assets, settings managers. Holds the
// instance id, the flags word (memory label, hide flags, persistent bit, class id), the head of
// the per-object event list and the link to the managed twin. Whoever produced an object owns it
// until it is destroyed through the object system. Main thread, except that the loading thread
// may produce and fill objects it has not yet handed over.
//
// The virtual operations keep a fixed slot order; derived classes append theirs after slot 22.
class Object
{
public:
    // Flags word layout, from the low bit.
    static constexpr uint32_t kMemoryLabelBits = 12;
    static constexpr uint32_t kMemoryLabelMask = (1u << kMemoryLabelBits) - 1;
    static constexpr uint32_t kHideFlagsShift = 14;
    static constexpr uint32_t kHideFlagsMask = 0x3Fu;
    static constexpr uint32_t kPersistentBit = 1u << 20;
    static constexpr uint32_t kClassIdShift = 21;
    static constexpr uint32_t kClassIdMask = 0x7FFu;

    static constexpr ClassID kClassID = 0;
    static const char* GetClassStringStatic() { return "Object"; }
    static ClassID GetClassIDStatic() { return 0; }

    explicit Object(MemoryLabel label);
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Slots 0 and 1: the destructor and the deleting destructor.
    virtual ~Object();
    // Slot 2: releases what the object holds, after it has left the id map.
    virtual void CleanupBeforeDestroy() {}
    // Slot 3: main-thread set-up after creation, load or activation; 0 plain, 8 activation.
    virtual void InitializeAfterLoad(int awakeMode) { (void)awakeMode; }
    // Slot 4: the part of post-load set-up that may run on the loading thread.
    virtual void PrepareAfterLoadThreaded() {}
    // Slot 5: repairs inconsistent loaded state.
    virtual void CheckConsistency() {}
    // Slot 6: the stored fields back to their defaults.
    virtual void ResetToDefaults() {}
    // Slot 7: a reset that adapts to the surroundings.
    virtual void Reset() {}
    // Slot 8.
    virtual const char* GetName() const { return ""; }
    // Slot 9.
    virtual void SetName(const char* name) { (void)name; }
    // Slot 10: a class property that classes may answer; nothing in the object system reads it.
    virtual bool TypeFlagQuery() const { return false; }
    // Slot 11: keeps the low 6 bits.
    virtual void SetHideFlags(uint32_t flags);
    // Slot 12: bytes the object accounts for in memory reports.
    virtual int64_t GetAllocatedBytes() const { return 0; }
    // Slot 13: the id of the object's actual class.
    virtual ClassID GetDynamicClassID() const { return 0; }
    // Slot 14: binds (object) or releases (null) the managed twin.
    virtual void SetCachedScriptingObject(ScriptingObjectPtr object);
    // Slot 15: true when the stored layout differs per instance.
    virtual bool HasPerObjectTypeTree() const { return false; }
    // Slots 16 to 21: the six transfer kinds.
    virtual void TransferWrite(BinaryWriteTransfer& transfer);
    virtual void TransferRead(BinaryReadTransfer& transfer);
    virtual void TransferRemapPPtr(InstanceIdRemapTransfer& transfer);
    virtual void TransferGenerateTypeTree(TypeTreeBuildTransfer& transfer);
    virtual void TransferReadSwapped(SwappedBinaryReadTransfer& transfer);
    virtual void TransferSafeRead(TypeTreeConvertingRead& transfer);
    // Slot 22: reserved; no class overrides it.
    virtual void SpareHook() {}

    // Object stores no fields of its own; derived routines call it first all the same.
    template <class TransferFunction>
    void Transfer(TransferFunction&)
    {
    }

    InstanceID GetInstanceID() const { return m_InstanceID; }
    // Stores the id only; entering the object into the id map is the object system's business.
    void SetInstanceID(InstanceID instanceID) { m_InstanceID = instanceID; }

    uint32_t GetFlagsWord() const { return m_Flags; }
    MemoryLabel GetMemoryLabel() const { return MemoryLabel(m_Flags & kMemoryLabelMask); }
    uint32_t GetHideFlags() const { return (m_Flags >> kHideFlagsShift) & kHideFlagsMask; }
    bool IsPersistent() const { return (m_Flags & kPersistentBit) != 0; }
    void SetIsPersistent(bool persistent);
    // The class id as the flags word holds it: written whenever an id is assigned.
    ClassID GetClassID() const { return ClassID(m_Flags >> kClassIdShift); }
    // Writes the class-id bits from GetDynamicClassID.
    void SetClassBits();

    EventEntry* GetEventIndex() const { return m_EventIndex; }
    // The head of the object's event list; only the event functions (EventManager.h) write it.
    void SetEventIndex(EventEntry* head) { m_EventIndex = head; }
    uint64_t GetScriptingObjectHandle() const { return m_ScriptingObjectHandle; }
    // Read without the object mutex by twin lookups on any attached thread; bound under it.
    ScriptingObjectPtr GetCachedScriptingObject() const
    {
        return __atomic_load_n(&m_CachedScriptingObject, __ATOMIC_ACQUIRE);
    }

    // Under the object mutex: takes the next run-time id, stores it and the class-id bits, and
    // enters the object into the id map.
    static void AssignNewInstanceId(Object& object);
    // Enters the object under its current id; the caller holds the object mutex. An id the map
    // already holds for another object is refused and reported (false); the earlier object stays.
    static bool RegisterInstanceId(Object& object);
    // The same, taking and releasing the object mutex.
    static bool RegisterInstanceIdLocked(Object& object);
    // Writes the class-id bits, then registers; the caller holds the object mutex.
    static bool SetClassBitsAndRegister(Object& object);
    // Appends every object in the id map whose class derives from classID, ordered by ascending
    // instance id when asked. Main thread; no lock.
    static void FindObjectsOfType(ClassID classID, dynamic_array<Object*>& result, bool sortById);
    static void FindAllObjectIDsOfType(ClassID classID, dynamic_array<InstanceID>& result, bool sortById);
    // The first half of every deletion: events, id map, clean-up, id 0, twin.
    static void PrepareForDelete(Object& object);

private:
    InstanceID m_InstanceID;
    uint32_t m_Flags;
    EventEntry* m_EventIndex;
    uint64_t m_ScriptingObjectHandle;
    ScriptingObjectPtr m_CachedScriptingObject;
};

// The next run-time id (-12, -14, ...) without any lock: the caller holds the object mutex or
// numbers something that is not an object.
InstanceID TakeNextRuntimeInstanceId();
