/*
 * Answers texture kit calls from scripted values and logs them, so a test can drive the system
 * without a real linker or engine. A kit operation copies its arguments into a Call and passes it
 * to MIREL_RECORDING_ANSWER, which logs it through Record and returns early on a scripted failure
 * or an unknown object; only past that point does the operation change its objects. Bytes pushed
 * to a linker handle come back from its link, and UIDs requested on an engine handle are delivered
 * by its next successful start. Released objects are only marked dead and stay in m_Objects until
 * the kit is destroyed.
 */
#include "Platform/TextureKit/RecordingKit.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

namespace Mirel::TextureKit
{
namespace
{
// Tags that let Find reject a pointer to the wrong sort of object, for instance an engine handle
// cast to a linker handle. They start at 1, so the default kind of 0 matches none of them.
enum ObjectKind : uint32_t
{
    kLinkerContextKind = 1,
    kLinkerHandleKind = 2,
    kEngineContextKind = 3,
    kEngineHandleKind = 4,
};

size_t Index(RecordingKit::Op op)
{
    return static_cast<size_t>(op);
}
} // namespace

// The fake's objects are its own; the kit's opaque pointers are these, cast.
struct RecordingKit::Object
{
    uint32_t kind = 0;
    // Cleared by the release calls; the memory itself stays, so pointers held by other objects
    // remain valid.
    bool live = true;
    // Not owned: the linker or engine context a handle was made on, null for contexts. It can
    // still be read after that context is released.
    Object* context = nullptr;
    // Linker context.
    UidCollisionCallback collision = nullptr;
    void* collisionUser = nullptr;
    // Linker handle: what it was pushed and what its link answered (kept until release).
    std::vector<uint8_t> pushed;
    // Link hands out a pointer into this vector, so it has to live in the object and not in a
    // local of the call.
    std::vector<uint8_t> linked;
    // Engine context.
    EngineCallbacks callbacks;
    // Engine handle.
    std::vector<InputDesc> inputs;
    // UIDs gathered by PushOutputs since the last successful Start, in request order and with
    // duplicates kept.
    std::vector<uint32_t> requested;
};

const char* RecordingKit::OpName(Op op)
{
    // Listed in the order of Op, because the enum value is the index. The assertion below catches
    // a missing or extra name but not two swapped ones, so insert a new name at the same position
    // as its enumerator.
    static const char* const kNames[] = {
        "InitLinkerContext", "SetUidCollisionCallback", "InitLinkerHandle", "PushAssembly", "SetOutputFormat",
        "SetInputConstant",  "SelectOutputs",           "Link",             "ReleaseLinkerHandle",
        "ReleaseLinkerContext", "InitEngineContext",    "ReleaseEngineContext", "InitEngineHandle",
        "GetInputDesc",      "SetInput",                "PushOutputs",      "Start",
        "EndBatch",          "SetMemoryBudget",         "ReleaseEngineHandle",
    };
    static_assert(std::size(kNames) == static_cast<size_t>(Op::kCount));
    // Op::kCount, the op of a default-made Call, falls outside the table and gives "?".
    return Index(op) < std::size(kNames) ? kNames[Index(op)] : "?";
}

RecordingKit::RecordingKit() = default;
// Defined here because destroying m_Objects needs the complete Object type, which the header only
// declares.
RecordingKit::~RecordingKit() = default;

void RecordingKit::FailAlways(Op op, Code code)
{
    std::lock_guard lock(m_Mutex);
    m_AlwaysFail[Index(op)] = code;
}

void RecordingKit::FailNth(Op op, uint32_t n, Code code)
{
    std::lock_guard lock(m_Mutex);
    // Assignment replaces an earlier script for the same operation and call number. The number is
    // compared with a count that ClearCalls does not reset, so after three links the next one is
    // still number 4.
    m_NthFail[{op, n}] = code;
}

void RecordingKit::SetDefaultInputs(std::vector<InputDesc> inputs)
{
    std::lock_guard lock(m_Mutex);
    m_DefaultInputs = std::move(inputs);
}

void RecordingKit::SetInputsForData(std::vector<uint8_t> linkedBytes, std::vector<InputDesc> inputs)
{
    std::lock_guard lock(m_Mutex);
    // Entries are searched in the order they were added and the first match wins, so a second
    // script for the same bytes has no effect.
    m_InputsForData.emplace_back(std::move(linkedBytes), std::move(inputs));
}

void RecordingKit::SetInputs(EngineHandle* handle, std::vector<InputDesc> inputs)
{
    std::lock_guard lock(m_Mutex);
    // A null, released or foreign handle is ignored silently; scripting calls leave no trace in
    // the record.
    if (Object* object = Find(handle, kEngineHandleKind))
        object->inputs = std::move(inputs);
}

void RecordingKit::ScriptOutput(uint32_t uid, const OutputTexture& texture, std::vector<uint8_t> pixels)
{
    std::lock_guard lock(m_Mutex);
    m_Outputs[uid] = ScriptedOutput{texture, std::move(pixels)};
}

void RecordingKit::SetDefaultOutput(const OutputTexture& texture, std::vector<uint8_t> pixels)
{
    std::lock_guard lock(m_Mutex);
    m_DefaultOutput = std::make_unique<ScriptedOutput>(ScriptedOutput{texture, std::move(pixels)});
}

void RecordingKit::SetLinkedBytes(std::vector<uint8_t> bytes)
{
    std::lock_guard lock(m_Mutex);
    // Held by pointer so that "not scripted" and "scripted as empty" differ: an empty vector here
    // makes links answer zero bytes, while a null pointer makes them answer what was pushed.
    m_LinkedBytes = std::make_unique<std::vector<uint8_t>>(std::move(bytes));
}

void RecordingKit::ScriptCollision(uint32_t pushNumber, UidKind kind, uint32_t previousUid, uint32_t newUid)
{
    std::lock_guard lock(m_Mutex);
    // A multimap, so one push can raise several collisions; those with the same push number are
    // raised in the order they were scripted.
    m_Collisions.emplace(pushNumber, Collision{kind, previousUid, newUid});
}

void RecordingKit::SetNextOutputUid(uint32_t uid)
{
    std::lock_guard lock(m_Mutex);
    m_NextOutputUid = uid;
}

std::vector<RecordingKit::Call> RecordingKit::Calls() const
{
    std::lock_guard lock(m_Mutex);
    return m_Calls;
}

std::vector<RecordingKit::Call> RecordingKit::CallsOf(Op op) const
{
    std::lock_guard lock(m_Mutex);
    std::vector<Call> calls;
    for (const Call& call : m_Calls)
        if (call.op == op)
            calls.push_back(call);
    return calls;
}

size_t RecordingKit::CountOf(Op op) const
{
    std::lock_guard lock(m_Mutex);
    // Counted from the kit's making, failed calls included. After three links and a ClearCalls
    // this still answers 3, while CallsOf gives an empty list.
    return m_OpCounts[Index(op)];
}

size_t RecordingKit::LiveObjectCount() const
{
    std::lock_guard lock(m_Mutex);
    return static_cast<size_t>(std::count_if(m_Objects.begin(), m_Objects.end(),
                                             [](const std::unique_ptr<Object>& o) { return o->live; }));
}

void RecordingKit::ClearCalls()
{
    std::lock_guard lock(m_Mutex);
    // Drops only the log. The operation counts, the push count, the scripts and the objects carry
    // on unchanged.
    m_Calls.clear();
}

Code RecordingKit::Record(Call call)
{
    ++m_CallCount;
    // Incremented before the lookup, which makes call numbers 1-based.
    const uint32_t n = ++m_OpCounts[Index(call.op)];
    Code answer = m_AlwaysFail[Index(call.op)];
    // A script for this very call overrides the standing one, even with kOk. With FailAlways(Link,
    // 5) and FailNth(Link, 2, kOk), three links answer 5, 0 and 5.
    if (auto it = m_NthFail.find({call.op, n}); it != m_NthFail.end())
        answer = it->second;
    call.answer = answer;
    m_Calls.push_back(std::move(call));
    return answer;
}

// Compares addresses and never dereferences the given pointer, so null, foreign and stale pointers
// simply find nothing. Because released objects keep their memory, a new object cannot take the
// address of an old one, and a stale handle cannot be mistaken for a live one.
RecordingKit::Object* RecordingKit::Find(const void* pointer, uint32_t kind) const
{
    for (const std::unique_ptr<Object>& object : m_Objects)
        if (object.get() == pointer)
            return object->live && object->kind == kind ? object.get() : nullptr;
    return nullptr;
}

RecordingKit::Object* RecordingKit::Make(uint32_t kind)
{
    // Each object has its own allocation, so growing the vector does not move it and the pointers
    // handed out stay valid.
    m_Objects.push_back(std::make_unique<Object>());
    m_Objects.back()->kind = kind;
    return m_Objects.back().get();
}

// A failed call leaves every object as it was; a call on an unknown object answers
// kUnknownObject unless a failure is scripted for it.
#define MIREL_RECORDING_ANSWER(call, known)                                                                          \
    do                                                                                                               \
    {                                                                                                                \
        const Code scripted = Record(std::move(call));                                                               \
        if (scripted != kOk)                                                                                         \
            return scripted;                                                                                         \
        if (!(known))                                                                                                \
        {                                                                                                            \
            m_Calls.back().answer = kUnknownObject;                                                                  \
            return kUnknownObject;                                                                                   \
        }                                                                                                            \
    } while (false)

Code RecordingKit::InitLinkerContext(LinkerContext** context, uint32_t version, uint32_t options)
{
    std::lock_guard lock(m_Mutex);
    Call call{.op = Op::InitLinkerContext, .version = version, .options = options};
    // The macro returns from this method on failure, leaving *context untouched. It also moves the
    // call into the log, so code after it must use m_Calls.back() instead of the local. A null out
    // pointer answers kUnknownObject, like an unknown object.
    MIREL_RECORDING_ANSWER(call, context != nullptr);
    Object* made = Make(kLinkerContextKind);
    m_Calls.back().object = made;
    *context = reinterpret_cast<LinkerContext*>(made);
    return kOk;
}

Code RecordingKit::SetUidCollisionCallback(LinkerContext* context, UidCollisionCallback callback, void* user)
{
    std::lock_guard lock(m_Mutex);
    Object* object = Find(context, kLinkerContextKind);
    Call call{.op = Op::SetUidCollisionCallback, .object = context};
    MIREL_RECORDING_ANSWER(call, object != nullptr);
    // Stored on the context and read at each push, so it also applies to handles made before this
    // call. A null callback turns the reports off.
    object->collision = callback;
    object->collisionUser = user;
    return kOk;
}

Code RecordingKit::InitLinkerHandle(LinkerContext* context, LinkerHandle** handle)
{
    std::lock_guard lock(m_Mutex);
    Object* owner = Find(context, kLinkerContextKind);
    Call call{.op = Op::InitLinkerHandle, .object = context};
    MIREL_RECORDING_ANSWER(call, owner != nullptr && handle != nullptr);
    Object* made = Make(kLinkerHandleKind);
    made->context = owner;
    *handle = reinterpret_cast<LinkerHandle*>(made);
    return kOk;
}

Code RecordingKit::PushAssembly(LinkerHandle* handle, const void* bytes, size_t size)
{
    // Filled under the lock and used after it is dropped, so the callbacks need neither the object
    // nor the scripts.
    UidCollisionCallback callback = nullptr;
    void* user = nullptr;
    std::vector<Collision> raised;
    {
        std::lock_guard lock(m_Mutex);
        Object* object = Find(handle, kLinkerHandleKind);
        Call call{.op = Op::PushAssembly, .object = handle};
        // Null bytes are logged as an empty push, whatever the size says, and the call can still
        // succeed.
        if (bytes != nullptr)
            call.bytes.assign(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);
        // Counted before the answer is known, so failed pushes use up a number too. If push 1
        // fails, a collision scripted for push 2 is raised by the very next push; one scripted for
        // push 1 is never raised.
        const uint32_t pushNumber = ++m_PushCount;
        MIREL_RECORDING_ANSWER(call, object != nullptr);
        object->pushed.insert(object->pushed.end(), m_Calls.back().bytes.begin(), m_Calls.back().bytes.end());
        callback = object->context->collision;
        user = object->context->collisionUser;
        auto [first, last] = m_Collisions.equal_range(pushNumber);
        for (auto it = first; it != last; ++it)
            raised.push_back(it->second);
    }
    // Outside the lock: the callback may read the record.
    if (callback != nullptr)
        for (const Collision& collision : raised)
            callback(user, collision.kind, collision.previousUid, collision.newUid);
    return kOk;
}

Code RecordingKit::SetOutputFormat(LinkerHandle* handle, uint32_t* newUid, uint32_t format, uint32_t mipCount,
                                   uint32_t mode, const ShuffleRecord& shuffle)
{
    std::lock_guard lock(m_Mutex);
    Object* object = Find(handle, kLinkerHandleKind);
    Call call{.op = Op::SetOutputFormat, .object = handle, .format = format, .mipCount = mipCount, .mode = mode};
    call.shuffle = shuffle;
    // A failed call returns here without using up a UID, and its logged uid stays 0. With the
    // default start of 0x10000, a success, a failure and a success hand out 65536, nothing and
    // 65537.
    MIREL_RECORDING_ANSWER(call, object != nullptr && newUid != nullptr);
    *newUid = m_NextOutputUid++;
    m_Calls.back().uid = *newUid;
    return kOk;
}

Code RecordingKit::SetInputConstant(LinkerHandle* handle, uint32_t inputUid, const int32_t values[4])
{
    std::lock_guard lock(m_Mutex);
    Object* object = Find(handle, kLinkerHandleKind);
    Call call{.op = Op::SetInputConstant, .object = handle, .uid = inputUid};
    // Copied before the check, so that a failed call also shows its values in the log. Null values
    // leave zeros there and answer kUnknownObject.
    if (values != nullptr)
        std::copy(values, values + 4, call.ints);
    MIREL_RECORDING_ANSWER(call, object != nullptr && values != nullptr);
    return kOk;
}

Code RecordingKit::SelectOutputs(LinkerHandle* handle, SelectMode mode, uint32_t outputUid)
{
    std::lock_guard lock(m_Mutex);
    Object* object = Find(handle, kLinkerHandleKind);
    Call call{.op = Op::SelectOutputs, .object = handle, .mode = static_cast<uint32_t>(mode), .uid = outputUid};
    // Selections are only logged: neither they nor formats and constants change what Link answers.
    MIREL_RECORDING_ANSWER(call, object != nullptr);
    return kOk;
}

Code RecordingKit::Link(LinkerHandle* handle, const void** bytes, size_t* size)
{
    std::lock_guard lock(m_Mutex);
    Object* object = Find(handle, kLinkerHandleKind);
    Call call{.op = Op::Link, .object = handle};
    MIREL_RECORDING_ANSWER(call, object != nullptr && bytes != nullptr && size != nullptr);
    // Linking again on the same handle overwrites this vector, so pointers from the earlier link
    // must not be used afterwards.
    object->linked = m_LinkedBytes ? *m_LinkedBytes : object->pushed;
    m_Calls.back().bytes = object->linked;
    *bytes = object->linked.data();
    *size = object->linked.size();
    return kOk;
}

Code RecordingKit::ReleaseLinkerHandle(LinkerHandle* handle)
{
    std::lock_guard lock(m_Mutex);
    Object* object = Find(handle, kLinkerHandleKind);
    Call call{.op = Op::ReleaseLinkerHandle, .object = handle};
    MIREL_RECORDING_ANSWER(call, object != nullptr);
    // A second release no longer finds the object and answers kUnknownObject, which exposes a
    // double release.
    object->live = false;
    return kOk;
}

Code RecordingKit::ReleaseLinkerContext(LinkerContext* context)
{
    std::lock_guard lock(m_Mutex);
    Object* object = Find(context, kLinkerContextKind);
    Call call{.op = Op::ReleaseLinkerContext, .object = context};
    MIREL_RECORDING_ANSWER(call, object != nullptr);
    // The context's handles stay live and still count in LiveObjectCount until each is released.
    // Pushes on them still reach the context's collision callback.
    object->live = false;
    return kOk;
}

Code RecordingKit::InitEngineContext(EngineContext** context, const EngineCallbacks& callbacks)
{
    std::lock_guard lock(m_Mutex);
    Call call{.op = Op::InitEngineContext};
    MIREL_RECORDING_ANSWER(call, context != nullptr);
    Object* made = Make(kEngineContextKind);
    // A copy, so later changes to the caller's structure have no effect on this context.
    made->callbacks = callbacks;
    m_Calls.back().object = made;
    *context = reinterpret_cast<EngineContext*>(made);
    return kOk;
}

Code RecordingKit::ReleaseEngineContext(EngineContext* context)
{
    std::lock_guard lock(m_Mutex);
    Object* object = Find(context, kEngineContextKind);
    Call call{.op = Op::ReleaseEngineContext, .object = context};
    MIREL_RECORDING_ANSWER(call, object != nullptr);
    object->live = false;
    return kOk;
}

Code RecordingKit::InitEngineHandle(EngineHandle** handle, EngineContext* context, const void* bytes, size_t size)
{
    std::lock_guard lock(m_Mutex);
    Object* owner = Find(context, kEngineContextKind);
    Call call{.op = Op::InitEngineHandle};
    // The bytes are copied for the log and for the comparison with the scripts; the handle keeps
    // no pointer to the caller's data.
    if (bytes != nullptr)
        call.bytes.assign(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);
    MIREL_RECORDING_ANSWER(call, owner != nullptr && handle != nullptr);
    Object* made = Make(kEngineHandleKind);
    made->context = owner;
    // The defaults are copied in first and replaced below only if the linked bytes match a script
    // exactly. Later changes to the defaults do not reach this handle; SetInputs does.
    made->inputs = m_DefaultInputs;
    for (const auto& [data, inputs] : m_InputsForData)
        if (data == m_Calls.back().bytes)
        {
            made->inputs = inputs;
            break;
        }
    m_Calls.back().object = made;
    *handle = reinterpret_cast<EngineHandle*>(made);
    return kOk;
}

Code RecordingKit::GetInputDesc(EngineHandle* handle, uint32_t index, InputDesc* desc)
{
    std::lock_guard lock(m_Mutex);
    Object* object = Find(handle, kEngineHandleKind);
    Call call{.op = Op::GetInputDesc, .object = handle, .index = index};
    MIREL_RECORDING_ANSWER(call, object != nullptr && desc != nullptr);
    // A handle with two inputs answers kOk for indices 0 and 1 and 1 for index 2, leaving *desc as
    // it was, so a caller can count up until the answer is nonzero.
    if (index >= object->inputs.size())
    {
        // Past the last input: the end of the list, not a fault.
        m_Calls.back().answer = 1;
        return 1;
    }
    *desc = object->inputs[index];
    return kOk;
}

Code RecordingKit::SetInput(EngineHandle* handle, uint32_t flags, uint32_t index, uint32_t type, const void* value)
{
    std::lock_guard lock(m_Mutex);
    Object* object = Find(handle, kEngineHandleKind);
    Call call{.op = Op::SetInput, .object = handle, .index = index, .flags = flags, .type = type};
    call.valueNull = value == nullptr;
    if (value != nullptr)
    {
        // The type fixes how many components are read, so value must point to at least that many.
        // Type 2 copies 2 - 0 + 1 = 3 floats, and type 9 copies 9 - 8 + 2 = 3 integers. Integer
        // types are not contiguous, as 5 is the image, hence the separate case for 4. Other types
        // log no value.
        if (type <= kInputFloat4)
            std::memcpy(call.floats, value, sizeof(float) * (type - kInputFloat1 + 1));
        else if (type == kInputInteger1)
            std::memcpy(call.ints, value, sizeof(int32_t));
        else if (type >= kInputInteger2 && type <= kInputInteger4)
            std::memcpy(call.ints, value, sizeof(int32_t) * (type - kInputInteger2 + 2));
        else if (type == kInputImage)
        {
            const auto* image = static_cast<const ImageDesc*>(value);
            call.imageWidth = image->width;
            call.imageHeight = image->height;
            // Four bytes per texel. Widening first keeps the product out of 32-bit arithmetic
            // where size_t is 64 bits: 40000 x 40000 x 4 is 6.4 billion, more than a uint32_t
            // holds.
            if (image->texels != nullptr)
                call.bytes.assign(image->texels, image->texels + size_t{image->width} * image->height * 4);
        }
    }
    MIREL_RECORDING_ANSWER(call, object != nullptr);
    return kOk;
}

Code RecordingKit::PushOutputs(EngineHandle* handle, uint32_t flags, const uint32_t* uids, uint32_t count)
{
    std::lock_guard lock(m_Mutex);
    Object* object = Find(handle, kEngineHandleKind);
    Call call{.op = Op::PushOutputs, .object = handle, .flags = flags};
    if (uids != nullptr)
        call.uids.assign(uids, uids + count);
    MIREL_RECORDING_ANSWER(call, object != nullptr);
    // Compared as a whole and not as a bit mask, because kPushOutputsHint (2050 = 2048 + 2)
    // contains the request bit as well. Hints are logged but deliver nothing. Repeated pushes add
    // up, and a UID requested twice is delivered twice.
    if (flags == kPushOutputsRequest)
        object->requested.insert(object->requested.end(), m_Calls.back().uids.begin(), m_Calls.back().uids.end());
    return kOk;
}

Code RecordingKit::Start(EngineHandle* handle)
{
    EngineCallbacks callbacks;
    std::vector<std::pair<uint32_t, ScriptedOutput>> deliveries;
    {
        std::lock_guard lock(m_Mutex);
        Object* object = Find(handle, kEngineHandleKind);
        Call call{.op = Op::Start, .object = handle};
        // A scripted failure returns before the requests are cleared, so they are still pending
        // for the next start.
        MIREL_RECORDING_ANSWER(call, object != nullptr);
        // Callbacks and outputs are copied out, so a receiver may rescript outputs or release the
        // handle without disturbing the deliveries under way.
        callbacks = object->context->callbacks;
        for (uint32_t uid : object->requested)
        {
            if (auto it = m_Outputs.find(uid); it != m_Outputs.end())
                deliveries.emplace_back(uid, it->second);
            else if (m_DefaultOutput)
                deliveries.emplace_back(uid, *m_DefaultOutput);
        }
        // Taken over by this start, so a following start without new requests delivers nothing.
        object->requested.clear();
    }
    // Outside the lock: the receiver may read the record or make further calls.
    for (auto& [uid, output] : deliveries)
    {
        OutputTexture texture = output.texture;
        // A missing allocator counts as a failed allocation. The start then stops at this output:
        // earlier ones have already been delivered, and later ones are dropped.
        texture.pixels = callbacks.allocate ? callbacks.allocate(output.pixels.size(), 16) : nullptr;
        if (texture.pixels == nullptr)
            return kAllocationFailed;
        if (!output.pixels.empty())
            std::memcpy(texture.pixels, output.pixels.data(), output.pixels.size());
        // The receiver takes over the pixels. Without an output callback they go straight back
        // through the release callback.
        if (callbacks.output != nullptr)
            callbacks.output(callbacks.user, handle, uid, texture);
        else if (callbacks.release != nullptr)
            callbacks.release(texture.pixels);
    }
    return kOk;
}

Code RecordingKit::EndBatch(EngineHandle* handle)
{
    std::lock_guard lock(m_Mutex);
    Object* object = Find(handle, kEngineHandleKind);
    Call call{.op = Op::EndBatch, .object = handle};
    MIREL_RECORDING_ANSWER(call, object != nullptr);
    return kOk;
}

Code RecordingKit::SetMemoryBudget(EngineHandle* handle, const BudgetRecord& budget)
{
    std::lock_guard lock(m_Mutex);
    Object* object = Find(handle, kEngineHandleKind);
    Call call{.op = Op::SetMemoryBudget, .object = handle};
    // The whole record is copied into the log without being interpreted, so a test can check its
    // bytes.
    call.budget = budget;
    MIREL_RECORDING_ANSWER(call, object != nullptr);
    return kOk;
}

Code RecordingKit::ReleaseEngineHandle(EngineHandle* handle)
{
    std::lock_guard lock(m_Mutex);
    Object* object = Find(handle, kEngineHandleKind);
    Call call{.op = Op::ReleaseEngineHandle, .object = handle};
    MIREL_RECORDING_ANSWER(call, object != nullptr);
    // Requests not yet started go unused, since Start no longer finds the handle.
    object->live = false;
    return kOk;
}

#undef MIREL_RECORDING_ANSWER
} // namespace Mirel::TextureKit
