#pragma once

#include "Game/Framework/Localization/LanguageTable.h"
#include "Game/Framework/Localization/LocalizationService.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "ScriptAPI/Assets/TextAsset.h"

// Loads the game's language tables from the text assets of its entries, one table per language,
// once: at start-up (after its empty dependency set was served) or at the first language load
// before that. The localized-text service it derives from keeps the tables and answers the texts.
// Main thread.
namespace Tarnwell
{

// One language: its key and the text asset that holds its table.
class LanguageTableEntry final : public System::Object
{
    MIREL_CLASS(LanguageTableEntry, System::Object, "Tarnwell", "LanguageTableEntry")
    MIREL_TYPE_FLAGS(Mirel::ScriptRuntime::kTypeSerializable)

    MIREL_FIELD(Ref<System::String>, key);
    MIREL_FIELD(Ref<MirelEngine::TextAsset>, asset);
};

class LanguageTableLoader : public Game::LocalizationService
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LanguageTableLoader, Game::LocalizationService, "Tarnwell", "LanguageTableLoader")
    LanguageTableLoader() : LocalizationService() {}

    using EntryArray = Mirel::ScriptRuntime::ManagedArray<Ref<LanguageTableEntry>>;

    MIREL_FIELD(Ref<EntryArray>, entries);
    MIREL_FIELD_F(bool, loaded, Mirel::ScriptRuntime::kFieldPrivate) = false;

    bool get_Loaded() const { return loaded; }
    MIREL_METHOD(get_Loaded)

    // Loads every entry in order, once: a later call does nothing, also after a failed load. No
    // entries is an error; an entry without a key or a text asset is skipped with an error naming
    // it, and the rest load.
    void LoadAll();
    // Builds the table of one language from the asset's text and adds it.
    void LoadAsset(Ref<System::String> key, Ref<MirelEngine::TextAsset> asset);
    // Loads every table first, then finds the language's.
    Ref<Game::LanguageTable> LoadTable(Ref<System::String> language) override;
    MIREL_METHOD(LoadAll)
    MIREL_METHOD(LoadAsset)
    MIREL_METHOD(LoadTable)

    // Two steps: the empty set, then (once the framework has served it) LoadAll.
    Ref<DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Tarnwell
