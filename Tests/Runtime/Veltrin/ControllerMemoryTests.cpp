/*
 * Exercises how a controller's run-time memory, input and workspace are created from its constant,
 * destroyed, and written to a flat byte image. Tests that need a populated controller take one
 * from animationbaker::BuildController and alter it in place before anything is created from it,
 * since counts and array sizes follow the constant. The image tests copy the written bytes into
 * float4 storage, check them, and only then read them in place as a ControllerMemory. Validation
 * tests damage one part of a good constant at a time and expect a refusal.
 */
#include "Runtime/Serialize/RenameRegistry.h"
#include "Runtime/Veltrin/BlobImage.h"
#include "Runtime/Veltrin/ControllerMemory.h"
#include "Tools/AnimationBaker/AnimationBaker.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
using namespace veltrin;
using namespace veltrin::animation;

// The fixture controller with its value constant replaced: kinds in order, numbered within kind.
void SetValueKinds(ControllerConstant& constant, const std::vector<uint32_t>& kinds, memory::Allocator& allocator)
{
    bool ok;
    ValueConstant* values = memory::NewArray<ValueConstant>(allocator, kinds.size(), ok, 4);
    // Bools and triggers share one counter because both are stored in the bool array; the
    // remaining kinds each count on their own, so a kind must be below 16 to index this array.
    // Kinds {bool, float, trigger, bool} get the indices 0, 0, 1, 2.
    uint32_t bools = 0, others[16] = {};
    for (size_t i = 0; i < kinds.size(); ++i)
    {
        const uint32_t kind = kinds[i];
        const bool isBool = kind == kBoolType || kind == kTriggerType;
        // Identifiers run 100, 101 and so on, so no two values share one. The conditional
        // evaluates just one branch, so exactly one counter moves per value.
        values[i] = ValueConstant{uint32_t(100 + i), 0, kind, isBool ? bools++ : others[kind]++};
    }
    ValueArrayConstant* constantValues = memory::New<ValueArrayConstant>(allocator);
    constantValues->m_Count = uint32_t(kinds.size());
    constantValues->m_ValueArray = values;
    constant.m_Values = constantValues;
    // The defaults are laid out from the new value constant, so this must come after its count and
    // array are set. Keeping the fixture's old defaults would leave them shaped for other kinds.
    constant.m_DefaultValues = CreateValueArray(constantValues, allocator);
}

// The fixture controller with its one state machine listed twice, the second layer on the second.
ControllerConstant& TwoMachineController(memory::Allocator& allocator)
{
    ControllerConstant& constant = *animationbaker::BuildController(allocator);
    bool ok;
    OffsetPtr<StateMachineConstant>* machines = memory::NewArray<OffsetPtr<StateMachineConstant>>(allocator, 2, ok, 8);
    // Both entries lead to the same machine record, so a change made through one is seen through
    // the other. Only the memory created from them is separate per entry.
    machines[0] = constant.m_StateMachineArray[0].Get();
    machines[1] = constant.m_StateMachineArray[0].Get();
    constant.m_StateMachineCount = 2;
    constant.m_StateMachineArray = machines;
    // Without this the second machine would exist but no layer would refer to it.
    constant.m_LayerArray[1]->m_StateMachineIndex = 1;
    return constant;
}

