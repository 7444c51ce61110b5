/*
 * Runs small interface components and one stream helper on the headless engine and compares their
 * visible results: indices, living objects, positions, scale factors and callback counts. The base
 * fixture supplies a device screen through host callbacks, and two derived fixtures wire up a
 * slider with its marker and a canvas with its scaler. Most cases follow one path: build the
 * objects, set the component's fields, run frames so that starts and updates happen, then read the
 * state back. Where a field must be set before the component wakes, its object is kept inactive
 * until then.
 */
#include "Game/UI/Lists/NotifyingScrollControls.h"
#include "Game/UI/ProgressMarker.h"
#include "Game/UI/Scaling/CameraCanvasScale.h"
#include "Game/UI/SceneHelperComponents.h"
#include "Game/Utilities/StreamUtility.h"
#include "Platform/Host/HostScreen.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/UI/Canvas.h"
#include "ScriptAPI/Canvas/Canvas.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/ParticleSystem.h"
#include "ScriptAPI/IMGUI/GUIStyle.h"
#include "ScriptAPI/Math/Rect.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
namespace UI = MirelEngine::UI;
using SR::Ref;

// The tag number MakeCamera writes to a camera's native object when it is to be the main one.
constexpr uint16_t kMainCameraTag = 5;

// Wraps a C string as a managed string, the form in which the style names are set and looked up.
Ref<System::String> Text(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

// The class and message of what the call raised; empty when it raised nothing.
std::string Raised(const auto& call)
{
    // An exception that is not managed is not caught here and fails the test that made the call.
    try
    {
        call();
    }
    catch (const SR::ManagedException& raised)
    {
        return std::string(raised.GetException()->GetRuntimeClass()->name) + ": " +
               raised.GetException()->get_Message()->ToUTF8();
    }
    return "";
}

// Asks the engine instead of testing the reference: a Ref held by the test stays non-null after
// its object has been destroyed.
bool Alive(const Ref<ME::GameObject>& object)
{
    return ME::EngineObjectIsAlive(Ref<ME::Object>(object.Get()));
}

// Small screen components on the framework's headless engine, with a device screen of each
// test's size.
class ScreenPartsTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }
    void SetUp() override
    {
        FrameworkTest::SetUp();
        // The callbacks capture nothing; Self recovers the fixture from this pointer.
        m_Callbacks.userData = this;
        m_Callbacks.getWidth = [](void* user) { return Self(user).m_Width; };
        m_Callbacks.getHeight = [](void* user) { return Self(user).m_Height; };
        m_Callbacks.getDPI = [](void*) { return 0.0f; };
        m_Callbacks.isIdleTimerEnabled = [](void*) { return true; };
        m_Callbacks.setIdleTimerEnabled = [](void*, bool) {};
        m_Callbacks.requestSize = [](void*, int32_t, int32_t) {};
        m_Callbacks.getOrientation = [](void*) { return 3; };
        m_Callbacks.requestOrientation = [](void*, int32_t) {};
        m_Callbacks.attemptRotationToDeviceOrientation = [](void*) {};
        Mirel::Host::SetScreenCallbacks(&m_Callbacks);
    }
    void TearDown() override
    {
        // The host must let go of m_Callbacks while the fixture still exists, and before the
        // engine is torn down.
        Mirel::Host::SetScreenCallbacks(nullptr);
        FrameworkTest::TearDown();
    }
    static ScreenPartsTest& Self(void* user) { return *static_cast<ScreenPartsTest*>(user); }

    // The tag lives on the native game object, reached through the wrapper's instance id. It is
    // set before the camera component is added, so the camera is already tagged when it appears.
    Ref<ME::Camera> MakeCamera(const char* name, bool main)
    {
        Ref<ME::GameObject> holder = MakeGameObject(name);
        if (main)
            static_cast<::GameObject*>(FindObjectInInstanceIDMap(holder->EngineObjectGetInstanceID()))
                ->SetTag(kMainCameraTag);
        return SR::RefCast<ME::Camera>(holder->AddComponent(SR::TypeOf<ME::Camera>()));
    }

    Mirel::Host::ScreenCallbacks m_Callbacks{};
    // The canvas tests depend on this size: a viewport half as wide is 1024 pixels, the reference
    // width used there.
    int32_t m_Width = 2048;
    int32_t m_Height = 1536;
};

