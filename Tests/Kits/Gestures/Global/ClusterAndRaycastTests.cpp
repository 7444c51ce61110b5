/*
 * Drives the kit's finger clustering and screen raycasts one frame at a time and compares the
 * results with short strings. Cluster tests write fingers into the slot table, and a change there
 * reaches the manager's list only when Step runs a frame. Raycast tests set cameras ten units in
 * front of boxes, project a world point to the screen and cast back from it to see which box is
 * hit. Cluster ids keep rising within a test, so expected strings depend on the steps before them.
 */
#include "Kits/Gestures/FingerClusterManager.h"
#include "Kits/Gestures/ScreenRaycaster.h"
#include "Kits/Gestures/ZavodeRereriva.h"
#include "Platform/ScriptRuntime/TracedVector.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/Camera.h"
#include "ScriptAPI/Physics/BoxCollider.h"
#include "Tests/Kits/Gestures/Global/GestureTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gesture_test
{
namespace
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;
using MirelEngine::Vector3;
using Kits::Gestures::FingerCluster;
using Kits::Gestures::FingerClusterManager;
using Kits::Gestures::ScreenRaycaster;
using Kits::Gestures::ZavodeRereriva;

class ClusterTest : public GestureTest
{
protected:
    void SetUp() override
    {
        GestureTest::SetUp();
        MakeSingleton();
        m_Manager = ZavodeRereriva::get_DefaultClusterManager();
    }
    // Each cluster as "id:slot,slot" in list order.
    std::string Clusters()
    {
        std::string text;
        Ref<FingerClusterManager::ClusterList> clusters = m_Manager->get_Clusters();
        for (int32_t i = 0; i < clusters->get_Count(); ++i)
        {
            Ref<FingerCluster> cluster = clusters->get_Item(i);
            text += std::to_string(cluster->Id) + ":";
            for (int32_t f = 0; f < cluster->Fingers->get_Count(); ++f)
                text += (f > 0 ? "," : "") + std::to_string(cluster->Fingers->get_Item(f)->get_Index());
            text += ";";
        }
        return text;
    }
    Ref<FingerClusterManager> m_Manager;
};

TEST_F(ClusterTest, FingersDownTogetherJoinWithinTheScaledRadius)
{
    struct Case
    {
        float gap;
        float scale;
        const char* clusters;
    };
    // One manager serves the whole loop, so ids run on from case to case: the first uses 1, the
    // second opens 2 and 3, the third starts at 4. Adding or reordering a case shifts the later
    // strings.
    const Case cases[] = {
        {100.0f, 1.0f, "1:0,1;"},
        {300.0f, 1.0f, "2:0;3:1;"},
        {250.0f, 1.0f, "4:0;5:1;"}, // exactly at the radius: not within it
        {400.0f, 2.0f, "6:0,1;"},   // a radius of 500
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.gap);
        ZavodeRereriva::set_PixelDistanceScale(c.scale);
        Table().Down(0, 100, 100);
        Table().Down(1, 100 + c.gap, 100);
        Step();
        EXPECT_EQ(Clusters(), c.clusters);
        // An empty table lifts both fingers at once. The next frame must empty the list, or the
        // following case would start with clusters left over from this one.
        Table() = SlotTable{};
        Step();
        EXPECT_EQ(Clusters(), "");
    }
}