// Follows the fixture's two layers and one machine through all three records. Everything is
// validated first, because the create functions size their arrays from the constant's counts.
TEST(ControllerMemory, CreatedFromTheConstant)
{
    memory::ChainedAllocator allocator;
    const ControllerConstant& constant = *animationbaker::BuildController(allocator);
    const char* error = nullptr;
    ASSERT_TRUE(ValidateControllerConstant(constant, error)) << error;
    ControllerMemory* memory = CreateControllerMemory(constant, allocator);
    // A fatal assertion, since the lines below dereference the result; the same goes for the layer
    // and machine counts checked before indexing.
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(memory->m_FirstEval, 0);
    EXPECT_FALSE(memory->m_InPlayback);
    ASSERT_EQ(memory->m_LayerCount, 2u);
    EXPECT_EQ(memory->m_LayerWeights[0], 1.0f);
    EXPECT_EQ(memory->m_LayerWeights[1], 0.5f);
    EXPECT_EQ(memory->m_Values->m_FloatValues[0], 0.5f);
    // Values are addressed by their index within their kind, so slot 1 here is the second bool or
    // trigger, not the second value of the controller.
    EXPECT_TRUE(memory->m_Values->m_BoolValues[1]);
    EXPECT_EQ(memory->m_Values->m_IntValues[0], 2);
    ASSERT_EQ(memory->m_StateMachineCount, 1u);
    const StateMachineMemory& machine = *memory->m_StateMachineMemory[0];
    EXPECT_EQ(machine.m_MotionSetCount, 1u);
    EXPECT_EQ(machine.m_MotionSetAutoWeightArray[0], 0.0f);
    // -1 marks no transition, as 0 is a valid transition index and a valid state index.
    EXPECT_EQ(machine.m_TransitionIndex, -1);
    EXPECT_EQ(machine.m_TransitionSourceStateIndex, -1);
    EXPECT_EQ(machine.m_TransitionType, 1);

    ControllerInput* input = CreateControllerInput(constant, allocator);
    EXPECT_EQ(input->m_Speed, 1.0f);
    ASSERT_NE(input->m_GotoStateInfos, nullptr);
    // Entry 1 belongs to the second layer, so this also reaches past the first element of the
    // array.
    EXPECT_EQ(input->m_GotoStateInfos[1].m_StateID, 0u);
    EXPECT_EQ(input->m_GotoStateInfos[1].m_TransitionDuration, 0.0f);

    ControllerWorkspace* workspace = CreateControllerWorkspace(constant, allocator);
    ASSERT_EQ(workspace->m_StateMachineCount, 1u);
    ASSERT_NE(workspace->m_MotionSetWeights, nullptr);
    const StateMachineWorkspace& machineWorkspace = *workspace->m_StateMachineWorkspaces[0];
    // Sized for the three-node blend tree of the machine's first state.
    EXPECT_EQ(machineWorkspace.m_BlendTreeWorkspaceSet->motionSetCount, 1u);
    EXPECT_EQ(machineWorkspace.m_BlendTreeWorkspaceSet->outputs[0]->leafCapacity, 3u);
    EXPECT_EQ(workspace->m_StateMachineOutputs[0]->m_CurrentStateEventMode, 128);
    EXPECT_FALSE(workspace->m_IKOnFeet);

    DestroyControllerWorkspace(workspace, allocator);
    DestroyControllerInput(input, allocator);
    DestroyControllerMemory(memory, allocator);
    // Each destroy function must accept null, so that a caller can release a record that was never
    // created.
    DestroyControllerWorkspace(nullptr, allocator);
    DestroyControllerInput(nullptr, allocator);
    DestroyControllerMemory(nullptr, allocator);
    DestroyControllerConstantRoot(nullptr, allocator);
}

// The workspace needs one reset flag per bool or trigger. The middle case has two bools, one
// trigger and a float, and the float adds nothing, which gives 3.
TEST(ControllerMemory, TriggerResetFlagsCountBoolsAndTriggers)
{
    struct Case
    {
        std::vector<uint32_t> kinds;
        uint32_t flags;
    };
    const Case cases[] = {
        {{kFloatType, kInt32Type}, 0},
        {{kBoolType, kFloatType, kTriggerType, kBoolType}, 3},
        {{kTriggerType}, 1},
    };
    for (const Case& c : cases)
    {
        // A new allocator and controller per case, because SetValueKinds replaces the constant's
        // values in place.
        memory::ChainedAllocator allocator;
        ControllerConstant& constant = *animationbaker::BuildController(allocator);
        SetValueKinds(constant, c.kinds, allocator);
        EXPECT_EQ(CountTriggerResetFlags(constant), c.flags);
        ControllerWorkspace* workspace = CreateControllerWorkspace(constant, allocator);
        // With no flags the array is null rather than an empty allocation, so code must look at
        // the count before touching it.
        EXPECT_EQ(workspace->m_TriggerResetFlags != nullptr, c.flags != 0);
        for (uint32_t i = 0; i < c.flags; ++i)
            EXPECT_EQ(workspace->m_TriggerResetFlags[i], 0);
    }
}

TEST(ControllerMemory, NoStateMachinesNoLayers)
{
    memory::ChainedAllocator allocator;
    ControllerConstant constant;
    // Even an empty controller needs a value constant and default values, as validation refuses a
    // constant where either is null. An empty list of kinds supplies both with a count of 0.
    SetValueKinds(constant, {}, allocator);
    const char* error = nullptr;
    EXPECT_TRUE(ValidateControllerConstant(constant, error)) << error;
    ControllerMemory* memory = CreateControllerMemory(constant, allocator);
    EXPECT_EQ(memory->m_StateMachineCount, 0u);
    EXPECT_TRUE(memory->m_StateMachineMemory.IsNull());
    EXPECT_TRUE(memory->m_LayerWeights.IsNull());
    ControllerWorkspace* workspace = CreateControllerWorkspace(constant, allocator);
    EXPECT_EQ(workspace->m_StateMachineWorkspaces, nullptr);
    EXPECT_EQ(workspace->m_StateMachineOutputs, nullptr);
    EXPECT_EQ(workspace->m_MotionSetWeights, nullptr);
    EXPECT_EQ(workspace->m_TriggerResetFlags, nullptr);
    ControllerInput* input = CreateControllerInput(constant, allocator);
    EXPECT_EQ(input->m_GotoStateInfos, nullptr);

    // The image of the empty memory reads back too.
    dynamic_array<uint8_t> image;
    WriteControllerMemoryImage(*memory, image);
    // float4 elements give the storage the alignment the image is read at. The division rounds
    // down, so one more element covers the remainder: 48 bytes would get 4 elements, or 64 bytes.
    std::vector<float4> block(image.size() / 16 + 1);
    std::memcpy(block.data(), image.data(), image.size());
    EXPECT_TRUE(CheckControllerMemoryImage(block.data(), image.size()));
}

