#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Levels/LanguageTable.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedDictionary.h"
#include "ScriptAPI/Assets/TextAsset.h"

// Loads the game's language tables from the text assets of its entries, one table per language,
// once: at start-up (after its empty dependency set was served) or at the first lookup before
// that. The tables are kept by their lower-cased language key; the current one answers the
// localized texts. Main thread.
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

class LanguageTableLoader : public InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LanguageTableLoader, InjectableBehaviour, "Tarnwell", "LanguageTableLoader")
    LanguageTableLoader() : InjectableBehaviour() {}

    using EntryArray = Mirel::ScriptRuntime::ManagedArray<Ref<LanguageTableEntry>>;
    using TableMap = System::Collections::Generic::Dictionary<Ref<System::String>, Ref<Game::LanguageTable>>;

    MIREL_FIELD(Ref<EntryArray>, entries);
    MIREL_FIELD_F(bool, loaded, Mirel::ScriptRuntime::kFieldPrivate) = false;
    // The localization's tables by lower-cased language key, the current table and its key.
    MIREL_FIELD_F(Ref<TableMap>, tables, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Game::LanguageTable>, currentTable, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<System::String>, currentKey, Mirel::ScriptRuntime::kFieldPrivate);

    bool get_Loaded() const { return loaded; }
    MIREL_METHOD(get_Loaded)

    // Loads every entry in order, once: a later call does nothing, also after a failed load. No
    // entries is an error; an entry without a key or a text asset is skipped with an error naming
    // it, and the rest load.
    void LoadAll();
    // Builds the table of one language from the asset's text and adds it.
    void Load(Ref<System::String> key, Ref<MirelEngine::TextAsset> asset);
    // Both load every table first. SetLanguage makes the table of the key current, notifies the
    // listeners and answers true, or logs an error naming the key and answers false; GetLanguage
    // is the table of the lower-cased key, or null.
    bool SetLanguage(Ref<System::String> key);
    Ref<Game::LanguageTable> GetLanguage(Ref<System::String> key);
    Ref<Game::LanguageTable> get_CurrentTable() const { return currentTable; }
    Ref<System::String> get_CurrentKey() const { return currentKey; }
    // Keeps the table under its lower-cased language key; a second table of a key is refused with
    // an error naming it, and the first stays.
    void AddTable(Ref<Game::LanguageTable> table);
    MIREL_METHOD(LoadAll)
    MIREL_METHOD(Load)
    MIREL_METHOD(SetLanguage)
    MIREL_METHOD(GetLanguage)
    MIREL_METHOD(get_CurrentTable)
    MIREL_METHOD(get_CurrentKey)
    MIREL_METHOD(AddTable)

    // Two steps: the empty set, then (once the framework has served it) LoadAll.
    Ref<DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Tarnwell
