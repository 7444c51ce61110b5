/*
 * Converts an activator's legacy prefab list in a single pass on waking: each prefab gets its own
 * activation entry, and the finished array then takes the list's place.
 */
#include "Game/Utilities/ListMigration.h"

#include "Game/Framework/Components/PlatformActivator.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Debug.h"

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
using Tarnwell::PlatformActivationEntry;
using Tarnwell::PlatformActivator;

void ListMigration::Awake()
{
    MirelEngine::Debug::DebugLogMessage(Ref<System::Object>(System::String::New(kMigrationText)));
    target = get_gameObject()->GetComponent<PlatformActivator>();
    if (!target)
        SR::ThrowNullReference();
    if (!target->legacyPrefabs.IsNull())
    {
        PlatformActivator::PrefabList& legacy = *target->legacyPrefabs;
        // An array of the list's length is taken as converted already; the list then stays.
        if (target->entries.IsNull() || target->entries->GetLength() != legacy.Count())
        {
            Ref<PlatformActivator::EntryArray> converted = PlatformActivator::EntryArray::New(legacy.Count());
            for (int32_t i = 0; i < legacy.Count(); ++i)
                (*converted)[i] = SR::New<PlatformActivationEntry>(legacy[i]);
            target->entries = converted;
            // Dropped only after the full array is stored, so an exception while the entries are
            // built leaves the legacy list intact.
            target->legacyPrefabs = nullptr;
        }
    }
    // Reached also when there was no list or the lengths already matched, so the component goes
    // away in those cases too.
    MirelEngine::Object::DestroyImmediate(Ref<MirelEngine::Object>(this), false);
}

} // namespace Game
