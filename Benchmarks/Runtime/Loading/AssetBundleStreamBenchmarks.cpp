// A 32 MB LZ4 bundle (one text asset of random letters) arriving in 16 KB chunks: fed through
// a stream operation's FeedData and Finish into memory and loaded by its loading steps (mounted,
// its serialized file opened, its bundle object read and registered), against the archive
// converter alone fed the same chunks into memory. "ratio" = ours / converter. The bundle is
// built when the benchmark starts; unloading is not timed.
#include "Benchmarks/BenchmarkCompare.h"
#include "Runtime/AssetBundles/AssetBundle.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Files/Archive/ArchiveStorageConverter.h"
#include "Runtime/Files/Compression/Compressor.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Loading/AssetBundleLoadFromStreamAsyncOperation.h"
#include "Runtime/Loading/PreloadManager.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Player/RegisterAllClasses.h"
#include "Runtime/Player/UnloadResourceFile.h"
#include "Tools/ContentBuilder/ContentBuilder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace
{
// One asset of 32 MiB, fed in 16 KiB pieces, means at least 2,000 or so FeedData calls a round
// while the compressed archive stays near its raw size.
constexpr size_t kTextBytes = 32 * 1024 * 1024;
constexpr size_t kChunk = 16 * 1024;

// Runs its set-up once per process and returns at once on later calls, because the benchmark
// function can be entered again, for example when repetitions are requested.
void StartEngine()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    RegisterAllClasses();
    InitializeClassRegistry();
    FillManagerClassIds();
    if (GetMessageHandler() == nullptr)
        MessageRegistry::Initialize();
    GetMessageHandler()->BuildTables();
    RunClassInitCallbacks();
    CreatePersistentManager();
    CreateFileSystem();
    // The memory file system stays acquired for the rest of the process, so the reference's mem:/
    // output path can be used in every round.
    GetFileSystem().AcquireMemoryFileSystem();
}

// Returns the finished archive's bytes, or an empty vector when the folder, the build, the write
// or the read fails; the caller tests for empty. The fixed seed gives the same text on each run.
std::vector<uint8_t> BuildBundle()
{
    std::mt19937 random(11);
    // Random letters: LZ4 gains little on them, so the archive stays close to 32 MB.
    std::string text(kTextBytes, ' ');
    // Only lower-case letters are drawn, so the text can be spliced into the JSON string below
    // without escaping.
    for (char& letter : text)
        letter = char('a' + random() % 26);
    // The second source packs the first by name: "bench-assets" must read the same in both
    // entries.
    const std::vector<ContentSource> sources = {
        {"cab", "bench-assets",
         R"({"bundle": {"name": "bench", "assets": {"assets/text.txt": "Text"}},
             "objects": [{"name": "Text", "class": "TextAsset", "fields": {"m_Script": ")" + text + R"("}}]})"},
        {"archive", "bench.bundle", R"({"archive": {"files": ["bench-assets"], "compression": "lz4"}})"},
    };
    // mkdtemp overwrites the X characters in place, so this has to be a writable array. The
    // returned folder points into it, or is null on failure.
    char pattern[] = "/tmp/mirel-stream-bench-XXXXXX";
    const char* folder = mkdtemp(pattern);
    std::vector<uint8_t> bytes;
    BuiltContent built;
    std::string error;
    // The conditions short-circuit: nothing is written unless the build succeeded, and bytes stays
    // empty otherwise.
    if (folder != nullptr && BuildContent(sources, built, error) && WriteBuiltContent(built, folder, error))
    {
        std::ifstream stream(std::string(folder) + "/bench.bundle", std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    }
    // The folder is removed after a failed build too, so a run leaves nothing behind in /tmp.
    if (folder != nullptr)
        std::filesystem::remove_all(folder);
    return bytes;
}

// The converter's own listener for the reference: the same output choice as the operation's
// in-memory road.
class MemoryListener : public IArchiveStorageConverterListener
{
public:
    // The converter calls this back once it has the header, and the result of StartConversion is
    // passed straight on. The target lies under mem:/stream-bench, the folder deleted after each
    // round.
    bool OnHeaderRead(ArchiveStorageConverter& converter, ArchiveStorageReader&) override
    {
        return converter.StartConversion(core::string("mem:/stream-bench/__data"), kCompressionLz4, 131072);
    }
    bool OnDirectoryRead(ArchiveStorageConverter&, ArchiveStorageReader&) override { return true; }
};

void StreamedBundleIntoMemory(benchmark::State& state)
{
    StartEngine();
    const std::vector<uint8_t> bundle = BuildBundle();
    if (bundle.empty())
    {
        state.SkipWithError("the bundle could not be built");
        return;
    }
    // A round counts the archive's bytes, not the text's, so the throughput refers to the data as
    // it arrives.
    BenchmarkComparison comparison(
        state, {.ours = "stream_operation", .reference = "converter", .unitsPerRound = double(bundle.size()),
                .unit = BenchmarkUnit::kGigabytesPerSecond});
    for (auto _ : state)
    {
        // Declared outside the timed lambda because the lookup and the releases after the clock
        // stops still need it.
        AssetBundleLoadFromStreamAsyncOperation* operation = nullptr;
        comparison.TimeOurs([&] {
            operation = new AssetBundleLoadFromStreamAsyncOperation(core::string("bench"));
            operation->SetConverterOption(true);
            // The last piece is cut to what remains: 40,000 bytes would go in as 16,384, 16,384
            // and 7,232.
            for (size_t at = 0; at < bundle.size(); at += kChunk)
                operation->FeedData(bundle.data() + at, std::min(kChunk, bundle.size() - at));
            // After a failed Finish nothing is queued, and the null check on the loaded bundle
            // ends the run.
            if (operation->Finish())
            {
                GetPreloadManager().QueueOperation(*operation);
                GetPreloadManager().WaitForAllOperations();
            }
        });
        auto* loaded = dynamic_cast<AssetBundle*>(FindObjectInInstanceIDMap(operation->GetAssetBundleInstanceID()));
        if (loaded == nullptr)
        {
            state.SkipWithError("the bundle did not load");
            operation->Release();
            operation->Release();
            break;
        }
        // The resource file is unloaded through the bundle object, so this must come before the
        // object is destroyed. Both happen between the two timed parts.
        UnloadResourceFile(*loaded, true);
        DestroySingleObject(loaded);
        operation->Release();
        operation->Release();

        comparison.TimeReference([&] {
            // The listener is declared first so that it outlives the converter holding its
            // address. Both end with the lambda, which puts their destruction inside the timed
            // part.
            MemoryListener listener;
            ArchiveStorageConverter converter(&listener, true);
            for (size_t at = 0; at < bundle.size(); at += kChunk)
                converter.AddData(bundle.data() + at, std::min(kChunk, bundle.size() - at));
            uint32_t crc = 0;
            benchmark::DoNotOptimize(converter.Finish(&crc));
        });
        // Clears the converter's output outside the clock, so the next round does not start with
        // the previous file in place.
        DeleteFileOrDirectory("mem:/stream-bench");
    }
    comparison.Report();
    state.counters["bundle_MB"] = double(bundle.size()) / (1024.0 * 1024.0);
}
} // namespace

// The count is fixed at 24 rounds, so the library does not search for one; a round takes the whole
// bundle through both sides.
BENCHMARK(StreamedBundleIntoMemory)->Unit(benchmark::kMillisecond)->Iterations(24);
