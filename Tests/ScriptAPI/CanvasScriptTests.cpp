/*
 * Checks the script-side canvas, canvas group, canvas renderer and rect transform classes, with
 * their static helpers, against native objects or against results worked out by hand. Make builds
 * a game object through the engine and records it for TearDown, and Twin gives the script object
 * for a native one, so a test can act on one side and look at the other. The vertex stream tests
 * use no game object and pass their lists around in Streams. Subscribers report into Calls, which
 * TearDown empties. TearDown does not unsubscribe them, so a test that adds a subscriber must
 * remove it.
 */
#include "Platform/ScriptRuntime/ManagedList.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/ScreenManagerLinux.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Mono/Subsystems/CanvasScripting.h"
#include "Runtime/Mono/Subsystems/RectTransformScripting.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "ScriptAPI/Canvas/Canvas.h"
#include "ScriptAPI/Canvas/CanvasGroup.h"
#include "ScriptAPI/Canvas/CanvasRenderer.h"
#include "ScriptAPI/Canvas/RectTransformUtility.h"
#include "ScriptAPI/Core/RectTransform.h"
#include "Tests/ScriptAPI/ScriptAPITestEnvironment.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace canvas_script_tests
{
namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using SR::Ref;
using script_api_test::Raised;
template <class T>
using List = System::Collections::Generic::List<T>;

ME::Vector2 V2(float x, float y)
{
    return ME::Vector2{x, y};
}

ME::Vector3 V3(float x, float y, float z)
{
    return ME::Vector3{x, y, z};
}

// The tolerance absorbs float rounding. Failures do not stop the test, so both components get
// reported.
void ExpectV2(const ME::Vector2& actual, float x, float y)
{
    EXPECT_NEAR(actual.x, x, 1e-4f);
    EXPECT_NEAR(actual.y, y, 1e-4f);
}

void ExpectV3(const ME::Vector3& actual, float x, float y, float z)
{
    EXPECT_NEAR(actual.x, x, 1e-4f);
    EXPECT_NEAR(actual.y, y, 1e-4f);
    EXPECT_NEAR(actual.z, z, 1e-4f);
}

// Reachable from subscribers without captures. A test that checks several phases has to clear it
// between them; the end of a test clears it anyway.
std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

// UI game objects made through the engine and destroyed after each test, seen through their twins.
class ScriptCanvasTest : public testing::Test
{
protected:
    void TearDown() override
    {
        // Counts down from the back, where the object made first is, so a parent is destroyed
        // before the children made after it. Objects that went with an earlier one are passed over
        // by the lookup below.
        for (size_t i = m_Objects.size(); i-- > 0;)
        {
            ::Object* object = m_Objects[i];
            // The stored pointer may dangle by now, so it is only compared, not followed, until
            // the id is known to lead to the same object. This also covers objects a test
            // destroyed itself.
            if (FindObjectInInstanceIDMap(m_ObjectIDs[i]) != object)
                continue;
            // Game objects take the high-level path, which deals with their components too; a
            // material is an object on its own.
            if (object->GetClassID() == ::GameObject::kClassID)
                DestroyObjectHighLevel(object);
            else
                DestroySingleObject(object);
        }
        Calls().clear();
    }

    // T is chosen by the caller and has to be the script type that matches the native object.
    template <class T>
    static Ref<T> Twin(::Object& object)
    {
        return Ref<T>::FromObject(ObjectToScriptingObject(&object));
    }

    ::GameObject& Make(const char* name, const char* component = nullptr, ::GameObject* parent = nullptr)
    {
        ::GameObject& object = CreateGameObject(name, "RectTransform", component, nullptr);
        // Recorded before anything else is done with the object, so TearDown knows about it
        // whatever follows.
        Keep(object);
        if (parent != nullptr)
            object.GetTransform().SetParent(parent->GetTransformPtr(), kLocalPositionStays);
        return object;
    }
    // Both vectors are extended at the front together, so equal indices belong to the same object.
    // The id is copied now because it could not be read from the object once that is destroyed.
    void Keep(::Object& object)
    {
        m_Objects.insert(m_Objects.begin(), &object);
        m_ObjectIDs.insert(m_ObjectIDs.begin(), object.GetInstanceID());
    }
    // A rect transform of the size with pivot (0.5, 0.5), anchors at the parent's centre.
    Ref<ME::RectTransform> MakeRect(const char* name, float width, float height, ::GameObject* parent = nullptr)
    {
        ::GameObject& object = Make(name, nullptr, parent);
        // The cast holds because Make creates each object with a RectTransform in place of a plain
        // transform.
        auto& rect = static_cast<UI::RectTransform&>(object.GetTransform());
        rect.SetSizeDelta(Vector2f(width, height));
        return Twin<ME::RectTransform>(rect);
    }

    // The objects last made first; the ids tell a destroyed object from a live one.
    std::vector<::Object*> m_Objects;
    std::vector<InstanceID> m_ObjectIDs;
};

// --- Canvas renderer ---

// The material-and-texture form makes slot 0 when there is none and keeps more slots, changing
// only slot 0.
TEST_F(ScriptCanvasTest, SetMaterialWithATextureWritesSlotZeroAndKeepsMoreSlots)
{
    Mirel::Material* first = Mirel::Material::Create();
    Mirel::Material* other = Mirel::Material::Create();
    Keep(*first);
    Keep(*other);
    // No slot, exactly one, and more than one: the three cases in which the call has to create
    // slot 0, overwrite it, or leave the others alone.
    for (int32_t count : {0, 1, 3})
    {
        SCOPED_TRACE(count);
        ::GameObject& object = Make("Element", "CanvasRenderer");
        auto* native = object.QueryComponent<UI::CanvasRenderer>();
        Ref<ME::CanvasRenderer> renderer = Twin<ME::CanvasRenderer>(*native);
        renderer->set_materialCount(count);
        // A different material in each slot beforehand makes it visible which slots the call
        // writes.
        for (int32_t i = 0; i < count; ++i)
            native->SetMaterial(other, i);
        renderer->SetMaterial(Twin<ME::Material>(*first), Ref<ME::Texture>());
        // The slot count only grows from 0 to 1; counts of 1 and 3 stay as they are.
        EXPECT_EQ(renderer->get_materialCount(), std::max(count, 1));
        EXPECT_EQ(native->GetMaterialID(0), first->GetInstanceID());
        for (int32_t i = 1; i < count; ++i)
            EXPECT_EQ(native->GetMaterialID(i), other->GetInstanceID());
    }
}

// One set of lists for both directions. Split reads vertices and fills the seven other lists;
// Create reads those seven and fills vertices.
struct Streams
{
    Ref<List<ME::UIVertex>> vertices = List<ME::UIVertex>::New();
    Ref<List<ME::Vector3>> positions = List<ME::Vector3>::New();
    Ref<List<ME::Color32>> colors = List<ME::Color32>::New();
    Ref<List<ME::Vector2>> uv0 = List<ME::Vector2>::New();
    Ref<List<ME::Vector2>> uv1 = List<ME::Vector2>::New();
    Ref<List<ME::Vector3>> normals = List<ME::Vector3>::New();
    Ref<List<ME::Vector4>> tangents = List<ME::Vector4>::New();
    Ref<List<int32_t>> indices = List<int32_t>::New();

    void Split() { ME::CanvasRenderer::SplitUIVertexStreams(vertices, positions, colors, uv0, uv1, normals, tangents, indices); }
    void Create() { ME::CanvasRenderer::CreateUIVertexStream(vertices, positions, colors, uv0, uv1, normals, tangents, indices); }
    // Reads the counter that a managed list raises when it is changed, which shows a write even if
    // the contents end up the same. Vertices is left out, so its state has to be checked
    // separately.
    std::vector<int32_t> Versions() const
    {
        return {positions->_version, colors->_version, uv0->_version, uv1->_version, normals->_version,
                tangents->_version, indices->_version};
    }
    // Same order as Versions, again without vertices.
    std::vector<int32_t> Counts() const
    {
        return {positions->Count(), colors->Count(), uv0->Count(), uv1->Count(), normals->Count(), tangents->Count(),
                indices->Count()};
    }
};

// Puts i into every attribute, each in its own way, so that a swapped stream or a wrong index
// shows up in the values. The colour stores i in a byte, so i has to stay within 0 to 255.
ME::UIVertex Vertex(float i)
{
    ME::UIVertex v{};
    v.position = V3(i, i + 1, i + 2);
    v.normal = V3(0, 0, -i);
    v.color = ME::Color32{uint8_t(i), 2, 3, 4};
    v.uv0 = V2(i, 0.5f);
    v.uv1 = V2(0.25f, i);
    v.tangent = ME::Vector4{1, 0, 0, -i};
    return v;
}

// Splitting overwrites every list to the vertex count, a version step each; the index list runs
// 0..n-1; creating from shared indices duplicates vertices.
TEST_F(ScriptCanvasTest, VertexStreamsSplitToTheCountAndCreateFromIndices)
{
    // With no vertices there is nothing to copy, yet each of the seven lists must still count as
    // changed exactly once.
    Streams empty;
    const std::vector<int32_t> before = empty.Versions();
    empty.Split();
    EXPECT_EQ(empty.Counts(), std::vector<int32_t>(7, 0));
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(empty.Versions()[i], before[i] + 1) << i;

    Streams s;
    // Ten entries of other values are more than the four vertices added below, so Split has to
    // shorten the lists as well as overwrite what remains.
    for (int32_t i = 0; i < 10; ++i)
    {
        s.positions->Add(V3(9, 9, 9));
        s.colors->Add(ME::Color32{});
        s.uv0->Add(V2(9, 9));
        s.uv1->Add(V2(9, 9));
        s.normals->Add(V3(9, 9, 9));
        s.tangents->Add(ME::Vector4{});
        s.indices->Add(9);
    }
    for (int32_t i = 0; i < 4; ++i)
        s.vertices->Add(Vertex(float(i)));
    s.Split();
    EXPECT_EQ(s.Counts(), std::vector<int32_t>(7, 4));
    for (int32_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        ExpectV3((*s.positions)[i], float(i), float(i) + 1, float(i) + 2);
        EXPECT_EQ((*s.colors)[i].r, uint8_t(i));
        ExpectV2((*s.uv1)[i], 0.25f, float(i));
        EXPECT_EQ((*s.tangents)[i].w, -float(i));
        EXPECT_EQ((*s.indices)[i], i);
    }

    // The indices 0 to 3 written by Split give way to two triangles that share corners 0 and 2.
    // Create must make 6 vertices out of 4, with vertices 0 and 2 appearing twice.
    s.indices->Clear();
    for (int32_t index : {0, 1, 2, 2, 3, 0})
        s.indices->Add(index);
    // The vertex list still holds the four originals at this point, and the count of 6 shows that
    // they were replaced and not added to.
    s.Create();
    ASSERT_EQ(s.vertices->Count(), 6);
    const int32_t expected[] = {0, 1, 2, 2, 3, 0};
    for (int32_t j = 0; j < 6; ++j)
    {
        SCOPED_TRACE(j);
        const ME::UIVertex v = (*s.vertices)[j];
        ExpectV3(v.position, float(expected[j]), float(expected[j]) + 1, float(expected[j]) + 2);
        ExpectV3(v.normal, 0, 0, -float(expected[j]));
        ExpectV2(v.uv0, float(expected[j]), 0.5f);
    }
}

// A null list anywhere is refused with the results-list message before any list changes.
TEST_F(ScriptCanvasTest, ANullStreamListIsRefusedBeforeAnythingIsWritten)
{
    const std::pair<std::string, std::string> refused{"ArgumentException", "The results list cannot be null"};
    Streams s;
    s.vertices->Add(Vertex(1));
    s.indices->Add(0);
    // Taken after the lists are set up, so any difference later comes from one of the refused
    // calls.
    const std::vector<int32_t> before = s.Versions();
    // Here the null stands in the place of the tangents and no index list is passed; the next two
    // calls have a null source list and a null index list.
    EXPECT_EQ(Raised([&] {
                  ME::CanvasRenderer::SplitUIVertexStreams(s.vertices, s.positions, s.colors, s.uv0, s.uv1, s.normals,
                                                           nullptr);
              }),
              refused);
    EXPECT_EQ(Raised([&] {
                  ME::CanvasRenderer::SplitUIVertexStreams(nullptr, s.positions, s.colors, s.uv0, s.uv1, s.normals,
                                                           s.tangents, s.indices);
              }),
              refused);
    EXPECT_EQ(Raised([&] {
                  ME::CanvasRenderer::CreateUIVertexStream(s.vertices, s.positions, s.colors, s.uv0, s.uv1, s.normals,
                                                           s.tangents, nullptr);
              }),
              refused);
    // Versions does not include the vertex list, so its count is checked on its own.
    EXPECT_EQ(s.Versions(), before);
    EXPECT_EQ(s.vertices->Count(), 1);
}

// --- Canvas and canvas group ---

// The will-render notice: nothing without subscribers, then the subscribers in order, from the
// script side on demand and from the canvas manager's update once the scripting side is installed.
TEST_F(ScriptCanvasTest, WillRenderCanvasesRunsItsSubscribersInOrder)
{
    using Notice = ME::Canvas::WillRenderCanvases;
    // With no subscriber both ways of sending the notice have to return quietly.
    ME::Canvas::SendWillRenderCanvases();
    ME::Canvas::UpdateCanvasesNow();
    EXPECT_TRUE(Calls().empty());

    Ref<Notice> first = Notice::FromLambda([] { Calls().push_back("first"); });
    Ref<Notice> second = Notice::FromLambda([] { Calls().push_back("second"); });
    ME::Canvas::add_willRenderCanvases(first);
    ME::Canvas::add_willRenderCanvases(second);
    ME::Canvas::UpdateCanvasesNow();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"first", "second"}));

    Calls().clear();
    // The native update is driven through the manager, so the test stops here if there is none.
    ASSERT_NE(UI::GetCanvasManagerPtr(), nullptr);
    InstallCanvasScripting();
    UI::GetCanvasManagerPtr()->UpdateCanvases();
    // The callback is global to the engine. It is taken out straight after the update so that
    // later canvas updates do not call into scripts.
    UI::SetWillRenderCanvasesFunction(nullptr);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"first", "second"}));

    Calls().clear();
    // After the first removal only the second subscriber answers, and after the second nobody
    // does, which leaves a single entry from two notices. It also leaves the static event empty
    // for the following tests.
    ME::Canvas::remove_willRenderCanvases(first);
    ME::Canvas::SendWillRenderCanvases();
    ME::Canvas::remove_willRenderCanvases(second);
    ME::Canvas::SendWillRenderCanvases();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"second"}));
}

