/*
 * Keeps one record per engine class and answers questions about classes by id, by name and by
 * descent. AddClassRegistration collects start-up functions in a table of its own, so it does not
 * need the other tables yet. CreateClassRegistry must run before InitializeClassRegistry, which
 * calls the register functions to fill in the records and then turns their base pointers into a
 * bit matrix. ProduceObject builds objects through the factories in those records. Nothing here
 * takes a lock.
 */
#include "Runtime/BaseClasses/ClassRegistry.h"

#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

ClassDerivationMatrix g_ClassDerivationMatrix = {nullptr, 0};

namespace
{
constexpr uint32_t kBitsPerWord = 32;
constexpr uint32_t kRegisteredSetWords = (kClassIdCount + kBitsPerWord - 1) / kBitsPerWord;
// 327 x 327 bits rounded up to whole words; the tail past the last bit stays clear.
constexpr uint32_t kMatrixWords = 3342;
// 327 * 327 is 106929 bits and 3342 words hold 106944, so a larger id count stops the build here
// until the word count is raised.
static_assert(kMatrixWords * kBitsPerWord >= uint32_t(kClassIdCount) * uint32_t(kClassIdCount));

struct NameEntry
{
    // Only the pointer is kept, so the string must live as long as the registry.
    const char* name;
    ClassID classID;
};

struct ClassRegistryTables
{
    // Indexed by id: iteration in ascending id order comes for free.
    ClassRecord* records[kClassIdCount] = {};
    // Sorted byte-wise by name.
    dynamic_array<NameEntry> names{kMemBaseObject};
    uint32_t registered[kRegisteredSetWords] = {};
    uint32_t matrix[kMatrixWords] = {};
};

ClassRegistryTables* s_Tables = nullptr;

struct ClassRegistrationEntry
{
    ClassRegisterFunction registerFunction = nullptr;
    ClassCallback init = nullptr;
    ClassCallback postInit = nullptr;
    ClassCallback cleanup = nullptr;

    // An entry registered with four null functions still counts as free, so registering that id
    // again is not reported.
    bool IsFree() const
    {
        return registerFunction == nullptr && init == nullptr && postInit == nullptr && cleanup == nullptr;
    }
};

dynamic_array<ClassRegistrationEntry>* s_Registrations = nullptr;

ObjectRegisterFunction s_RegisterProducedObject = nullptr;

bool IsValidClassId(ClassID classID)
{
    return classID >= 0 && classID < kClassIdCount;
}

// Insertion and look-up share this order; a different comparison in either would make the binary
// searches miss names.
bool NameLess(const NameEntry& entry, const char* name)
{
    return std::strcmp(entry.name, name) < 0;
}

void SetBit(uint32_t* words, uint32_t bit)
{
    words[bit / kBitsPerWord] |= 1u << (bit % kBitsPerWord);
}

// The member pointer picks which of the four functions this pass runs, in ascending id order. A
// class registered by a running callback is still reached if its id is higher than the current
// one; at a lower id it waits for a later pass.
template <class Member>
void RunRegistrationCallbacks(Member member)
{
    if (s_Registrations == nullptr)
        return;
    // Indexed, not iterated: a callback may register further classes and grow the table.
    for (size_t i = 0; i < s_Registrations->size(); ++i)
    {
        // Copied out before the call, because growing the table during the callback can move the
        // entries.
        const ClassCallback callback = (*s_Registrations)[i].*member;
        if (callback != nullptr)
            callback();
    }
}
}

void CreateClassRegistry()
{
    MIREL_ASSERT(s_Tables == nullptr);
    if (s_Tables == nullptr)
        s_Tables = MIREL_NEW(ClassRegistryTables, kMemBaseObject);
}

void DestroyClassRegistry()
{
    if (s_Tables == nullptr)
        return;
    for (ClassRecord* record : s_Tables->records)
        MIREL_DELETE(record, kMemPermanent);
    MIREL_DELETE(s_Tables, kMemBaseObject);
    s_Tables = nullptr;
    g_ClassDerivationMatrix = {nullptr, 0};
}

