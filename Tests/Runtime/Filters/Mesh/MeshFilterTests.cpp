/*
 * Follows a mesh filter from a shared mesh to a mesh of its own. The first request for the
 * instance copies the shared mesh, adds " Instance" to its name and puts the copy in the shared
 * mesh's place, so later requests give back the same object.
 */
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Tests/Runtime/Filters/Mesh/MeshTestSupport.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

TEST_F(MeshTest, AFilterOwnMeshTakesTheSharedMeshPlace)
{
    GameObject& crane = CreateGameObject("Crane", "MeshFilter", nullptr);
    auto* filter = crane.QueryComponent<MeshFilter>();
    ASSERT_NE(filter, nullptr);
    Mesh& beam = MakeQuad();
    beam.SetName("Beam");
    LogCapture log;

    filter->SetSharedMesh(beam.GetInstanceID());
    EXPECT_EQ(filter->GetSharedMesh(), &beam);
    Mesh* own = filter->GetMeshInstance();
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, &beam);
    EXPECT_STREQ(own->GetName(), "Beam Instance");
    EXPECT_EQ(own->GetVertexCount(), 4u);
    EXPECT_EQ(filter->GetMeshInstanceID(), own->GetInstanceID());
    EXPECT_EQ(filter->GetMeshInstance(), own);

    // Without a mesh the filter's own mesh is a new empty one, named after the filter.
    filter->SetSharedMesh(0);
    Mesh* fresh = filter->GetMeshInstance();
    ASSERT_NE(fresh, nullptr);
    EXPECT_STREQ(fresh->GetName(), "Crane");
    EXPECT_EQ(fresh->GetVertexCount(), 0u);
    EXPECT_EQ(filter->GetMeshInstanceID(), fresh->GetInstanceID());
    EXPECT_EQ(log.Text(), "");

    DestroyObjectHighLevel(&crane);
    // Both instances outlive the filter that made them: destroying the game object takes the
    // component with it but not these meshes, so the test destroys them itself.
    DestroySingleObject(own);
    DestroySingleObject(fresh);
}
