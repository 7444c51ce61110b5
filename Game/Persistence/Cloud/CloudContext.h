#pragma once

#include "Game/Persistence/Cloud/CloudStore.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "ScriptAPI/Core/Component.h"

#include <cstdint>

// The context record that every cloud routine takes (the component its
// routines run on, the provider, the attempts per operation), and the base of the components that
// take part in the sync. The transfers themselves come with the cloud sync. Main thread.
namespace Game::Persistence
{
using Mirel::ScriptRuntime::Ref;

class CloudContext final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(CloudContext, System::Object, "Game.Persistence", "CloudContext")
    CloudContext() = default;
    // Attempts of 0 or less raise ArgumentOutOfRangeException naming "attempts".
    CloudContext(Ref<MirelEngine::MonoBehaviour> owner, Ref<ICloudStore> provider, int32_t attempts);

    MIREL_FIELD(Ref<MirelEngine::MonoBehaviour>, monoBehaviour);
    MIREL_FIELD(Ref<ICloudStore>, store);
    MIREL_FIELD(int32_t, attempts) = 1;
    // The cloud file operations of transfers that failed for good (each also logged).
    MIREL_FIELD(int32_t, failedOperations) = 0;
};

// The base of the components that sync through the cloud: by default they take their provider from
// a component on their own object.
class CloudSyncBehaviour : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(CloudSyncBehaviour, MirelEngine::MonoBehaviour, "Game.Persistence",
                                    "CloudSyncBehaviour")
    // Default-initialised base: the twin's engine binding is already held.
    CloudSyncBehaviour() { useComponentProvider = true; }

    MIREL_FIELD(bool, useComponentProvider) = true;
};

} // namespace Game::Persistence