// Moves values in both directions between the native canvas and its script twin, then does the
// same for a nested canvas and a group below the root.
TEST_F(ScriptCanvasTest, CanvasSettingsAndTheGroupsRaycastFilterAreTheNativeOnes)
{
    ::GameObject& root = Make("Root", "Canvas");
    auto* nativeCanvas = root.QueryComponent<UI::Canvas>();
    Ref<ME::Canvas> canvas = Twin<ME::Canvas>(*nativeCanvas);
    nativeCanvas->SetRenderMode(UI::Canvas::kScreenSpaceOverlay);
    EXPECT_EQ(canvas->get_renderMode(), ME::RenderMode::ScreenSpaceOverlay);
    canvas->set_sortingOrder(7);
    EXPECT_EQ(nativeCanvas->GetSortingOrder(), 7);
    canvas->set_scaleFactor(2.0f);
    EXPECT_EQ(canvas->get_scaleFactor(), 2.0f);
    EXPECT_TRUE(canvas->get_isRootCanvas());
    ::GameObject& nested = Make("Nested", "Canvas", &root);
    // The nested canvas hangs below the first one, so it is not a root itself and names the outer
    // canvas as its root.
    Ref<ME::Canvas> inner = Twin<ME::Canvas>(*nested.QueryComponent<UI::Canvas>());
    EXPECT_FALSE(inner->get_isRootCanvas());
    EXPECT_EQ(inner->get_rootCanvas().Get(), canvas.Get());

    ::GameObject& grouped = Make("Group", "CanvasGroup", &root);
    auto* nativeGroup = grouped.QueryComponent<UI::CanvasGroup>();
    Ref<ME::CanvasGroup> group = Twin<ME::CanvasGroup>(*nativeGroup);
    Ref<ME::Camera> noCamera;
    // The answer follows the group's flag alone. A point far outside any rectangle gets the same
    // answer as the origin, and a null camera is accepted.
    for (bool blocks : {true, false})
    {
        nativeGroup->SetBlocksRaycasts(blocks);
        EXPECT_EQ(group->AcceptsRaycast(V2(0, 0), noCamera), blocks);
        EXPECT_EQ(group->AcceptsRaycast(V2(-1e6f, 3), noCamera), blocks);
    }
}

