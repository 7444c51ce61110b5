#pragma once

#include "Runtime/BaseClasses/Object.h"

// The low-level ends of an object's life. Every deletion runs Object::PrepareForDelete (events,
// id map, clean-up, id 0, twin), then the destructor, then frees the memory with the label of the
// object's flags word. Main thread.

// Null does nothing. The caller holds the object mutex.
void DeleteObjectInternal(Object* object);
// Null does nothing. A persistent object's file mapping is dropped and its destruction recorded
// first; then DeleteObjectInternal under the object mutex.
void DestroySingleObject(Object* object);
// Drops the id's file mapping without recording a destruction, then deletes the map's object for
// the id (if any) under the object mutex.
void UnloadObjectById(InstanceID instanceID);
// Destructor and free only: for objects the caller has already taken out of the id map.
void DeleteObjectMemory(Object* object);

// Set while physics contact, trigger and animation event callbacks run, so that the high-level
// destroy refuses to destroy components immediately. Callers save and restore the previous value.
void SetImmediateDestructionDisabled(bool disabled);
bool IsImmediateDestructionDisabled();

// Refuses immediate destruction for its lifetime and restores the previous setting when it ends,
// also by an exception.
class ImmediateDestructionRefused
{
public:
    ImmediateDestructionRefused() : m_Previous(IsImmediateDestructionDisabled()) { SetImmediateDestructionDisabled(true); }
    ~ImmediateDestructionRefused() { SetImmediateDestructionDisabled(m_Previous); }
    ImmediateDestructionRefused(const ImmediateDestructionRefused&) = delete;
    ImmediateDestructionRefused& operator=(const ImmediateDestructionRefused&) = delete;

private:
    bool m_Previous;
};
