#pragma once

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstddef>
#include <cstdint>

// The list of the engine's registered classes: every class id the engine knows, with its name, its
// base and whether it is abstract, whether or not a C++ type for it exists yet. The ids are stored
// in files and never change. The object model owns the list; the C++ types that implement listed
// classes live in every layer above it, so the top of the engine hands their table in.

// One listed class that has a C++ type: its size, factory (null for abstract ones) and the callbacks
// it contributes to start-up and shut-down.
struct ImplementedClass
{
    ClassID classID;
    int32_t size;
    ObjectFactory factory;
    ClassCallback init;
    ClassCallback postInit;
    ClassCallback cleanup;
};

template <class T>
Object* ProduceObjectOfClass(MemoryLabel label, ObjectCreationMode)
{
    return MIREL_NEW(T, label, label);
}

// For classes whose construction depends on the creation mode.
template <class T>
Object* ProduceObjectOfClassWithMode(MemoryLabel label, ObjectCreationMode mode)
{
    return MIREL_NEW(T, label, label, mode);
}

template <class T>
constexpr ImplementedClass Abstract(ClassCallback init = nullptr, ClassCallback cleanup = nullptr)
{
    return {T::kClassID, int32_t(sizeof(T)), nullptr, init, nullptr, cleanup};
}

template <class T>
constexpr ImplementedClass Concrete(ClassCallback init = nullptr, ClassCallback cleanup = nullptr,
                                    ClassCallback postInit = nullptr)
{
    return {T::kClassID, int32_t(sizeof(T)), &ProduceObjectOfClass<T>, init, postInit, cleanup};
}

template <class T>
constexpr ImplementedClass ConcreteWithMode()
{
    return {T::kClassID, int32_t(sizeof(T)), &ProduceObjectOfClassWithMode<T>, nullptr, nullptr, nullptr};
}

// Adds one class registration per listed class, in id order, for every class but Object (whose
// record the register functions of its direct subclasses create). The implemented classes must
// stay alive until the class registry is cleaned up: the register functions read them when the
// registry initializes. Called once by engine start-up on the main thread, before
// InitializeClassRegistry.
void RegisterClassList(const ImplementedClass* implemented, size_t count);