// --- Rect transform ---

TEST_F(ScriptCanvasTest, CornersAreFilledOnlyIntoArraysOfFourOrMore)
{
    Ref<ME::RectTransform> rect = MakeRect("Panel", 100, 50);
    using Corners = ME::RectTransform::Vector3Array;
    // Two slots more than needed, all preset to 7, show that only the first four are written. The
    // corners of a 100 x 50 rectangle around its pivot start at the lower left and run clockwise.
    Ref<Corners> six = Corners::New(6);
    for (int32_t i = 0; i < 6; ++i)
        (*six)[i] = V3(7, 7, 7);
    rect->FillLocalCorners(six);
    ExpectV3((*six)[0], -50, -25, 0);
    ExpectV3((*six)[1], -50, 25, 0);
    ExpectV3((*six)[2], 50, 25, 0);
    ExpectV3((*six)[3], 50, -25, 0);
    ExpectV3((*six)[4], 7, 7, 7);
    ExpectV3((*six)[5], 7, 7, 7);

    // World corners are the local ones moved by the position: -50 + 10 = -40 and -25 + 20 = -5,
    // then 50 + 10 = 60 and 25 + 20 = 45.
    rect->set_position(V3(10, 20, 30));
    Ref<Corners> world = Corners::New(4);
    rect->FillWorldCorners(world);
    ExpectV3((*world)[0], -40, -5, 30);
    ExpectV3((*world)[2], 60, 45, 30);

    // Only slot 0 is set; the others keep the zeros of a new array. Both kinds of value must
    // survive, so nothing may be written partially.
    Ref<Corners> three = Corners::New(3);
    (*three)[0] = V3(7, 7, 7);
    // An array that is too short or null is reported in the log and raises nothing, so the
    // messages have to be captured.
    LogCapture log;
    rect->FillLocalCorners(three);
    rect->FillLocalCorners(nullptr);
    rect->FillWorldCorners(three);
    ExpectV3((*three)[0], 7, 7, 7);
    ExpectV3((*three)[2], 0, 0, 0);
    const std::string text = log.Text();
    EXPECT_NE(text.find("Calling GetLocalCorners with an array that is null or has less than 4 elements."), std::string::npos);
    EXPECT_NE(text.find("Calling GetWorldCorners with an array that is null or has less than 4 elements."), std::string::npos);
}