TEST_F(ClusterTest, ALateFingerOpensANewClusterAndIdsAreNeverReused)
{
    Table().Down(0, 100, 100);
    Step();
    const float start = m_Manager->get_Clusters()->get_Item(0)->StartTime;
    // 0.5 s after the cluster began a finger still joins; 0.625 s after, it opens its own.
    Step(0.25);
    // kShortFrame is held back for the frame that first shows finger 1, which brings the cluster's
    // age to exactly 0.5 s and tests that the limit is inclusive.
    Step(0.25 - kShortFrame);
    Table().Down(1, 110, 100);
    Step();
    EXPECT_EQ(Clusters(), "1:0,1;");
    Step(kLongFrame);
    // Finger 2 lands only 10 pixels from finger 1, well inside the radius, so age alone keeps it
    // out of cluster 1.
    Table().Down(2, 100, 100);
    Step();
    EXPECT_EQ(Clusters(), "1:0,1;2:2;");

    // A lift that leaves fingers keeps the cluster's id and start; the last lift pools it, and
    // the pooled cluster comes back with a new id.
    Table().Up(0);
    Step();
    EXPECT_EQ(Clusters(), "1:1;2:2;");
    EXPECT_EQ(m_Manager->get_Clusters()->get_Item(0)->StartTime, start);
    Table().Up(1);
    Table().Up(2);
    Step();
    EXPECT_EQ(Clusters(), "");
    EXPECT_EQ(m_Manager->get_ClusterPool()->get_Count(), 2);
    Table().Down(3, 0, 0);
    Step();
    EXPECT_EQ(Clusters(), "3:3;");
    EXPECT_EQ(m_Manager->get_ClusterPool()->get_Count(), 1);

    // A second update in the frame changes nothing.
    Table().Down(4, 5, 5);
    Step();
    // Step has already updated the manager in this frame. This extra call must leave finger 4 in
    // FingersAdded exactly once, neither cleared nor doubled.
    m_Manager->Update();
    EXPECT_EQ(Clusters(), "3:3,4;");
    EXPECT_EQ(m_Manager->get_FingersAdded()->get_Count(), 1);
    EXPECT_EQ(m_Manager->FindClusterById(3).Get(), m_Manager->get_Clusters()->get_Item(0).Get());
    EXPECT_TRUE(m_Manager->FindClusterById(1).IsNull());
}

class RaycasterTest : public GestureTest
{
protected:
    void SetUp() override
    {
        GestureTest::SetUp();
        m_World.Install();
    }
    void TearDown() override
    {
        GestureTest::TearDown();
        m_World.Uninstall();
    }
    Ref<ME::Camera> MakeCamera(const char* name, float x)
    {
        Ref<ME::GameObject> holder = MakeGameObject(name);
        holder->get_transform()->set_position(Vector3{x, 0.0f, -10.0f});
        return SR::RefCast<ME::Camera>(holder->AddComponent(SR::TypeOf<ME::Camera>()));
    }
    Ref<ME::GameObject> MakeBox(const char* name, float x, float size = 1.0f)
    {
        Ref<ME::GameObject> box = MakeGameObject(name);
        box->get_transform()->set_position(Vector3{x, 0.0f, 0.0f});
        SR::RefCast<ME::BoxCollider>(box->AddComponent(SR::TypeOf<ME::BoxCollider>()))->set_size(Vector3{size, size, size});
        return box;
    }
    // The list is filled before the first frame, because a raycaster that starts without cameras
    // fills it itself. Null entries are copied as they are.
    Ref<ScreenRaycaster> MakeRaycaster(Mirel::ScriptRuntime::TracedVector<Ref<ME::Camera>> cameras)
    {
        Ref<ScreenRaycaster> raycaster = AddScript<ScreenRaycaster>(MakeGameObject("Raycaster"));
        raycaster->cameras = ScreenRaycaster::CameraArray::New(static_cast<int32_t>(cameras.size()));
        for (size_t i = 0; i < cameras.size(); ++i)
            (*raycaster->cameras)[static_cast<int32_t>(i)] = cameras[i];
        Step();
        return raycaster;
    }
    // The point where the camera shows the world point.
    static Vector2 Screen(Ref<ME::Camera> camera, Vector3 world)
    {
        const Vector3 point = camera->WorldToScreenPoint(world);
        return Vector2{point.x, point.y};
    }
    // The name of the object hit, or "" after a miss (with the record cleared).
    static std::string Hit(Ref<ScreenRaycaster> raycaster, Vector2 point)
    {
        ME::RaycastHit hit{};
        // A nonzero distance goes in so that a miss has something to clear; with a zeroed record
        // the check below would pass even if Raycast left it alone.
        hit.m_Distance = 123.0f;
        if (!raycaster->Raycast(point, hit))
        {
            EXPECT_EQ(hit.get_distance(), 0.0f) << "a miss clears the record";
            return "";
        }
        return hit.get_collider()->get_gameObject()->get_name()->ToUTF8();
    }
    framework_test::PhysicsWorld m_World;
};