void AddClassRecord(ClassID classID, ClassID baseClassID, const char* name, int32_t size, ObjectFactory factory,
                    bool isAbstract)
{
    MIREL_ASSERT(s_Tables != nullptr);
    MIREL_ASSERT(IsValidClassId(classID));
    if (s_Tables == nullptr || !IsValidClassId(classID) || s_Tables->records[classID] != nullptr)
        return;

    ClassRecord* record = MIREL_NEW(ClassRecord, kMemPermanent);
    // The base is resolved now, not later: if its record does not exist yet, the link stays null
    // and the class counts as having no base. Hence bases register first.
    record->base = FindClassRecord(baseClassID);
    record->factory = factory;
    record->classID = classID;
    record->name = name;
    record->size = size;
    record->isAbstract = isAbstract;
    s_Tables->records[classID] = record;

    dynamic_array<NameEntry>& names = s_Tables->names;
    NameEntry* position = std::lower_bound(names.begin(), names.end(), name, NameLess);
    if (position != names.end() && std::strcmp(position->name, name) == 0)
    {
        position->classID = classID;
        return;
    }
    // An index, since push_back can move the storage and leave position dangling. The new entry is
    // appended and rotated into place: inserting B into A, C gives index 1, then A, C, B, then A,
    // B, C.
    const size_t index = size_t(position - names.begin());
    names.push_back(NameEntry{name, classID});
    std::rotate(names.begin() + index, names.end() - 1, names.end());
}

const ClassRecord* FindClassRecord(ClassID classID)
{
    if (s_Tables == nullptr || !IsValidClassId(classID))
        return nullptr;
    return s_Tables->records[classID];
}

// ProduceObject looks at the factory alone and isAbstract is not touched here, so an abstract
// class given a factory can be produced while FindAllDerivedClasses still leaves it out on
// request. A null result can also mean that the class had no factory before.
ObjectFactory SetClassFactory(ClassID classID, ObjectFactory factory)
{
    if (s_Tables == nullptr || !IsValidClassId(classID) || s_Tables->records[classID] == nullptr)
        return nullptr;
    ClassRecord* record = s_Tables->records[classID];
    const ObjectFactory previous = record->factory;
    record->factory = factory;
    return previous;
}

const char* ClassIdToName(ClassID classID)
{
    const ClassRecord* record = FindClassRecord(classID);
    return record != nullptr ? record->name : "";
}

ClassID ClassNameToId(const char* name)
{
    if (s_Tables == nullptr || name == nullptr)
        return -1;
    const dynamic_array<NameEntry>& names = s_Tables->names;
    const NameEntry* position = std::lower_bound(names.begin(), names.end(), name, NameLess);
    if (position == names.end() || std::strcmp(position->name, name) != 0)
        return -1;
    return position->classID;
}

ClassID ClassNameToId(const core::string& name)
{
    return ClassNameToId(name.c_str());
}

const char* GetClassNameOfObject(const Object& object)
{
    return ClassIdToName(object.GetClassID());
}

ClassID GetSuperClassId(ClassID classID)
{
    const ClassRecord* record = FindClassRecord(classID);
    MIREL_ASSERT(record != nullptr);
    if (record == nullptr || record->base == nullptr)
        return 0;
    return record->base->classID;
}

void FindAllDerivedClasses(ClassID baseClassID, dynamic_array<ClassID>& result, bool onlyNonAbstract)
{
    // Before InitializeClassRegistry has built the matrix nothing is appended; entries already in
    // result are kept.
    if (s_Tables == nullptr || g_ClassDerivationMatrix.words == nullptr || !IsValidClassId(baseClassID))
        return;
    for (ClassID derived = 0; derived < kClassIdCount; ++derived)
    {
        const ClassRecord* record = s_Tables->records[derived];
        if (record == nullptr || !IsDerivedFrom(derived, baseClassID))
            continue;
        if (onlyNonAbstract && record->isAbstract)
            continue;
        result.push_back(derived);
    }
}

