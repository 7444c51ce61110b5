#pragma once

// The texture kit's recording fake: it answers every call as a test scripts it and records each
// call, in order, with its arguments. Scriptable per operation: a failure code for every call or
// for its n-th call, the input descriptors an engine handle reports, the outputs a start delivers
// (their pixels allocated through the context's allocation callback), the bytes a link answers and
// the UID collisions a push raises through the linker's callback. One mutex guards all of it, so a
// worker thread may make the calls while the test thread reads the record.
//
//   RecordingKit kit;
//   kit.FailNth(RecordingKit::Op::PushAssembly, 2, 7);           // the second push answers 7
//   kit.ScriptOutput(11, {.width = 4, .height = 4}, pixels);     // a start that asked for 11 gets it
//   ... drive the system ...
//   EXPECT_EQ(kit.CountOf(RecordingKit::Op::Link), 1u);

#include "Platform/TextureKit/TextureKit.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace Mirel::TextureKit
{
class RecordingKit final : public Kit
{
public:
    enum class Op : uint32_t
    {
        InitLinkerContext,
        SetUidCollisionCallback,
        InitLinkerHandle,
        PushAssembly,
        SetOutputFormat,
        SetInputConstant,
        SelectOutputs,
        Link,
        ReleaseLinkerHandle,
        ReleaseLinkerContext,
        InitEngineContext,
        ReleaseEngineContext,
        InitEngineHandle,
        GetInputDesc,
        SetInput,
        PushOutputs,
        Start,
        EndBatch,
        SetMemoryBudget,
        ReleaseEngineHandle,
        kCount,
    };
    static const char* OpName(Op op);

    // The answer of a start whose output could not be allocated through the context's callback.
    static constexpr Code kAllocationFailed = 0xA110C;
    // The answer of a call on an object this kit did not make or has released.
    static constexpr Code kUnknownObject = 0xBAD0B;

    // One recorded call. `object` is the context or handle it was made on (the made object for
    // the inits); the other fields hold the arguments the operation has, zero elsewhere.
    struct Call
    {
        Op op = Op::kCount;
        const void* object = nullptr;
        Code answer = kOk;
        uint32_t version = 0;  // InitLinkerContext
        uint32_t options = 0;  // InitLinkerContext
        uint32_t format = 0;   // SetOutputFormat
        uint32_t mipCount = 0; // SetOutputFormat
        uint32_t mode = 0;     // SetOutputFormat, SelectOutputs (as its number)
        uint32_t uid = 0;      // SetOutputFormat (the new UID), SetInputConstant, SelectOutputs
        uint32_t index = 0;    // GetInputDesc, SetInput
        uint32_t flags = 0;    // SetInput, PushOutputs
        uint32_t type = 0;     // SetInput
        bool valueNull = false;            // SetInput
        int32_t ints[4] = {};              // SetInputConstant; SetInput of an integer type
        float floats[4] = {};              // SetInput of a float type
        uint32_t imageWidth = 0;           // SetInput of an image
        uint32_t imageHeight = 0;          // SetInput of an image
        std::vector<uint32_t> uids;        // PushOutputs
        std::vector<uint8_t> bytes;        // PushAssembly, InitEngineHandle; the image's texels
        ShuffleRecord shuffle;             // SetOutputFormat
        BudgetRecord budget;               // SetMemoryBudget
    };

    RecordingKit();
    ~RecordingKit() override;
    RecordingKit(const RecordingKit&) = delete;
    RecordingKit& operator=(const RecordingKit&) = delete;

    // --- Scripting ---
    // Every call of the operation answers the code (kOk clears it).
    void FailAlways(Op op, Code code);
    // Only the n-th call (1-based, counted from the kit's making) of the operation answers the code.
    void FailNth(Op op, uint32_t n, Code code);
    // The descriptors of engine handles made from now on.
    void SetDefaultInputs(std::vector<InputDesc> inputs);
    // The descriptors of engine handles made from now on on exactly these linked bytes; before the
    // default ones.
    void SetInputsForData(std::vector<uint8_t> linkedBytes, std::vector<InputDesc> inputs);
    // The descriptors of an existing engine handle.
    void SetInputs(EngineHandle* handle, std::vector<InputDesc> inputs);
    // A start that was asked (kPushOutputsRequest) for this UID delivers this texture with a copy
    // of these pixels; the texture's own pixel pointer is ignored.
    void ScriptOutput(uint32_t uid, const OutputTexture& texture, std::vector<uint8_t> pixels);
    // Requested UIDs with no scripted output deliver this one (by default they deliver nothing).
    void SetDefaultOutput(const OutputTexture& texture, std::vector<uint8_t> pixels);
    // What every link answers; by default the pushed assemblies' bytes, one after the other.
    void SetLinkedBytes(std::vector<uint8_t> bytes);
    // The n-th push (1-based, over all handles) calls the handle's collision callback with these
    // values before it answers.
    void ScriptCollision(uint32_t pushNumber, UidKind kind, uint32_t previousUid, uint32_t newUid);
    // The UID the next SetOutputFormat answers; later ones count up from it.
    void SetNextOutputUid(uint32_t uid);

    // --- Reading ---
    // Every call so far, in order.
    std::vector<Call> Calls() const;
    std::vector<Call> CallsOf(Op op) const;
    size_t CountOf(Op op) const;
    // All calls of every operation; readable without the lock.
    size_t CallCount() const { return m_CallCount.load(); }
    // Contexts and handles made and not yet released.
    size_t LiveObjectCount() const;
    void ClearCalls();

    // --- Kit ---
    Code InitLinkerContext(LinkerContext** context, uint32_t version, uint32_t options) override;
    Code SetUidCollisionCallback(LinkerContext* context, UidCollisionCallback callback, void* user) override;
    Code InitLinkerHandle(LinkerContext* context, LinkerHandle** handle) override;
    Code PushAssembly(LinkerHandle* handle, const void* bytes, size_t size) override;
    Code SetOutputFormat(LinkerHandle* handle, uint32_t* newUid, uint32_t format, uint32_t mipCount, uint32_t mode,
                         const ShuffleRecord& shuffle) override;
    Code SetInputConstant(LinkerHandle* handle, uint32_t inputUid, const int32_t values[4]) override;
    Code SelectOutputs(LinkerHandle* handle, SelectMode mode, uint32_t outputUid) override;
    Code Link(LinkerHandle* handle, const void** bytes, size_t* size) override;
    Code ReleaseLinkerHandle(LinkerHandle* handle) override;
    Code ReleaseLinkerContext(LinkerContext* context) override;
    Code InitEngineContext(EngineContext** context, const EngineCallbacks& callbacks) override;
    Code ReleaseEngineContext(EngineContext* context) override;
    Code InitEngineHandle(EngineHandle** handle, EngineContext* context, const void* bytes, size_t size) override;
    Code GetInputDesc(EngineHandle* handle, uint32_t index, InputDesc* desc) override;
    Code SetInput(EngineHandle* handle, uint32_t flags, uint32_t index, uint32_t type, const void* value) override;
    Code PushOutputs(EngineHandle* handle, uint32_t flags, const uint32_t* uids, uint32_t count) override;
    Code Start(EngineHandle* handle) override;
    Code EndBatch(EngineHandle* handle) override;
    Code SetMemoryBudget(EngineHandle* handle, const BudgetRecord& budget) override;
    Code ReleaseEngineHandle(EngineHandle* handle) override;

private:
    struct Object;
    struct ScriptedOutput
    {
        OutputTexture texture;
        std::vector<uint8_t> pixels;
    };

    // Under the lock: counts the call, records it and answers the scripted code.
    Code Record(Call call);
    Object* Find(const void* object, uint32_t kind) const;
    Object* Make(uint32_t kind);

    mutable std::mutex m_Mutex;
    std::atomic<size_t> m_CallCount{0};
    std::vector<Call> m_Calls;
    uint32_t m_OpCounts[static_cast<size_t>(Op::kCount)] = {};
    Code m_AlwaysFail[static_cast<size_t>(Op::kCount)] = {};
    std::map<std::pair<Op, uint32_t>, Code> m_NthFail;
    std::vector<InputDesc> m_DefaultInputs;
    std::vector<std::pair<std::vector<uint8_t>, std::vector<InputDesc>>> m_InputsForData;
    std::map<uint32_t, ScriptedOutput> m_Outputs;
    std::unique_ptr<ScriptedOutput> m_DefaultOutput;
    std::unique_ptr<std::vector<uint8_t>> m_LinkedBytes;
    struct Collision
    {
        UidKind kind;
        uint32_t previousUid;
        uint32_t newUid;
    };
    std::multimap<uint32_t, Collision> m_Collisions;
    uint32_t m_PushCount = 0;
    uint32_t m_NextOutputUid = 0x10000;
    std::vector<std::unique_ptr<Object>> m_Objects;
};
} // namespace Mirel::TextureKit