// --- Alternating texts ---

TEST_F(ScreenPartsTest, AlternatingTextsPickInTurnFromTwoAndThreeAndRepeatEverySixPicks)
{
    Ref<Game::AlternatingTexts> texts = AddScript<Game::AlternatingTexts>(MakeGameObject("Texts"));
    Frames(2);
    // Both indices start at -1 because Next steps them before it picks, so the first pick is entry
    // 0 of each list.
    EXPECT_EQ(texts->firstIndex, -1);
    EXPECT_EQ(texts->secondIndex, -1);
    EXPECT_EQ(texts->defaultText->ToUTF8(), Game::AlternatingTexts::kSecondTexts[2]);

    struct Pick
    {
        int32_t first, second;
    };
    // The first index wraps after 2 and the second after 3, so the pair returns to {0, 0} with the
    // seventh pick.
    const Pick picks[] = {{0, 0}, {1, 1}, {0, 2}, {1, 0}, {0, 1}, {1, 2}, {0, 0}};
    for (const Pick& pick : picks)
    {
        texts->Next();
        EXPECT_EQ(texts->firstIndex, pick.first);
        EXPECT_EQ(texts->secondIndex, pick.second);
        EXPECT_EQ(texts->firstText->ToUTF8(), Game::AlternatingTexts::kFirstTexts[pick.first]);
        EXPECT_EQ(texts->secondText->ToUTF8(), Game::AlternatingTexts::kSecondTexts[pick.second]);
    }

    // A scene that stored an empty list gets an error, not a division by zero.
    texts->firstTexts = Game::AlternatingTexts::TextArray::New(0);
    // A result of 0 from rfind with position 0 means that the text starts with the class name.
    EXPECT_EQ(Raised([&] { texts->Next(); }).rfind("IndexOutOfRangeException", 0), 0u);
}

// --- Persistent single instance ---

TEST_F(ScreenPartsTest, OnlyTheFirstPersistentInstanceSurvivesLaterOnesDestroyThemselves)
{
    // The kept flag is static and may have been set earlier in this process. In that case even the
    // first object made here is a later one and is destroyed.
    const bool keptBefore = Game::PersistentSingleInstance::IsInstanceKept();
    Ref<ME::GameObject> first = MakeGameObject("First");
    AddScript<Game::PersistentSingleInstance>(first);
    Frames(2);
    EXPECT_TRUE(Game::PersistentSingleInstance::IsInstanceKept());
    EXPECT_EQ(Alive(first), !keptBefore);

    Ref<ME::GameObject> second = MakeGameObject("Second");
    Ref<Game::PersistentSingleInstance> later = AddScript<Game::PersistentSingleInstance>(second);
    // Being enabled does not save a later instance; the object goes all the same.
    later->set_Enabled(true);
    EXPECT_TRUE(later->get_Enabled());
    Frames(2);
    EXPECT_FALSE(Alive(second));
    // The end of the second instance must not clear the flag, or the next one would be kept as
    // well.
    EXPECT_TRUE(Game::PersistentSingleInstance::IsInstanceKept());
}

// --- Prefab child instance ---

