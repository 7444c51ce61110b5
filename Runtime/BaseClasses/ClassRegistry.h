#pragma once

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"

#include <cstdint>

// Creates a new instance of a class with the given label, or null (abstract classes).
using ObjectFactory = Object* (*)(MemoryLabel label, ObjectCreationMode mode);

// What the registry knows of one class. Allocated with label "Permanent" and never freed while the
// registry exists, so pointers to records stay valid from registration to shut-down.
struct ClassRecord
{
    const ClassRecord* base;
    ObjectFactory factory;
    ClassID classID;
    const char* name;
    int32_t size;
    bool isAbstract;
};

// The class registry: records by id and name, the registered set and the derivation matrix.
// Filled on the main thread during start-up (the registration table below, then
// InitializeClassRegistry); read-only afterwards and then read from any thread without locks.

// Creates the empty tables; called by the object system's start-up callback.
void CreateClassRegistry();
// Frees the tables and the records; called by the object system's shut-down callback.
void DestroyClassRegistry();

// Creates the record unless one exists for the id (then nothing changes). The base id may name no
// record (as for Object, base -1); a name registered again maps to the newest id.
void AddClassRecord(ClassID classID, ClassID baseClassID, const char* name, int32_t size, ObjectFactory factory,
                    bool isAbstract);

const ClassRecord* FindClassRecord(ClassID classID);
// Replaces the factory of a registered class and returns the previous one (null for an unknown id,
// which changes nothing). For stand-ins of classes whose own type is not built in.
ObjectFactory SetClassFactory(ClassID classID, ObjectFactory factory);
// "" for an unknown id.
const char* ClassIdToName(ClassID classID);
// Exact, case-sensitive; -1 for an unknown name.
ClassID ClassNameToId(const char* name);
ClassID ClassNameToId(const core::string& name);
const char* GetClassNameOfObject(const Object& object);
// 0 for a class whose base is Object or that has no base. The id must be registered.
ClassID GetSuperClassId(ClassID classID);
// Appends, in ascending id order, every registered class deriving from the base (the base
// included), leaving out abstract classes when asked.
void FindAllDerivedClasses(ClassID baseClassID, dynamic_array<ClassID>& result, bool onlyNonAbstract);

// The derivation matrix: bit (base + count * derived) is set when derived is base or derives from
// it. Read by the inline test below on every hot path; valid once InitializeClassRegistry ran.
struct ClassDerivationMatrix
{
    const uint32_t* words;
    uint32_t classCount;
};
extern ClassDerivationMatrix g_ClassDerivationMatrix;

// Both ids below kClassIdCount; unregistered ids derive from nothing.
inline bool IsDerivedFrom(ClassID derived, ClassID base)
{
    const uint32_t bit = uint32_t(base) + g_ClassDerivationMatrix.classCount * uint32_t(derived);
    return (g_ClassDerivationMatrix.words[bit >> 5] >> (bit & 31)) & 1u;
}

inline bool IsDerivedFrom(const Object& object, ClassID base)
{
    return IsDerivedFrom(object.GetClassID(), base);
}

// --- The class registration table ---

// The functions a class contributes to start-up and shut-down; any may be null.
using ClassRegisterFunction = void (*)();
using ClassCallback = void (*)();

// Sets the class's table entry, creating and growing the table as needed. An entry already in use
// is reported ("ClassID: %d is already registered. ClassID's have to be unique") and overwritten.
void AddClassRegistration(ClassID classID, ClassRegisterFunction registerFunction, ClassCallback init,
                          ClassCallback postInit, ClassCallback cleanup);
// Runs every register function in ascending id order (bases create their records first), then
// builds the registered set and the derivation matrix. Running it again adds what was registered
// since and rebuilds both.
void InitializeClassRegistry();
void RunClassInitCallbacks();
void RunClassPostInitCallbacks();
// Runs every clean-up callback in ascending id order, then frees the registration table.
void RunClassCleanupCallbacks();

// --- Producing objects ---

// Where a produced object with a given non-zero id is entered into the id map, under the rules of
// its creation mode. The id map installs its function at start-up; an object already registered
// by Object::AssignNewInstanceId may be handed to it again. Returns the previous function.
using ObjectRegisterFunction = void (*)(Object& object, ObjectCreationMode mode);
ObjectRegisterFunction SetProducedObjectRegisterFunction(ObjectRegisterFunction function);

// Creates an object of the class by id. Null for an unregistered id, a class without factory or a
// factory that yields nothing; then no instance id is consumed. With instance id 0 a new run-time
// id is assigned. The caller runs ResetToDefaults and InitializeAfterLoad.
Object* ProduceObject(ClassID classID, InstanceID instanceID, MemoryLabel label, ObjectCreationMode mode);
