/*
 * Drives the small effect scripts through the headless engine and compares what they leave behind
 * with values worked out by hand. The pure helpers (scroll offset, sheet tile, phase step) are
 * called directly from tables of cases. The other tests share one fixture: they build objects,
 * step whole frames, then read the script's fields or the native component under the managed
 * wrapper. Many expectations count frames of kFrameTime, so the number of Frame calls before a
 * check is part of the test. Objects, materials and managers made by hand are also released by
 * hand, in an order that matters.
 */
#include "Game/Presentation/Effects/ParticleEffectControl.h"
#include "Game/Presentation/Effects/VisualEffects.h"
#include "Game/Vehicles/VehicleWheel.h"
#include "Platform/ScriptRuntime/TracedVector.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Playables/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Director/DirectorManager.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/BaseClasses/Managers/TagManager.h"
#include "Runtime/Camera/Renderers/LineRenderer.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Veltrin/ControllerMemory.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/Mesh.h"
#include "ScriptAPI/Graphics/MeshFilter.h"
#include "ScriptAPI/Physics/BoxCollider.h"
#include "ScriptAPI/Graphics/Material.h"
#include "ScriptAPI/Graphics/Light.h"
#include "ScriptAPI/Graphics/LineRenderer.h"
#include "ScriptAPI/Graphics/Renderer.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"
#include "Tests/Runtime/Animation/StoredControllerSupport.h"
#include "Tools/AnimationBaker/ControllerFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

// The small visual effects on the framework's headless engine with a physics world: the scrolled
// texture's offset and tiling, the sprite sheet's frames, growth and end, the pulse marker, the
// vertex colouring and the particle switch.
namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using ME::Vector2;
using ME::Vector3;
using SR::Ref;