TEST_F(ScreenPartsTest, APrefabChildIsMadeOnEveryEnableAndRemovedWithTheComponent)
{
    Ref<ME::GameObject> prefab = MakeGameObject("Badge");
    Ref<ME::GameObject> holder = MakeGameObject("Holder");
    // Inactive while the prefab is assigned; otherwise the enable would run with no prefab and
    // make nothing.
    holder->SetActive(false);
    Ref<Game::PrefabChildInstance> child = AddScript<Game::PrefabChildInstance>(holder);
    child->prefab = prefab;
    holder->SetActive(true);
    Frames(2);
    Ref<ME::GameObject> made = child->get_Instance();
    ASSERT_TRUE(Alive(made));
    EXPECT_TRUE(made->get_transform()->get_parent() == holder->get_transform());
    // The child is a copy; the prefab object itself is not moved under the holder.
    EXPECT_FALSE(made.Get() == prefab.Get());

    // A second enable makes another child and leaves the first where it is.
    holder->SetActive(false);
    holder->SetActive(true);
    Frames(1);
    // get_Instance now gives the newer child. The first is no longer held by the component,
    // although it still hangs under the holder.
    Ref<ME::GameObject> remade = child->get_Instance();
    ASSERT_TRUE(Alive(remade));
    EXPECT_FALSE(remade.Get() == made.Get());
    EXPECT_TRUE(Alive(made));

    // Destroying the component removes the child it holds at once; the holder stays.
    ME::Object::DestroyImmediate(Ref<ME::Object>(child.Get()), false);
    // Checked without running a frame, so the removal has to be immediate and not left to the end
    // of the frame.
    EXPECT_FALSE(Alive(remade));
    EXPECT_TRUE(Alive(holder));

    // Without a prefab nothing is made.
    Ref<ME::GameObject> empty = MakeGameObject("Empty");
    Ref<Game::PrefabChildInstance> none = AddScript<Game::PrefabChildInstance>(empty);
    Frames(2);
    // A missing prefab is a valid setup: the instance is null.
    EXPECT_TRUE(none->get_Instance().IsNull());
}

// --- Particle effect spawner ---

TEST_F(ScreenPartsTest, SpawnedEffectsAreChildrenAtTheSpawnersPoseAndGoWhenNothingIsAlive)
{
    Ref<ME::GameObject> spawnerObject = MakeGameObject("Spawner");
    spawnerObject->get_transform()->set_position(ME::Vector3{1.0f, 2.0f, 3.0f});
    Ref<Game::ParticleEffectSpawner> spawner = AddScript<Game::ParticleEffectSpawner>(spawnerObject);
    spawner->firstPrefab = MakeGameObject("Sparks");
    spawner->secondPrefab = MakeGameObject("Smoke");
    spawner->Spawn();
    // The test keeps its own references, so it can ask about the objects whatever the spawner does
    // with its fields.
    Ref<ME::GameObject> first = spawner->firstInstance;
    Ref<ME::GameObject> second = spawner->secondInstance;
    ASSERT_TRUE(Alive(first));
    ASSERT_TRUE(Alive(second));
    for (const Ref<ME::GameObject>& instance : {first, second})
    {
        EXPECT_TRUE(instance->get_transform()->get_parent() == spawnerObject->get_transform());
        // The world position is compared, so an instance placed under the parent with an offset of
        // its own would be noticed.
        const ME::Vector3 position = instance->get_transform()->get_position();
        EXPECT_FLOAT_EQ(position.x, 1.0f);
        EXPECT_FLOAT_EQ(position.z, 3.0f);
    }
    // The effects have no particle system: nothing on them is alive, so both are finished.
    spawner->RemoveFinished();
    // The check comes after a frame, which leaves room for a destruction that is deferred to the
    // frame's end.
    Frames(1);
    EXPECT_FALSE(Alive(first));
    EXPECT_FALSE(Alive(second));
    // Removing again, with both gone, does nothing.
    EXPECT_EQ(Raised([&] { spawner->RemoveAll(); }), "");

    // Spawning works again after the earlier pair is gone and makes new instances.
    spawner->Spawn();
    Ref<ME::GameObject> again = spawner->firstInstance;
    // Unlike RemoveFinished, this takes the effects away without asking whether anything on them
    // is still alive.
    spawner->RemoveAll();
    Frames(1);
    EXPECT_FALSE(Alive(again));
}

// --- GUI style set ---

TEST_F(ScreenPartsTest, AStyleIsFoundByItsExactName)
{
    Ref<Game::GuiStyleSet> set = AddScript<Game::GuiStyleSet>(MakeGameObject("Styles"));
    Ref<ME::GUIStyle> style;
    // The style list has not been set yet; the lookup answers false and does not raise.
    EXPECT_FALSE(set->TryGetStyle(Text("Title"), style));

    set->styles = SR::New<Game::GuiStyleSet::StyleList>();
    // The name Title occurs twice so that the lookup has to choose: the first match, at index 1,
    // is the one expected.
    for (const char* name : {"Body", "Title", "Title"})
    {
        Ref<ME::GUIStyle> made = SR::New<ME::GUIStyle>();
        made->set_name(Text(name));
        set->styles->Add(made);
    }
    // A null entry at the end: the failing search for "title" walks the whole list and must pass
    // over it.
    set->styles->Add(nullptr);
    ASSERT_TRUE(set->TryGetStyle(Text("Title"), style));
    EXPECT_TRUE(style.Get() == set->styles->get_Item(1).Get());
    EXPECT_FALSE(set->TryGetStyle(Text("title"), style));
    // The reference still held the style found before, so a failed lookup has to clear it.
    EXPECT_TRUE(style.IsNull());
    EXPECT_FALSE(set->TryGetStyle(nullptr, style));
}