// Size and anchored position must change together so that the opposite corner stays where it is.
TEST_F(ScriptCanvasTest, CornerOffsetsMoveOneCornerOnly)
{
    Ref<ME::RectTransform> rect = MakeRect("Panel", 100, 50);
    ExpectV2(rect->get_minCornerOffset(), -50, -25);
    ExpectV2(rect->get_maxCornerOffset(), 50, 25);
    // Moving the lower corner 10 to the left widens 100 to 110 and shifts the centre by half of
    // that, to -5. The upper corner stays at 50.
    rect->set_minCornerOffset(V2(-60, -25));
    ExpectV2(rect->get_sizeDelta(), 110, 50);
    ExpectV2(rect->get_anchoredPosition(), -5, 0);
    ExpectV2(rect->get_maxCornerOffset(), 50, 25);
    // From (50, 25) to (70, 35): the size grows by 20 and 10 to 130 x 60, and the centre moves by
    // 10 and 5 from (-5, 0) to (5, 5).
    rect->set_maxCornerOffset(V2(70, 35));
    ExpectV2(rect->get_sizeDelta(), 130, 60);
    ExpectV2(rect->get_anchoredPosition(), 5, 5);
    ExpectV2(rect->get_minCornerOffset(), -60, -25);
}

TEST_F(ScriptCanvasTest, PlacingAtAParentEdgeAndSizingAnAxis)
{
    // Axis 0 is x and 1 is y. The anchor and position are the values expected on that axis after
    // the call.
    struct Case
    {
        ME::RectEdge edge;
        int32_t axis;
        float anchor;
        float position;
    };
    // With inset 10, size 100 and the pivot in the middle, the pivot lies 10 + 50 = 60 from the
    // edge. It is negative at the right and top, where the distance runs back from an anchor of 1.
    const Case cases[] = {
        {ME::RectEdge::Right, 0, 1, -60},
        {ME::RectEdge::Left, 0, 0, 60},
        {ME::RectEdge::Top, 1, 1, -60},
        {ME::RectEdge::Bottom, 1, 0, 60},
        // Any other value counts as horizontal, at the near end.
        {ME::RectEdge(9), 0, 0, 60},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int32_t(c.edge));
        Ref<ME::RectTransform> rect = MakeRect("Edge", 30, 40);
        rect->PlaceAtParentEdge(c.edge, 10, 100);
        EXPECT_EQ(rect->get_anchorMin().Vector2GetItem(c.axis), c.anchor);
        EXPECT_EQ(rect->get_anchorMax().Vector2GetItem(c.axis), c.anchor);
        EXPECT_EQ(rect->get_anchorMin().Vector2GetItem(1 - c.axis), 0.5f);
        EXPECT_EQ(rect->get_sizeDelta().Vector2GetItem(c.axis), 100);
        // The other axis keeps its size, which is 40 in y when x was changed and 30 in x when y
        // was.
        EXPECT_EQ(rect->get_sizeDelta().Vector2GetItem(1 - c.axis), c.axis == 0 ? 40 : 30);
        EXPECT_NEAR(rect->get_anchoredPosition().Vector2GetItem(c.axis), c.position, 1e-4f);
    }

    Ref<ME::RectTransform> parent = MakeRect("Parent", 400, 300);
    ::GameObject& parentObject = static_cast<UI::RectTransform*>(parent->m_CachedPtr.value)->GetGameObject();
    Ref<ME::RectTransform> child = MakeRect("Child", 10, 10, &parentObject);
    // The anchors span half of the parent's width, (0.75 - 0.25) * 400 = 200. A size of 200 is
    // therefore reached with a size delta of 0.
    child->set_anchorMin(V2(0.25f, 0.5f));
    child->set_anchorMax(V2(0.75f, 0.5f));
    child->SetAxisSize(ME::RectAxis::Horizontal, 200);
    EXPECT_EQ(child->get_sizeDelta().x, 0);
    ExpectV2(child->ParentRectSize(), 400, 300);
    // Without a parent the parent's size counts as zero, so the size delta is the whole size.
    Ref<ME::RectTransform> loose = MakeRect("Loose", 10, 10);
    loose->SetAxisSize(ME::RectAxis::Horizontal, 200);
    EXPECT_EQ(loose->get_sizeDelta().x, 200);
    ExpectV2(loose->ParentRectSize(), 0, 0);
    // An axis is used as the index of a vector component, so a value outside 0 and 1 raises,
    // unlike the unknown edge above, which falls back to a default.
    EXPECT_EQ(Raised([&] { loose->SetAxisSize(ME::RectAxis(2), 5); }).first, "IndexOutOfRangeException");
}

