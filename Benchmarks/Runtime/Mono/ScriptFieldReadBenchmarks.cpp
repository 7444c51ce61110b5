// The binary read of a script object of fifty fields through its class's cached command list,
// against the engine's templated Transfer of a native class with the same fields, over the same
// bytes; "ratio" = script read / native read. The script side makes a new managed string for its
// string field on every read, as the read must; the native side reuses its string's buffer.
// Then the binary write of that object against the native class's templated write, and its
// byte-swapped read (its list built for every read) against its binary read with the cached list,
// and the type tree of its fields (built when a file with type trees loads or is written) against
// its binary write. Last, the converting read of the object through a stored tree in which one field
// was renamed (its former name registered for the read) and one retyped, against its binary read;
// both with the cached lists, so no list is built while they run.
#include "Benchmarks/BenchmarkCompare.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Mono/ScriptComponents/MonoScriptCache.h"
#include "Runtime/Mono/Serialization/ScriptFieldTransfer.h"
#include "Runtime/Serialize/Caches/MemoryCacheReader.h"
#include "Runtime/Serialize/Caches/MemoryCacheWriter.h"
#include "Runtime/Serialize/RenameRegistry.h"
#include "Runtime/Serialize/ConversionFunctions.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeConvertingRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeBuildTransfer.h"
#include "Tests/Runtime/Mono/ScriptFieldTestScripts.h"
#include "Tests/Runtime/Mono/StoredBytes.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

namespace
{
constexpr int kReadsPerRound = 1000;

// The script's fields as a native class stores them.
struct NativeFifty
{
    int32_t i[10];
    float f[10];
    uint8_t b[5];
    int16_t s[5];
    int64_t l[5];
    double d[5];
    Vector3f v[5];
    Quaternionf q[2];
    ColorRGBAf c[2];
    core::string name;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        for (int32_t& value : i)
            transfer.Transfer(value, "i");
        for (float& value : f)
            transfer.Transfer(value, "f");
        for (uint8_t& value : b)
        {
            transfer.Transfer(value, "b");
            transfer.Align();
        }
        for (int16_t& value : s)
        {
            transfer.Transfer(value, "s");
            transfer.Align();
        }
        for (int64_t& value : l)
            transfer.Transfer(value, "l");
        for (double& value : d)
            transfer.Transfer(value, "d");
        for (Vector3f& value : v)
        {
            transfer.Transfer(value.x, "x");
            transfer.Transfer(value.y, "y");
            transfer.Transfer(value.z, "z");
        }
        for (Quaternionf& value : q)
        {
            transfer.Transfer(value.x, "x");
            transfer.Transfer(value.y, "y");
            transfer.Transfer(value.z, "z");
            transfer.Transfer(value.w, "w");
        }
        for (ColorRGBAf& value : c)
        {
            transfer.Transfer(value.r, "r");
            transfer.Transfer(value.g, "g");
            transfer.Transfer(value.b, "b");
            transfer.Transfer(value.a, "a");
        }
        transfer.Transfer(name, "name");
    }
};

StoredBytes FiftyFieldBytes(bool bigEndian = false)
{
    StoredBytes bytes(bigEndian);
    for (int n = 0; n < 10; ++n)
        bytes.I32(n);
    for (int n = 0; n < 10; ++n)
        bytes.F32(float(n) * 0.5f);
    for (int n = 0; n < 5; ++n)
        bytes.Small(uint8_t(n));
    for (int n = 0; n < 5; ++n)
        bytes.Small(int16_t(-n));
    for (int n = 0; n < 5; ++n)
        bytes.Value(int64_t(n) << 33);
    for (int n = 0; n < 5; ++n)
        bytes.Value(double(n) * 0.25);
    for (int n = 0; n < 5; ++n)
        bytes.Floats({1, 2, float(n)});
    for (int n = 0; n < 2; ++n)
        bytes.Floats({0, 0, 0, 1});
    for (int n = 0; n < 2; ++n)
        bytes.Floats({1, 0.5f, 0.25f, 1});
    return bytes.String("girder");
}