// --- Stream copy ---

TEST_F(ScreenPartsTest, CopyStreamChecksTheSourceFirstAndCopiesPastOneBuffer)
{
    Ref<System::IO::MemoryStream> stream = SR::New<System::IO::MemoryStream>();
    // Both arguments are null, so the message shows which one is checked first.
    const std::string both = Raised([] { Game::StreamUtility::CopyStream(nullptr, nullptr); });
    EXPECT_EQ(both.rfind("ArgumentNullException", 0), 0u) << both;
    EXPECT_NE(both.find("source"), std::string::npos) << both;
    const std::string destination =
        Raised([&] { Game::StreamUtility::CopyStream(Ref<System::IO::Stream>(stream.Get()), nullptr); });
    EXPECT_NE(destination.find("destination"), std::string::npos) << destination;

    // 16484 bytes: two full blocks of 8192 and a rest of 100. A copy that wrote the whole buffer
    // after the short last read would come out too long.
    constexpr int32_t kSize = 8192 * 2 + 100;
    Ref<System::IO::ByteArray> bytes = System::IO::ByteArray::New(kSize);
    // i * 7 alone repeats every 256 bytes, so all blocks of 8192 would look alike. The second term
    // tells them apart: byte 0 is 0 and byte 8192 is 32, which exposes a block copied twice or out
    // of order.
    for (int32_t i = 0; i < kSize; ++i)
        (*bytes)[i] = uint8_t(i * 7 + i / 251);
    Ref<System::IO::MemoryStream> source = SR::New<System::IO::MemoryStream>(bytes);
    Game::StreamUtility::CopyStream(Ref<System::IO::Stream>(source.Get()), Ref<System::IO::Stream>(stream.Get()));
    // ToArray returns the stream's whole content, although its position stands at the end after
    // the writes.
    Ref<System::IO::ByteArray> copied = stream->ToArray();
    // The length is asserted first because the loop indexes both arrays up to kSize.
    ASSERT_EQ(copied->GetLength(), kSize);
    for (int32_t i = 0; i < kSize; ++i)
        ASSERT_EQ((*copied)[i], (*bytes)[i]) << "at " << i;
}

// --- Local offset ---

TEST_F(ScreenPartsTest, TheLocalOffsetMovesAlongTheObjectsOwnUpAxisOnce)
{
    Ref<ME::GameObject> object = MakeGameObject("Label");
    object->get_transform()->set_position(ME::Vector3{0.0f, 1.0f, 0.0f});
    // Turned half round about z: its own up is the world's down.
    object->get_transform()->set_rotation(ME::Quaternion{0.0f, 0.0f, 1.0f, 0.0f});
    AddScript<Game::LocalOffsetMover>(object);
    // More than one frame, so an offset applied in every update would add up and show.
    Frames(3);
    // The height rises by 0.35 although the object's up points down, so the offset is -0.35 along
    // its own axis. Moving along the world's axis would give 0.65, and moving in each of the three
    // frames 2.05.
    EXPECT_NEAR(object->get_transform()->get_position().y, 1.35f, 1e-5f);
}

// --- Progress marker ---

