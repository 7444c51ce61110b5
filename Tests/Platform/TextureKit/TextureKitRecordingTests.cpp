// The recording fake the procedural-material tests drive: it records each call with its
// arguments, answers scripted codes per call, and delivers scripted outputs and collisions through
// the callbacks it was given.
#include "Platform/TextureKit/RecordingKit.h"
#include "Tests/Platform/TextureKit/TextureKitTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

namespace Mirel::TextureKit
{
namespace
{
using namespace Testing;
using Op = RecordingKit::Op;

TEST(TextureKitRecording, RecordsEveryCallInOrderWithItsArguments)
{
    // Declared outside the inner scope so that it outlives the pass, whose teardown still calls
    // into it.
    RecordingKit kit;
    EXPECT_EQ(kit.CallCount(), 0u);
    {
        // Making the pass accounts for the first four recorded calls, from InitLinkerContext to
        // InitEngineContext. Leaving the scope adds the four releases at the end of the expected
        // list, engine side before linker side.
        LinkPass pass(kit);
        ASSERT_TRUE(pass.Made());
        const uint8_t assembly[3] = {1, 2, 3};
        ASSERT_EQ(kit.PushAssembly(pass.handle, assembly, 3), kOk);
        ShuffleRecord shuffle;
        shuffle.channels[2] = {44, 1, 1.0f, 0.0f};
        shuffle.levelsApply = 1;
        // Scripts the uid that the next SetOutputFormat hands back, so the test can name 900 in
        // advance and ask for it later.
        kit.SetNextOutputUid(900);
        uint32_t formatted = 0;
        ASSERT_EQ(kit.SetOutputFormat(pass.handle, &formatted, kFormatDXT5, 3, kOutputFormatDerived, shuffle), kOk);
        EXPECT_EQ(formatted, 900u);
        const int32_t values[4] = {9, -1, 0, 4};
        ASSERT_EQ(kit.SetInputConstant(pass.handle, 12, values), kOk);
        ASSERT_EQ(kit.SelectOutputs(pass.handle, SelectMode::kSelect, 44), kOk);
        // Load is two recorded calls, Link and then InitEngineHandle with the linked bytes.
        ASSERT_EQ(pass.Load(), kOk);
        // By default a link answers the pushed bytes.
        EXPECT_EQ(pass.linked, (std::vector<uint8_t>{1, 2, 3}));
        const float value[2] = {0.5f, 2.0f};
        ASSERT_EQ(kit.SetInput(pass.engine, kSetInputValue, 1, 1, value), kOk);
        // A hint carries no value. The record keeps the null as valueNull, so it can't be mistaken
        // for a value of zeros.
        ASSERT_EQ(kit.SetInput(pass.engine, kSetInputHint, 1, 1, nullptr), kOk);
        BudgetRecord budget;
        budget.bytes[BudgetRecord::kCoresOffset] = BudgetRecord::kCoreMayRun;
        ASSERT_EQ(kit.SetMemoryBudget(pass.engine, budget), kOk);
        // Generate is three recorded calls: PushOutputs with the request flag, Start and EndBatch.
        ASSERT_EQ(pass.Generate({900, 7}), kOk);
    }

    const std::vector<RecordingKit::Call> calls = kit.Calls();
    const std::vector<Op> expected = {
        Op::InitLinkerContext, Op::SetUidCollisionCallback, Op::InitLinkerHandle, Op::InitEngineContext,
        Op::PushAssembly, Op::SetOutputFormat, Op::SetInputConstant, Op::SelectOutputs, Op::Link,
        Op::InitEngineHandle, Op::SetInput, Op::SetInput, Op::SetMemoryBudget, Op::PushOutputs, Op::Start,
        Op::EndBatch, Op::ReleaseEngineHandle, Op::ReleaseEngineContext, Op::ReleaseLinkerHandle,
        Op::ReleaseLinkerContext,
    };
    // The checks further down index into calls by position, so a wrong length has to end the test
    // here.
    ASSERT_EQ(calls.size(), expected.size());
    for (size_t i = 0; i < calls.size(); ++i)
        EXPECT_EQ(calls[i].op, expected[i]) << i << ": " << RecordingKit::OpName(calls[i].op);
    EXPECT_EQ(kit.CallCount(), expected.size());
    EXPECT_EQ(kit.LiveObjectCount(), 0u);

    EXPECT_EQ(calls[0].version, kLinkerVersion);
    EXPECT_EQ(calls[0].options, kLinkerOptions);
    // The assembly array went out of scope with the block above, so this comparison also needs the
    // record to hold its own copy of the bytes.
    EXPECT_EQ(calls[4].bytes, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(calls[5].format, kFormatDXT5);
    EXPECT_EQ(calls[5].mipCount, 3u);
    EXPECT_EQ(calls[5].mode, kOutputFormatDerived);
    EXPECT_EQ(calls[5].uid, 900u);
    EXPECT_EQ(calls[5].shuffle.channels[2].sourceUid, 44u);
    EXPECT_EQ(calls[5].shuffle.channels[2].levelLow, 1.0f);
    EXPECT_EQ(calls[5].shuffle.levelsApply, 1u);
    EXPECT_EQ(calls[6].uid, 12u);
    EXPECT_EQ(calls[6].ints[1], -1);
    EXPECT_EQ(calls[6].ints[3], 4);
    EXPECT_EQ(calls[7].mode, static_cast<uint32_t>(SelectMode::kSelect));
    EXPECT_EQ(calls[9].bytes, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(calls[10].floats[1], 2.0f);
    EXPECT_EQ(calls[10].index, 1u);
    EXPECT_TRUE(calls[11].valueNull);
    EXPECT_EQ(calls[11].flags, kSetInputHint);
    EXPECT_EQ(calls[12].budget.bytes[BudgetRecord::kCoresOffset], BudgetRecord::kCoreMayRun);
    EXPECT_EQ(calls[13].uids, (std::vector<uint32_t>{900, 7}));
    EXPECT_EQ(calls[13].flags, kPushOutputsRequest);
    // Calls on the objects they were made on.
    EXPECT_EQ(calls[2].object, calls[0].object);
    // The record of an init that makes an object holds the new object, as calls[9] does for the
    // engine handle that Start later runs on. InitLinkerHandle is recorded on the context it was
    // given.
    EXPECT_EQ(calls[14].object, calls[9].object);
}

TEST(TextureKitRecording, AnswersTheScriptedCodes)
{
    RecordingKit kit;
    // The count is kept per operation and starts at 1, and the script applies to that one call: of
    // three pushes the second answers 7 and the others kOk. FailAlways holds until it is set
    // again.
    kit.FailNth(Op::PushAssembly, 2, 7);
    kit.FailAlways(Op::Link, 9);
    kit.FailNth(Op::InitEngineHandle, 1, 5);
    LinkPass pass(kit);
    const uint8_t byte = 0;
    struct Step
    {
        Op op;
        Code expected;
    };
    const Step steps[] = {
        {Op::PushAssembly, kOk}, {Op::PushAssembly, 7}, {Op::PushAssembly, kOk}, {Op::Link, 9}, {Op::Link, 9},
    };
    for (const Step& step : steps)
    {
        const void* bytes = nullptr;
        size_t size = 0;
        const Code code = step.op == Op::Link ? kit.Link(pass.handle, &bytes, &size)
                                              : kit.PushAssembly(pass.handle, &byte, 1);
        EXPECT_EQ(code, step.expected) << RecordingKit::OpName(step.op);
    }
    // Scripting kOk lifts the standing failure, so Load gets past Link and meets the 5 scripted
    // for the first InitEngineHandle.
    kit.FailAlways(Op::Link, kOk);
    EXPECT_EQ(pass.Load(), 5u);
    // A failed init makes no object; the next one is made.
    EXPECT_EQ(pass.engine, nullptr);
    // Counted after the failed load, so the + 1 below is the engine handle of the second load and
    // nothing else.
    const size_t live = kit.LiveObjectCount();
    EXPECT_EQ(pass.Load(), kOk);
    EXPECT_EQ(kit.LiveObjectCount(), live + 1);
    // A call that was made to fail is still recorded, together with the code it answered.
    EXPECT_EQ(kit.CallsOf(Op::InitEngineHandle).front().answer, 5u);
    EXPECT_EQ(kit.CountOf(Op::PushAssembly), 3u);

    // Calls on objects it did not make, or has released, are refused.
    EngineHandle* released = pass.engine;
    ASSERT_EQ(kit.ReleaseEngineHandle(released), kOk);
    // The test has released the handle itself, so the pass must not hold on to it for its own
    // teardown.
    pass.engine = nullptr;
    EXPECT_EQ(kit.Start(released), RecordingKit::kUnknownObject);
    // The refused Start is counted all the same.
    EXPECT_EQ(kit.CountOf(Op::Start), 1u);
}

TEST(TextureKitRecording, StartDeliversTheScriptedOutputsItWasAskedFor)
{
    RecordingKit kit;
    OutputTexture texture;
    texture.width = 2;
    texture.height = 1;
    texture.format = kFormatDXT1;
    texture.mipCount = 2;
    // The bytes are delivered as scripted and are not checked against the texture. Two DXT1 mips
    // of 2x1 and 1x1 would need a block of 8 bytes each, 16 in all, yet 8 arrive here, and uid 12
    // is given a single byte.
    kit.ScriptOutput(11, texture, {1, 2, 3, 4, 5, 6, 7, 8});
    kit.ScriptOutput(12, texture, {9});
    LinkPass pass(kit);
    ASSERT_EQ(pass.Load(), kOk);
    const uint32_t hinted = 12;
    // A hint is not a request: 12 has a script, but the start below delivers 11 alone.
    ASSERT_EQ(kit.PushOutputs(pass.engine, kPushOutputsHint, &hinted, 1), kOk);
    // 13 has no script and there is no default: nothing comes for it.
    ASSERT_EQ(pass.Generate({11, 13}), kOk);
    ASSERT_EQ(pass.capture.outputs.size(), 1u);
    const Received& received = pass.capture.outputs.at(11);
    EXPECT_EQ(received.size, 8u);
    EXPECT_EQ(std::vector<uint8_t>(received.Bytes(), received.Bytes() + 8), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(received.texture.width, 2);
    EXPECT_EQ(received.texture.format, kFormatDXT1);
    EXPECT_EQ(received.texture.mipCount, 2);

    // A start delivers only what was asked since the last one; the default covers the unscripted.
    kit.SetDefaultOutput(texture, {0, 0, 0, 0});
    // Nothing was requested since the last start, so the default set just now does not reach back
    // to the 13 that went unanswered earlier.
    ASSERT_EQ(kit.Start(pass.engine), kOk);
    EXPECT_EQ(pass.capture.outputs.size(), 1u);
    ASSERT_EQ(pass.Generate({13}), kOk);
    EXPECT_EQ(pass.capture.outputs.at(13).size, 4u);

    // Comes last because it stays set: from here on the capture's allocations fail, and Generate
    // passes on the code that reports it.
    pass.capture.failAllocations = true;
    EXPECT_EQ(pass.Generate({11}), RecordingKit::kAllocationFailed);
}

TEST(TextureKitRecording, InputsLinkedBytesAndCollisionsAreScripted)
{
    RecordingKit kit;
    kit.SetDefaultInputs({{1, kInputFloat1}});
    // These inputs are keyed by the linked bytes. Two pushes of the byte 5 link to {5, 5}, so the
    // engine handle gets inputs 2 and 3 instead of the default input 1.
    kit.SetInputsForData({5, 5}, {{2, kInputImage}, {3, kInputInteger2}});
    // The first argument is the number of the push that raises the collision. Both are set for the
    // second push, so the first leaves the list empty and the second delivers the two in the order
    // they were scripted.
    kit.ScriptCollision(2, UidKind::kOutput, 100, 101);
    kit.ScriptCollision(2, UidKind::kInput, 10, 11);
    LinkPass pass(kit);
    const uint8_t five = 5;
    ASSERT_EQ(kit.PushAssembly(pass.handle, &five, 1), kOk);
    EXPECT_TRUE(pass.collisions.empty());
    ASSERT_EQ(kit.PushAssembly(pass.handle, &five, 1), kOk);
    EXPECT_EQ(pass.collisions, (std::vector<std::tuple<UidKind, uint32_t, uint32_t>>{
                                   {UidKind::kOutput, 100, 101}, {UidKind::kInput, 10, 11}}));
    ASSERT_EQ(pass.Load(), kOk);
    // Inputs asks for descriptors by rising index until one is refused. Here 0 and 1 answer kOk
    // and 2 does not, which ends the list at two.
    ASSERT_EQ(pass.Inputs().size(), 2u);
    EXPECT_EQ(pass.Inputs()[1].uid, 3u);
    // The last descriptor call answered past the end.
    EXPECT_NE(kit.CallsOf(Op::GetInputDesc).back().answer, kOk);

    // Replaces the default answer of the pushed bytes. No inputs were scripted for {7}, so a
    // handle made from it falls back to the default input, uid 1.
    kit.SetLinkedBytes({7});
    EngineHandle* other = nullptr;
    const void* bytes = nullptr;
    size_t size = 0;
    ASSERT_EQ(kit.Link(pass.handle, &bytes, &size), kOk);
    ASSERT_EQ(size, 1u);
    ASSERT_EQ(kit.InitEngineHandle(&other, pass.engineContext, bytes, size), kOk);
    InputDesc desc;
    ASSERT_EQ(kit.GetInputDesc(other, 0, &desc), kOk);
    EXPECT_EQ(desc.uid, 1u);
    // Sets the inputs of one live handle, ahead of the default. With an empty list even index 0 is
    // past the end.
    kit.SetInputs(other, {});
    EXPECT_NE(kit.GetInputDesc(other, 0, &desc), kOk);
    // The pass doesn't know this second handle, so the test has to release it.
    EXPECT_EQ(kit.ReleaseEngineHandle(other), kOk);
}

TEST(TextureKitRecording, ATestThreadReadsTheRecordWhileAWorkerCalls)
{
    RecordingKit kit;
    LinkPass pass(kit);
    // The engine handle must exist before the worker starts, since the worker reads pass.engine
    // without a lock.
    ASSERT_EQ(pass.Load(), kOk);
    const size_t before = kit.CallCount();
    // No ASSERT may stand between here and the join: it would return early and destroy a joinable
    // std::thread, which terminates the program.
    std::thread worker([&] {
        for (int i = 0; i < 2000; ++i)
            kit.EndBatch(pass.engine);
    });
    size_t seen = 0;
    // Polls without pause so that reads of the record overlap the worker's writes. The loop ends
    // once all 2000 calls are counted; a lost call would keep it spinning.
    while (seen < 2000)
        seen = kit.CountOf(Op::EndBatch);
    worker.join();
    // The exact sum shows that no call was lost and that the polling queries don't count as calls
    // themselves.
    EXPECT_EQ(kit.CallCount(), before + 2000);
    EXPECT_EQ(kit.CallsOf(Op::EndBatch).size(), 2000u);
}
} // namespace
} // namespace Mirel::TextureKit
