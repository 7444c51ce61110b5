#pragma once

#include "Game/Framework/Localization/LanguageTable.h"
#include "Game/Framework/Localization/LocalizationService.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Assets/TextAsset.h"

// A localized-text service whose language tables come from text assets named in the scene, all
// loaded at once on first use: the second step of its declaration, or the first language switch
// or table lookup before that. Each asset's text is read by the language table's own parser. The
// load happens once: a missing entry or an entry without an asset raises NullReferenceException,
// which ends the load there and keeps the tables added before. It stands beside the language
// table loader, whose entries are skipped with an error instead. Main thread.
namespace Tarnwell
{

// One language of the scene's list: its name and the text asset that holds its table.
class LanguageTableAsset final : public System::Object
{
    MIREL_CLASS(LanguageTableAsset, System::Object, "Tarnwell", "LanguageTableAsset")
    MIREL_TYPE_FLAGS(Mirel::ScriptRuntime::kTypeSerializable)
    MIREL_FIELD(Ref<System::String>, languageName);
    MIREL_FIELD(Ref<MirelEngine::TextAsset>, asset);
};

class TextAssetLanguageTables : public Game::LocalizationService
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(TextAssetLanguageTables, Game::LocalizationService, "Tarnwell",
                                    "TextAssetLanguageTables")
    TextAssetLanguageTables() : LocalizationService() {}

    using AssetList = System::Collections::Generic::List<Ref<LanguageTableAsset>>;

    static constexpr const char* kNoTables = "TextAssetLanguageTables: no language tables are listed";

    MIREL_FIELD(Ref<AssetList>, tableAssets);
    MIREL_FIELD_F(bool, isLoaded, Mirel::ScriptRuntime::kFieldPrivate) = false;

    bool IsLoaded() const { return isLoaded; }
    MIREL_METHOD(IsLoaded)

    // Every listed table, once; marked loaded before the first is read, so a failure is not
    // retried. No entries logs kNoTables.
    void Load();
    // The same, under the name older scenes call.
    void LoadAll() { Load(); }
    // Parses the asset's text into a new table of the language and adds it; a language already
    // present (in any case) is refused with an error and the first table stays.
    void LoadTable(Ref<System::String> languageName, Ref<MirelEngine::TextAsset> asset);
    MIREL_METHOD_SIG(Load, void (TextAssetLanguageTables::*)())
    MIREL_METHOD(LoadAll)
    MIREL_METHOD_SIG(LoadTable, void (TextAssetLanguageTables::*)(Ref<System::String>, Ref<MirelEngine::TextAsset>))

    // The tables first, then the service's own switch and lookup.
    bool SetLanguage(Ref<System::String> language);
    Ref<Game::LanguageTable> FindTable(Ref<System::String> language);
    MIREL_METHOD(SetLanguage)
    MIREL_METHOD(FindTable)

    // The service's own language switch and table supply go through the tables first as well.
    bool Load(Ref<System::String> language) override { return SetLanguage(language); }
    Ref<Game::LanguageTable> LoadTable(Ref<System::String> language) override { return FindTable(language); }
    MIREL_METHOD_SIG(Load, bool (TextAssetLanguageTables::*)(Ref<System::String>))
    MIREL_METHOD_SIG(LoadTable, Ref<Game::LanguageTable> (TextAssetLanguageTables::*)(Ref<System::String>))

    // Two steps: the empty set, then Load.
    Ref<DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Tarnwell