class ProgressMarkerTest : public ScreenPartsTest
{
protected:
    void SetUp() override
    {
        ScreenPartsTest::SetUp();
        // The marker finds the slider's value on its own object.
        Ref<ME::GameObject> holder = MakeGameObject("Progress");
        // The slider, its value and the marker refer to one another, so they are wired while the
        // object is inactive and their starts find everything in place.
        holder->SetActive(false);
        m_Slider = AddScript<UI::Slider>(holder);
        m_Value = AddScript<Game::SliderFloatValue>(holder);
        m_Value->slider = m_Slider;
        // The scene's stored listener, and a record of every value the slider takes.
        m_Slider->get_onValueChanged()->AddRuntimeListener(
            ME::EventActionT<float>::Bind<&Game::SliderFloatValue::OnSliderChanged>(m_Value));
        // The lambda captures the fixture, so the slider must not fire after it is gone; TearDown
        // ends the engine while the members still exist.
        m_Slider->get_onValueChanged()->AddRuntimeListener(
            ME::EventActionT<float>::FromLambda([this](float value) { m_Written.push_back(value); }));

        m_From = MakeGameObject("From")->get_transform();
        m_To = MakeGameObject("To")->get_transform();
        // The start is at the origin and the end at (8, 4), so the marker's x is 8 times the
        // slider's value and its y is 4 times.
        m_To->set_position(ME::Vector3{8.0f, 4.0f, 0.0f});
        m_Marker = AddScript<Game::ProgressMarker>(holder);
        m_Marker->marker = MakeGameObject("Pin")->get_transform();
        m_Marker->from = m_From;
        m_Marker->to = m_To;
        holder->SetActive(true);
        // Lets the starts run, so that the marker is listening before a test moves the slider.
        Frames(2);
        EXPECT_EQ(TakeLog(), "");
    }
    ME::Vector3 MarkerAt() { return m_Marker->marker->get_position(); }

    Ref<UI::Slider> m_Slider;
    Ref<Game::SliderFloatValue> m_Value;
    Ref<Game::ProgressMarker> m_Marker;
    Ref<ME::Transform> m_From;
    Ref<ME::Transform> m_To;
    std::vector<float> m_Written;
};

// A slider change travels through the stored listener to SliderFloatValue and from there to the
// marker. The play takes the opposite way and writes the slider, so the marker has to tell its own
// writes from a user's.
TEST_F(ProgressMarkerTest, MovingTheSliderPlacesTheMarkerAndPlayGoesOnFromThere)
{
    // The untouched duration is 4 seconds: a quarter of the way is 1 second elapsed, with the
    // marker at (2, 1).
    m_Slider->set_value(0.25f);
    EXPECT_FLOAT_EQ(m_Marker->GetElapsed(), 1.0f);
    EXPECT_FLOAT_EQ(MarkerAt().x, 2.0f);
    EXPECT_FLOAT_EQ(MarkerAt().y, 1.0f);

    // The play's first step writes the present place (which the slider has already, so it hears
    // nothing), and its own writes do not stop it.
    m_Written.clear();
    m_Marker->Play();
    // Checked before a frame has run, so the first step belongs to the call to Play itself.
    EXPECT_FLOAT_EQ(m_Slider->get_value(), 0.25f);
    EXPECT_FLOAT_EQ(MarkerAt().x, 2.0f);
    EXPECT_TRUE(m_Written.empty());
    Frames(30);
    ASSERT_FALSE(m_Written.empty());
    // The first value heard is one fixed step further: the step's length divided by the duration
    // of 4 seconds.
    EXPECT_NEAR(m_Written.front(), 0.25f + ME::Time::get_fixedDeltaTime() / 4.0f, 1e-5f);
    // Lower bounds only, because the test does not fix how many fixed steps fall into 30 frames.
    EXPECT_GT(m_Marker->GetElapsed(), 1.3f);
    EXPECT_GT(MarkerAt().x, 2.5f);

    // Dragging the slider stops the play and places the marker at once.
    m_Slider->set_value(0.5f);
    // Half of 4 seconds, taken over without waiting for a frame.
    EXPECT_FLOAT_EQ(m_Marker->GetElapsed(), 2.0f);
    EXPECT_FLOAT_EQ(MarkerAt().x, 4.0f);
    // A play that was still running would move the marker on in these frames.
    Frames(30);
    EXPECT_FLOAT_EQ(m_Marker->GetElapsed(), 2.0f);
    EXPECT_FLOAT_EQ(MarkerAt().x, 4.0f);
}