void AddClassRegistration(ClassID classID, ClassRegisterFunction registerFunction, ClassCallback init,
                          ClassCallback postInit, ClassCallback cleanup)
{
    MIREL_ASSERT(classID >= 0);
    if (classID < 0)
        return;
    if (s_Registrations == nullptr)
        s_Registrations = MIREL_NEW(dynamic_array<ClassRegistrationEntry>, kMemBaseObject, kMemBaseObject);
    // Indexes are class ids: registering id 4 in an empty table makes five entries, with 0 to 3
    // left free.
    if (s_Registrations->size() < size_t(classID) + 1)
        s_Registrations->resize(size_t(classID) + 1);

    ClassRegistrationEntry& entry = (*s_Registrations)[size_t(classID)];
    if (!entry.IsFree())
    {
        char message[512];
        std::snprintf(message, sizeof(message), "ClassID: %d is already registered. ClassID's have to be unique",
                      classID);
        LogMessage(message, 0, __FILE__, __LINE__, kLogError | kLogFatal | kLogReportBug, 0, 0, 0);
    }
    entry.registerFunction = registerFunction;
    entry.init = init;
    entry.postInit = postInit;
    entry.cleanup = cleanup;
}

void InitializeClassRegistry()
{
    MIREL_ASSERT(s_Tables != nullptr);
    if (s_Tables == nullptr)
        return;
    // On a second run the register functions are called again; AddClassRecord ignores ids that
    // already have a record, so earlier records and the pointers to them survive.
    RunRegistrationCallbacks(&ClassRegistrationEntry::registerFunction);

    std::fill(std::begin(s_Tables->registered), std::end(s_Tables->registered), 0u);
    std::fill(std::begin(s_Tables->matrix), std::end(s_Tables->matrix), 0u);
    const uint32_t count = uint32_t(kClassIdCount);
    // Rows are classes, columns their bases: class 4 deriving from class 2 sets bit 2 + 327 * 4 =
    // 1310, which is bit 30 of word 40. The walk starts at the class itself, so a registered class
    // also derives from itself.
    for (uint32_t derived = 0; derived < count; ++derived)
    {
        const ClassRecord* record = s_Tables->records[derived];
        if (record == nullptr)
            continue;
        SetBit(s_Tables->registered, derived);
        // Walking the base chain once per class sets the same bits as testing every pair.
        for (const ClassRecord* base = record; base != nullptr; base = base->base)
            SetBit(s_Tables->matrix, uint32_t(base->classID) + count * derived);
    }
    g_ClassDerivationMatrix = {s_Tables->matrix, count};
}

void RunClassInitCallbacks()
{
    RunRegistrationCallbacks(&ClassRegistrationEntry::init);
}

void RunClassPostInitCallbacks()
{
    RunRegistrationCallbacks(&ClassRegistrationEntry::postInit);
}

void RunClassCleanupCallbacks()
{
    RunRegistrationCallbacks(&ClassRegistrationEntry::cleanup);
    MIREL_DELETE(s_Registrations, kMemBaseObject);
    s_Registrations = nullptr;
}

ObjectRegisterFunction SetProducedObjectRegisterFunction(ObjectRegisterFunction function)
{
    const ObjectRegisterFunction previous = s_RegisterProducedObject;
    s_RegisterProducedObject = function;
    return previous;
}

Object* ProduceObject(ClassID classID, InstanceID instanceID, MemoryLabel label, ObjectCreationMode mode)
{
    const ClassRecord* record = FindClassRecord(classID);
    if (record == nullptr || record->factory == nullptr)
        return nullptr;
    Object* object = record->factory(label, mode);
    if (object == nullptr)
        return nullptr;

    // A given id is used as it is. Without one, the mutex-held mode takes the next id directly and
    // the other modes go through Object::AssignNewInstanceId.
    if (instanceID != 0)
    {
        object->SetInstanceID(instanceID);
        object->SetClassBits();
    }
    else if (mode == kCreateObjectMutexHeld)
    {
        // The caller holds the object mutex, which also guards the run-time counter.
        object->SetInstanceID(TakeNextRuntimeInstanceId());
        object->SetClassBits();
    }
    else
    {
        Object::AssignNewInstanceId(*object);
    }

    // Objects from the loading thread enter the id map when the persistent manager integrates them.
    const bool entersIdMap = instanceID == 0 || mode != kCreateObjectFromLoadingThread;
    if (entersIdMap && s_RegisterProducedObject != nullptr)
        s_RegisterProducedObject(*object, mode);
    return object;
}
