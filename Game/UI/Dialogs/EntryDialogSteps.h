#pragma once

#include "Game/Framework/Localization/LocalizationService.h"
#include "Game/Utilities/ExceptionText.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Debug.h"

#include <string>

// The steps the dialogs of a level's saved entries (bridges, replays) share: their localized
// titles, their error lines, the rename of the selected entry and its delete. An entry type offers
// NameRefusal, set_Name and get_Level; a store offers Delete and SaveProfile. Main thread.
namespace Game::EntryDialogSteps
{
using Mirel::ScriptRuntime::Ref;

inline Ref<System::String> Text(const std::string& text)
{
    return Ref<System::String>(System::String::New(text.c_str(), text.size()));
}

// An error line with the dialog as its context.
inline void LogError(const std::string& text, MirelEngine::Object* dialog)
{
    MirelEngine::Debug::DebugLogErrorWithContext(Ref<System::Object>(Text(text)), Ref<MirelEngine::Object>(dialog));
}

// The localized text of the key; null before the localizer is there.
inline Ref<System::String> Localized(const Ref<LocalizationService>& localization, const char* key)
{
    return localization.IsNull() ? Ref<System::String>() : localization->GetText(Text(key));
}

// The entry named anew and the profile saved; a refused name (with the refusal after
// refusedPrefix) or no entry (noEntry) changes nothing and is an error line. False when nothing
// changed.
template <class Entry, class Store>
bool Rename(MirelEngine::Object* dialog, const Ref<Entry>& entry, const Ref<System::String>& name,
            const Ref<Store>& store, const char* refusedPrefix, const char* noEntry)
{
    if (const char* refusal = Entry::NameRefusal(name); refusal != nullptr)
    {
        LogError(std::string(refusedPrefix) + refusal + ".", dialog);
        return false;
    }
    if (entry.IsNull())
    {
        LogError(noEntry, dialog);
        return false;
    }
    entry->set_Name(name);
    store->SaveProfile();
    return true;
}

// The entry taken out of its level (removeFromLevel (level, entry)), its file deleted and the
// profile saved without it; a file that cannot be deleted is an error line after
// deleteFailedPrefix, and the profile is saved all the same. False, changing nothing, without an
// entry of a level.
template <class Entry, class Store, class RemoveFromLevel>
bool Delete(MirelEngine::Object* dialog, const Ref<Entry>& entry, const Ref<Store>& store,
            RemoveFromLevel removeFromLevel, const char* deleteFailedPrefix)
{
    if (entry.IsNull() || entry->get_Level().IsNull())
        return false;
    removeFromLevel(entry->get_Level(), entry);
    try
    {
        store->Delete(entry);
    }
    catch (const Mirel::ScriptRuntime::ManagedException& failure)
    {
        LogError(deleteFailedPrefix + ExceptionMessageOf(failure), dialog);
    }
    store->SaveProfile();
    return true;
}

} // namespace Game::EntryDialogSteps
