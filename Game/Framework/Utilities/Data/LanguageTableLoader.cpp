/*
 * Turns the entries into language tables in a single pass that either the declaration routine or a
 * table lookup can trigger. Whichever comes first sets the loaded flag, and the other then finds
 * the work done. Each usable entry becomes a table built for this service, filled from its asset's
 * text and only then handed to AddLanguage. An unusable entry costs one error line and does not
 * stop the pass.
 */
#include "Game/Framework/Utilities/Data/LanguageTableLoader.h"

#include "Game/Framework/Utilities/Text/StringHelpers.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "ScriptAPI/Core/Debug.h"

namespace Tarnwell
{
namespace SR = Mirel::ScriptRuntime;

namespace
{
Ref<System::String> Literal(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

void LogError(Ref<System::String> text)
{
    MirelEngine::Debug::DebugLogErrorMessage(Ref<System::Object>(text.Get()));
}

Ref<System::Collections::IEnumerator> DeclareThenLoad(Ref<LanguageTableLoader> loader)
{
    // LoadAll runs when the routine is resumed after this yield, so a consumer that takes just the
    // first step does not trigger the load.
    co_yield InjectableBehaviour::AsRoutineStep(InjectableBehaviour::Empty());
    loader->LoadAll();
}
} // namespace

Ref<DependencySet> LanguageTableLoader::DeclareDependencies()
{
    return Ref<DependencySet>(SR::MakeEnumerable<&DeclareThenLoad>(Ref<LanguageTableLoader>(this)).GetObject());
}

void LanguageTableLoader::LoadAll()
{
    if (loaded)
        return;
    // Set before the work, so that a call arriving while the tables load returns at once instead
    // of adding the entries a second time.
    loaded = true;
    if (entries.IsNull() || entries->GetLength() == 0)
    {
        LogError(Literal("No language tables to load"));
        return;
    }
    const int32_t count = entries->GetLength();
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<LanguageTableEntry> entry = (*entries)[i];
        if (entry.IsNull() || entry->key.IsNull())
        {
            LogError(Literal("A language table entry has no key"));
            continue;
        }
        // This also catches an asset that was not assigned, which lets LoadAsset read the text
        // without a check of its own.
        if (!MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>(entry->asset.Get())))
        {
            LogError(System::String::Concat(Literal("Language "), StringHelpers::Quote(entry->key),
                                            Literal(" has no text asset")));
            continue;
        }
        LoadAsset(entry->key, entry->asset);
    }
}

void LanguageTableLoader::LoadAsset(Ref<System::String> key, Ref<MirelEngine::TextAsset> asset)
{
    Ref<Game::LanguageTable> table = SR::New<Game::LanguageTable>(Ref<Game::LocalizationService>(this), key);
    // Filled before it is added, so a parse that throws leaves no half-read table in the service.
    table->Load(asset->get_text());
    AddLanguage(table);
}

Ref<Game::LanguageTable> LanguageTableLoader::LoadTable(Ref<System::String> language)
{
    LoadAll();
    return FindLanguage(language);
}

} // namespace Tarnwell
