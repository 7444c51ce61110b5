#pragma once

// What every fuzz target shares: the start-up that libFuzzer and the corpus replay both run, a log
// that prints nothing, a check whose failure is a finding, the split of an input into the bytes
// that choose what a target does and the bytes it reads, and the reads an engine object's stored
// bytes go through when files load.
//
//   extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
//   {
//       fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
//       fuzz::StartEngineClasses(); // targets that make engine objects
//       return 0;
//   }
//
//   extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
//   {
//       uint8_t selector = 0;
//       if (!fuzz::TakeLeading(data, size, selector))
//           return 0;
//       const dynamic_array<uint8_t> input = fuzz::CopyInput(data, size);
//       ...
//       fuzz::RequireFits(manager.GetAxes().size(), InputAxis::kMinimumStoredSize, input.size());
//       return 0;
//   }
//
// Everything here is inline: the targets of the platform layers include it without linking the
// engine's classes.
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Initialization/CommandLine.h"
#include "Runtime/Core/Initialization/RuntimeInitialize.h"
#include "Runtime/Player/RegisterAllClasses.h"
#include "Runtime/Player/RuntimeModules.h"
#include "Runtime/Serialize/Caches/MemoryCacheReader.h"
#include "Runtime/Serialize/TypeTrees/TypeTree.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fuzz
{
enum LogOutput
{
    kLogPrinted,
    // Bad input is what a fuzzer feeds, and the engine reports each case of it: printing those
    // lines would cost more than the reads they describe.
    kQuietLog,
};

// A log print hook that drops every line.
inline int DropPrint(int, const char*, va_list)
{
    return 0;
}

// Keeps the command line and starts the runtime the way the player does. The replay program runs
// it for the targets that have no set-up of their own.
inline void StartRuntime(int* argc, char*** argv, LogOutput log)
{
    SetupCommandLine(*argc, *argv);
    RegisterRuntimeModules();
    RuntimeInitialize();
    if (log == kQuietLog)
        SetLogPrintHook(&DropPrint);
}

// The engine's classes and messages in the player's start-up order, for targets that make engine
// objects: the list, the registry, the message table, the class callbacks, the message matrix.
inline void StartEngineClasses()
{
    RegisterAllClasses();
    InitializeClassRegistry();
    MessageRegistry::Initialize();
    RunClassInitCallbacks();
    GetMessageHandler()->BuildTables();
}

// A violated invariant is a finding: say where, and abort so the fuzzer keeps the input.
inline void Require(bool condition, const char* file = __builtin_FILE(), int line = __builtin_LINE())
{
    if (!condition)
    {
        std::fprintf(stderr, "Invariant broken at %s:%d\n", file, line);
        std::abort();
    }
}

// Two writes of what must be the same stored data wrote the same bytes. Bytes are compared rather
// than fields: a stored NaN never equals itself.
inline void RequireSameBytes(const dynamic_array<uint8_t>& written, const dynamic_array<uint8_t>& rewritten,
                             const char* file = __builtin_FILE(), int line = __builtin_LINE())
{
    Require(rewritten.size() == written.size() &&
                (written.empty() || std::memcmp(rewritten.data(), written.data(), written.size()) == 0),
            file, line);
}

// A list read from the input may not outgrow it: `count` entries of at least `bytesEach` stored
// bytes each fit in `inputSize` bytes.
inline void RequireFits(size_t count, size_t bytesEach, size_t inputSize, const char* file = __builtin_FILE(),
                        int line = __builtin_LINE())
{
    Require(count <= inputSize / bytesEach, file, line);
}

// Splits the first bytes off the input: they choose what the target does with the rest. False, and
// nothing split, when the input is shorter.
template <size_t N>
bool TakeLeading(const uint8_t*& data, size_t& size, uint8_t (&leading)[N])
{
    if (size < N)
        return false;
    std::memcpy(leading, data, N);
    data += N;
    size -= N;
    return true;
}

inline bool TakeLeading(const uint8_t*& data, size_t& size, uint8_t& leading)
{
    uint8_t bytes[1];
    if (!TakeLeading(data, size, bytes))
        return false;
    leading = bytes[0];
    return true;
}

// The input as the engine's readers take it: a copy of exactly its size, so that a read past the
// end is caught by the sanitizers.
inline dynamic_array<uint8_t> CopyInput(const uint8_t* data, size_t size)
{
    dynamic_array<uint8_t> input;
    input.assign(data, data + size);
    return input;
}

enum StoredReadKind
{
    kBinaryRead = 0,
    kSwappedRead = 1,
    kConvertingRead = 2, // through a stored tree, from the class's defaults
};

// Reads the object natively or byte-swapped from the whole input; what it allocates takes `label`.
// False when the read flagged the stream as corrupted.
template <bool kSwap, class T>
bool ReadStoredBinary(T& object, const dynamic_array<uint8_t>& input, MemoryLabel label = kMemDefault)
{
    MemoryCacheReader source(input);
    StreamedBinaryRead<kSwap> transfer(kNoTransferOptions, label);
    transfer.Init(source, 0, input.size());
    if constexpr (kSwap)
        static_cast<Object&>(object).TransferReadSwapped(transfer);
    else
        static_cast<Object&>(object).TransferRead(transfer);
    return !transfer.IsCorrupted();
}

// Reads the object from the whole input in the given kind; the converting read goes through `tree`.
template <class T>
void ReadStored(T& object, const dynamic_array<uint8_t>& input, int kind, const TypeTree& tree)
{
    if (kind == kBinaryRead)
    {
        ReadStoredBinary<false>(object, input);
    }
    else if (kind == kSwappedRead)
    {
        ReadStoredBinary<true>(object, input);
    }
    else
    {
        object.ResetToDefaults();
        MemoryCacheReader source(input);
        TypeTreeConvertingRead transfer(kNoTransferOptions, kMemDefault);
        transfer.Init(source, 0, input.size(), tree.Root());
        static_cast<Object&>(object).TransferSafeRead(transfer);
    }
}
} // namespace fuzz