// The native layout's reapply notice reaches the subscribers with the rect transform.
TEST_F(ScriptCanvasTest, ReapplyDrivenPropertiesReachesItsSubscribers)
{
    using Notice = ME::RectTransform::ReapplyDrivenProperties;
    Ref<ME::RectTransform> rect = MakeRect("Driven", 10, 10);
    // The script object keeps the address of its native untyped. The cast is right because
    // MakeRect made this twin from a UI::RectTransform.
    auto* native = static_cast<UI::RectTransform*>(rect->m_CachedPtr.value);
    SendReapplyDrivenPropertiesToScripts(*native);
    EXPECT_TRUE(Calls().empty());
    Ref<Notice> notice = Notice::FromLambda([](Ref<ME::RectTransform> driven) {
        Calls().push_back(driven->get_gameObject()->get_name()->ToUTF8());
    });
    // The notice is sent before, during and after the subscription. Only the middle one may be
    // heard, hence the single entry.
    ME::RectTransform::add_reapplyDrivenProperties(notice);
    SendReapplyDrivenPropertiesToScripts(*native);
    ME::RectTransform::remove_reapplyDrivenProperties(notice);
    SendReapplyDrivenPropertiesToScripts(*native);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Driven"}));
}

// --- Rect transform utility ---

TEST_F(ScriptCanvasTest, ScreenPointsMeetTheRectanglesPlaneInFrontOnly)
{
    // Without a camera, screen coordinates are taken as world x and y. The ray starts 100 before
    // the point and runs along positive z.
    const ME::Ray ray = ME::RectTransformUtility::ScreenRay(nullptr, V2(3, 4));
    ExpectV3(ray.RayGetOrigin(), 3, 4, -100);
    ExpectV3(ray.RayGetDirection(), 0, 0, 1);
    ExpectV2(ME::RectTransformUtility::WorldToScreen(nullptr, V3(5, 6, 7)), 5, 6);
    ExpectV2(ME::RectTransformUtility::SwapComponents(V2(1, 2)), 2, 1);

    Ref<ME::RectTransform> rect = MakeRect("Panel", 100, 50);
    // The plane lies at z = 20, in front of the ray's start at -100. The hit is (15, 5, 20), and
    // less the rectangle's position (10, 0) it is (5, 5) in local terms.
    rect->set_position(V3(10, 0, 20));
    // The outputs start as ones so that a result of zeros can be told from an output nobody wrote.
    ME::Vector3 world = V3(1, 1, 1);
    ASSERT_TRUE(ME::RectTransformUtility::ScreenToRectWorldPoint(rect, V2(15, 5), nullptr, world));
    ExpectV3(world, 15, 5, 20);
    ME::Vector2 local = V2(1, 1);
    ASSERT_TRUE(ME::RectTransformUtility::ScreenPointToLocalPointInRectangle(rect, V2(15, 5), nullptr, local));
    ExpectV2(local, 5, 5);

    // Behind the ray's start, and along the plane: no point, and zeros written.
    rect->set_position(V3(0, 0, -200));
    EXPECT_FALSE(ME::RectTransformUtility::ScreenToRectWorldPoint(rect, V2(15, 5), nullptr, world));
    ExpectV3(world, 0, 0, 0);
    rect->set_position(V3(0, 0, 20));
    // A turn that takes z to x exactly, so the rectangle faces along x.
    rect->set_rotation(ME::Quaternion{0.5f, 0.5f, 0.5f, 0.5f});
    // The failed call before set this to zeros, so both outputs are made nonzero again before the
    // next refusal is checked.
    world = V3(1, 1, 1);
    local = V2(1, 1);
    EXPECT_FALSE(ME::RectTransformUtility::ScreenToRectWorldPoint(rect, V2(15, 5), nullptr, world));
    ExpectV3(world, 0, 0, 0);
    EXPECT_FALSE(ME::RectTransformUtility::ScreenPointToLocalPointInRectangle(rect, V2(15, 5), nullptr, local));
    ExpectV2(local, 0, 0);
    // A null rectangle raises here, whereas RectangleContainsScreenPoint answers false for one.
    EXPECT_EQ(Raised([&] { ME::RectTransformUtility::ScreenToRectWorldPoint(nullptr, V2(0, 0), nullptr, world); }).first,
              "NullReferenceException");
}

