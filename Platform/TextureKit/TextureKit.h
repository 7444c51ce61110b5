#pragma once

// The texture kit: a linker that merges packaged texture graphs into one block of linked data, and
// an engine that computes a linked block's outputs. The procedural-material system drives both from
// its worker thread, one call per operation; every call answers 0 on success and a nonzero code
// otherwise. Two implementations stand behind this one interface: a recording fake whose answers a
// test scripts per call, and the CPU evaluator of our own graph package format.

#include <cstddef>
#include <cstdint>

namespace Mirel::TextureKit
{
// 0 on success; any other value is the failing call's own code.
using Code = uint32_t;
inline constexpr Code kOk = 0;

// Opaque objects of an implementation.
struct LinkerContext;
struct LinkerHandle;
struct EngineContext;
struct EngineHandle;

// The values a linker context is made with.
inline constexpr uint32_t kLinkerVersion = 65537;
inline constexpr uint32_t kLinkerOptions = 27;

// What collided when a pushed graph's UID was already taken by an earlier push.
enum class UidKind : uint32_t
{
    kOutput = 0,
    kInput = 1,
};
// The linker renumbers the later of two colliding UIDs and says so through this callback.
using UidCollisionCallback = void (*)(void* user, UidKind kind, uint32_t previousUid, uint32_t newUid);

// Output selection before a link: clearing (with UID 0) or adding one output.
enum class SelectMode : uint32_t
{
    kSelect = 1,
    kClear = 2,
};

// The mode an output format is applied with.
inline constexpr uint32_t kOutputFormatDerived = 2;

// One channel of a formatted output: where its values come from and, when the record's levels
// apply, the range [levelLow, levelHigh] the source's 0..1 is mapped onto.
struct ShuffleChannel
{
    uint32_t sourceUid = 0;
    uint32_t sourceChannel = 0;
    float levelLow = 0.0f;
    float levelHigh = 1.0f;
};
// The four channels in the order of the target format's channels, then whether the levels apply.
struct ShuffleRecord
{
    ShuffleChannel channels[4];
    uint32_t levelsApply = 0;
};
static_assert(sizeof(ShuffleRecord) == 68);

// The engine's processor and memory budget: one usage byte per core (kCoreMayRun or
// kCoreMayNotRun) at bytes 4..35, the memory budget in bytes as a u64 at bytes 72..79, zeros
// elsewhere.
struct BudgetRecord
{
    static constexpr uint8_t kCoreMayRun = 9;
    static constexpr uint8_t kCoreMayNotRun = 1;
    static constexpr size_t kCoreCount = 32;
    static constexpr size_t kCoresOffset = 4;
    static constexpr size_t kMemoryOffset = 72;

    uint8_t bytes[112] = {};
};
static_assert(sizeof(BudgetRecord) == 112);

// Set-input flags and push-output flags.
inline constexpr uint32_t kSetInputValue = 0;
inline constexpr uint32_t kSetInputHint = 2048;
inline constexpr uint32_t kPushOutputsRequest = 2;
inline constexpr uint32_t kPushOutputsHint = 2050;

// The engine's value types of inputs: 0..3 floats of 1..4 components; 4, 8, 9, 10 signed integers
// of 1..4 components; 5 an image; 6 and 7 cannot be set.
inline constexpr uint32_t kInputFloat1 = 0;
inline constexpr uint32_t kInputFloat4 = 3;
inline constexpr uint32_t kInputInteger1 = 4;
inline constexpr uint32_t kInputImage = 5;
inline constexpr uint32_t kInputInteger2 = 8;
inline constexpr uint32_t kInputInteger4 = 10;

// An engine input as its handle describes it; the UID comes first.
struct InputDesc
{
    uint32_t uid = 0;
    uint32_t type = 0;
};

// The value of an image input: 8-bit RGBA texels, rows bottom up.
struct ImageDesc
{
    const uint8_t* texels = nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
};

// Output format codes (the engine's texture formats they stand for in brackets): RGBA8 (4), DXT1
// (10), PVRTC 4 bits RGBA (33), ETC1 (34), DXT5 (12). Formats the device cannot sample are
// generated as kFormatRGBA8.
inline constexpr uint32_t kFormatRGBA8 = 0;
inline constexpr uint32_t kFormatDXT1 = 1;
inline constexpr uint32_t kFormatPVRTC4 = 7;
inline constexpr uint32_t kFormatETC1 = 11;
inline constexpr uint32_t kFormatDXT5 = 17;

// A finished output: the texels of every mip level, largest first (format, size and mip count as
// formatted; a mip count of 0 is the full chain). The pixels were allocated through the context's
// allocation callback and belong to the receiver of the output callback.
struct OutputTexture
{
    void* pixels = nullptr;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t format = 0;
    uint8_t channelOrder = 0;
    uint8_t mipCount = 0;
};

// What an engine context calls back: its allocations (alignment a power of two; null on failure),
// and each finished output of a start, on the thread that called the start.
struct EngineCallbacks
{
    void* (*allocate)(size_t size, size_t alignment) = nullptr;
    void (*release)(void* memory) = nullptr;
    void (*output)(void* user, EngineHandle* handle, uint32_t outputUid, const OutputTexture& texture) = nullptr;
    void* user = nullptr;
};

class Kit
{
public:
    virtual ~Kit() = default;

