/*
 * Fills the typed row lists from CSV text assets. DeclareDependencies returns a coroutine whose
 * second step runs LoadTables; that passes each table to LoadCsv with a handler that builds rows,
 * and ReadCsv drives the reader. Failures travel up as managed exceptions and stop at LoadCsv, so
 * one table cannot keep the next from loading. The flag for test levels is shared by all loaders
 * and is read while the tables load.
 */
#include "Game/Framework/Utilities/Data/CsvTableLoader.h"

#include "Game/Framework/Utilities/Text/StringHelpers.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "Platform/ScriptRuntime/ManagedException.h"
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

// The loader is taken by value so that the coroutine's frame holds its own reference: the code
// after the yield runs only when the enumerator is advanced again, after DeclareDependencies has
// returned.
Ref<System::Collections::IEnumerator> DeclareThenLoad(Ref<CsvTableLoader> loader)
{
    co_yield InjectableBehaviour::AsRoutineStep(InjectableBehaviour::Empty());
    loader->LoadTables();
}

bool& TestLevelsFlag()
{
    static bool included = false;
    return included;
}

// One row type's handler: each record becomes a row appended to the list.
template <class Row>
Ref<CsvRowHandler> AppendTo(Ref<System::Collections::Generic::List<Ref<Row>>> rows)
{
    // The row is constructed before Add is called, so a record whose constructor raises leaves
    // nothing in the list. The list is captured by value, as the handler outlives this call.
    return CsvRowHandler::FromLambda([rows](Ref<CsvReader> reader) { rows->Add(SR::New<Row>(reader)); });
}
} // namespace

Ref<DependencySet> CsvTableLoader::DeclareDependencies()
{
    return Ref<DependencySet>(SR::MakeEnumerable<&DeclareThenLoad>(Ref<CsvTableLoader>(this)).GetObject());
}

void CsvTableLoader::ReadCsv(Ref<ByteArray> bytes, Ref<CsvRowHandler> handler)
{
    Ref<CsvReader> reader = CsvReader::FromUtf8(bytes);
    if (!reader->ReadHeader())
        return;
    // The handler gets the same reader each time and must take what it needs during the call,
    // since the next Read replaces the fields.
    while (reader->Read())
        handler->Invoke(reader);
}

void CsvTableLoader::LoadCsv(Ref<MirelEngine::TextAsset> asset, Ref<CsvRowHandler> handler)
{
    // Kept for the catch block, which may ask the asset for its name only if it is there. Raising
    // inside the try sends a missing asset through the same log message.
    const bool present = MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>(asset.Get()));
    try
    {
        if (!present)
            SR::Raise<System::NullReferenceException>("The CSV table's text asset is missing.");
        ReadCsv(asset->get_bytes(), handler);
    }
    catch (const SR::ManagedException& raised)
    {
        Ref<System::String> name = present ? asset->get_name() : Ref<System::String>(System::String::Empty());
        MirelEngine::Debug::DebugLogErrorMessage(Ref<System::Object>(
            System::String::Concat(Literal("Failed to read the CSV table "), StringHelpers::Quote(name),
                                   Literal(": "), Ref<System::Exception>(raised.GetException())->get_Message())
                .Get()));
    }
}

void CsvTableLoader::SetTestLevelsIncluded(bool included)
{
    TestLevelsFlag() = included;
}

bool CsvTableLoader::TestLevelsIncluded()
{
    return TestLevelsFlag();
}

void CsvTableLoader::LoadTables()
{
    // New lists on each call keep a second load from appending the rows twice. All exist before
    // the first table is read, so a failed table leaves an empty or partial list, not a null one.
    levelRowsA = LevelRowAList::New();
    levelRowsB = LevelRowBList::New();
    vehicleDamageRows = VehicleDamageList::New();
    uiTextRows = UiTextList::New();
    priceRows = PriceList::New();
    gameFlowPriceRows = GameFlowPriceList::New();
    tutorialRows = TutorialScriptList::New();
    scaledValueRecords = ScaledValueList::New();
    LoadCsv(levelTableA, AppendTo<Game::LevelRowA>(levelRowsA));
    LoadCsv(levelTableB, AppendTo<Game::LevelRowB>(levelRowsB));
    if (TestLevelsIncluded())
    {
        LoadCsv(testLevelTableA, AppendTo<Game::LevelRowA>(levelRowsA));
        LoadCsv(testLevelTableB, AppendTo<Game::LevelRowB>(levelRowsB));
    }
    LoadCsv(vehicleDamageTable, AppendTo<Game::VehicleDamageRow>(vehicleDamageRows));
    LoadCsv(uiTextTable, AppendTo<Game::UiTextRow>(uiTextRows));
    LoadCsv(priceTable, AppendTo<Game::PriceRow>(priceRows));
    LoadCsv(gameFlowPriceTable, AppendTo<Game::GameFlowPriceRow>(gameFlowPriceRows));
    // LoadCsv would log a missing asset as an error; testing first lets an optional table be
    // absent silently.
    if (MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>(tutorialTable.Get())))
        LoadCsv(tutorialTable, AppendTo<Game::TutorialScriptRow>(tutorialRows));
    if (MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>(scaledValueTable.Get())))
        LoadCsv(scaledValueTable, AppendTo<Game::ScaledValueRecord>(scaledValueRecords));
}

} // namespace Tarnwell