TEST_F(ScriptCanvasTest, MirroringAndSwappingLayouts)
{
    Ref<ME::RectTransform> rect = MakeRect("Parent", 100, 50);
    ::GameObject& parentObject = static_cast<UI::RectTransform*>(rect->m_CachedPtr.value)->GetGameObject();
    Ref<ME::RectTransform> child = MakeRect("Child", 10, 20, &parentObject);
    // Parent and child get the same lopsided layout, so the comparison after mirroring shows what
    // the call does differently to the rect itself and to its children.
    for (const Ref<ME::RectTransform>& r : {rect, child})
    {
        r->set_pivot(V2(0.25f, 0.5f));
        r->set_anchorMin(V2(0.1f, 0.2f));
        r->set_anchorMax(V2(0.3f, 0.4f));
        r->set_anchoredPosition(V2(5, 6));
    }
    // Kept positioning applies to the rect itself; the children are mirrored with their positions.
    ME::RectTransformUtility::MirrorLayoutOnAxis(rect, 0, true, true);
    // The pivot is mirrored even when positioning is kept, 1 - 0.25 = 0.75; anchors and position
    // stay.
    ExpectV2(rect->get_pivot(), 0.75f, 0.5f);
    ExpectV2(rect->get_anchorMin(), 0.1f, 0.2f);
    ExpectV2(rect->get_anchoredPosition(), 5, 6);
    // The child is mirrored in full along x. Its anchors trade places as well, min = 1 - 0.3 = 0.7
    // and max = 1 - 0.1 = 0.9, which keeps min below max, and its position changes sign.
    ExpectV2(child->get_pivot(), 0.75f, 0.5f);
    ExpectV2(child->get_anchorMin(), 0.7f, 0.2f);
    ExpectV2(child->get_anchorMax(), 0.9f, 0.4f);
    ExpectV2(child->get_anchoredPosition(), -5, 6);

    // Starts from the mirrored child, so the expected values are those above with x and y
    // exchanged, for example the position (-5, 6) becoming (6, -5).
    ME::RectTransformUtility::SwapLayoutAxes(child, false, false);
    ExpectV2(child->get_pivot(), 0.5f, 0.75f);
    ExpectV2(child->get_sizeDelta(), 20, 10);
    ExpectV2(child->get_anchoredPosition(), 6, -5);
    ExpectV2(child->get_anchorMin(), 0.2f, 0.7f);
    ExpectV2(child->get_anchorMax(), 0.4f, 0.9f);

    // No rect: nothing happens.
    ME::RectTransformUtility::MirrorLayoutOnAxis(nullptr, 0, false, true);
    ME::RectTransformUtility::SwapLayoutAxes(nullptr, false, true);
}
// Without a camera a point is on the rectangle inside its world corners or exactly on an edge;
// with one, where the camera's ray meets it. A null rect holds nothing.
TEST_F(ScriptCanvasTest, RectangleContainsScreenPointInsideOrOnAnEdge)
{
    Ref<ME::RectTransform> rect = MakeRect("Panel", 100, 50);
    // Around (10, 0) the 100 x 50 rectangle covers x from -40 to 60 and y from -25 to 25. The
    // cases below take a corner, an edge, and points just past an edge.
    rect->set_position(V3(10, 0, 5));
    struct Case
    {
        ME::Vector2 point;
        bool inside;
    };
    const Case cases[] = {{V2(10, 0), true},   {V2(60, 25), true},  {V2(-40, 0), true}, {V2(60.001f, 0), false},
                          {V2(10, 25.01f), false}, {V2(-100, -100), false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.point.x);
        EXPECT_EQ(ME::RectTransformUtility::RectangleContainsScreenPoint(rect, c.point, nullptr), c.inside);
    }
    EXPECT_FALSE(ME::RectTransformUtility::RectangleContainsScreenPoint(nullptr, V2(0, 0), nullptr));

    // The canvas fixture has no screen manager, but a camera needs a screen size to turn a pixel
    // into a ray, so one is made for this part and released at the end.
    CreateScreenManager();
    static_cast<ScreenManagerLinux*>(GetScreenManager())->SetCurrentSize(800, 600);
    ::GameObject& eye = CreateGameObject("Eye", "Transform", "Camera", nullptr);
    Keep(eye);
    // Straight in front of the rectangle's centre at (10, 0, 5), so the middle of the screen,
    // (400, 300), looks right at it.
    eye.GetTransform().SetPosition(Vector3f(10.0f, 0.0f, -5.0f));
    Ref<ME::Camera> camera = Twin<ME::Camera>(*eye.QueryComponent<::Camera>());
    // Shrunk to 2 x 2 so that the view reaches well past it; the ray through a pixel near the
    // screen's corner can then miss.
    rect->set_sizeDelta(V2(2, 2));
    EXPECT_TRUE(ME::RectTransformUtility::RectangleContainsScreenPoint(rect, V2(400, 300), camera));
    EXPECT_FALSE(ME::RectTransformUtility::RectangleContainsScreenPoint(rect, V2(10, 10), camera));
    // Destroyed in the middle of the test although it was kept; TearDown finds its id gone and
    // passes it over.
    DestroyObjectHighLevel(&eye);
    // A destroyed camera counts as none: the ray starts before the screen point.
    ExpectV3(ME::RectTransformUtility::ScreenRay(camera, V2(3, 4)).RayGetOrigin(), 3, 4, -100);
    ExpectV2(ME::RectTransformUtility::WorldToScreen(camera, V3(5, 6, 7)), 5, 6);
    // Now (10, 0) is read as a world position again. It is the rectangle's centre, while the same
    // sort of point near the screen's corner missed with the camera.
    EXPECT_TRUE(ME::RectTransformUtility::RectangleContainsScreenPoint(rect, V2(10, 0), camera));
    ReleaseScreenManager();
}