TEST_F(ProgressMarkerTest, AFullPlayRisesByTheStepAndNeverWritesOneNorReachesTheEnd)
{
    // A short play that ends well within the 40 frames. With a fixed step of 0.02 seconds each
    // step rises by 0.1.
    m_Marker->duration = 0.2f;
    m_Written.clear();
    m_Marker->Play();
    Frames(40);
    // The first step writes 0, which the slider has already; the slider hears every later one.
    const float rise = ME::Time::get_fixedDeltaTime() / 0.2f;
    // At a rise of 0.1 the slider hears 0.1 to 0.9, nine values; the bounds allow one more or
    // less, since summed steps round.
    ASSERT_GE(m_Written.size(), 8u);
    ASSERT_LE(m_Written.size(), 10u);
    EXPECT_NEAR(m_Written.front(), rise, 1e-5f);
    for (size_t i = 1; i < m_Written.size(); ++i)
        EXPECT_NEAR(m_Written[i] - m_Written[i - 1], rise, 1e-4f) << "step " << i;
    for (float value : m_Written)
        EXPECT_LT(value, 1.0f);
    // The elapsed time does reach the duration, though the last value written stays below 1. That
    // is why the next Play finds itself at the end.
    EXPECT_GE(m_Marker->GetElapsed(), 0.2f);
    // The marker stays at the last step below the end.
    EXPECT_LT(MarkerAt().x, 8.0f);
    EXPECT_NEAR(MarkerAt().x, 8.0f * m_Written.back(), 1e-4f);

    // At the end a play ends at once and moves nothing.
    const size_t written = m_Written.size();
    // A place off the path between start and end, so that any placing by the marker would be seen.
    m_Marker->marker->set_position(ME::Vector3{-1.0f, 0.0f, 0.0f});
    m_Marker->Play();
    Frames(5);
    EXPECT_EQ(m_Written.size(), written);
    EXPECT_FLOAT_EQ(MarkerAt().x, -1.0f);
}

// The lone pair has no marker beside it, so nothing listens to its value; the fixture's own marker
// serves the second half.
TEST_F(ProgressMarkerTest, ASliderChangeWithoutListenersRaisesNothingAndABadDurationPlacesAtTheStart)
{
    Ref<ME::GameObject> holder = MakeGameObject("Lone");
    Ref<UI::Slider> slider = AddScript<UI::Slider>(holder);
    Ref<Game::SliderFloatValue> value = AddScript<Game::SliderFloatValue>(holder);
    value->slider = slider;
    slider->set_value(0.5f);
    // Called by hand, since the stored listener of a scene is not wired on this object.
    EXPECT_EQ(Raised([&] { value->OnSliderChanged(0.5f); }), "");
    // The value can be read even though nobody was told of the change.
    EXPECT_FLOAT_EQ(value->get_Value(), 0.5f);

    // A duration of 0 gives no division by zero: the marker stands at the start.
    m_Marker->duration = 0.0f;
    // Without the guard 0.75 would be scaled by a duration of 0; the marker goes to the origin,
    // where m_From stands.
    m_Slider->set_value(0.75f);
    EXPECT_FLOAT_EQ(MarkerAt().x, 0.0f);
    EXPECT_FLOAT_EQ(MarkerAt().y, 0.0f);
}

// --- Canvas scale from the camera ---

class CanvasScaleFromCameraTest : public ScreenPartsTest
{
protected:
    Ref<Game::CanvasScaleFromCamera> MakeScaler()
    {
        Ref<ME::GameObject> holder = MakeGameObject("Canvas");
        Ref<ME::Canvas> canvas = SR::RefCast<ME::Canvas>(holder->AddComponent(SR::TypeOf<ME::Canvas>()));
        // The render mode is set on the native canvas behind the wrapper, before the scaler is
        // added.
        static_cast<::UI::Canvas*>(ScriptingObjectGetNativePointer(canvas.GetObject()))
            ->SetRenderMode(int32_t(ME::RenderMode::ScreenSpaceOverlay));
        m_Canvas = canvas;
        Ref<Game::CanvasScaleFromCamera> scaler = AddScript<Game::CanvasScaleFromCamera>(holder);
        scaler->set_uiScaleMode(UI::ScaleMode::ScaleWithScreenSize);
        // The factors are ratios to this size: a screen 2048 wide gives 2048 / 1024 = 2 when the
        // width alone counts.
        scaler->set_referenceResolution(ME::Vector2{1024.0f, 768.0f});
        return scaler;
    }
    Ref<ME::Canvas> m_Canvas;
};

