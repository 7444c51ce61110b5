/*
 * Runs PackSubstances over small lists of snapshots and checks what it asks of the texture kit and
 * what it leaves on each snapshot. The fixture builds packages and snapshots, the recording kit
 * logs the calls, and the tests compare those calls with the holders, flags and output UIDs found
 * afterwards. Packages carry state from one snapshot to the next, namely the names pushed in the
 * current pass and the linked data stored for shared clones. TearDown gives back holders and
 * package references, so a test only has to build and check.
 */
#include "Platform/TextureKit/RecordingKit.h"
#include "Runtime/Graphics/Substance/ProceduralMaterialData.h"
#include "Runtime/Graphics/Substance/SubstanceLinking.h"
#include "Runtime/Graphics/Substance/SubstanceSystem.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace TK = Mirel::TextureKit;
using Op = TK::RecordingKit::Op;

namespace
{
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

class SubstanceLinkingTest : public testing::Test
{
protected:
    // The first reference belongs to the test and is given back in TearDown. Each snapshot adds
    // one of its own.
    SubstancePackageData* NewPackage(uint8_t tag)
    {
        auto* package = new SubstancePackageData;
        package->assembly = {tag, tag, tag};
        packages.push_back(package);
        return package;
    }

    // A snapshot of one output (graph UID 0x11) and one input of the given UID.
    ProceduralMaterialData* NewSnapshot(int32_t id, SubstancePackageData* package, const char* prototype,
                                        uint32_t inputUid = 100)
    {
        auto snapshot = std::make_unique<ProceduralMaterialData>();
        snapshot->instanceID = id;
        snapshot->packageData = package;
        package->AddReference();
        snapshot->m_PrototypeName = prototype;
        SubstanceOutputDesc output;
        // The graph UID sits in the upper 32 bits, so 0x11 is stored as 0x1100000000 and
        // GetGraphUid reads 0x11 back.
        output.m_SubstanceTextureUID = uint64_t(0x11) << 32;
        output.generationFormat = 4;
        snapshot->outputs = {output};
        SubstanceInput input;
        input.name = "level";
        input.internalIdentifier = inputUid;
        snapshot->m_Inputs = {input};
        // The vector owns the snapshot. Its growth moves the unique_ptr and not the object, so
        // pointers handed out earlier stay valid.
        snapshots.push_back(std::move(snapshot));
        return snapshots.back().get();
    }

    void TearDown() override
    {
        for (auto& snapshot : snapshots)
        {
            if (snapshot->holder != nullptr)
                system.ReleaseHolder(snapshot->holder);
            SubstancePackageData::Release(snapshot->packageData);
        }
        // The test's own references go last: a holder marked notOwned points into its package's
        // linkedStore, so the package has to outlive the holders.
        for (SubstancePackageData* package : packages)
            SubstancePackageData::Release(package);
    }

    TK::RecordingKit kit;
    NoJobs jobs;
    SubstanceSystem system{kit, jobs};
    std::vector<std::unique_ptr<ProceduralMaterialData>> snapshots;
    std::vector<SubstancePackageData*> packages;
};
} // namespace