// The benchmark's script object and its class's record.
struct FiftyFieldsScript
{
    FiftyFieldsScript()
    {
        StartScriptFieldTestRuntime();
        klass = FieldTestGame::FiftyFields::StaticClass();
        record = AcquireScriptCache(klass, false, nullptr);
        object = Mirel::ScriptRuntime::New<FieldTestGame::FiftyFields>();
    }
    ~FiftyFieldsScript() { record->Release(); }
    FiftyFieldsScript(const FiftyFieldsScript&) = delete;
    FiftyFieldsScript& operator=(const FiftyFieldsScript&) = delete;

    RuntimeClass* klass = nullptr;
    MonoScriptCache* record = nullptr;
    Mirel::ScriptRuntime::Ref<FieldTestGame::FiftyFields> object;
};

template <class Transfer>
void ReadScriptFieldRound(const StoredBytes& bytes, MemoryCacheReader& source, FieldTestGame::FiftyFields* object,
                          RuntimeClass* klass, MonoScriptCache* record)
{
    for (int n = 0; n < kReadsPerRound; ++n)
    {
        Transfer transfer(kNoTransferOptions, kMemDefault);
        transfer.Init(source, 0, bytes.Size());
        TransferScriptFields(transfer, object, klass, record);
    }
    benchmark::DoNotOptimize(object->i9);
}

void ScriptObjectOfFiftyFields(benchmark::State& state)
{
    const FiftyFieldsScript script;
    const StoredBytes bytes = FiftyFieldBytes();
    RuntimeClass* klass = script.klass;
    MonoScriptCache* record = script.record;
    FieldTestGame::FiftyFields* object = script.object.Get();
    NativeFifty native;
    MemoryCacheReader source(bytes.Bytes());

    CompareWithReference(
        state, {.ours = "script", .reference = "native", .unitsPerRound = kReadsPerRound},
        [&] {
            ReadScriptFieldRound<BinaryReadTransfer>(bytes, source, object, klass, record);
        },
        [&] {
            for (int n = 0; n < kReadsPerRound; ++n)
            {
                BinaryReadTransfer transfer(kNoTransferOptions, kMemDefault);
                transfer.Init(source, 0, bytes.Size());
                native.Transfer(transfer);
            }
            benchmark::DoNotOptimize(native.i[9]);
        });
}

void ScriptWriteOfFiftyFields(benchmark::State& state)
{
    const FiftyFieldsScript script;
    const StoredBytes bytes = FiftyFieldBytes();
    RuntimeClass* klass = script.klass;
    MonoScriptCache* record = script.record;
    FieldTestGame::FiftyFields* object = script.object.Get();
    NativeFifty native;
    {
        MemoryCacheReader source(bytes.Bytes());
        BinaryReadTransfer scriptRead(kNoTransferOptions, kMemDefault);
        scriptRead.Init(source, 0, bytes.Size());
        TransferScriptFields(scriptRead, object, klass, record);
        BinaryReadTransfer reference(kNoTransferOptions, kMemDefault);
        reference.Init(source, 0, bytes.Size());
        native.Transfer(reference);
    }
    // Unfinished writes leave the sink's blocks allocated, so that only the writes are timed.
    dynamic_array<uint8_t> out;

    CompareWithReference(
        state, {.ours = "script", .reference = "native", .unitsPerRound = kReadsPerRound},
        [&] {
            for (int n = 0; n < kReadsPerRound; ++n)
            {
                MemoryCacheWriter sink(out);
                BinaryWriteTransfer transfer;
                transfer.Begin(sink);
                TransferScriptFields(transfer, object, klass, record);
            }
            benchmark::DoNotOptimize(out.data());
        },
        [&] {
            for (int n = 0; n < kReadsPerRound; ++n)
            {
                MemoryCacheWriter sink(out);
                BinaryWriteTransfer transfer;
                transfer.Begin(sink);
                native.Transfer(transfer);
            }
            benchmark::DoNotOptimize(out.data());
        });
}

