/*
 * Runs its whole job in Awake: it finds the activator on its own game object, rebuilds the entries
 * from the older list if needed, and then removes itself.
 */
#include "Game/Framework/Components/LegacyActivationUpgrader.h"

#include "Game/Framework/Components/PlatformActivator.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Debug.h"

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
using SR::Ref;
using Tarnwell::PlatformActivationEntry;
using Tarnwell::PlatformActivator;

void LegacyActivationUpgrader::Awake()
{
    MirelEngine::Debug::DebugLogMessage(Ref<System::Object>(System::String::New(kUpgradeText)));
    Ref<PlatformActivator> activator = get_gameObject()->GetComponent<PlatformActivator>();
    if (activator && !activator->legacyPrefabs.IsNull())
    {
        PlatformActivator::PrefabList& legacy = *activator->legacyPrefabs;
        // With three listed prefabs, missing entries or an array of two are rebuilt as three; an
        // array of three is kept, whatever it holds.
        if (activator->entries.IsNull() || activator->entries->GetLength() != legacy.Count())
        {
            Ref<PlatformActivator::EntryArray> converted = PlatformActivator::EntryArray::New(legacy.Count());
            for (int32_t i = 0; i < legacy.Count(); ++i)
                (*converted)[i] = SR::New<PlatformActivationEntry>(legacy[i]);
            activator->entries = converted;
            activator->legacyPrefabs = nullptr;
        }
    }
    // Reached on every path, even without an activator; it removes this component, not the game
    // object.
    MirelEngine::Object::DestroyImmediate(Ref<MirelEngine::Object>(this), false);
}

} // namespace Game