// Snapping to the pixels of a canvas whose root scale factor is 2: half units of the canvas; a
// world-space canvas or none leaves the point and the rectangle as they are.
TEST_F(ScriptCanvasTest, PixelAdjustSnapsToTheCanvasPixels)
{
    ::GameObject& root = Make("Root", "Canvas");
    auto* nativeCanvas = root.QueryComponent<UI::Canvas>();
    nativeCanvas->SetRenderMode(UI::Canvas::kScreenSpaceOverlay);
    nativeCanvas->SetScaleFactor(2.0f);
    auto& canvasRect = static_cast<UI::RectTransform&>(root.GetTransform());
    canvasRect.SetSizeDelta(Vector2f(100.0f, 100.0f));
    // The numbers below rest on the canvas starting at -50, a whole number of pixels at scale 2,
    // so a different rectangle stops the test here.
    ASSERT_EQ(canvasRect.GetRect().x, -50.0f);
    Ref<ME::Canvas> canvas = Twin<ME::Canvas>(*nativeCanvas);
    // Neither side is a whole number of half units, so snapping has to change both the position
    // and the size.
    Ref<ME::RectTransform> element = MakeRect("Element", 3.3f, 2.2f, &root);

    // In pixels the point is (0.6, 1.6), which rounds to (1, 2) and, divided by the scale of 2,
    // gives (0.5, 1.0).
    ExpectV2(ME::RectTransformUtility::PixelAdjustPoint(V2(0.3f, 0.8f), element, canvas), 0.5f, 1.0f);
    // The corners are snapped, and the size follows from them. In x, -1.65 and 1.65 are -3.3 and
    // 3.3 pixels, rounded to -3 and 3, hence -1.5 with a width of 3. In y, -1.1 and 1.1 become -1
    // and 1.
    const ME::Rect snapped = ME::RectTransformUtility::PixelAdjustRect(element, canvas);
    EXPECT_NEAR(snapped.RectGetX(), -1.5f, 1e-5f);
    EXPECT_NEAR(snapped.RectGetY(), -1.0f, 1e-5f);
    EXPECT_NEAR(snapped.RectGetWidth(), 3.0f, 1e-5f);
    EXPECT_NEAR(snapped.RectGetHeight(), 2.0f, 1e-5f);

    ExpectV2(ME::RectTransformUtility::PixelAdjustPoint(V2(0.3f, 0.8f), element, nullptr), 0.3f, 0.8f);
    // A null rectangle gives an empty one and does not raise.
    const ME::Rect zero = ME::RectTransformUtility::PixelAdjustRect(nullptr, canvas);
    EXPECT_EQ(zero.RectGetWidth(), 0.0f);
    nativeCanvas->SetRenderMode(UI::Canvas::kWorldSpace);
    ExpectV2(ME::RectTransformUtility::PixelAdjustPoint(V2(0.3f, 0.8f), element, canvas), 0.3f, 0.8f);
    // The unsnapped left edge, -3.3 / 2 = -1.65, although the scale factor of the canvas is still
    // 2.
    EXPECT_NEAR(ME::RectTransformUtility::PixelAdjustRect(element, canvas).RectGetX(), -1.65f, 1e-5f);
}

} // namespace
} // namespace canvas_script_tests
