/*
 * Checks what one call of SetInputValue does to an input and to the material that owns it, from
 * rounding and clamping up to unlinking the material from its engine handle. Most tests build a
 * bare material, pass a request and read the stored value and flags back. The last test needs a
 * live SubstanceSystem, registered through SetProceduralMaterialSystem, because unlinking gives up
 * a holder, a handle and its users. A recording kit counts the handle releases there, and the
 * registration is undone before the system leaves scope.
 */
#include "Platform/TextureKit/RecordingKit.h"
#include "Runtime/Graphics/Substance/ProceduralMaterialData.h"
#include "Runtime/Graphics/Substance/SubstanceInput.h"
#include "Runtime/Graphics/Substance/SubstanceSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace TK = Mirel::TextureKit;

namespace
{
// The name matters: "level" has no leading dollar sign, so inputs built here take the ordinary
// path until a test renames them.
SubstanceInput MakeInput(int32_t internalType, int32_t type, uint32_t flags, float minimum, float maximum)
{
    SubstanceInput input;
    input.name = "level";
    input.internalType = internalType;
    input.type = type;
    input.flags = flags;
    input.minimum = minimum;
    input.maximum = maximum;
    return input;
}

SubstanceValueRequest Request(float a, float b = 0.0f, int32_t texture = 0)
{
    SubstanceValueRequest request;
    request.scalar[0] = a;
    request.scalar[1] = b;
    request.textureID = texture;
    return request;
}

// Every SubstanceJobs call is unused here; the system is there for the handle users and holders.
class NoJobs : public SubstanceJobs
{
    const char* GetMaterialName(int32_t) override { return nullptr; }
    bool DecrementPendingGenerations(int32_t) override { return false; }
    void ReleaseFirstResultsHold(int32_t) override {}
    bool UploadResult(int32_t, const SubstanceOutputResult&) override { return false; }
    bool UpdateAnimatedTime(int32_t, float) override { return false; }
    void ApplySnapshot(ProceduralMaterialData*, bool) override {}
    void QueueFromWorker(int32_t) override {}
    bool ReadImageInput(int32_t, int32_t, SubstanceImage&) override { return false; }
    int32_t GetSnapshotMaterial(const ProceduralMaterialData&) override { return 0; }
    LinkedSubstanceData* GetSnapshotHolder(const ProceduralMaterialData&) override { return nullptr; }
    void DestroySnapshot(ProceduralMaterialData*) override {}
    void PackSnapshots(std::vector<ProceduralMaterialData*>&) override {}
    bool StartComputation(ProceduralMaterialData&) override { return false; }
};
} // namespace

TEST(SubstanceInput, RequestsAreClampedRoundedAndMatchedToEnumerations)
{
    struct Case
    {
        const char* what;
        int32_t internalType;
        int32_t type;
        uint32_t flags;
        float minimum, maximum;
        float a, b;
        float expectedA, expectedB;
    };
    // Halves go up, not to the even neighbour: 4.5 gives 5 and 2.5 gives 3. With the clamp on,
    // 10.6 ends at 10, and the pair 12 and -3 ends at 10 and 0, each component on its own. An
    // expected 7 in the second place is the fill value below, still there because a type with one
    // component must not write it.
    const Case cases[] = {
            {"integer, clamp [0, 10], above", 4, 0, kSubstanceInputClamp, 0, 10, 10.6f, 0, 10, 7},
            {"integer, clamp [0, 10], below", 4, 0, kSubstanceInputClamp, 0, 10, -0.4f, 0, 0, 7},
            {"integer, clamp, rounds inside", 4, 0, kSubstanceInputClamp, 0, 10, 4.5f, 0, 5, 7},
            {"integer, unclamped, rounds", 4, 0, 0, 0, 10, 2.5f, 0, 3, 7},
            {"integer pair, clamp, each", 8, 0, kSubstanceInputClamp, 0, 10, 12.0f, -3.0f, 10, 0},
            {"float, clamp [0, 1]", 0, 0, kSubstanceInputClamp, 0, 1, 1.5f, 0, 1, 7},
            {"float, unclamped, kept", 1, 0, 0, 0, 1, 1.5f, -2.25f, 1.5f, -2.25f},
            // Only the type's components are stored.
            {"float single, second untouched", 0, 0, 0, 0, 1, 0.25f, 3.0f, 0.25f, 7},
            {"enumeration item", 4, kSubstanceInputTypeEnum, 0, 0, 0, 5.9f, 0, 5, 7},
            {"enumeration outside its items", 4, kSubstanceInputTypeEnum, 0, 0, 0, 3.0f, 0, 2, 7},
            // An enumeration ignores its clamp.
            {"enumeration, clamp ignored", 4, kSubstanceInputTypeEnum, kSubstanceInputClamp, 0, 1, 5.0f, 0, 5, 7},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ProceduralMaterialData material;
        SubstanceInput input = MakeInput(c.internalType, c.type, c.flags, c.minimum, c.maximum);
        // A stored value that no case asks for, so that every request is a change.
        std::fill(input.value.scalar, input.value.scalar + 4, 7.0f);
        // With items 2 and 5, a request of 5.9 must give 5, since rounding it to 6 would match no
        // item. A request of 3 matches neither and gives 2, the first in the list. Clamping 5 to
        // [0, 1] would lose the item, so the clamp flag must have no effect here.
        if (c.type == kSubstanceInputTypeEnum)
            input.enumValues = {{2, "two"}, {5, "five"}};
        SetInputValue(material, input, Request(c.a, c.b));
        EXPECT_EQ(input.value.scalar[0], c.expectedA);
        EXPECT_EQ(input.value.scalar[1], c.expectedB);
        EXPECT_TRUE(input.HasFlag(kSubstanceInputChanged));
    }
}

