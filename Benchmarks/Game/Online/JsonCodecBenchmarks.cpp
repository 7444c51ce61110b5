// The game's general JSON codec on a 1 MB document of mixed values (objects of integers, doubles,
// texts with escapes, booleans, nulls and short lists), decoded from and encoded to a managed text,
// against nlohmann-json parsing and dumping the same text as UTF-8. Throughput in the document's
// bytes.
#include "Benchmarks/BenchmarkCompare.h"
#include "Benchmarks/ScriptAPI/ScriptAPIBenchmarkProcess.h"
#include "Game/GameAssembly.h"
#include "Game/Online/Json.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>

namespace
{
namespace SR = Mirel::ScriptRuntime;
using Game::Online::Json;
using SR::Ref;

// A lower bound of 1,048,576 bytes, not the exact size, so throughput is computed from the text's
// real length.
constexpr size_t kDocumentBytes = 1 << 20;

std::string MakeDocument()
{
    std::string text = "[";
    char entry[256];
    // The size is tested before each entry, so the last one runs past the limit by less than the
    // entry buffer's 256 bytes.
    for (int i = 0; text.size() < kDocumentBytes; ++i)
    {
        std::snprintf(entry, sizeof entry,
                      "%s{\"id\":%d,\"name\":\"span \\u00e9 %d \\\"deck\\\"\",\"load\":%.6g,\"open\":%s,"
                      "\"tags\":[\"steel\",\"wood\",%d],\"note\":null,\"offset\":-%d.25e-3}",
                      i == 0 ? "" : ",", i * 7919, i, 0.5 + i * 1.375, i % 3 == 0 ? "true" : "false", i % 17, i);
        text += entry;
    }
    return text + "]";
}

struct Fixture
{
    std::string text;
    Ref<System::String> managed;
    Ref<System::Object> decoded;
    nlohmann::json reference;
};

Fixture& GetFixture()
{
    // Built on the first call and shared by both benchmarks. The runtime has to be up before the
    // managed text is made, and that text before it is decoded.
    static Fixture* fixture = [] {
        StartScriptAPIBenchmarkProcess("Json Benchmarks");
        Game::RegisterGameAssembly();
        SR::RuntimeApiOpenAssembly(SR::RuntimeApiGetDomain(), Game::kGameAssemblyName);
        auto* made = new Fixture;
        made->text = MakeDocument();
        made->managed = Ref<System::String>(System::String::New(made->text.c_str(), made->text.size()));
        made->decoded = Json::Deserialize(made->managed);
        made->reference = nlohmann::json::parse(made->text);
        // The fixture sits on the native heap and is never deleted. These handles are never freed
        // either, keeping the text and the decoded tree alive between rounds.
        SR::RuntimeApiGCHandleNew(made->managed.Get(), true);
        SR::RuntimeApiGCHandleNew(made->decoded.Get(), true);
        return made;
    }();
    return *fixture;
}

void BM_JsonDecode(benchmark::State& state)
{
    Fixture& f = GetFixture();
    if (f.decoded.IsNull())
    {
        state.SkipWithError("the document did not decode");
        return;
    }
    // The parsed nlohmann tree is a temporary, so its destruction is timed too.
    CompareWithReference(
        state,
        {.ours = "json", .reference = "nlohmann", .unitsPerRound = double(f.text.size()),
         .unit = BenchmarkUnit::kGigabytesPerSecond},
        [&] { benchmark::DoNotOptimize(Json::Deserialize(f.managed).Get()); },
        [&] { benchmark::DoNotOptimize(nlohmann::json::parse(f.text)); });
}
BENCHMARK(BM_JsonDecode)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_JsonEncode(benchmark::State& state)
{
    Fixture& f = GetFixture();
    // The unit is still the source text's bytes, although dump() writes the é as two UTF-8 bytes
    // instead of six characters.
    CompareWithReference(
        state,
        {.ours = "json", .reference = "nlohmann", .unitsPerRound = double(f.text.size()),
         .unit = BenchmarkUnit::kGigabytesPerSecond},
        [&] { benchmark::DoNotOptimize(Json::Serialize(f.decoded).Get()); },
        [&] { benchmark::DoNotOptimize(f.reference.dump()); });
}
BENCHMARK(BM_JsonEncode)->Unit(benchmark::kMillisecond)->MinTime(2.0);
} // namespace
