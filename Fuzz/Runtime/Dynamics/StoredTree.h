#pragma once

// What the dynamics fuzz targets share: the engine with its physics and a physics manager in its
// slot, the type tree a class is read through (its current layout, or the older layout that a
// stand-in class of the same name describes), and the read that moves a component's stored state
// onto a component of a live game object.
#include "Fuzz/FuzzTarget.h"
#include "Runtime/BaseClasses/GameObjects/Component.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectCopy.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Serialize/TypeTrees/TypeTree.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeBuildTransfer.h"

template <class T, class Old>
TypeTree StoredTreeOf(bool old)
{
    TypeTree tree;
    if (old)
    {
        Old prototype(kMemDefault);
        BuildTypeTree(prototype, T::GetClassStringStatic(), tree, kNoTransferOptions);
    }
    else
    {
        T prototype(kMemDefault);
        BuildTypeTree(prototype, T::GetClassStringStatic(), tree, kNoTransferOptions);
    }
    return tree;
}

// Reads the input in one kind into a free-standing component, then moves the read state onto a new
// component of the game object (without the game object link) and sets it up as loading does.
// Null when the game object takes no such component.
template <class T>
T* ReadOntoComponent(const dynamic_array<uint8_t>& input, int kind, const TypeTree& tree, GameObject& gameObject)
{
    T loaded(kMemDefault);
    fuzz::ReadStored(loaded, input, kind, tree);
    loaded.CheckConsistency();
    Component* component = AddComponent(gameObject, T::kClassID);
    if (component == nullptr)
        return nullptr;
    dynamic_array<uint8_t> bytes;
    fuzz::Require(WriteObjectToBytes(loaded, bytes, kMemoryRoundTrip));
    fuzz::Require(ReadObjectFromBytes(*component, bytes, kMemoryRoundTrip));
    component->CheckConsistency();
    component->InitializeAfterLoad(0);
    return static_cast<T*>(component);
}

// The runtime, the engine's classes with the kit running, and a physics manager set up as after
// loading in slot 9; for LLVMFuzzerInitialize.
inline PhysicsManager& StartPhysicsForFuzzing(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    fuzz::StartEngineClasses();
    fuzz::Require(GetPhysics() != nullptr);
    auto* manager = static_cast<PhysicsManager*>(ProduceObject(PhysicsManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    fuzz::Require(manager != nullptr);
    SetGlobalManager(kManagerPhysicsManager, manager);
    manager->InitializeAfterLoad(0);
    return *manager;
}