// Changes the memory away from its created state before writing, so that a field left out of the
// image would read back as its default and fail.
TEST(ControllerMemory, ImageCopiedElsewhereIsTheSameMemory)
{
    memory::ChainedAllocator allocator;
    const ControllerConstant& constant = TwoMachineController(allocator);
    const char* error = nullptr;
    ASSERT_TRUE(ValidateControllerConstant(constant, error)) << error;
    ControllerMemory& memory = *CreateControllerMemory(constant, allocator);
    memory.m_FirstEval = 2;
    memory.m_LayerWeights[1] = 0.25f;
    memory.m_Values->m_FloatValues[0] = 3.5f;
    // Only the second machine is changed. Swapped records, or one record written for both
    // machines, would show when the first is read.
    StateMachineMemory& second = *memory.m_StateMachineMemory[1];
    second.m_CurrentStateIndex = 1;
    second.m_TransitionIndex = 0;
    second.m_TransitionTime = 0.75f;
    second.m_MotionSetAutoWeightArray[0] = 0.5f;
    second.m_InTransition = true;
    second.m_FixedTransition = true;
    second.m_PromotePending = true;

    dynamic_array<uint8_t> image;
    WriteControllerMemoryImage(memory, image);
    // The size takes no memory as argument, so 48 is the root record alone; the image itself is
    // longer, by the arrays that follow it.
    EXPECT_EQ(SizeControllerMemoryImage(), 48u);
    // Two copies at different 16-aligned addresses read the same.
    for (size_t shift : {size_t(0), size_t(3)})
    {
        // A shift of 3 elements starts the image 48 bytes into the block. It still reads correctly
        // because its pointers hold distances from their own position, not addresses.
        std::vector<float4> block(image.size() / 16 + 1 + shift);
        std::memcpy(block.data() + shift, image.data(), image.size());
        ASSERT_TRUE(CheckControllerMemoryImage(block.data() + shift, image.size()));
        const ControllerMemory& copy = *reinterpret_cast<const ControllerMemory*>(block.data() + shift);
        EXPECT_EQ(copy.m_FirstEval, 2);
        EXPECT_FALSE(copy.m_InPlayback);
        ASSERT_EQ(copy.m_StateMachineCount, 2u);
        ASSERT_EQ(copy.m_LayerCount, 2u);
        EXPECT_EQ(copy.m_LayerWeights[0], 1.0f);
        EXPECT_EQ(copy.m_LayerWeights[1], 0.25f);
        EXPECT_EQ(copy.m_Values->m_FloatValues[0], 3.5f);
        EXPECT_TRUE(copy.m_Values->m_BoolValues[1]);
        EXPECT_EQ(copy.m_Values->m_IntValues[0], 2);
        const StateMachineMemory& read = *copy.m_StateMachineMemory[1];
        EXPECT_EQ(read.m_CurrentStateIndex, 1);
        EXPECT_EQ(read.m_TransitionIndex, 0);
        EXPECT_EQ(read.m_TransitionSourceStateIndex, -1);
        EXPECT_EQ(read.m_TransitionTime, 0.75f);
        EXPECT_EQ(read.m_MotionSetAutoWeightArray[0], 0.5f);
        EXPECT_TRUE(read.m_InTransition);
        EXPECT_TRUE(read.m_FixedTransition);
        // Not part of the image.
        EXPECT_FALSE(read.m_PromotePending);
        // The first machine was left alone and must still be out of a transition.
        EXPECT_FALSE(copy.m_StateMachineMemory[0]->m_InTransition);
    }

    // For a 32-bit target the pointers are 4 bytes, also side by side in the state machines' block.
    dynamic_array<uint8_t> narrow;
    const BlobImageOptions narrowOptions{kNoTransferOptions, 20, false};
    WriteControllerMemoryImage(memory, narrow, narrowOptions);
    EXPECT_EQ(SizeControllerMemoryImage(narrowOptions), 40u);
    // Copies the four bytes out instead of casting, so a read does not depend on how the byte
    // array is aligned.
    auto word = [&narrow](size_t at) {
        int32_t value;
        std::memcpy(&value, narrow.data() + at, 4);
        return value;
    };
    EXPECT_EQ(word(0), 2);
    // The pointer at byte 8 holds the distance from itself to its target, so its own offset is
    // added back.
    const size_t machines = size_t(8 + word(8));
    EXPECT_EQ(machines % 8, 0u);
    for (size_t i = 0; i < 2; ++i)
    {
        // Each entry is relative to its own place, not to the start of the block. If the second
        // entry held 20, its record would begin at machines + 4 + 20.
        const size_t record = machines + 4 * i + size_t(word(machines + 4 * i));
        // The machine's motion-set count, its weights' pointer on 8, then the current state.
        EXPECT_EQ(word(record), 1);
        // Only the second machine was moved to state 1, so the two records must differ here.
        EXPECT_EQ(word(record + 12), i == 0 ? 0 : 1) << i;
    }

    // A cut image, or a flag byte that is no bool, is refused.
    std::vector<float4> block(image.size() / 16 + 1);
    std::memcpy(block.data(), image.data(), image.size());
    // The bytes are all present and only the stated size is 8 short, so the check must go by the
    // size it is given.
    EXPECT_FALSE(CheckControllerMemoryImage(block.data(), image.size() - 8));
    // Byte 44 lies inside the 48-byte root record. A bool may only hold 0 or 1, and reading any
    // other byte as one is undefined, so the check has to refuse it before the record is used.
    reinterpret_cast<uint8_t*>(block.data())[44] = 7;
    EXPECT_FALSE(CheckControllerMemoryImage(block.data(), image.size()));
}

