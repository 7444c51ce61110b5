#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Framework/Localization/LanguageTable.h"
#include "Platform/ScriptRuntime/ManagedDictionary.h"

// The game's localization: the language tables by their lower-cased language key, the current
// table and its key, and the lookup the localized texts show. Selecting a language tells the
// dependants (the localized texts refresh). A loader derives from it and fills the tables; the
// base's LoadLanguages, which every lookup runs first, is where it does so. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class LocalizationBase : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LocalizationBase, Tarnwell::InjectableBehaviour, "Game", "LocalizationBase")
    LocalizationBase() : InjectableBehaviour() {}

    using TableMap = System::Collections::Generic::Dictionary<Ref<System::String>, Ref<LanguageTable>>;

    MIREL_FIELD_F(Ref<TableMap>, tables, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<LanguageTable>, currentTable, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<System::String>, currentKey, Mirel::ScriptRuntime::kFieldPrivate);

    // Keeps the table under its lower-cased language key; a second table of a key is refused with
    // an error naming it, and the first stays.
    void AddTable(Ref<LanguageTable> table);
    // Makes the table of the key (found through GetLanguage) current, notifies the listeners and
    // answers true, or logs an error naming the key and answers false.
    virtual bool SetLanguage(Ref<System::String> key);
    // The table of the lower-cased key, or null.
    virtual Ref<LanguageTable> GetLanguage(Ref<System::String> key);
    // Fills the tables; the base has none to fill.
    virtual void LoadLanguages() {}
    // The current table's text of the key (trimmed and lower-cased as the tables keep keys); the
    // key itself when no language is selected or the table lacks it. Loads the languages first.
    virtual Ref<System::String> Translate(Ref<System::String> key);
    Ref<LanguageTable> get_CurrentTable() const { return currentTable; }
    Ref<System::String> get_CurrentKey() const { return currentKey; }
    MIREL_METHOD(AddTable)
    MIREL_METHOD(SetLanguage)
    MIREL_METHOD(GetLanguage)
    MIREL_METHOD(LoadLanguages)
    MIREL_METHOD(Translate)
    MIREL_METHOD(get_CurrentTable)
    MIREL_METHOD(get_CurrentKey)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game