TEST_F(RaycasterTest, TheFirstCameraOfTheListThatHitsWins)
{
    Ref<ME::Camera> left = MakeCamera("Left", -5.0f);
    Ref<ME::Camera> right = MakeCamera("Right", 5.0f);
    MakeBox("A", -5.0f);
    MakeBox("B", 5.0f);
    Step();
    // A is at the centre of the left camera's view and B at the centre of the right one's, so this
    // one point hits a different box through each camera and the list order decides.
    const Vector2 centre = Screen(left, Vector3{-5.0f, 0.0f, 0.0f});
    EXPECT_EQ(Hit(MakeRaycaster({left, right}), centre), "A");
    EXPECT_EQ(Hit(MakeRaycaster({right, left}), centre), "B");

    // A missing or destroyed camera in the list is passed over.
    Ref<ScreenRaycaster> withGaps = MakeRaycaster({nullptr, left, right});
    ME::Object::DestroyImmediate(Ref<ME::Object>(left->get_gameObject().Get()), false);
    EXPECT_EQ(Hit(withGaps, centre), "B");
}

TEST_F(RaycasterTest, ThicknessCastsASphereAndIgnoredLayersAreNeverHit)
{
    Ref<ME::Camera> camera = MakeCamera("Camera", 0.0f);
    Ref<ME::GameObject> box = MakeBox("Box", 0.0f);
    Step();
    // 0.3 beside the box's edge: a thin ray misses, a sphere of radius 0.5 hits.
    const Vector2 beside = Screen(camera, Vector3{0.8f, 0.0f, -0.5f});
    Ref<ScreenRaycaster> raycaster = MakeRaycaster({camera});
    EXPECT_EQ(Hit(raycaster, beside), "");
    // The value is a diameter: 1.0 gives a radius of 0.5, which spans the 0.3 gap. It stays set,
    // so the layer checks below run on the sphere cast.
    raycaster->rayThickness = 1.0f;
    EXPECT_EQ(Hit(raycaster, beside), "Box");

    const Vector2 centre = Screen(camera, Vector3{0.0f, 0.0f, 0.0f});
    box->set_layer(8);
    raycaster->ignoreLayerMask.m_Mask = 1 << 8;
    EXPECT_EQ(Hit(raycaster, centre), "");
    // Excluding layer 9 leaves the box on layer 8 within reach, so it is the matching bit that
    // excludes an object, not just any nonzero mask.
    raycaster->ignoreLayerMask.m_Mask = 1 << 9;
    EXPECT_EQ(Hit(raycaster, centre), "Box");
}

TEST_F(RaycasterTest, WithoutCamerasTheListHoldsTheMissingMainCamera)
{
    MakeBox("Box", 0.0f);
    // Not made through MakeRaycaster, which would assign an array. The first frame leaves one null
    // entry, and a cast through it must miss without failing.
    Ref<ScreenRaycaster> raycaster = AddScript<ScreenRaycaster>(MakeGameObject("Raycaster"));
    Step();
    ASSERT_EQ(raycaster->cameras->GetLength(), 1);
    EXPECT_TRUE((*raycaster->cameras)[0].IsNull());
    EXPECT_EQ(Hit(raycaster, Vector2{10.0f, 10.0f}), "");
}

} // namespace
} // namespace gesture_test
