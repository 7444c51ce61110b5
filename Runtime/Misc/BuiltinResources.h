#pragma once

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Serialize/PPtr.h"

#include <cstdint>

// The engine-supplied assets by name and class, from the built-in resource file.

class RuntimeCallbackRegistry;

// One engine-supplied asset: its name and class, where it lies in the built-in resource file, and
// the instance id the persistent manager gave that place.
struct BuiltinResourceEntry
{
    const char* name;
    ClassID classID;
    int64_t localIdentifier;
    InstanceID instanceID;
};

// The engine-supplied assets (error and GUI shaders, the default font, primitive meshes, the
// default sprite material, the default GUI skin) by name and class. The objects stay in the
// built-in resource file until first asked for. One instance, made and freed by the runtime
// start-up and shut-down; registered at graphics start-up. Main thread.
class BuiltinResources
{
public:
    // The file's name as the engine knows it; start-up remaps it into the player data.
    static constexpr const char kResourceFilePath[] = "Library/mirel default resources";

    // Sets the path, gives every listed asset its instance id through the persistent manager,
    // sorts the list and marks it registered.
    void RegisterBuiltinResources();
    // The object of that name and class (or of a class derived from it), loaded on first use.
    // Null with an error when it is not listed, cannot be loaded or has another class; null
    // without one when asked before registration for a name the engine does not ask for then.
    Object* GetBuiltinResource(ClassID classID, const char* name);
    template <class T>
    T* GetBuiltinResource(const char* name)
    {
        return static_cast<T*>(GetBuiltinResource(T::kClassID, name));
    }
    // Destroys every listed object that is loaded, then forgets the list. Engine shut-down.
    void UnloadBuiltinResources();

    bool IsRegistered() const { return m_Registered; }
    const core::string& GetResourceFilePath() const { return m_ResourceFilePath; }
    // Sorted by name (strcmp), then class id.
    const dynamic_array<BuiltinResourceEntry>& GetEntries() const { return m_Entries; }

private:
    dynamic_array<BuiltinResourceEntry> m_Entries{kMemResource};
    core::string m_ResourceFilePath;
    bool m_Registered = false;
};

// The runtime callbacks' pair: the empty instance, and freeing it with its path and list.
void CreateBuiltinResources();
void DestroyBuiltinResources();
// The instance; it exists between the runtime start-up and shut-down.
BuiltinResources& GetResourceManagerBuiltins();

// The built-in resources' runtime module: the empty instance from start-up to clean-up (order 0).
void RegisterBuiltinResourcesModule(RuntimeCallbackRegistry& registry);