TEST_F(CanvasScaleFromCameraTest, TheFactorComesFromTheScreenSizeByMatchMode)
{
    Ref<Game::CanvasScaleFromCamera> scaler = MakeScaler();
    struct Case
    {
        float width, height;
        UI::ScreenMatchMode mode;
        float match;
        float expected;
    };
    using M = UI::ScreenMatchMode;
    // Match blends the width and height ratios on a logarithmic scale: for 2048 x 768 they are 2
    // and 1, and a match of 0.5 gives the square root of 2, not 1.5. For 1536 x 2048 they are 1.5
    // and 2.6667; Expand takes the smaller and Shrink the larger. A mode outside the three gives
    // 0.
    const Case cases[] = {
        {1024, 1536, M::MatchWidthOrHeight, 0.0f, 1.0f}, // the left half of 2048 x 1536
        {2048, 1536, M::MatchWidthOrHeight, 0.0f, 2.0f}, // the whole window
        {2048, 768, M::MatchWidthOrHeight, 0.5f, 1.41421f},
        {2048, 768, M::MatchWidthOrHeight, 1.5f, 1.0f},  // a match past 1 counts as 1
        {2048, 768, M::MatchWidthOrHeight, -1.0f, 2.0f}, // and below 0 as 0
        {1536, 2048, M::Expand, 0.0f, 1.5f},
        {1536, 2048, M::Shrink, 0.0f, 2.66667f},
        {1536, 2048, M(3), 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        scaler->set_screenMatchMode(c.mode);
        scaler->set_matchWidthOrHeight(c.match);
        EXPECT_NEAR(scaler->ScaleForScreen(c.width, c.height), c.expected, 1e-4f)
            << c.width << " x " << c.height << ", mode " << int32_t(c.mode) << ", match " << c.match;
    }
}

TEST_F(CanvasScaleFromCameraTest, TheMainCamerasViewportIsTheScreenAndWithoutOneTheFactorStays)
{
    Ref<Game::CanvasScaleFromCamera> scaler = MakeScaler();
    // A setting unlike the factor, used further down as proof that the scaler has written to the
    // canvas.
    scaler->set_referencePixelsPerUnit(50.0f);
    Frames(1);
    // No main camera yet: the canvas keeps its neutral factor.
    EXPECT_FLOAT_EQ(m_Canvas->get_scaleFactor(), 1.0f);

    Ref<ME::Camera> main = MakeCamera("Main Camera", true);
    // The left half of the window: 0.5 x 2048 = 1024 pixels wide, equal to the reference width.
    main->set_rect(ME::RectCtor(0.0f, 0.0f, 0.5f, 1.0f));
    Frames(1);
    EXPECT_FLOAT_EQ(main->get_pixelRect().RectGetWidth(), 1024.0f);
    EXPECT_NEAR(m_Canvas->get_scaleFactor(), 1.0f, 1e-5f);
    // The factor of 1 above equals the neutral one, so it alone would not show that the camera was
    // found; this value does.
    EXPECT_FLOAT_EQ(m_Canvas->get_referencePixelsPerUnit(), 50.0f);

    // The whole window is 2048 wide, twice the reference, and the change is picked up within one
    // frame.
    main->set_rect(ME::RectCtor(0.0f, 0.0f, 1.0f, 1.0f));
    Frames(1);
    EXPECT_NEAR(m_Canvas->get_scaleFactor(), 2.0f, 1e-5f);

    // The scaler has to notice that its camera is gone. The factor then stays at 2 and does not
    // return to 1.
    ME::Object::DestroyImmediate(Ref<ME::Object>(main->get_gameObject().Get()), false);
    Frames(1);
    EXPECT_NEAR(m_Canvas->get_scaleFactor(), 2.0f, 1e-5f);
}

// --- Followers ---

TEST_F(ScreenPartsTest, FollowersStandOverWhatTheWorldCameraSeesAndKeepTheirPlaceWhenTheTargetGoes)
{
    Ref<ME::Camera> world = MakeCamera("World", false);
    // Ten units in front of the target's plane and looking along z, so the target is in view.
    world->get_transform()->set_position(ME::Vector3{0.0f, 0.0f, -10.0f});
    Ref<ME::Camera> ui = MakeCamera("Interface", false);
    ui->set_orthographic(true);
    // Far from the world camera, so a position computed through the wrong camera would be clearly
    // off.
    ui->get_transform()->set_position(ME::Vector3{100.0f, 0.0f, -5.0f});

    Ref<ME::GameObject> targetObject = MakeGameObject("Target");
    targetObject->get_transform()->set_position(ME::Vector3{2.0f, 1.0f, 0.0f});
    Ref<Game::TargetFollower> follower = AddScript<Game::TargetFollower>(MakeGameObject("Badge"));
    follower->target = targetObject->get_transform();
    // The interface camera comes first and the world camera second; swapped, the point would be
    // projected the wrong way round.
    follower->Setup(ui, world);

    Ref<Game::WorldPointFollower> pointFollower = AddScript<Game::WorldPointFollower>(MakeGameObject("Pointer"));
    pointFollower->Setup(ui, world);
    pointFollower->SetWorldPoint(2.0f, 1.0f, 0.0f);
    Frames(1);

    // The expected point is computed from the camera itself, independently of the followers.
    const ME::Vector3 screen = world->WorldToScreenPoint(ME::Vector3{2.0f, 1.0f, 0.0f});
    for (const ME::Vector3& seen : {follower->screenPoint, pointFollower->screenPoint})
    {
        EXPECT_NEAR(seen.x, screen.x, 1e-3f);
        EXPECT_NEAR(seen.y, screen.y, 1e-3f);
        // The camera reports the distance to the target as z; the followers drop it, so how far
        // away a target is does not change the depth of its marker.
        EXPECT_EQ(seen.z, 0.0f);
    }
    const ME::Vector3 placed = ui->ScreenToWorldPoint(ME::Vector3{screen.x, screen.y, 0.0f});
    const ME::Vector3 at = follower->get_transform()->get_position();
    EXPECT_NEAR(at.x, placed.x, 1e-3f);
    EXPECT_NEAR(at.y, placed.y, 1e-3f);
    // Depth 0: the orthographic interface camera's own plane.
    EXPECT_NEAR(at.z, -5.0f, 1e-3f);

    ME::Object::DestroyImmediate(Ref<ME::Object>(targetObject.Get()), false);
    // Moving the world camera shifts where a point appears, so a follower that still tracked the
    // old place would move.
    world->get_transform()->set_position(ME::Vector3{5.0f, 0.0f, -10.0f});
    Frames(1);
    const ME::Vector3 kept = follower->get_transform()->get_position();
    EXPECT_FLOAT_EQ(kept.x, at.x);
    EXPECT_FLOAT_EQ(kept.y, at.y);
    // The point follower still follows.
    EXPECT_GT(std::abs(pointFollower->get_transform()->get_position().x - at.x), 1e-3f);
}

// --- Notifying scroll controls ---

TEST_F(ScreenPartsTest, TheScrollControlsCallTheirCallbackOnlyWhenOneIsSet)
{
    Ref<ME::GameObject> holder = MakeGameObject("List");
    Ref<Game::NotifyingScrollRect> rect = AddScript<Game::NotifyingScrollRect>(holder);
    Ref<Game::NotifyingScrollbar> bar = AddScript<Game::NotifyingScrollbar>(MakeGameObject("Bar"));
    Ref<ME::EventSystems::PointerEventData> data = SR::New<ME::EventSystems::PointerEventData>();
    // Without a callback both controls have to do their usual work and raise nothing.
    EXPECT_EQ(Raised([&] { rect->OnScroll(data); }), "");
    EXPECT_EQ(Raised([&] { bar->OnMouseDown(); }), "");

    int scrolls = 0;
    int actions = 0;
    // The lambdas capture local counters by reference, so the controls must not call them after
    // this test returns.
    rect->OnUserScroll = Game::UserInputCallback::FromLambda([&scrolls] { ++scrolls; });
    bar->OnUserAction = Game::UserInputCallback::FromLambda([&actions] { ++actions; });
    // Starting a drag counts as scrolling by the user too, so this call and the next add up to
    // two.
    rect->OnBeginDrag(data);
    rect->OnScroll(data);
    bar->OnMouseDown();
    EXPECT_EQ(scrolls, 2);
    EXPECT_EQ(actions, 1);
}

} // namespace