    // The linker, in the order a linking pass calls it.
    virtual Code InitLinkerContext(LinkerContext** context, uint32_t version, uint32_t options) = 0;
    virtual Code SetUidCollisionCallback(LinkerContext* context, UidCollisionCallback callback, void* user) = 0;
    virtual Code InitLinkerHandle(LinkerContext* context, LinkerHandle** handle) = 0;
    virtual Code PushAssembly(LinkerHandle* handle, const void* bytes, size_t size) = 0;
    // A new output formatted from the shuffle record's sources; its UID comes back in newUid.
    virtual Code SetOutputFormat(LinkerHandle* handle, uint32_t* newUid, uint32_t format, uint32_t mipCount,
                                 uint32_t mode, const ShuffleRecord& shuffle) = 0;
    // The input becomes a constant of the linked data.
    virtual Code SetInputConstant(LinkerHandle* handle, uint32_t inputUid, const int32_t values[4]) = 0;
    virtual Code SelectOutputs(LinkerHandle* handle, SelectMode mode, uint32_t outputUid) = 0;
    // The linked data stays the linker's until the handle is released.
    virtual Code Link(LinkerHandle* handle, const void** bytes, size_t* size) = 0;
    virtual Code ReleaseLinkerHandle(LinkerHandle* handle) = 0;
    virtual Code ReleaseLinkerContext(LinkerContext* context) = 0;

    // The engine. A context is made once by its user; handles are built on linked data, which
    // must outlive them.
    virtual Code InitEngineContext(EngineContext** context, const EngineCallbacks& callbacks) = 0;
    virtual Code ReleaseEngineContext(EngineContext* context) = 0;
    virtual Code InitEngineHandle(EngineHandle** handle, EngineContext* context, const void* bytes, size_t size) = 0;
    // Nonzero past the last input.
    virtual Code GetInputDesc(EngineHandle* handle, uint32_t index, InputDesc* desc) = 0;
    // With kSetInputHint the value is null.
    virtual Code SetInput(EngineHandle* handle, uint32_t flags, uint32_t index, uint32_t type, const void* value) = 0;
    virtual Code PushOutputs(EngineHandle* handle, uint32_t flags, const uint32_t* uids, uint32_t count) = 0;
    // Computes the requested outputs on the calling thread, each reported through the context's
    // output callback before it returns.
    virtual Code Start(EngineHandle* handle) = 0;
    // After every start attempt, and when nothing is started.
    virtual Code EndBatch(EngineHandle* handle) = 0;
    virtual Code SetMemoryBudget(EngineHandle* handle, const BudgetRecord& budget) = 0;
    virtual Code ReleaseEngineHandle(EngineHandle* handle) = 0;
};
} // namespace Mirel::TextureKit
