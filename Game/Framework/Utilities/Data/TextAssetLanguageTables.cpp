/*
 * The parameterless Load is the gate that the declaration routine, SetLanguage and FindTable pass
 * through, and its flag lets just the first passage do work. It hands each listed asset to the
 * two-argument LoadTable, which builds, fills and adds one table. The switch and the lookup then
 * continue in the base service.
 */
#include "Game/Framework/Utilities/Data/TextAssetLanguageTables.h"

#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Debug.h"

namespace Tarnwell
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

namespace
{
Ref<System::Collections::IEnumerator> DeclareThenLoadTables(Ref<TextAssetLanguageTables> service)
{
    co_yield InjectableBehaviour::AsRoutineStep(InjectableBehaviour::Empty());
    service->Load();
}
} // namespace

Ref<DependencySet> TextAssetLanguageTables::DeclareDependencies()
{
    return Ref<DependencySet>(
        SR::MakeEnumerable<&DeclareThenLoadTables>(Ref<TextAssetLanguageTables>(this)).GetObject());
}

void TextAssetLanguageTables::Load()
{
    if (isLoaded)
        return;
    // Being set this early, the flag also lets a lookup made during the load pass the gate; it
    // sees the tables added so far.
    isLoaded = true;
    if (tableAssets.IsNull() || tableAssets->get_Count() == 0)
    {
        ME::Debug::DebugLogErrorMessage(Ref<System::Object>(System::String::New(kNoTables)));
        return;
    }
    // The count is read again after each table: a table's load may change the list.
    for (int32_t i = 0; i < tableAssets->get_Count(); ++i)
    {
        Ref<LanguageTableAsset> entry = tableAssets->get_Item(i);
        if (entry.IsNull())
            SR::ThrowNullReference();
        LoadTable(entry->languageName, entry->asset);
    }
}

void TextAssetLanguageTables::LoadTable(Ref<System::String> languageName, Ref<ME::TextAsset> asset)
{
    Ref<Game::LanguageTable> table =
        SR::New<Game::LanguageTable>(Ref<Game::LocalizationService>(this), languageName);
    // Raising here leaves the service's tables as they were, since the new one is added only after
    // its text has been read.
    if (!ME::EngineObjectIsAlive(Ref<ME::Object>(asset.Get())))
        SR::ThrowNullReference();
    table->Load(asset->get_text());
    AddLanguage(table);
}

bool TextAssetLanguageTables::SetLanguage(Ref<System::String> language)
{
    Load();
    // The qualified name is needed: this class overrides Load(language) to call SetLanguage, so an
    // unqualified call would recurse without end.
    return LocalizationService::Load(language);
}

Ref<Game::LanguageTable> TextAssetLanguageTables::FindTable(Ref<System::String> language)
{
    Load();
    return FindLanguage(language);
}

} // namespace Tarnwell
