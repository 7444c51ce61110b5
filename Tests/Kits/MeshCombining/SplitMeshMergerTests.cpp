#include "Kits/MeshCombining/SplitMeshMerger.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Platform/ScriptRuntime/TracedVector.h"
#include "ScriptAPI/Graphics/MeshFilter.h"
#include "Tests/Kits/MeshCombining/MeshCombiningTestSupport.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <vector>

namespace merge_test
{
namespace
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;
using namespace Kits::MeshCombining;

class SplitMeshMergerParts : public MergeTest
{
protected:
    Ref<SplitMeshMerger> Split(int32_t limit)
    {
        Ref<SplitMeshMerger> split(SR::New<SplitMeshMerger>());
        split->set_atlasResult(m_Atlas);
        split->set_logLevel(MergeLogLevel::Warning);
        split->displayName = System::String::New("Split");
        split->set_maxVerticesPerMesh(limit);
        return split;
    }
    static std::vector<int32_t> PartSizes(const Ref<SplitMeshMerger>& split)
    {
        std::vector<int32_t> sizes;
        for (const Ref<SplitMeshMerger::SplitMeshPart>& part : *split->parts)
            sizes.push_back(part->merger->vertexBuffer->GetLength());
        return sizes;
    }
};

TEST_F(SplitMeshMergerParts, ObjectsGoFirstFitUnderTheLimit)
{
    Ref<SplitMeshMerger> split = Split(1000);
    ASSERT_TRUE(split->AddAndRemoveByIds(Objects({Source(600), Source(600), Source(300)}), nullptr, false));
    EXPECT_EQ(PartSizes(split), (std::vector<int32_t>{900, 600}));
    EXPECT_EQ(split->MergedObjectCount(), 3);
    // Each part shows its own mesh on its own child of the common output object.
    EXPECT_EQ(split->get_outputObject()->get_transform()->get_childCount(), 2);
    // Exactly the first part's spare count does not fit it (the test is strict); too big gets a
    // part of its own.
    ASSERT_TRUE(split->AddAndRemoveByIds(Objects({Source(100), Source(1200)}), nullptr, false));
    EXPECT_EQ(PartSizes(split), (std::vector<int32_t>{900, 700, 1200}));
}

TEST_F(SplitMeshMergerParts, RoomCountsAdditionsNotYetWritten)
{
    Ref<SplitMeshMerger> split = Split(1000);
    ASSERT_TRUE(split->AddAndRemoveByIds(Objects({Source(600)}), nullptr, false));
    // No write in between: the second object must still not join the first part.
    ASSERT_TRUE(split->AddAndRemoveByIds(Objects({Source(600)}), nullptr, false));
    EXPECT_EQ(PartSizes(split), (std::vector<int32_t>{600, 600}));
}

TEST_F(SplitMeshMergerParts, AFailedPartRecordsNothing)
{
    Ref<SplitMeshMerger> split = Split(1000);
    Ref<ME::GameObject> good = Source(30, "good");
    Ref<ME::GameObject> meshless = Source(30, "meshless");
    meshless->GetComponent<ME::MeshFilter>()->set_sharedMesh(nullptr);
    EXPECT_FALSE(split->AddAndRemoveByIds(Objects({good, meshless}), nullptr, false));
    EXPECT_FALSE(split->ContainsObject(meshless));
    EXPECT_FALSE(split->ContainsObject(good));
    EXPECT_EQ(split->MergedObjectCount(), 0);
    // The part is whole again: a later add of the good object works.
    EXPECT_TRUE(split->AddAndRemoveByIds(Objects({good}), nullptr, false));
    EXPECT_TRUE(split->ContainsObject(good));
    EXPECT_EQ(PartSizes(split), (std::vector<int32_t>{30}));
}

TEST_F(SplitMeshMergerParts, AWriteTouchesOnlyTheChangedPart)
{
    Ref<SplitMeshMerger> split = Split(1000);
    Ref<ME::GameObject> second = Source(900, "second");
    ASSERT_TRUE(split->AddAndRemoveByIds(Objects({Source(900), second, Source(900)}), nullptr, false));
    split->WriteMesh();
    Mirel::ScriptRuntime::TracedVector<Ref<ME::Mesh>> meshes;
    for (const Ref<SplitMeshMerger::SplitMeshPart>& part : *split->parts)
        meshes.push_back(part->merger->mergedMesh);
    ASSERT_EQ(meshes.size(), 3u);
    for (const Ref<ME::Mesh>& mesh : meshes)
        EXPECT_EQ(mesh->get_vertexCount(), 900);
    // Part 2 swaps its object for a smaller one (the others have no room for it); parts 1 and 3
    // are left alone by the write.
    for (const Ref<ME::Mesh>& mesh : meshes)
        mesh->Clear(false);
    ASSERT_TRUE(split->AddAndRemoveByIds(Objects({Source(300)}), Ids({second}), false));
    split->WriteMesh();
    EXPECT_EQ(meshes[0]->get_vertexCount(), 0);
    EXPECT_EQ(meshes[1]->get_vertexCount(), 300);
    EXPECT_EQ(meshes[2]->get_vertexCount(), 0);
}

TEST_F(SplitMeshMergerParts, TheLimitIsKeptWhileObjectsAreMerged)
{
    Ref<SplitMeshMerger> split = Split(1000);
    for (int32_t refused : {2, 65536})
    {
        split->set_maxVerticesPerMesh(refused);
        EXPECT_EQ(split->get_maxVerticesPerMesh(), 1000);
    }
    EXPECT_EQ(split->ResultLightmapIndex(), -1);
    ASSERT_TRUE(split->AddAndRemoveByIds(Objects({Source(6)}), nullptr, false));
    split->set_maxVerticesPerMesh(500);
    EXPECT_EQ(split->get_maxVerticesPerMesh(), 1000);
    split->DiscardMergedMesh();
    Frame();
    EXPECT_EQ(split->parts->Count(), 0);
    EXPECT_EQ(split->get_outputObject()->get_transform()->get_childCount(), 0);
    ME::Object::DestroyImmediate(Ref<ME::Object>(split->get_outputObject().Get()), false);
}

} // namespace
} // namespace merge_test