void ScriptSwappedReadOfFiftyFields(benchmark::State& state)
{
    const FiftyFieldsScript script;
    const StoredBytes bytes = FiftyFieldBytes();
    const StoredBytes swappedBytes = FiftyFieldBytes(true);
    MemoryCacheReader source(bytes.Bytes());
    MemoryCacheReader swappedSource(swappedBytes.Bytes());

    CompareWithReference(
        state, {.ours = "swapped", .reference = "cached", .unitsPerRound = kReadsPerRound},
        [&] {
            ReadScriptFieldRound<SwappedBinaryReadTransfer>(swappedBytes, swappedSource, script.object.Get(),
                                                            script.klass, script.record);
        },
        [&] {
            ReadScriptFieldRound<BinaryReadTransfer>(bytes, source, script.object.Get(), script.klass,
                                                     script.record);
        });
}
void ScriptTypeTreeOfFiftyFields(benchmark::State& state)
{
    const FiftyFieldsScript script;
    FieldTestGame::FiftyFields* object = script.object.Get();
    dynamic_array<uint8_t> out;
    // A tree keeps its storage when it is reset, as the writer's sink keeps its blocks.
    TypeTree tree;

    CompareWithReference(
        state, {.ours = "tree", .reference = "write", .unitsPerRound = kReadsPerRound},
        [&] {
            for (int n = 0; n < kReadsPerRound; ++n)
            {
                tree.Reset();
                TypeTreeBuildTransfer transfer(tree, kNoTransferOptions);
                transfer.BeginTransfer("Base", "MonoBehaviour", nullptr, kNoTransferFlags);
                TransferScriptFields(transfer, object, script.klass, script.record);
                transfer.EndTransfer();
            }
            benchmark::DoNotOptimize(tree.GetNodeCount());
        },
        [&] {
            for (int n = 0; n < kReadsPerRound; ++n)
            {
                MemoryCacheWriter sink(out);
                BinaryWriteTransfer transfer;
                transfer.Begin(sink);
                TransferScriptFields(transfer, object, script.klass, script.record);
            }
            benchmark::DoNotOptimize(out.data());
        });
}
} // namespace

void ScriptConvertingReadOfFiftyFields(benchmark::State& state)
{
    const FiftyFieldsScript script;
    const StoredBytes bytes = FiftyFieldBytes();
    MemoryCacheReader source(bytes.Bytes());
    if (FindConversion("int", "float") == nullptr)
        RegisterPrimitiveConversions();

    // The stored tree of the script's fields, with "i0" stored under its former name "first" and
    // "f0" stored as an "int".
    TypeTree tree;
    {
        TypeTreeBuildTransfer transfer(tree, kNoTransferOptions);
        transfer.BeginTransfer("Base", "MonoBehaviour", nullptr, kNoTransferFlags);
        TransferScriptFields(transfer, script.object.Get(), script.klass, script.record);
        transfer.EndTransfer();
    }
    for (TypeTreeIterator child = tree.Root().FirstChild(); child; child = child.NextSibling())
    {
        if (std::strcmp(child.GetName(), "i0") == 0)
            tree.SetName(child, "first");
        else if (std::strcmp(child.GetName(), "f0") == 0)
            tree.SetType(child, "int");
    }
    FieldRenames renames;
    renames.Add("FiftyFields", "first", "i0");
    const char* className = ScriptingClassGetName(script.klass);

    CompareWithReference(
        state, {.ours = "converting", .reference = "binary", .unitsPerRound = kReadsPerRound},
        [&] {
            for (int n = 0; n < kReadsPerRound; ++n)
            {
                TypeTreeConvertingRead transfer(kNoTransferOptions, kMemDefault);
                transfer.Init(source, 0, bytes.Size(), tree.Root());
                transfer.SetPerReadRenames(&renames);
                ConversionFunction conversion;
                transfer.BeginTransfer("Base", className, &conversion, kAcceptAnyTypeNameMetaFlag);
                TransferScriptFields(transfer, script.object.Get(), script.klass, script.record);
                transfer.EndTransfer();
            }
            benchmark::DoNotOptimize(script.object->i9);
        },
        [&] {
            ReadScriptFieldRound<BinaryReadTransfer>(bytes, source, script.object.Get(), script.klass,
                                                     script.record);
        });
}

BENCHMARK(ScriptObjectOfFiftyFields);
BENCHMARK(ScriptWriteOfFiftyFields);
BENCHMARK(ScriptSwappedReadOfFiftyFields);
BENCHMARK(ScriptTypeTreeOfFiftyFields);
BENCHMARK(ScriptConvertingReadOfFiftyFields);