// Creation relies on these counts and pointers without asking again, so each must be caught here.
// 0x40000000 four-byte weights come to 2^32 bytes, which wraps to 0 in 32 bits. A count of 2 is
// within the two layers, so only the blend-tree rule can refuse it.
TEST(ControllerMemory, OneValidationAfterLoadCoversTheRecordsCounts)
{
    struct Case
    {
        const char* name;
        void (*corrupt)(ControllerConstant&);
    };
    const Case cases[] = {
        {"more motion sets than layers", [](ControllerConstant& c) { c.m_StateMachineArray[0]->m_MotionSetCount = 0x40000000u; }},
        {"motion sets past a state's blend trees", [](ControllerConstant& c) { c.m_StateMachineArray[0]->m_MotionSetCount = 2; }},
        {"no value constant", [](ControllerConstant& c) { c.m_Values = nullptr; }},
        {"no default values", [](ControllerConstant& c) { c.m_DefaultValues = nullptr; }},
    };
    for (const Case& c : cases)
    {
        memory::ChainedAllocator allocator;
        ControllerConstant& constant = *animationbaker::BuildController(allocator);
        // Captureless lambdas convert to the plain function pointer, and each gets a fresh,
        // otherwise valid constant, so a refusal has one cause.
        c.corrupt(constant);
        const char* error = nullptr;
        EXPECT_FALSE(ValidateControllerConstant(constant, error)) << c.name;
    }
}

TEST(ControllerMemory, RenamesAndRuntimeConstantRelease)
{
    FieldRenames renames;
    AddControllerConstantRenames(renames);
    // Find is asked with the type and the present field name; the result lists other names
    // accepted for that field.
    EXPECT_TRUE(FieldRenames::Contains(renames.Find("ControllerConstant", "m_LayerCount"), "m_HumanLayerCount"));
    EXPECT_TRUE(FieldRenames::Contains(renames.Find("ControllerConstant", "m_LayerArray"), "m_HumanLayerArray"));

    // A constant built at run time: its two pointer blocks and the record go back to the allocator.
    struct Counting final : memory::Allocator
    {
        memory::VeltrinAllocator inner{kMemAnimation};
        // Allocations minus deallocations: 0 means balanced, and a negative number means more
        // releases than allocations.
        int live = 0;
        void* Allocate(size_t size, size_t alignment) override
        {
            ++live;
            return inner.Allocate(size, alignment);
        }
        void Deallocate(void* pointer) override
        {
            --live;
            inner.Deallocate(pointer);
        }
    } counting;
    ControllerConstant* constant = memory::New<ControllerConstant>(counting);
    bool ok;
    constant->m_LayerArray = memory::NewArray<OffsetPtr<LayerConstant>>(counting, 2, ok, 8);
    constant->m_LayerCount = 2;
    DestroyControllerConstantRoot(constant, counting);
    // The record and the layer array raised the count to 2, so 0 shows that both were released.
    EXPECT_EQ(counting.live, 0);
    FreeIfNotNull(nullptr, counting);
    // Deallocate lowers the count even for null, so a null passed on to it would show as -1.
    EXPECT_EQ(counting.live, 0);
}
} // namespace