TEST(SubstanceInput, OnlyAChangeMarksTheInputAndACachingMaterial)
{
    for (const int32_t behavior : {kProceduralGenerate, kProceduralCache, kProceduralDoNothingAndCache})
    {
        SCOPED_TRACE(behavior);
        ProceduralMaterialData material;
        material.m_LoadingBehavior = behavior;
        // Only the first input is ever set. The second is there to show whether the change spreads
        // to inputs that nobody touched.
        material.m_Inputs = {MakeInput(0, 0, 0, 0, 1), MakeInput(0, 0, 0, 0, 1)};
        material.m_Inputs[0].value.scalar[0] = 0.5f;
        // The request equals the stored 0.5, so neither the input nor the material may gain a
        // flag, whatever the loading behavior.
        SetInputValue(material, material.m_Inputs[0], Request(0.5f));
        EXPECT_EQ(material.m_Inputs[0].flags, 0u);
        EXPECT_EQ(material.m_Flags, 0u);

        SetInputValue(material, material.m_Inputs[0], Request(0.75f));
        EXPECT_TRUE(material.m_Inputs[0].HasFlag(kSubstanceInputChanged));
        const bool caching = behavior != kProceduralGenerate;
        EXPECT_EQ(material.HasFlag(kProceduralInputsChangedSinceLoad), caching);
        EXPECT_EQ(material.HasFlag(kProceduralAllInputsDirty), caching);
        EXPECT_EQ(material.m_Inputs[1].HasFlag(kSubstanceInputDirty), caching);
    }
}

TEST(SubstanceInput, AnImageInputSetToItsOwnTextureStillChanges)
{
    ProceduralMaterialData material;
    SubstanceInput input = MakeInput(5, kSubstanceInputTypeImage, 0, 0, 0);
    input.value.texture.SetInstanceID(42);
    // A scalar equal to the stored one is ignored, but texture 42 set over 42 must still mark the
    // input.
    SetInputValue(material, input, Request(0, 0, 42));
    EXPECT_TRUE(input.HasFlag(kSubstanceInputChanged));
    EXPECT_EQ(input.value.texture.GetInstanceID(), 42);
    // Cleared so that the next check cannot pass on the flag left by the first request.
    input.flags = 0;
    SetInputValue(material, input, Request(0, 0, 43));
    EXPECT_TRUE(input.HasFlag(kSubstanceInputChanged));
    EXPECT_EQ(input.value.texture.GetInstanceID(), 43);
}

TEST(SubstanceInput, ChangingAConstantSizeOrSeedUnlinksTheMaterialAndKeepsItsPackage)
{
    TK::RecordingKit kit;
    NoJobs jobs;
    SubstanceSystem system(kit, jobs);
    SetProceduralMaterialSystem(&system);
    for (const char* name : {"$outputsize", "$randomseed", "level"})
    {
        SCOPED_TRACE(name);
        TK::EngineHandle* handle = nullptr;
        ASSERT_EQ(kit.InitEngineHandle(&handle, system.GetEngineContext(), "x", 1), TK::kOk);
        ProceduralMaterialData material;
        material.instanceID = 12;
        material.m_Flags = kProceduralConstantSizeAndSeed;
        // A new package starts with one reference, which belongs to this material; the count of 1
        // checked below shows that unlinking did not take it.
        material.packageData = new SubstancePackageData;
        material.holder = SubstanceSystem::CreateHolder();
        material.holder->handle = handle;
        SubstanceCommandBatch users(kMemSubstance);
        SubstanceCommand user;
        user.type = kSubstanceAddHandleUser;
        user.handleUser.handle = handle;
        user.handleUser.materialID = 12;
        users.push_back(user);
        system.AppendOutgoing(user); // counted as any command, run here rather than by the worker
        // Drops the queued copy, so the command runs once, from the local batch on this thread.
        system.GetOutgoing().clear();
        system.RunSubstanceCommands(users);
        ASSERT_NE(system.GetHandleUsers(handle), nullptr);
        material.m_Inputs = {MakeInput(4, 0, 0, 0, 0)};
        material.m_Inputs[0].name = name;

        SetInputValue(material, material.m_Inputs[0], Request(256.0f));
        const bool constant = name[0] == '$';
        EXPECT_EQ(material.HasFlag(kProceduralConstantSizeAndSeed), !constant);
        EXPECT_EQ(material.holder == nullptr, constant);
        ASSERT_NE(material.packageData, nullptr);
        EXPECT_EQ(material.packageData->references.load(), 1);
        EXPECT_EQ(material.m_Inputs[0].HasFlag(kSubstanceInputDirty), constant);
        if (constant)
        {
            // The holder's last reference went: the handle and its users with it.
            EXPECT_EQ(system.GetHandleUsers(handle), nullptr);
            // The kit's calls are not cleared between names, so the count adds up: 1 after
            // $outputsize, 2 after $randomseed. The names must stay in this order.
            EXPECT_EQ(kit.CountOf(TK::RecordingKit::Op::ReleaseEngineHandle), 0u + (name[1] == 'o' ? 1u : 2u));
        }
        else
        {
            // An ordinary input leaves the holder with the material, so the test has to give up
            // the reference itself.
            system.ReleaseHolder(material.holder);
        }
        SubstancePackageData::Release(material.packageData);
    }
    // Must come before the local system is destroyed, or the global registration would point to a
    // dead object.
    SetProceduralMaterialSystem(nullptr);
    EXPECT_EQ(kit.LiveObjectCount(), 1u); // the engine context, until the system goes
}
