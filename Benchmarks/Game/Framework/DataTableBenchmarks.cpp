// The start-up's data tables: a language table of 5,000 rows parsed into its entries and six CSV
// tables of 1,000 records read into their rows (the five row types the loader builds and, for the
// user-interface table, its eight text fields by header name), all from their UTF-8 bytes. The
// reference is the naive split of the same bytes: decoded, split at line feeds, each line split at
// its separator, every piece a string. The figure is the ratio (ours over the split), asked to stay
// at or below 3.
#include "Benchmarks/BenchmarkCompare.h"
#include "Benchmarks/ScriptAPI/ScriptAPIBenchmarkProcess.h"
#include "Game/Framework/FrameworkClasses.h"
#include "Game/Framework/Localization/LanguageTable.h"
#include "Game/Framework/Utilities/Data/CsvTableLoader.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{
namespace SR = Mirel::ScriptRuntime;
using SR::Ref;
using Tarnwell::CsvReader;
using Tarnwell::CsvRowHandler;
using Tarnwell::CsvTableLoader;

// GetFixture builds the inputs once, as text and as managed byte arrays, and both sides of the
// comparison read those same arrays. LoadOurs runs the real loaders and returns how many rows
// arrived; LoadNaive cuts the same bytes up and returns a count of pieces. BM_LoadDataTables
// checks the first count once and then hands both functions to CompareWithReference. The fixture
// has to come first, because it starts the script process in which the managed arrays, strings and
// lists are made.
constexpr int kLanguageRows = 5000;
constexpr int kCsvRecords = 1000;

void RegisterBenchmarkAssembly(SR::AssemblyImage* image)
{
    Tarnwell::RegisterFrameworkClasses(image);
}

std::string N(int i)
{
    return std::to_string(i);
}

// The header and each record end in CR LF, the last one included, so 1,000 records hold 1,001 line
// feeds. The record argument is a plain function pointer, so a lambda passed here cannot capture
// and must build its line from i alone.
std::string Table(const std::string& header, int records, std::string (*record)(int))
{
    std::string text = header + "\r\n";
    for (int i = 0; i < records; ++i)
        text += record(i) + "\r\n";
    return text;
}

struct Fixture
{
    std::string language;
    std::vector<std::string> tables;
    // LoadOurs picks these by number: 0 and 1 are the two level tables, 2 the vehicle damage, 3
    // the user-interface texts, 4 and 5 the two price tables. A table pushed in between shifts
    // every reader after it.
    std::vector<Ref<CsvReader::ByteArray>> tableBytes;
    Ref<CsvReader::ByteArray> languageBytes;
};

// The text is copied byte for byte, with no terminator added, so a reader has to take the length
// from the array.
Ref<CsvReader::ByteArray> Bytes(const std::string& text)
{
    Ref<CsvReader::ByteArray> bytes = CsvReader::ByteArray::New(static_cast<int32_t>(text.size()));
    for (size_t i = 0; i < text.size(); ++i)
        (*bytes)[static_cast<int32_t>(i)] = static_cast<uint8_t>(text[i]);
    // Held by a handle for the life of the process.
    SR::RuntimeApiGCHandleNew(bytes.Get(), false);
    return bytes;
}

Fixture& GetFixture()
{
    // The initialiser runs on the first call only, so a caller that fetches the fixture before
    // timing keeps all this work out of its figures.
    static Fixture fixture = [] {
        Fixture f;
        // The runtime has to be up before Bytes allocates its first managed array below.
        StartScriptAPIBenchmarkProcess("Data Table Benchmarks", "DataTableBenchmarks.dll", &RegisterBenchmarkAssembly);
        // Each row has a key of its own, so the expected number of entries is simply the number of
        // rows.
        for (int i = 0; i < kLanguageRows; ++i)
            f.language += "Key_" + N(i) + "\t\"Text number " + N(i) + " with a few more words\"\r\n";
        // Record 9 becomes "Level 9,2,9,450": the world is 9 % 7 and the budget 9 * 50.
        f.tables.push_back(Table("Id,World,Index,Budget", kCsvRecords,
                                 [](int i) { return "Level " + N(i) + "," + N(i % 7) + "," + N(i) + "," + N(i * 50); }));
        f.tables.push_back(Table(
            "Id,World,Scene,Theme,Basic,Reinforced,Cable,Budget,ScoreGoal,FrontFlips,BackFlips,Stars,PresetBridge,"
            "StartsDriving,AlternateStart",
            kCsvRecords, [](int i) {
                // Fifteen fields to match the header. The second is quoted because it holds a
                // comma, which a CSV reader must keep inside the field, and the truth values come
                // in several spellings (true, FALSE, True) as well as 1.
                return "L" + N(i) + ",\"The bay, part " + N(i) + "\",level" + N(i) + ",truck,true,false,0," + N(i * 50) +
                       ",1,2,3,60,1,FALSE,True";
            }));
        f.tables.push_back(Table("Vehicle,Morph", kCsvRecords, [](int i) { return "truck" + N(i) + ",dent" + N(i); }));
        // The Label field holds doubled quotes, which CSV reads as one each, so its value is Play
        // "now".
        f.tables.push_back(Table("Key,Screen,Label,Hint,Font,Size,Colour,Style", kCsvRecords, [](int i) {
            return "ui_" + N(i) + ",menu,\"Play \"\"now\"\"\",Tap to play,Bold,large,white,plain";
        }));
        f.tables.push_back(Table("Product,Price", kCsvRecords, [](int i) { return "product" + N(i) + "," + N(99 + i); }));
        f.tables.push_back(Table("Item,Price", kCsvRecords, [](int i) { return "item" + N(i) + "," + N(199 + i); }));
        f.languageBytes = Bytes(f.language);
        for (const std::string& table : f.tables)
            f.tableBytes.push_back(Bytes(table));
        return f;
    }();
    return fixture;
}