TEST_F(SubstanceLinkingTest, APackageIsPushedOncePerPrototypeAndAgainForARepeatedOne)
{
    kit.SetDefaultInputs({{100, 0}});
    struct Case
    {
        const char* what;
        std::vector<const char*> prototypes;
        size_t pushes;
    };
    // Different prototypes can share one push of the package, but a name already pushed in the
    // pass needs another. For Rock, Moss, Rock, the first Rock pushes, Moss goes along with it and
    // the second Rock pushes again, which makes 2.
    const Case cases[] = {
            {"same prototype twice", {"Rock", "Rock"}, 2},
            {"two prototypes", {"Rock", "Moss"}, 1},
            {"three, one repeated", {"Rock", "Moss", "Rock"}, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Calls add up across cases unless cleared, and the new package starts with no pushed
        // names.
        kit.ClearCalls();
        SubstancePackageData* package = NewPackage(1);
        std::vector<ProceduralMaterialData*> list;
        for (const char* prototype : c.prototypes)
            list.push_back(NewSnapshot(int32_t(list.size() + 1), package, prototype));
        PackSubstances(system, list);
        EXPECT_EQ(kit.CallsOf(Op::PushAssembly).size(), c.pushes);
        EXPECT_EQ(kit.CallsOf(Op::Link).size(), 1u);
        // One holder for the pass, shared; the pass state is reset afterwards.
        for (ProceduralMaterialData* snapshot : list)
        {
            EXPECT_EQ(snapshot->holder, list[0]->holder);
            EXPECT_TRUE(snapshot->HasFlag(kProceduralHoldsFirstResults));
            EXPECT_FALSE(snapshot->HasFlag(kProceduralUnusable));
        }
        EXPECT_FALSE(package->pushed);
        EXPECT_TRUE(package->pushedNames.empty());
        ASSERT_NE(list[0]->holder, nullptr);
        // Each snapshot holds its own reference to the shared holder, so the third case ends at 3
        // and TearDown releases it three times.
        EXPECT_EQ(list[0]->holder->references.load(), int32_t(list.size()));
    }
}

TEST_F(SubstanceLinkingTest, ASharedCloneLinkedAloneAgainReusesTheStoredData)
{
    kit.SetDefaultInputs({{100, 0}});
    SubstancePackageData* package = NewPackage(2);
    ProceduralMaterialData* first = NewSnapshot(1, package, "Rock");
    first->m_Flags |= kProceduralSharedLinkedData;
    PackSubstances(system, {first});
    ASSERT_NE(first->holder, nullptr);
    EXPECT_EQ(kit.CallsOf(Op::Link).size(), 1u);
    // The holder only borrows the bytes; they belong to the package's store, under the prototype's
    // name.
    EXPECT_TRUE(first->holder->notOwned);
    EXPECT_EQ(package->linkedStore.count("Rock"), 1u);

    ProceduralMaterialData* clone = NewSnapshot(2, package, "Rock");
    clone->m_Flags |= kProceduralSharedLinkedData;
    PackSubstances(system, {clone});
    ASSERT_NE(clone->holder, nullptr);
    // Still 1 because the calls were not cleared: the second pass took its data from the store and
    // linked nothing.
    EXPECT_EQ(kit.CallsOf(Op::Link).size(), 1u);
    EXPECT_EQ(clone->holder->data, package->linkedStore["Rock"].data());
    EXPECT_FALSE(clone->HasFlag(kProceduralUnusable));
}

TEST_F(SubstanceLinkingTest, AnInputMissingFromTheHandleFailsOnlyItsMaterial)
{
    // UIDs 100 and 300 are known to the handle. The second snapshot asks for 200 and fails alone.
    // The size input below has UID 400, also unknown, but goes in through SetInputConstant and so
    // needs no match.
    kit.SetDefaultInputs({{100, 0}, {300, 0}});
    SubstancePackageData* package = NewPackage(3);
    ProceduralMaterialData* found = NewSnapshot(1, package, "Rock", 100);
    ProceduralMaterialData* missing = NewSnapshot(2, package, "Moss", 200);
    // A constant size needs no descriptor.
    ProceduralMaterialData* constant = NewSnapshot(3, package, "Sand", 100);
    constant->m_Flags |= kProceduralConstantSizeAndSeed;
    SubstanceInput size;
    size.name = "$outputsize";
    size.internalIdentifier = 400;
    size.value.scalar[0] = 9.9f;
    size.value.scalar[1] = -2.7f;
    constant->m_Inputs.push_back(size);
    LogCapture log;
    PackSubstances(system, {found, missing, constant});
    EXPECT_FALSE(found->HasFlag(kProceduralUnusable));
    EXPECT_EQ(found->m_Inputs[0].internalIndex, 0u);
    EXPECT_TRUE(missing->HasFlag(kProceduralUnusable));
    EXPECT_EQ(missing->holder, nullptr);
    EXPECT_FALSE(constant->HasFlag(kProceduralUnusable));
    EXPECT_NE(log.Text().find("Failed to pack substances (SubstanceInputDesc)"), std::string::npos);
    const auto constants = kit.CallsOf(Op::SetInputConstant);
    ASSERT_EQ(constants.size(), 1u);
    EXPECT_EQ(constants[0].uid, 400u);
    // Sizes are cut toward zero, not rounded: 9.9 gives 9 and -2.7 gives -2.
    EXPECT_EQ(constants[0].ints[0], 9);
    EXPECT_EQ(constants[0].ints[1], -2);
}

TEST_F(SubstanceLinkingTest, OutputsAreFormattedAndShuffledByTheirUsage)
{
    kit.SetDefaultInputs({{100, 0}});
    // New output UIDs start well away from the graph UID 0x11, so the two cannot be mistaken for
    // each other in the checks.
    kit.SetNextOutputUid(0x500);
    struct Case
    {
        int32_t usage;
        int32_t generationFormat;
        uint32_t kitFormat;
        uint32_t sourceChannels[4];
        float highs[4];
        uint32_t levels;
    };
    // With usage 0 the channels keep their order and levels stay off in all three formats. Usage 3
    // fills the first three channels from source channel 1 and the last from channel 0, and usages
    // 3 and 4 switch levels on.
    const Case cases[] = {
            {0, 4, TK::kFormatRGBA8, {0, 1, 2, 3}, {1, 1, 1, 1}, 0},
            {4, 12, TK::kFormatDXT5, {0, 1, 2, 3}, {1, 0, 1, 1}, 1},
            {3, 10, TK::kFormatDXT1, {1, 1, 1, 0}, {0, 0, 0, 1}, 1},
            {0, 33, TK::kFormatPVRTC4, {0, 1, 2, 3}, {1, 1, 1, 1}, 0},
            {0, 34, TK::kFormatETC1, {0, 1, 2, 3}, {1, 1, 1, 1}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.generationFormat);
        kit.ClearCalls();
        ProceduralMaterialData* snapshot = NewSnapshot(1, NewPackage(4), "Rock");
        snapshot->outputs[0].usageMode = c.usage;
        snapshot->outputs[0].generationFormat = c.generationFormat;
        snapshot->outputs[0].AlphaSourceIsGrayscale = false;
        PackSubstances(system, {snapshot});
        const auto formats = kit.CallsOf(Op::SetOutputFormat);
        ASSERT_EQ(formats.size(), 1u);
        EXPECT_EQ(formats[0].format, c.kitFormat);
        EXPECT_EQ(formats[0].shuffle.levelsApply, c.levels);
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(formats[0].shuffle.channels[i].sourceUid, 0x11u);
            EXPECT_EQ(formats[0].shuffle.channels[i].sourceChannel, c.sourceChannels[i]);
            EXPECT_EQ(formats[0].shuffle.channels[i].levelHigh, c.highs[i]);
        }
        // The output is selected by its UID before formatting, and answers to the new one.
        const auto selects = kit.CallsOf(Op::SelectOutputs);
        ASSERT_EQ(selects.size(), 2u);
        EXPECT_EQ(selects[1].uid, 0x11u);
        // After linking the output has two identities: the UID the kit was given with the format,
        // and the graph UID, which must not change.
        EXPECT_EQ(snapshot->outputs[0].GetLinkedUid(), formats[0].uid);
        EXPECT_EQ(snapshot->outputs[0].GetGraphUid(), 0x11u);
    }
}

TEST_F(SubstanceLinkingTest, ALinkerThatCannotStartMarksEverySnapshot)
{
    // Without a linker context no snapshot can be linked, so the failure is not tied to one
    // material as a missing input is.
    kit.FailAlways(Op::InitLinkerContext, 5);
    SubstancePackageData* package = NewPackage(5);
    ProceduralMaterialData* a = NewSnapshot(1, package, "Rock");
    ProceduralMaterialData* b = NewSnapshot(2, package, "Moss");
    LogCapture log;
    PackSubstances(system, {a, b});
    EXPECT_TRUE(a->HasFlag(kProceduralUnusable));
    EXPECT_TRUE(b->HasFlag(kProceduralUnusable));
    EXPECT_NE(log.Text().find("Failed to initialize substance linker"), std::string::npos);
    EXPECT_EQ(kit.LiveObjectCount(), 1u); // the system's engine context alone
}