// Wraps a C string as a managed string, the form in which the script API takes names and tags.
Ref<System::String> Text(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

// Adds to the framework's engine what these effects need beyond it: a physics world for the tagged
// box, a tag manager that knows the volume tag, and a list of materials to destroy at the end.
class VisualEffectsTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }

    // The tag is registered before the manager is published, so a test can put kVolumeTag on an
    // object from its first line.
    void SetUp() override
    {
        FrameworkTest::SetUp();
        m_World.Install();
        m_Tags = static_cast<TagManager*>(ProduceObject(TagManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Tags->ResetToDefaults();
        m_Tags->AddTagName(TagManager::kFirstUserTag, Game::MeshVertexColoring::kVolumeTag);
        SetGlobalManager(kManagerTagManager, m_Tags);
    }

    // Materials go first, while the engine is still up. The tag manager and the physics world stay
    // in place until the base class has finished its own teardown.
    void TearDown() override
    {
        // An entry may already be dead or appear twice, since tests also add what a renderer's
        // get_material returns. The check for life makes both harmless to the loop.
        for (const Ref<ME::Material>& material : m_Materials)
            if (ME::EngineObjectIsAlive(Ref<ME::Object>(material.Get())))
                ME::Object::DestroyImmediate(Ref<ME::Object>(material.Get()), true);
        m_Materials.clear();
        FrameworkTest::TearDown();
        // The global slot is emptied before the manager is destroyed, so it never points at a dead
        // object.
        SetGlobalManager(kManagerTagManager, nullptr);
        DestroySingleObject(m_Tags);
        m_World.Uninstall();
    }

    // Creates a material without a shader and records it for TearDown, so a test need not release
    // it.
    Ref<ME::Material> NewMaterial()
    {
        m_Materials.push_back(SR::New<ME::Material>(Ref<ME::Shader>()));
        return m_Materials.back();
    }

    Mirel::ScriptRuntime::TracedVector<Ref<ME::Material>> m_Materials;
    framework_test::PhysicsWorld m_World;
    TagManager* m_Tags = nullptr;
};

TEST(TextureScrollerOffset, RunsOnTheFractionOfRealTimeTimesSpeed)
{
    struct Case
    {
        float realtime, speed, x;
    };
    const Case cases[] = {{2.25f, 1.0f, 0.25f}, {0.0f, 1.0f, 0.0f}, {1.5f, 0.5f, 0.75f}, {3.0f, 2.0f, 0.0f}};
    for (const Case& c : cases)
    {
        const Vector2 offset = Game::TextureScroller::ScrollOffset(c.realtime, c.speed);
        EXPECT_FLOAT_EQ(offset.x, c.x) << c.realtime << " " << c.speed;
        EXPECT_EQ(offset.y, 0.0f);
    }
}

// Checks the three results of SetEndPoints (texture scale, object position, native line
// positions), then that UpdateTiling follows a changed texture length.
TEST_F(VisualEffectsTest, ScrollerTilesTheTextureAlongItsEndPoints)
{
    Ref<ME::GameObject> line = MakeGameObject("Line");
    // The object stays inactive while it is put together, so the end point child and the
    // renderer's material are there before the scroller first runs.
    line->SetActive(false);
    MakeGameObject(Game::TextureScroller::kEndPointName, line);
    Ref<ME::LineRenderer> renderer = SR::RefCast<ME::LineRenderer>(line->AddComponent(SR::TypeOf<ME::LineRenderer>()));
    renderer->set_material(NewMaterial());
    Ref<Game::TextureScroller> scroller = AddScript<Game::TextureScroller>(line);
    line->SetActive(true);
    Frame();
    // What the renderer hands back may be another material than the one set above, so it is listed
    // for TearDown as well.
    m_Materials.push_back(renderer->get_material());
    scroller->SetEndPoints(Vector3{1.0f, 0.0f, 0.0f}, Vector3{5.0f, 0.0f, 0.0f});
    EXPECT_FLOAT_EQ(renderer->get_material()->get_primaryTextureScale().x, 2.0f);
    // Both end points were given at z = 0, so the 0.125 is the lift the scroller itself adds.
    EXPECT_FLOAT_EQ(line->get_transform()->get_position().z, 0.125f);
    // The line runs between the two lifted points.
    const auto& native = *static_cast<::LineRenderer*>(static_cast<::Object*>(renderer->EngineObjectGetNativePointer()));
    // An assertion rather than an expectation, because the next lines index both positions.
    ASSERT_EQ(native.GetPositions().size(), 2u);
    EXPECT_EQ(native.GetPositions()[0], Vector3f(1.0f, 0.0f, 0.125f));
    EXPECT_EQ(native.GetPositions()[1], Vector3f(5.0f, 0.0f, 0.125f));
    scroller->m_TextureLength = 4.0f;
    // A longer texture repeats less often over the same line: with the length at 4 the scale drops
    // from 2 to 0.5 once the tiling is recomputed.
    scroller->UpdateTiling();
    EXPECT_FLOAT_EQ(renderer->get_material()->get_primaryTextureScale().x, 0.5f);
}

// The frame is cut to a whole number, its column is the remainder by the column count and its row
// the quotient. Texture y runs upwards, so row r starts at 1 - (r + 1) / rows. Frame 5 on 4 x 4 is
// column 1, row 1, hence offset (0.25, 0.5), and 5.9 gives the same tile.
TEST(LightEffectSheet, FramesRunLeftToRightTopRowFirst)
{
    struct Case
    {
        float frame;
        int32_t columns, rows;
        Vector2 offset;
    };
    // The 2 x 4 sheet catches a mix-up of columns and rows: frame 3 divided by 2 columns is row 1,
    // y = 0.5, whereas dividing by 4 rows would give row 0, y = 0.75.
    const Case cases[] = {
        {0.0f, 4, 4, {0.0f, 0.75f}}, {5.0f, 4, 4, {0.25f, 0.5f}}, {5.9f, 4, 4, {0.25f, 0.5f}},
        {15.0f, 4, 4, {0.75f, 0.0f}}, {3.0f, 2, 4, {0.5f, 0.5f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.frame << " on " << c.columns << " x " << c.rows);
        const Game::LightEffect::Tile tile = Game::LightEffect::SheetTile(c.frame, c.columns, c.rows);
        EXPECT_FLOAT_EQ(tile.offset.x, c.offset.x);
        EXPECT_FLOAT_EQ(tile.offset.y, c.offset.y);
        EXPECT_FLOAT_EQ(tile.scale.x, 1.0f / float(c.columns));
        EXPECT_FLOAT_EQ(tile.scale.y, 1.0f / float(c.rows));
    }
}

// A 4 x 4 sheet of 16 frames at 10 frames a second: frame 5 at 0.5 s, growing by 1 a second, gone
// after 1.6 s; with the end off it loops on.
TEST_F(VisualEffectsTest, SheetPlaysGrowsAndEndsAfterItsLastFrame)
{
    // Both runs are the same up to the end of the sheet; only the flag decides whether the object
    // survives it.
    for (bool destroyAtEnd : {true, false})
    {
        SCOPED_TRACE(destroyAtEnd);
        Ref<ME::GameObject> object = MakeGameObject("Flash");
        // Inactive until all fields are set, so that the effect wakes up with this sheet and not
        // with its defaults.
        object->SetActive(false);
        Ref<Game::LightEffect> effect = AddScript<Game::LightEffect>(object);
        effect->material = NewMaterial();
        effect->m_FrameCount = 16;
        effect->m_Columns = 4;
        effect->m_Rows = 4;
        effect->m_FramesPerSecond = 10;
        effect->m_GrowthPerSecond = 1.0f;
        effect->m_FacingMode = 3;
        effect->m_DestroyAtEnd = destroyAtEnd;
        object->SetActive(true);
        // The start time is that of the first frame: 0.5 s later is the 31st.
        Frames(31);
        Ref<ME::Material> shown = effect->m_MeshRenderer->get_material();
        // Listed now, while the effect still exists: in the first run it is destroyed further
        // down, and its renderer with it.
        m_Materials.push_back(shown);
        // Frame 5 of the 4 x 4 sheet is column 1 of the second row from the top, so the offset is
        // (0.25, 0.5), as in the table of SheetTile cases.
        const Vector2 offset = shown->GetTextureOffset(Text("_MainTex"));
        EXPECT_FLOAT_EQ(offset.x, 0.25f);
        EXPECT_FLOAT_EQ(offset.y, 0.5f);
        EXPECT_FLOAT_EQ(shown->get_primaryTextureScale().x, 0.25f);
        EXPECT_TRUE(effect->m_MeshRenderer->get_enabled());
        // Scale 1 plus 0.5 s of growth at 1 a second; the tolerance of 0.05 is three frames' worth
        // of growth.
        EXPECT_NEAR(object->get_transform()->get_localScale().x, 1.5f, 0.05f);
        // Frame 95 lies 94 steps after the start, about 1.57 s, just short of the sheet's 1.6 s.
        // The five frames after it reach 1.65 s. The two checks thus pin the end to a window of
        // five frames.
        Frames(64);
        EXPECT_TRUE(ME::IsAlive(object.Get()));
        Frames(5);
        EXPECT_EQ(ME::IsAlive(object.Get()), !destroyAtEnd);
        // The looping run leaves its object alive, so it is removed here.
        if (ME::IsAlive(object.Get()))
            ME::Object::DestroyImmediate(Ref<ME::Object>(object.Get()), false);
    }
}

// With a light: its colour and range at wake-up, its intensity fading by the second while the
// sheet plays and after, and the effect going only once the light is out.
TEST_F(VisualEffectsTest, SheetLightFadesAndHoldsTheEffectUntilItIsOut)
{
    Ref<ME::GameObject> object = MakeGameObject("Flash");
    object->SetActive(false);
    Ref<Game::LightEffect> effect = AddScript<Game::LightEffect>(object);
    effect->material = NewMaterial();
    effect->m_FrameCount = 4;
    effect->m_Columns = 2;
    effect->m_Rows = 2;
    effect->m_FramesPerSecond = 10;
    effect->m_FacingMode = 3;
    effect->m_AddLight = true;
    effect->m_LightRange = 6.0f;
    effect->m_LightColor = ME::Color{1.0f, 0.5f, 0.0f, 1.0f};
    effect->m_LightFadePerSecond = 0.5f;
    object->SetActive(true);
    // The test adds no light itself; the effect must have created it on waking because m_AddLight
    // is set.
    Ref<ME::Light> light = object->GetComponent<ME::Light>();
    ASSERT_TRUE(ME::IsAlive(light.Get()));
    EXPECT_FLOAT_EQ(light->get_color().g, 0.5f);
    // Read before any frame has run, so this is the intensity before fading; all later times are
    // derived from it instead of from a fixed number.
    const float start = light->get_intensity();
    // Above 0.5 the light needs more than a second at 0.5 a second, well beyond the sheet's 0.4 s,
    // so there is a stretch with the sheet finished and the light still on.
    ASSERT_GT(start, 0.5f);
    Frames(10);
    m_Materials.push_back(effect->m_MeshRenderer->get_material());
    // The tolerance below is the fading of one frame, which absorbs the different length of the
    // start-up step.
    const float frame = float(kFrameTime);
    // Ten frames of fading (the first frame's step is the time manager's start-up step).
    EXPECT_NEAR(light->get_intensity(), start - 0.5f * 10 * frame, 0.5f * frame);
    // The sheet is done after 0.4 s, the light only after start / 0.5 s.
    const int framesToDark = int(std::ceil(start / 0.5f / frame));
    // Forty frames are about 0.67 s. This keeps the next check, five frames before dark, later
    // than the 24 frames the sheet takes.
    ASSERT_GT(framesToDark, 40);
    // With the ten frames already run this stops five frames before the light is out. From an
    // intensity of 1, for example, dark comes at frame 120 and this is frame 115. The sheet is
    // hidden by now, but the object must still be there.
    Frames(framesToDark - 15);
    EXPECT_TRUE(ME::IsAlive(object.Get()));
    EXPECT_FALSE(effect->m_MeshRenderer->get_enabled());
    // Three frames past the computed moment, which leaves room for the start-up step and for
    // rounding up.
    Frames(8);
    EXPECT_FALSE(ME::IsAlive(object.Get()));
}

// Gives one Animation component three clips and checks the speed the script wrote to each native
// state: inside the range, both ends allowed, and not the same draw for all three.
TEST_F(VisualEffectsTest, RandomAnimationSpeedDrawsEachStatesSpeedInItsRange)
{
    Ref<ME::GameObject> object = MakeGameObject("Door");
    object->SetActive(false);
    Ref<ME::Animation> animation = SR::RefCast<ME::Animation>(object->AddComponent(SR::TypeOf<ME::Animation>()));
    ASSERT_FALSE(animation.IsNull());
    // Instance ids are kept instead of pointers, so the cleanup can ask whether a clip still
    // exists without touching a pointer that may be dead.
    std::vector<InstanceID> clips;
    for (const char* name : {"Open", "Close", "Rattle"})
    {
        auto* clip = static_cast<AnimationClip*>(ProduceObject(AnimationClip::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        clip->SetName(name);
        clip->SetLegacy(true);
        clip->InitializeAfterLoad(0);
        clips.push_back(clip->GetInstanceID());
        animation->AddClip(Ref<ME::AnimationClip>::FromObject(ObjectToScriptingObject(clip)), Text(name));
    }
    // Added after the clips, and the object is activated only later, so all three states exist
    // when the speeds are drawn.
    Ref<Game::RandomAnimationSpeed> random = AddScript<Game::RandomAnimationSpeed>(object);
    random->m_SpeedRange = Vector2{2.0f, 3.0f};
    object->SetActive(true);
    Frame();
    auto* native = static_cast<::Animation*>(static_cast<::Object*>(animation->EngineObjectGetNativePointer()));
    // Each state is looked up by name and dereferenced below, so their number is asserted first.
    ASSERT_EQ(native->GetStateCount(), 3u);
    std::vector<float> speeds;
    for (const char* name : {"Open", "Close", "Rattle"})
    {
        const float speed = native->GetState(name)->GetSpeed();
        EXPECT_GE(speed, 2.0f) << name;
        EXPECT_LE(speed, 3.0f) << name;
        speeds.push_back(speed);
    }
    // Drawn per state.
    EXPECT_FALSE(speeds[0] == speeds[1] && speeds[1] == speeds[2]);
    // The object goes before its clips, so no component is left holding a destroyed clip. The
    // clips were produced by hand, and those still found under their id are destroyed here.
    ME::Object::DestroyImmediate(Ref<ME::Object>(object.Get()), false);
    for (InstanceID id : clips)
        if (::Object* clip = FindObjectInInstanceIDMap(id))
            DestroySingleObject(clip);
}

// The signed hash the animator uses for names. Tag and parameter ids in the controller data are
// unsigned, so callers cast the result before comparing or storing it.
int32_t Hash(const char* text)
{
    return ::Animator::StringToHash(text, std::strlen(text));
}


// The baker's two-state controller ("Locomotion" first, then "Jump") whose "Jump" carries the
// variant tag and whose integer parameter is the variant index, loaded as an asset.
AnimatorController* LoadVariantController(veltrin::memory::ChainedAllocator& allocator)
{
    StoredController stored;
    stored.m_Name = "Critter";
    stored.m_Controller = animationbaker::BuildController(allocator);
    veltrin::animation::StateMachineConstant& machine = *stored.m_Controller->m_StateMachineArray[0];
    // The first state's tag is cleared and only the second gets the variant tag, so state index 1
    // is the tagged state and index 0 is not.
    machine.m_StateConstantArray[0]->m_TagID = 0;
    machine.m_StateConstantArray[1]->m_TagID = uint32_t(Hash(Game::RandomAnimatorState::kStateTag));
    veltrin::ValueArrayConstant& values = *stored.m_Controller->m_Values;
    // The existing integer parameter is turned into the variant index by exchanging its id. The
    // test reaches it through the hash of the new name, so it must be set before the controller is
    // loaded.
    for (uint32_t i = 0; i < values.m_Count; ++i)
        if (values.m_ValueArray[i].m_ID == uint32_t(Hash("Mode")))
            values.m_ValueArray[i].m_ID = uint32_t(Hash(Game::RandomAnimatorState::kIndexParameter));
    // The caller owns the controller and has to destroy it once nothing plays it any more.
    auto* controller =
        static_cast<AnimatorController*>(ProduceObject(AnimatorController::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    LoadStoredController(stored, *controller, allocator);
    return controller;
}

// Each entry into the tagged state writes one index in [0, 2], which stays while the state plays;
// every index turns up. The object bobs by the sine of its phases, 30 degrees a frame here.
TEST_F(VisualEffectsTest, RandomAnimatorStatePicksAVariantOncePerEntryAndBobs)
{
    // Paired with DestroyDirectorManager at the end of the test, which comes after the animated
    // object and its controller are gone.
    CreateDirectorManager();
    veltrin::memory::ChainedAllocator allocator;
    AnimatorController* controller = LoadVariantController(allocator);
    Ref<ME::GameObject> object = MakeGameObject("Critter");
    Ref<ME::Animator> animator = SR::RefCast<ME::Animator>(object->AddComponent(SR::TypeOf<ME::Animator>()));
    ASSERT_FALSE(animator.IsNull());
    auto* native = static_cast<::Animator*>(static_cast<::Object*>(animator->EngineObjectGetNativePointer()));
    ASSERT_NE(native, nullptr);
    native->SetRuntimeAnimatorController(controller);
    // The playable and its state machine memory are fetched only after the controller is set and
    // the animator prepared.
    ASSERT_TRUE(native->EnsurePrepared());
    AnimatorControllerPlayable* playable = native->GetControllerPlayable();
    ASSERT_NE(playable, nullptr);
    // The test moves between states by writing m_CurrentStateIndex in this memory, so no
    // transition or condition has to be played out. It is a reference into the playable's memory
    // and relies on the controller not being replaced during the test.
    veltrin::animation::StateMachineMemory& machine = *playable->GetControllerMemory()->m_StateMachineMemory[0];
    const uint32_t index = uint32_t(Hash(Game::RandomAnimatorState::kIndexParameter));
    // Outside the range [0, 2] of real variants, so reading 7 back proves that nothing was
    // written.
    constexpr int32_t kUntouched = 7;
    // The clock's first frames after its reset advance by its start-up step, not the frame's time:
    // past them every frame is one kFrameTime, so one frame of bob is exactly 30 degrees.
    Frames(2);

    Ref<Game::RandomAnimatorState> random = AddScript<Game::RandomAnimatorState>(object);
    random->m_BobAmplitude = Vector3{0.0f, 2.0f, 0.0f};
    // The speed is in degrees a second; dividing by the frame time makes each frame's step 30
    // degrees.
    random->m_BobSpeed = Vector3{0.0f, float(30.0 / kFrameTime), 0.0f};
    Frame();
    // The phase check below subtracts exactly one step of 30 degrees, which holds only if this
    // frame had the normal length.
    ASSERT_NEAR(m_Time->GetDeltaTime(), float(kFrameTime), 1e-6f);
    ASSERT_TRUE(ME::IsAlive(random->m_Animator.Get()));

    // Start phases are whole degrees in [0, 360); y has already moved on by one frame's 30 degrees.
    for (float phase : {random->m_Phase.x, random->m_Phase.y - 30.0f, random->m_Phase.z})
    {
        EXPECT_GE(phase, 0.0f);
        EXPECT_LT(phase, 360.0f);
        EXPECT_NEAR(phase, std::round(phase), 1e-3f);
    }

    // Sixty entries make a missed variant very unlikely: with three equally likely values the
    // chance that one never turns up is below one in a billion.
    std::set<int32_t> seen;
    for (int32_t entry = 0; entry < 60; ++entry)
    {
        // The marker value is written before the state changes, so that any other value after the
        // frame must come from the script.
        ASSERT_EQ(native->SetInteger(int32_t(index), kUntouched), kParameterSucceeded);
        machine.m_CurrentStateIndex = 1;
        Frame();
        int32_t value = kUntouched;
        ASSERT_EQ(playable->GetInteger(index, value), kParameterSucceeded);
        EXPECT_GE(value, 0) << entry;
        EXPECT_LE(value, random->m_MaxIndex) << entry;
        seen.insert(value);
        // Still in the tagged state: not drawn again.
        ASSERT_EQ(native->SetInteger(int32_t(index), kUntouched), kParameterSucceeded);
        Frame();
        ASSERT_EQ(playable->GetInteger(index, value), kParameterSucceeded);
        EXPECT_EQ(value, kUntouched) << entry;
        // The script needs a frame outside the tagged state to notice that it was left. Without it
        // the next pass would not count as a new entry and the index would stay at 7.
        machine.m_CurrentStateIndex = 0;
        Frame();
    }
    // All three values are required, 2 included, so the upper bound m_MaxIndex is itself a
    // possible draw.
    EXPECT_EQ(seen, (std::set<int32_t>{0, 1, 2}));

    // The bob from phase 0: sin 0, 30, 60, 90 degrees times 2, each frame moving by the change.
    random->m_Phase = Vector3{0.0f, 0.0f, 0.0f};
    // The object moves by the new offset minus the last one, so phase and last offset are reset
    // together. A leftover offset would shift each position checked below.
    random->m_LastOffset = Vector3{0.0f, 0.0f, 0.0f};
    // The x of 1 must survive: the bob is added to wherever the object stands, and amplitude is
    // set only for y.
    object->get_transform()->set_position(Vector3{1.0f, 0.0f, 0.0f});
    // The first value is 0 because a frame uses the current phase and advances it afterwards. The
    // following frames see 30, 60 and 90 degrees: 2 sin 30 = 1, 2 sin 60 = 1.732, 2 sin 90 = 2.
    for (float expected : {0.0f, 1.0f, 1.7320508f, 2.0f})
    {
        Frame();
        const Vector3 position = object->get_transform()->get_position();
        EXPECT_NEAR(position.y, expected, 1e-4f);
        EXPECT_EQ(position.x, 1.0f);
        EXPECT_EQ(position.z, 0.0f);
    }
    ME::Object::DestroyImmediate(Ref<ME::Object>(object.Get()), false);
    DestroySingleObject(controller);
    DestroyDirectorManager();
}

// The result is not wrapped into one turn: 350 plus 20 gives 370, not 10. A step of 0 leaves the
// phase alone, and 179 is the largest step tried here.
TEST(RandomAnimatorStatePhase, StepsBelowAHalfTurnLandOnTheTarget)
{
    struct Case
    {
        float phase, step, expected;
    };
    const Case cases[] = {{10.0f, 20.0f, 30.0f}, {350.0f, 20.0f, 370.0f}, {0.0f, 179.0f, 179.0f}, {5.0f, 0.0f, 5.0f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(Game::RandomAnimatorState::AdvancePhase(c.phase, c.step), c.expected) << c.phase << " " << c.step;
}

// The marker is a plain object rather than a component on a game object, so the test calls Tick
// itself and each call is one step of growth.
TEST_F(VisualEffectsTest, PulseMarkerGrowsFromATenthToTwoAndHidesOnReset)
{
    // The sphere made by hand: primitives need the built-in resources.
    Ref<Game::PulseMarker> marker = SR::New<Game::PulseMarker>();
    Ref<ME::GameObject> sphere = MakeGameObject("Sphere");
    sphere->SetActive(false);
    marker->sphere = sphere;
    marker->Show(3);
    marker->Tick(true); // shown with a value: a reset request waits
    EXPECT_TRUE(sphere->get_activeSelf());
    // One step above the start size: 0.1 + 0.05.
    EXPECT_NEAR(sphere->get_transform()->get_localScale().x, 0.15f, 1e-5f);
    int ticks = 1;
    // Only the restart size of 0.1 is below 0.11, as the smallest size after it is already 0.15.
    // The limit of 100 ends the loop if the size never starts again.
    while (sphere->get_transform()->get_localScale().x > 0.11f && ticks < 100)
    {
        marker->Tick(false);
        ++ticks;
    }
    // 0.1 + 0.05 k passes 2 at k = 39; the next tick starts again.
    EXPECT_EQ(ticks, 40);
    // Called directly, Reset hides the sphere at once and clears the value, unlike the request
    // passed to Tick above, which had to wait.
    marker->Reset();
    EXPECT_FALSE(sphere->get_activeSelf());
    EXPECT_EQ(marker->value, 0);
    // The countdown shows it again.
    marker->countdown = 0.001f;
    // The countdown is set so short that one frame and one Tick must be enough to run it out.
    Frame();
    marker->Tick(false);
    EXPECT_TRUE(sphere->get_activeSelf());
}

// Four vertices along x: sub-mesh 0 (even) uses 0, 1, 2 and sub-mesh 1 (odd) 1, 2, 3; a tagged
// box covers x up to 1.5. Even wins for the vertices both use.
TEST_F(VisualEffectsTest, VertexColoringBySubMeshParityAndTaggedVolumes)
{
    Ref<ME::GameObject> object = MakeGameObject("Ground");
    Ref<ME::MeshFilter> filter = SR::RefCast<ME::MeshFilter>(object->AddComponent(SR::TypeOf<ME::MeshFilter>()));
    Ref<ME::Mesh> mesh(SR::New<ME::Mesh>());
    Ref<ME::Mesh::VertexArray> vertices(ME::Mesh::VertexArray::New(4));
    for (int32_t i = 0; i < 4; ++i)
        (*vertices)[i] = Vector3{float(i), 0.0f, 0.0f};
    mesh->set_vertices(vertices);
    mesh->set_subMeshCount(2);
    for (int32_t sub = 0; sub < 2; ++sub)
    {
        // Sub-mesh 0 gets the indices 0, 1, 2 and sub-mesh 1 gets 1, 2, 3, so vertices 1 and 2
        // belong to both.
        Ref<ME::Mesh::IndexArray> triangle(ME::Mesh::IndexArray::New(3));
        for (int32_t i = 0; i < 3; ++i)
            (*triangle)[i] = sub + i;
        mesh->SetTriangles(triangle, sub);
    }
    filter->set_sharedMesh(mesh);
    Ref<ME::GameObject> volume = MakeGameObject("Volume");
    volume->set_tag(Text(Game::MeshVertexColoring::kVolumeTag));
    // Centred at 0.5 with a width of 2, the box spans x from -0.5 to 1.5. Vertices 0 and 1 lie
    // inside, 2 and 3 outside.
    volume->get_transform()->set_position(Vector3{0.5f, 0.0f, 0.0f});
    SR::RefCast<ME::BoxCollider>(volume->AddComponent(SR::TypeOf<ME::BoxCollider>()))->set_size(Vector3{2.0f, 1.0f, 1.0f});
    Ref<Game::MeshVertexColoring> coloring = AddScript<Game::MeshVertexColoring>(object);
    // A request that is served once: the next frame colours the mesh and sets the flag back to
    // false, which is checked below.
    coloring->m_Apply = true;
    Frame();
    EXPECT_FALSE(coloring->m_Apply);
    EXPECT_NE(TakeLog().find("vertices inside 2"), std::string::npos);
    // Read from the mesh that was assigned as shared, so the colouring has to write into that mesh
    // and not into a copy.
    Ref<ME::Mesh::ColorArray> colors = mesh->get_colors();
    ASSERT_EQ(colors->GetLength(), 4);
    // Vertex 2 is used by both sub-meshes and takes the even colour; vertex 3 is used by the odd
    // one alone. No vertex ends up with the odd inside colour, because the one shared vertex in
    // the box goes to even.
    const ME::Color expected[] = {coloring->m_ColorEvenInside, coloring->m_ColorEvenInside,
                                  coloring->m_ColorEvenOutside, coloring->m_ColorOddOutside};
    for (int32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ((*colors)[i].r, expected[i].r) << i;
        EXPECT_EQ((*colors)[i].g, expected[i].g) << i;
    }
    // The mesh is not in the fixture's material list, so the test destroys it itself.
    ME::Object::DestroyImmediate(Ref<ME::Object>(mesh.Get()), true);
}

// An exhaust under a vehicle: its system emits 15 a second only while the vehicle drives and a
// drive button is held, else nothing.
TEST_F(VisualEffectsTest, TheParticleSwitchEmitsOnlyWhileDrivingWithAButtonHeld)
{
    // The drive input reads the engine's input until it is switched to hand-set buttons.
    auto* inputManager =
        static_cast<InputManager*>(ProduceObject(InputManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    // Has to be in place before the vehicle is activated, because the input component runs for two
    // frames below.
    SetGlobalManager(kManagerInputManager, inputManager);
    Ref<ME::GameObject> vehicle = MakeGameObject("Vehicle");
    // Activated only when complete, so the exhaust's switch finds the vehicle body and the input
    // above it when it wakes.
    vehicle->SetActive(false);
    Ref<Game::VehicleBody> drive = AddScript<Game::VehicleBody>(vehicle);
    Ref<Game::VehicleControlInput> input = AddScript<Game::VehicleControlInput>(vehicle);
    Ref<ME::GameObject> exhaust = MakeGameObject("Exhaust", vehicle);
    Ref<ME::ParticleSystem> system = exhaust->AddComponent<ME::ParticleSystem>();
    AddScript<Game::ParticleEffectControl>(exhaust);
    vehicle->SetActive(true);
    Frames(2);
    // The buttons are set by hand.
    input->set_enabled(false);
    // A reference into the live emission module, so each case sees the current rate without
    // fetching it again. It is valid only as long as the particle system exists.
    const MinMaxCurve& rate =
        static_cast<::ParticleSystem*>(static_cast<::Object*>(system->EngineObjectGetNativePointer()))
            ->GetEmissionModule()
            .rate;

    struct Case
    {
        int32_t driveState;
        bool forward, backward;
        float rate;
    };
    // Only drive state 1 together with at least one button gives 15. State 0 and state -1 stay at
    // 0 whatever is held, and state 1 without a button does too; both buttons at once count the
    // same as one.
    const Case cases[] = {
        {1, true, false, 15.0f}, {0, true, false, 0.0f},  {1, false, true, 15.0f},
        {-1, true, true, 0.0f},  {1, false, false, 0.0f}, {1, true, true, 15.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.driveState << c.forward << c.backward);
        drive->driveState = c.driveState;
        input->set_forwardHeld(c.forward);
        input->set_backwardHeld(c.backward);
        Frames(1);
        EXPECT_EQ(rate.minMaxState, kMinMaxStateScalar);
        EXPECT_EQ(rate.scalar, c.rate);
    }
    // Empties the log, so the search for an exception at the end covers only the loose exhaust.
    TakeLog();

    // An exhaust with no vehicle above it stays off, without an error each frame.
    Ref<ME::GameObject> loose = MakeGameObject("LooseExhaust");
    loose->SetActive(false);
    // The input is present but there is no vehicle body, so it is the missing vehicle alone that
    // keeps the rate at 0.
    AddScript<Game::VehicleControlInput>(loose);
    Ref<ME::ParticleSystem> looseSystem = loose->AddComponent<ME::ParticleSystem>();
    AddScript<Game::ParticleEffectControl>(loose);
    loose->SetActive(true);
    // Several frames, so that an error repeated on each update would show up as well as one on
    // waking.
    Frames(3);
    const MinMaxCurve& looseRate =
        static_cast<::ParticleSystem*>(static_cast<::Object*>(looseSystem->EngineObjectGetNativePointer()))
            ->GetEmissionModule()
            .rate;
    EXPECT_EQ(looseRate.scalar, 0.0f);
    EXPECT_EQ(TakeLog().find("Exception"), std::string::npos);
    // As with the tag manager, the slot is cleared before the object in it is destroyed.
    SetGlobalManager(kManagerInputManager, nullptr);
    DestroySingleObject(inputManager);
}

} // namespace