Ref<System::String> Decode(const Ref<CsvReader::ByteArray>& bytes)
{
    return Ref<System::String>(
        System::String::New(reinterpret_cast<const char*>(bytes->Data()), static_cast<size_t>(bytes->GetLength())));
}

// The lambda captures the list reference by value, so the handler and its caller share one list,
// and each call adds a row built from the reader it is given.
template <class Row>
Ref<CsvRowHandler> AppendTo(Ref<System::Collections::Generic::List<Ref<Row>>> rows)
{
    return CsvRowHandler::FromLambda([rows](Ref<CsvReader> reader) { rows->Add(SR::New<Row>(reader)); });
}

// The language table and the lists are made anew in each call, so the returned count is that of
// one load and does not grow from round to round. Whole tables give 5,000 + 6 * 1,000 = 11,000.
int64_t LoadOurs(Fixture& f)
{
    Ref<Game::LanguageTable> language =
        SR::New<Game::LanguageTable>(nullptr, Ref<System::String>(System::String::New("en")));
    // The language table takes text where ReadCsv takes bytes, so the decoding is part of our
    // measured time.
    language->Load(Decode(f.languageBytes));
    auto levelsA = System::Collections::Generic::List<Ref<Game::LevelRowA>>::New();
    auto levelsB = System::Collections::Generic::List<Ref<Game::LevelRowB>>::New();
    auto damage = System::Collections::Generic::List<Ref<Game::VehicleDamageRow>>::New();
    auto prices = System::Collections::Generic::List<Ref<Game::PriceRow>>::New();
    auto flowPrices = System::Collections::Generic::List<Ref<Game::GameFlowPriceRow>>::New();
    auto uiTexts = System::Collections::Generic::List<Ref<Game::UiTextRow>>::New();
    CsvTableLoader::ReadCsv(f.tableBytes[0], AppendTo<Game::LevelRowA>(levelsA));
    CsvTableLoader::ReadCsv(f.tableBytes[1], AppendTo<Game::LevelRowB>(levelsB));
    CsvTableLoader::ReadCsv(f.tableBytes[2], AppendTo<Game::VehicleDamageRow>(damage));
    CsvTableLoader::ReadCsv(f.tableBytes[3], AppendTo<Game::UiTextRow>(uiTexts));
    CsvTableLoader::ReadCsv(f.tableBytes[4], AppendTo<Game::PriceRow>(prices));
    CsvTableLoader::ReadCsv(f.tableBytes[5], AppendTo<Game::GameFlowPriceRow>(flowPrices));
    return language->entries->Count() + levelsA->Count() + levelsB->Count() + damage->Count() + uiTexts->Count() +
           prices->Count() + flowPrices->Count();
}

// Quotes mean nothing here: a field such as "The bay, part 3" is cut at its comma into two pieces.
// The count is returned so that the work has a result to hand on.
int64_t SplitNaively(const Ref<CsvReader::ByteArray>& bytes, char16_t separator)
{
    Ref<System::String::TextArray> lines = Decode(bytes)->Split(u'\n');
    int64_t pieces = 0;
    for (int32_t i = 0; i < lines->GetLength(); ++i)
        pieces += (*lines)[i]->Split(separator)->GetLength();
    return pieces;
}

int64_t LoadNaive(Fixture& f)
{
    int64_t pieces = SplitNaively(f.languageBytes, u'\t');
    for (const Ref<CsvReader::ByteArray>& table : f.tableBytes)
        pieces += SplitNaively(table, u',');
    return pieces;
}

void BM_LoadDataTables(benchmark::State& state)
{
    Fixture& f = GetFixture();
    // One check outside the timing: everything the tables hold arrives.
    if (LoadOurs(f) != kLanguageRows + 6 * kCsvRecords)
    {
        // SkipWithError only marks the run as failed and does not leave the function, hence the
        // return.
        state.SkipWithError("the tables did not load whole");
        return;
    }
    // One unit is one load of all seven tables. DoNotOptimize keeps the compiler from dropping a
    // result that nothing else reads.
    CompareWithReference(
        state, {.ours = "tables", .reference = "naive_split", .unitsPerRound = 1, .unit = BenchmarkUnit::kMilliseconds},
        [&] { benchmark::DoNotOptimize(LoadOurs(f)); }, [&] { benchmark::DoNotOptimize(LoadNaive(f)); });
}
BENCHMARK(BM_LoadDataTables)->Unit(benchmark::kMillisecond)->MinTime(2.0);
} // namespace
