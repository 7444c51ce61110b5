#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Framework/Tables/LevelTableRows.h"
#include "Game/Framework/Tables/PriceRow.h"
#include "Game/Framework/Tables/ScaledValueRecord.h"
#include "Game/Framework/Tables/TutorialScriptRow.h"
#include "Game/Framework/Tables/UiTextRow.h"
#include "Game/Framework/Tables/VehicleDamageRow.h"
#include "Game/Framework/Utilities/Data/CsvReader.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Assets/TextAsset.h"

// Reads the game's CSV data tables from text assets at start-up (after its empty dependency set
// was served) into lists of the row types that own them: the n-th asset feeds the n-th list. A
// table that fails is reported with its asset's name and the next is still read; rows read before
// the failure stay. ReadCsv is the framework's way to walk the records of a CSV asset. Main
// thread.
namespace Tarnwell
{

using CsvRowHandler = Mirel::ScriptRuntime::Delegate<void(Ref<CsvReader>)>;

class CsvTableLoader : public InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(CsvTableLoader, InjectableBehaviour, "Tarnwell", "CsvTableLoader")
    CsvTableLoader() : InjectableBehaviour() {}

    using LevelRowAList = System::Collections::Generic::List<Ref<Game::LevelRowA>>;
    using LevelRowBList = System::Collections::Generic::List<Ref<Game::LevelRowB>>;
    using VehicleDamageList = System::Collections::Generic::List<Ref<Game::VehicleDamageRow>>;
    using UiTextList = System::Collections::Generic::List<Ref<Game::UiTextRow>>;
    using PriceList = System::Collections::Generic::List<Ref<Game::PriceRow>>;
    using GameFlowPriceList = System::Collections::Generic::List<Ref<Game::GameFlowPriceRow>>;
    using TutorialScriptList = System::Collections::Generic::List<Ref<Game::TutorialScriptRow>>;
    using ScaledValueList = System::Collections::Generic::List<Ref<Game::ScaledValueRecord>>;
    using ByteArray = Mirel::ScriptRuntime::ManagedArray<uint8_t>;

    MIREL_FIELD(Ref<MirelEngine::TextAsset>, levelTableA);
    MIREL_FIELD(Ref<MirelEngine::TextAsset>, levelTableB);
    MIREL_FIELD(Ref<MirelEngine::TextAsset>, vehicleDamageTable);
    MIREL_FIELD(Ref<MirelEngine::TextAsset>, uiTextTable);
    MIREL_FIELD(Ref<MirelEngine::TextAsset>, priceTable);
    MIREL_FIELD(Ref<MirelEngine::TextAsset>, gameFlowPriceTable);
    // Optional: a scene without a tutorial has no script, and its list stays empty.
    MIREL_FIELD(Ref<MirelEngine::TextAsset>, tutorialTable);
    // Optional as well: the scaled-value records the record selectors read by position.
    MIREL_FIELD(Ref<MirelEngine::TextAsset>, scaledValueTable);
    // The test levels' world and level rows: read after the game's own tables, and only when the
    // test levels are asked for, so that a player's world list holds the game's worlds alone.
    MIREL_FIELD(Ref<MirelEngine::TextAsset>, testLevelTableA);
    MIREL_FIELD(Ref<MirelEngine::TextAsset>, testLevelTableB);
    MIREL_FIELD(Ref<LevelRowAList>, levelRowsA);
    MIREL_FIELD(Ref<LevelRowBList>, levelRowsB);
    MIREL_FIELD(Ref<VehicleDamageList>, vehicleDamageRows);
    MIREL_FIELD(Ref<UiTextList>, uiTextRows);
    MIREL_FIELD(Ref<PriceList>, priceRows);
    MIREL_FIELD(Ref<GameFlowPriceList>, gameFlowPriceRows);
    MIREL_FIELD(Ref<TutorialScriptList>, tutorialRows);
    MIREL_FIELD(Ref<ScaledValueList>, scaledValueRecords);

    // Reads the asset's bytes with ReadCsv; any failure, a missing asset included, is logged as an
    // error with the asset's name and the failure's message, and the caller goes on.
    static void LoadCsv(Ref<MirelEngine::TextAsset> asset, Ref<CsvRowHandler> handler);
    // Decodes the bytes as UTF-8, reads the header and calls the handler once per record, in file
    // order, with the reader on that record. Failures of the text or the handler propagate.
    static void ReadCsv(Ref<ByteArray> bytes, Ref<CsvRowHandler> handler);
    MIREL_METHOD(LoadCsv)
    MIREL_METHOD(ReadCsv)

    // Makes the lists and reads the tables in order.
    void LoadTables();
    MIREL_METHOD(LoadTables)

    // Whether the loaders that read their tables from now on add the test levels' rows: set by the
    // player's start on a named first scene and by tests, before the engine starts. Main thread.
    static void SetTestLevelsIncluded(bool included);
    static bool TestLevelsIncluded();

    // Two steps: the empty set, then (once the framework has served it) LoadTables.
    Ref<DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Tarnwell
