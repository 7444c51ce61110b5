/*
 * Builds small scenes, lets recorders sample them into keyframe tracks, and then builds recorders
 * of the same classes over the filled tracks to drive other objects. The track is the only thing
 * shared between the two sides: Record appends to its lists, and Apply reads them for a given time
 * and writes to the component. The first tests go through ReplayObjectRecorder, which makes the
 * recorders for an object, while the sound, particle and toggle tests construct one recorder
 * directly. Sample times are passed in by the test, so apart from the live particle test no
 * recording depends on frames having run. Native meshes and loose script objects are not part of a
 * scene, so the fixture or the test destroys them itself.
 */
#include "Game/Bridge/BuildingController.h"
#include "Game/Bridge/Parts/BridgeLink.h"
#include "Game/Replay/Recording/ReplayComponentRecorders.h"
#include "Game/Replay/Recording/ReplayObjectRecorder.h"
#include "Game/Replay/ReplayKeys.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/ParticleSystem/Modules/InitialModule.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "ScriptAPI/Graphics/MeshFilter.h"
#include "Tests/Game/Framework/AudioToolkitTestFixture.h"
#include "Tests/Game/Framework/RoutineTestScripts.h"
#include "Tests/TestSupport/TestHelpers.h"
#include "Game/Bridge/Parts/StressDisplay.h"
#include "Game/Framework/Values/KeyedValues.h"
#include "Game/Replay/Playback/ReplayAudioLibrary.h"
#include "Game/Replay/Recording/ReplayToggleBehaviour.h"
#include "Game/Vehicles/VehicleDamage.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Object.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

// The replay's component recorders over a small scene: a recorded object with one of each
// component, sampled at 0.1 s intervals, and a copy of it that the same track drives back.
namespace replay_recorders_test
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
namespace P = Game::Persistence;
using SR::Ref;

// Adds scene building to the audio fixture and owns the native meshes it makes. Tests needing one
// object with every kind of component call MakeScene, and the others make bare game objects.
class ReplayRecordersTest : public audio_toolkit_test::AudioToolkitTest
{
protected:
    // Used both as the interval in Settings() and as the argument of recorders built on their own,
    // so the two ways of recording agree. It is also the distance of a hold key before a late
    // change.
    static constexpr float kInterval = 0.1f;

    void TearDown() override
    {
        // The base tears down first, while the meshes that skinned renderers refer to still exist.
        AudioToolkitTest::TearDown();
        // Meshes are kept by instance ID and looked up again here, so one that has already been
        // destroyed gives null and is skipped instead of being destroyed twice.
        for (InstanceID id : m_Meshes)
            if (::Object* mesh = FindObjectInInstanceIDMap(id))
                DestroySingleObject(mesh);
        m_Meshes.clear();
    }

    // Small thresholds make the changes in these tests count, while an unchanged value still
    // writes nothing. The empty braces keep any field not set here from being indeterminate.
    static Game::ReplaySettings Settings()
    {
        Game::ReplaySettings settings{};
        settings.interval = kInterval;
        settings.positionThreshold = 0.001f;
        settings.rotationThreshold = 0.001f;
        settings.scaleThreshold = 0.001f;
        // Even at zero, an equal weight is no change: the second blend shape in the late-change
        // test is sampled seven times and keeps a single key.
        settings.blendShapeThreshold = 0.0f;
        return settings;
    }

    // A mesh of one vertex and two blend shapes.
    Ref<ME::Mesh> MeshWithBlendShapes()
    {
        // The mesh is made on the native side, so nothing in the scene owns it. Its ID is noted at
        // once for TearDown.
        auto* mesh = static_cast<Mesh*>(ProduceObject(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Meshes.push_back(mesh->GetInstanceID());
        const Vector3f vertex(0, 0, 0);
        mesh->SetVertices(&vertex, 1);
        // Each pass adds one entry to every list, and the indices must match: channel 1 points at
        // frame 1, which points at vertex 1, with a z offset of 2. The full weight of 100 makes a
        // weight of 80 a valid partial one.
        BlendShapeData shapes;
        for (int i = 0; i < 2; ++i)
        {
            BlendShapeVertex moved;
            moved.vertex = Vector3f(0, 0, float(i + 1));
            shapes.vertices.push_back(moved);
            MeshBlendShape frame;
            frame.firstVertex = uint32_t(i);
            frame.vertexCount = 1;
            shapes.shapes.push_back(frame);
            MeshBlendShapeChannel channel;
            channel.frameIndex = i;
            channel.frameCount = 1;
            shapes.channels.push_back(channel);
            shapes.fullWeights.push_back(100.0f);
        }
        // An EXPECT and not an ASSERT, because gtest's ASSERT macros return without a value and
        // this function returns the mesh.
        EXPECT_TRUE(mesh->SetBlendShapeData(shapes));
        return Ref<ME::Mesh>::FromObject(ObjectToScriptingObject(mesh));
    }

    // The parts of one recorded object (or of its copy).
    struct Scene
    {
        // MakeScene fills these handles so that a test can change or read a component without
        // searching the object for it.
        Ref<ME::GameObject> object;
        Ref<Game::StressDisplay> display;
        Ref<ME::SkinnedMeshRenderer> skin;
        Ref<ME::UI::Text> text;
        Ref<Game::VehicleDamageColor> damage;
        Ref<Game::ReplayToggleBehaviour> toggle;
        Ref<ME::AudioSource> source;
        Ref<Tarnwell::KeyedValues> registry;
    };

    // An object with a bridge part's display, a skinned renderer (which is the renderer), a UI
    // text, a damage colour, a toggle of its own sound source over a registry, and that source. It
    // is woken inactive, so that the toggle's and display's injection never runs and the test sets
    // what they would find.
    Scene MakeScene(const char* name)
    {
        Scene scene;
        scene.object = MakeGameObject(name);
        // Has to come before the scripts are added, or they would wake as they are attached.
        scene.object->SetActive(false);
        scene.display = AddScript<Game::StressDisplay>(scene.object);
        scene.skin = scene.object->AddComponent<ME::SkinnedMeshRenderer>();
        scene.skin->set_sharedMesh(MeshWithBlendShapes());
        scene.text = AddScript<ME::UI::Text>(scene.object);
        scene.damage = AddScript<Game::VehicleDamageColor>(scene.object);
        scene.source = SR::RefCast<ME::AudioSource>(scene.object->AddComponent(SR::TypeOf<ME::AudioSource>()));
        scene.toggle = AddScript<Game::ReplayToggleBehaviour>(scene.object);
        // The default target is the sound source. Tests that need the source's enabled flag left
        // alone point the toggle at the display instead.
        scene.toggle->target = Ref<ME::Behaviour>(scene.source.Get());
        return scene;
    }

    std::vector<InstanceID> m_Meshes;
};

template <class TKeyframe>
std::string Times(const Ref<System::Collections::Generic::List<TKeyframe>>& keys)
{
    std::string out;
    for (int32_t i = 0; i < keys->Count(); ++i)
        out += std::to_string(Game::ReplayKeys::TimeOf((*keys)[i])).substr(0, 4) + " ";
    return out;
}

// Uses the runtime class of each element, as the list's element type would be the same for all of
// them. The result keeps the list's order, with a space after each name.
std::string ClassesOf(const Ref<Game::ReplayObjectRecorder>& set)
{
    std::string out;
    for (int32_t i = 0; i < set->recorders->Count(); ++i)
        out += std::string(SR::RefCast<System::Object>((*set->recorders)[i])->GetRuntimeClass()->name) + " ";
    return out;
}

// The expected order is not the order of adding: MakeScene adds the sound source before the
// toggle, yet the toggle's recorder comes first. The one skinned renderer accounts for two
// entries, the renderer's and the blend shapes'.
TEST_F(ReplayRecordersTest, TheObjectsOwnComponentsGetRecordersInTheirOrder)
{
    Scene scene = MakeScene("Recorded");
    // A child's components are not the object's.
    Ref<ME::GameObject> plain = MakeGameObject("Plain");
    // The text sits on a child of the plain object, so a recorder that searched children would add
    // a text entry to the second list below.
    AddScript<ME::UI::Text>(MakeGameObject("Child", plain));
    Ref<P::RecordedObject> track = SR::New<P::RecordedObject>();
    Ref<Game::ReplayObjectRecorder> set =
        SR::New<Game::ReplayObjectRecorder>(scene.object, track, Settings(), false, nullptr);
    EXPECT_EQ(ClassesOf(set), "ReplayGameObjectRecorder ReplayTransformRecorder ReplayBridgePartRecorder "
                              "ReplayRendererRecorder ReplayUITextRecorder ReplayBlendShapeRecorder "
                              "ReplayVehicleDamageRecorder ReplayToggleRecorder ReplayAudioSourceRecorder ");
    EXPECT_EQ(ClassesOf(SR::New<Game::ReplayObjectRecorder>(plain, track, Settings(), false, nullptr)),
              "ReplayGameObjectRecorder ReplayTransformRecorder ");
    // A missing track is accepted and leaves the recorder list empty, whereas a missing object
    // raises.
    EXPECT_EQ(
        SR::New<Game::ReplayObjectRecorder>(scene.object, nullptr, Settings(), false, nullptr)->recorders->Count(), 0);
    EXPECT_EQ(routine_test::RaisedClass(
                  [&] { SR::New<Game::ReplayObjectRecorder>(nullptr, track, Settings(), false, nullptr); }),
              "NullReferenceException");
}

// Blended values are interpolated between keys, so a late change needs a second key just before
// it, or playback would drift from the old value over the whole gap. Stepped values keep the old
// key until the next one and need no such help.
TEST_F(ReplayRecordersTest, ALateChangeGetsAHoldKeyOnlyInTheBlendedLists)
{
    Scene scene = MakeScene("Recorded");
    // The behaviour track follows the toggle's target, so it will now hold the display's enabled
    // flag, which is switched off below.
    scene.toggle->target = Ref<ME::Behaviour>(scene.display.Get());
    scene.source->set_clip(MakeConstantClip(48000, 0.5));
    scene.source->set_volume(0.5f);
    scene.text->set_text(System::String::New("ready"));
    Ref<ME::Transform> transform = scene.object->get_transform();
    transform->set_localPosition({1.0f, 0.0f, 0.0f});
    // Colours the packed bytes hold exactly; others would change at every sample.
    scene.display->set_targetColour({0.0f, 1.0f, 0.0f, 1.0f});
    scene.damage->set_color({0.0f, 0.0f, 0.0f, 0.0f});
    Ref<P::RecordedObject> track = SR::New<P::RecordedObject>();
    Ref<Game::ReplayObjectRecorder> set =
        SR::New<Game::ReplayObjectRecorder>(scene.object, track, Settings(), false, nullptr);
    // Six samples at 0 to 0.5 s. Only the first writes keys, since nothing changes between them.
    for (int i = 0; i <= 5; ++i)
        set->Record(float(i) * kInterval);

    // Everything changes at 1 s, after half a second of the same values.
    transform->set_localPosition({2.0f, 0.0f, 0.0f});
    // A quarter turn about y, as sin 45° is 0.7071. Halfway to it is 45°, whose quaternion y is
    // sin 22.5°, or 0.3827, which the copy is checked against.
    transform->set_localRotation({0.0f, 0.70710678f, 0.0f, 0.70710678f});
    transform->set_localScale({2.0f, 2.0f, 2.0f});
    scene.display->set_targetColour({1.0f, 0.0f, 0.0f, 1.0f});
    scene.source->set_volume(0.25f);
    scene.source->set_pitch(1.5f);
    scene.skin->set_enabled(false);
    scene.skin->SetBlendShapeWeight(0, 80.0f);
    scene.text->set_text(System::String::New("go"));
    scene.damage->set_color({1.0f, 0.0f, 0.0f, 1.0f});
    scene.display->set_enabled(false);
    // This single call adds two keys to each blended list: the old value at 1.0 - 0.1 = 0.9, then
    // the new value at 1.0.
    set->Record(1.0f);

    // 0.9 in half precision is 0.89990234.
    const std::string held = "0.00 0.89 1.00 ";
    // No key at 0.9 here, because the value at 0 s already holds until 1 s.
    const std::string stepped = "0.00 1.00 ";
    EXPECT_EQ(Times(track->transform->positions), held);
    EXPECT_EQ(Times(track->transform->rotations), held);
    EXPECT_EQ(Times(track->transform->scales), held);
    EXPECT_EQ(Times(track->bridgePart->colors), held);
    EXPECT_EQ(Times(track->audio->volume), held);
    EXPECT_EQ(Times(track->audio->pitch), held);
    EXPECT_EQ(Times(track->renderer->enabled), stepped);
    EXPECT_EQ(Times(track->stringValue->values), stepped);
    EXPECT_EQ(Times((*track->blendShapes->shapes)[0]->weights), stepped);
    // Only the first shape's weight was set, and each shape has its own key list, so the second
    // keeps just its first key.
    EXPECT_EQ(Times((*track->blendShapes->shapes)[1]->weights), "0.00 ");
    EXPECT_EQ(Times(track->damageColor->colors), stepped);
    EXPECT_EQ(Times(track->behaviour->enabled), stepped);
    // The object was inactive at every sample, so its flag never changed after the first key.
    EXPECT_EQ(Times(track->gameObject->active), "0.00 ");
    EXPECT_EQ(track->gameObject->name->ToUTF8(), "Recorded");
    // The track keeps the clip's name and not the clip, which is why playback needs a library to
    // find it.
    EXPECT_EQ(track->audio->clipName->ToUTF8(), scene.source->get_clip()->get_name()->ToUTF8());

    // The copy: blended values are between their keys just before the change, stepped ones still
    // the old ones.
    Scene copy = MakeScene("Copy");
    // The copy's toggle must point at the copy's own display, or the recorded flag would go to its
    // sound source.
    copy.toggle->target = Ref<ME::Behaviour>(copy.display.Get());
    Ref<ME::Material> material = SR::New<ME::Material>(Ref<ME::Shader>());
    copy.damage->material = material;
    Ref<System::String> damageProperty = System::String::New(Game::VehicleDamageColor::kColorProperty);
    // Playback uses the same class as recording. Built over a track that already has keys, it is
    // only asked to Apply.
    Ref<Game::ReplayObjectRecorder> player =
        SR::New<Game::ReplayObjectRecorder>(copy.object, track, Settings(), false, nullptr);
    // About halfway between the hold key and the change: (0.95 - 0.8999) / (1 - 0.8999) is 0.5005,
    // so x goes from 1 to about 1.5005. The tolerance of 0.01 covers that offset.
    player->Apply(0.95f);
    // The copy was made as "Copy", so the name has come from the track.
    EXPECT_EQ(copy.object->get_name()->ToUTF8(), "Recorded");
    EXPECT_FALSE(copy.object->get_activeSelf());
    EXPECT_NEAR(copy.object->get_transform()->get_localPosition().x, 1.5f, 0.01f);
    EXPECT_NEAR(copy.object->get_transform()->get_localScale().x, 1.5f, 0.01f);
    EXPECT_NEAR(copy.object->get_transform()->get_localRotation().y, 0.38268343f, 0.01f);
    EXPECT_NEAR(copy.display->get_targetColour().r, 0.5f, 0.01f);
    EXPECT_TRUE(copy.skin->get_enabled());
    EXPECT_EQ(copy.text->get_text()->ToUTF8(), "ready");
    EXPECT_FLOAT_EQ(copy.skin->GetBlendShapeWeight(0), 0.0f);
    EXPECT_FLOAT_EQ(material->GetColor(damageProperty).r, 0.0f);
    // Reads the component's own flag, which does not depend on the object being active; this
    // object is inactive throughout.
    EXPECT_TRUE(copy.display->get_enabled());

    // At the time of the last key, blended and stepped values alike show the new state, so exact
    // comparisons are possible.
    player->Apply(1.0f);
    EXPECT_FLOAT_EQ(copy.object->get_transform()->get_localPosition().x, 2.0f);
    EXPECT_FLOAT_EQ(copy.object->get_transform()->get_localScale().z, 2.0f);
    EXPECT_FLOAT_EQ(copy.display->get_targetColour().r, 1.0f);
    EXPECT_FALSE(copy.skin->get_enabled());
    EXPECT_EQ(copy.text->get_text()->ToUTF8(), "go");
    EXPECT_FLOAT_EQ(copy.skin->GetBlendShapeWeight(0), 80.0f);
    EXPECT_FLOAT_EQ(material->GetColor(damageProperty).r, 1.0f);
    EXPECT_FALSE(copy.display->get_enabled());
    // The material hangs on no game object, so destroying the scene would not take it along.
    ME::Object::DestroyImmediate(Ref<ME::Object>(material.Get()), true);
}

TEST_F(ReplayRecordersTest, ASmallTurnWritesNoKeyAndTheActiveFlagGoesAcross)
{
    Ref<ME::GameObject> recorded = MakeGameObject("Turned");
    Ref<P::RecordedObject> track = SR::New<P::RecordedObject>();
    Game::ReplaySettings settings = Settings();
    // Raised from the fixture's 0.001, under which the first small turn of 0.005 would have
    // written a key.
    settings.rotationThreshold = 0.01f;
    Ref<Game::ReplayObjectRecorder> set =
        SR::New<Game::ReplayObjectRecorder>(recorded, track, settings, false, nullptr);
    set->Record(0.0f);
    // About 0.6 degrees about x: x moves by 0.005, below the threshold in decoded form.
    recorded->get_transform()->set_localRotation({0.005f, 0.0f, 0.0f, 0.9999875f});
    set->Record(0.1f);
    // Still just the key of the first sample.
    EXPECT_EQ(track->transform->rotations->Count(), 1);
    // The change in x is now 0.02 from the stored key and 0.015 from the previous sample, above
    // 0.01 either way.
    recorded->get_transform()->set_localRotation({0.02f, 0.0f, 0.0f, 0.9998f});
    recorded->SetActive(false);
    set->Record(0.2f);
    // Two keys and not three: the previous sample was just one interval earlier, so no hold key is
    // put in between.
    EXPECT_EQ(track->transform->rotations->Count(), 2);

    Ref<ME::GameObject> copy = MakeGameObject("Copy");
    Ref<Game::ReplayObjectRecorder> player = SR::New<Game::ReplayObjectRecorder>(copy, track, settings, false, nullptr);
    // The active flag is stepped. At 0.15 the key at 0.2 has not been reached, so the copy stays
    // active.
    player->Apply(0.15f);
    EXPECT_TRUE(copy->get_activeSelf());
    player->Apply(0.2f);
    EXPECT_FALSE(copy->get_activeSelf());
    EXPECT_NEAR(copy->get_transform()->get_localRotation().x, 0.02f, 1e-4f);
}

// The fourth constructor argument is true here, which selects world-space transforms. The lightmap
// values have no keyframes: one set is taken at the first sample and given out at the first Apply.
TEST_F(ReplayRecordersTest, RendererLightmapAndWorldSpaceGoAcrossOnce)
{
    Ref<ME::GameObject> parent = MakeGameObject("Parent");
    // The parent's offset tells the two spaces apart: a local x of 1 is 11 in the world.
    parent->get_transform()->set_position({10.0f, 0.0f, 0.0f});
    Ref<ME::GameObject> recorded = MakeGameObject("Recorded", parent);
    recorded->get_transform()->set_localPosition({1.0f, 2.0f, 0.0f});
    Ref<ME::Renderer> renderer = recorded->AddComponent<ME::MeshRenderer>();
    renderer->set_lightmapIndex(3);
    renderer->set_lightmapScaleOffset({0.5f, 0.25f, 0.125f, 0.0f});
    Ref<P::RecordedObject> track = SR::New<P::RecordedObject>();
    Ref<Game::ReplayObjectRecorder> set =
        SR::New<Game::ReplayObjectRecorder>(recorded, track, Settings(), true, nullptr);
    set->Record(0.0f);
    // Changed between the samples, so a recorder that read the index each time would end with 5 in
    // the track.
    renderer->set_lightmapIndex(5);
    set->Record(0.5f);
    EXPECT_EQ(track->renderer->lightmapIndex, 3) << "taken at the first sample only";
    EXPECT_FLOAT_EQ((*track->transform->positions)[0].x, 11.0f) << "world space";

    // Has no parent, so only a recorded world position can put it at x = 11.
    Ref<ME::GameObject> copy = MakeGameObject("Copy");
    Ref<ME::Renderer> copyRenderer = copy->AddComponent<ME::MeshRenderer>();
    Ref<Game::ReplayObjectRecorder> player =
        SR::New<Game::ReplayObjectRecorder>(copy, track, Settings(), true, nullptr);
    player->Apply(0.2f);
    EXPECT_EQ(copyRenderer->get_lightmapIndex(), 3);
    EXPECT_FLOAT_EQ(copyRenderer->get_lightmapScaleOffset().z, 0.125f);
    EXPECT_FLOAT_EQ(copy->get_transform()->get_position().x, 11.0f);
    // A value that is not in the track shows whether a second Apply writes the index again.
    copyRenderer->set_lightmapIndex(7);
    player->Apply(0.3f);
    EXPECT_EQ(copyRenderer->get_lightmapIndex(), 7) << "applied at the first Apply only";
}

TEST_F(ReplayRecordersTest, ATrackWithoutKeysIsPassedOverAndTheRestApply)
{
    // Recorded from an object with a text only: the copy's renderer, blend-shape, bridge, damage
    // and toggle tracks stay empty.
    Ref<ME::GameObject> recorded = MakeGameObject("Label");
    Ref<ME::UI::Text> text = AddScript<ME::UI::Text>(recorded);
    text->set_text(System::String::New("3 stars"));
    Ref<P::RecordedObject> track = SR::New<P::RecordedObject>();
    // The recorder is a temporary used for one sample. What it wrote stays in the track.
    SR::New<Game::ReplayObjectRecorder>(recorded, track, Settings(), false, nullptr)->Record(0.0f);

    // The copy has more components than the recorded object, so it gets recorders whose lists are
    // empty.
    Scene copy = MakeScene("Copy");
    Ref<Game::ReplayObjectRecorder> player =
        SR::New<Game::ReplayObjectRecorder>(copy.object, track, Settings(), false, nullptr);
    // RaisedClass gives an empty string when nothing was raised. One raising recorder would
    // otherwise stop those after it.
    EXPECT_EQ(routine_test::RaisedClass([&] { player->Apply(0.5f); }), "");
    EXPECT_EQ(copy.text->get_text()->ToUTF8(), "3 stars");
    // A recorder on its own still raises on its empty list.
    Ref<Game::ReplayRendererRecorder> renderer =
        SR::New<Game::ReplayRendererRecorder>(Ref<ME::Renderer>(copy.skin.Get()), track->renderer, kInterval);
    // Code that uses a single recorder has to ask HasKeyframes before Apply, since Apply itself
    // does not tolerate an empty list.
    EXPECT_FALSE(renderer->HasKeyframes());
    EXPECT_EQ(routine_test::RaisedClass([&] { renderer->Apply(0.5f); }), "IndexOutOfRangeException");
}

// Playing depends on the time of the previous Apply as well as the current one, so the order of
// the steps matters.
TEST_F(ReplayRecordersTest, SoundStartsInItsWindowStopsWhenTimeGoesBackAndFindsItsClipByName)
{
    Ref<ME::AudioClip> clip = MakeConstantClip(96000, 0.5); // 2 s: the window is 1 s
    Ref<P::AudioTrack> track = SR::New<P::AudioTrack>();
    track->clipName = clip->get_name();
    // The first keys lie at 2 s, and that is where the sound starts. With a window of 1 s, a clip
    // that does not loop may be started from 2 s to 3 s.
    track->pitch->Add(P::FloatKeyframe{P::HalfFloat::FromFloat(2.0f), P::HalfFloat::FromFloat(1.0f)});
    track->volume->Add(P::FloatKeyframe{P::HalfFloat::FromFloat(2.0f), P::HalfFloat::FromFloat(0.5f)});
    Ref<Game::ReplayAudioLibrary> library = SR::New<Game::ReplayAudioLibrary>();
    // The library is what turns the track's clip name back into a clip. Its one entry carries the
    // same name.
    library->entries = Game::ReplayAudioLibrary::EntryArray::New(1);
    (*library->entries)[0] = SR::New<Game::ReplayAudioEntry>();
    (*library->entries)[0]->name = clip->get_name();
    (*library->entries)[0]->clip = clip;

    // Each call makes a fresh speaker but writes the loop flag into the one shared track, so
    // making a new player also changes the track of those made before.
    auto makePlayer = [&](bool loop) {
        track->loop = loop;
        Ref<ME::GameObject> speaker = MakeGameObject("Speaker");
        Ref<ME::AudioSource> source =
            SR::RefCast<ME::AudioSource>(speaker->AddComponent(SR::TypeOf<ME::AudioSource>()));
        return SR::New<Game::ReplayAudioSourceRecorder>(source, track, kInterval, library);
    };
    Ref<Game::ReplayAudioSourceRecorder> player = makePlayer(false);
    Ref<ME::AudioSource> source = player->component;
    struct Step
    {
        float time;
        bool playing;
    };
    // Before the start, inside the window, back (stops), forward again (starts over).
    const Step steps[] = {{1.0f, false}, {2.5f, true}, {2.7f, true}, {2.2f, false}, {2.4f, true}};
    // The step to 2.2 is still inside the window, so its silence comes from time having gone back
    // from 2.7. The next step forward, to 2.4, starts the sound anew.
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.time);
        player->Apply(step.time);
        EXPECT_EQ(source->get_isPlaying(), step.playing);
    }
    // The source was created without a clip, so this one was found through the library.
    EXPECT_EQ(source->get_clip()->get_name()->ToUTF8(), clip->get_name()->ToUTF8());
    EXPECT_FLOAT_EQ(source->get_volume(), 0.5f);

    // Reached first more than the window after the start: only a loop plays.
    for (bool loop : {false, true})
    {
        Ref<Game::ReplayAudioSourceRecorder> late = makePlayer(loop);
        // 3.5 is 1.5 s after the start and so past the window. As this is the player's first
        // Apply, nothing has been started earlier either.
        late->Apply(3.5f);
        EXPECT_EQ(late->component->get_isPlaying(), loop);
    }

    track->clipName = System::String::New("gone");
    Ref<Game::ReplayAudioSourceRecorder> missing = makePlayer(false);
    // Empties the log so that the count below covers this player alone.
    TakeLog();
    missing->Apply(2.5f);
    missing->Apply(2.6f);
    // Two Applies give one message: the missing clip is reported once per player and not at every
    // frame.
    EXPECT_EQ(CountOf(TakeLog(), std::string(Game::ReplayAudioSourceRecorder::kMissingClip) + "\"gone\""), 1u);
    EXPECT_FALSE(missing->component->get_isPlaying());
    ME::Object::DestroyImmediate(Ref<ME::Object>(library.Get()), true);
}

// A system on a game object whose rotation module is on, so that its particles keep their angular
// velocity.
Ref<ME::ParticleSystem> TurningParticleSystem(Ref<ME::GameObject> gameObject)
{
    // Used for the recorded system and the one that shows it, since both need to keep angular
    // velocity for it to survive the trip.
    Ref<ME::ParticleSystem> system = gameObject->AddComponent<ME::ParticleSystem>();
    // The cast goes through ::Object, so the compiler makes the step from base to derived class.
    auto& native = *static_cast<::ParticleSystem*>(static_cast<::Object*>(system->EngineObjectGetNativePointer()));
    native.GetRotationModule().enabled = true;
    native.EnsureStoreAttributes(0);
    return system;
}

TEST_F(ReplayRecordersTest, ParticlesAreKeptOnlyWhileThereAreSomeAndComeBackAsRecorded)
{
    Ref<ME::ParticleSystem> system = TurningParticleSystem(MakeGameObject("Sparks"));
    Ref<P::ParticlesTrack> track = SR::New<P::ParticlesTrack>();
    Ref<Game::ReplayParticleSystemRecorder> recorder =
        SR::New<Game::ReplayParticleSystemRecorder>(system, track, kInterval);
    // With no particles alive the sample leaves no keyframe at all, not one with an empty array.
    recorder->Record(0.0f);
    EXPECT_EQ(track->keyframes->Count(), 0);

    // The first particle gets a distinct value in every field that is checked, so swapped or
    // dropped fields show up. The second proves that the order and count are kept.
    Ref<ME::ParticleSystem::ParticleArray> given(ME::ParticleSystem::ParticleArray::New(2));
    (*given)[0].position = {1.0f, 2.0f, 3.0f};
    (*given)[0].set_rotation(90.0f);
    (*given)[0].size = 0.5f;
    (*given)[0].lifetime = 1.5f;
    (*given)[0].startLifetime = 2.0f;
    (*given)[0].color = ME::Color32{10, 20, 30, 40};
    (*given)[0].opaqueValue = 123456789u;
    (*given)[0].velocity = {0.0f, -1.0f, 0.0f};
    (*given)[0].set_angularVelocity(45.0f);
    (*given)[1].position = {-1.0f, 0.0f, 0.0f};
    (*given)[1].lifetime = 1.0f;
    (*given)[1].startLifetime = 1.0f;
    system->SetParticles(given, 2);
    recorder->Record(0.1f);
    ASSERT_EQ(track->keyframes->Count(), 1);
    // One keyframe holds the whole set of particles at that time.
    EXPECT_EQ((*track->keyframes)[0].value->GetLength(), 2);

    Ref<ME::ParticleSystem> shown = TurningParticleSystem(MakeGameObject("Shown"));
    Ref<Game::ReplayParticleSystemRecorder> player =
        SR::New<Game::ReplayParticleSystemRecorder>(shown, track, kInterval);
    // Well after the only key, at 0.1 s, which still applies.
    player->Apply(0.5f);
    // Room for four, so the returned 2 is the number of particles and not the array's length.
    Ref<ME::ParticleSystem::ParticleArray> read(ME::ParticleSystem::ParticleArray::New(4));
    ASSERT_EQ(shown->GetParticles(read), 2);
    const ME::ParticleSystem::Particle& first = (*read)[0];
    EXPECT_FLOAT_EQ(first.position.z, 3.0f);
    // Angles get a tolerance, while values such as 0.5, 1.5 and 3 are exact in half precision and
    // are compared as they are.
    EXPECT_NEAR(first.get_rotation(), 90.0f, 0.05f);
    EXPECT_FLOAT_EQ(first.size, 0.5f);
    EXPECT_FLOAT_EQ(first.lifetime, 1.5f);
    EXPECT_FLOAT_EQ(first.startLifetime, 2.0f);
    EXPECT_EQ(first.color.b, 30);
    // This number is above 2^24 and not a multiple of 8, so passing through a float would turn it
    // into 123456792. It must be carried as an integer.
    EXPECT_EQ(first.opaqueValue, 123456789u);
    EXPECT_FLOAT_EQ(first.velocity.y, -1.0f);
    EXPECT_NEAR(first.get_angularVelocity(), 45.0f, 0.05f);
    EXPECT_FLOAT_EQ((*read)[1].position.x, -1.0f);
}

// A live system of 50 particles that the frames emit and move through the particle jobs: sampled
// at three times, a second system the track drives shows each sample's particles again, their
// positions, sizes and colours within half precision.
TEST_F(ReplayRecordersTest, ALiveSystemsParticlesComeBackAtEachSample)
{
    Ref<ME::ParticleSystem> system = MakeGameObject("Exhaust")->AddComponent<ME::ParticleSystem>();
    auto& native = *static_cast<::ParticleSystem*>(static_cast<::Object*>(system->EngineObjectGetNativePointer()));
    InitialModule& initial = native.GetInitialModule();
    // The cap makes the count predictable. At 200 particles a second, 30 frames of 1/60 s would
    // emit 100, so the system is full before the first sample.
    initial.maxNumParticles = 50;
    // Far longer than the 1.5 s simulated, so no particle dies and none is replaced between
    // samples.
    initial.startLifetime.SetScalar(20.0f);
    initial.startSpeed.SetScalar(3.0f);
    initial.startSize.SetScalar(0.75f);
    // A range between two colours gives the particles differing colours, so a mix-up of particles
    // can be noticed.
    initial.startColor.minColor = ColorRGBA32(255, 0, 0, 255);
    initial.startColor.maxColor = ColorRGBA32(0, 64, 255, 128);
    initial.startColor.minMaxState = kMinMaxGradientTwoColors;
    native.GetEmissionModule().rate.SetScalar(200.0f);
    native.Play(false);
    auto liveFrames = [&](int32_t count) {
        for (int32_t i = 0; i < count; ++i)
        {
            Frame();
            ::ParticleSystem::BeginUpdateAll();
            ::ParticleSystem::EndUpdateAll();
        }
    };

    Ref<P::ParticlesTrack> track = SR::New<P::ParticlesTrack>();
    Ref<Game::ReplayParticleSystemRecorder> recorder =
        SR::New<Game::ReplayParticleSystemRecorder>(system, track, kInterval);
    // Each sample follows 30 more frames, or 0.5 s, so these times match the simulated ones.
    const float samples[] = {0.5f, 1.0f, 1.5f};
    std::vector<std::vector<ME::ParticleSystem::Particle>> recorded;
    for (float time : samples)
    {
        liveFrames(30);
        recorder->Record(time);
        // Read right after Record with no frame in between, so it is the same state that was
        // sampled.
        Ref<ME::ParticleSystem::ParticleArray> live(ME::ParticleSystem::ParticleArray::New(50));
        ASSERT_EQ(system->GetParticles(live), 50) << time;
        recorded.emplace_back();
        for (int32_t i = 0; i < 50; ++i)
            recorded.back().push_back((*live)[i]);
    }
    ASSERT_EQ(track->keyframes->Count(), 3);
    // The particles moved between the samples.
    EXPECT_NE(recorded[0][0].position.y, recorded[2][0].position.y);

    Ref<ME::ParticleSystem> shown = MakeGameObject("Shown")->AddComponent<ME::ParticleSystem>();
    Ref<Game::ReplayParticleSystemRecorder> player =
        SR::New<Game::ReplayParticleSystemRecorder>(shown, track, kInterval);
    // The allowance is relative, plus a small fixed part for values near zero: an expected 3.0 may
    // be off by 3/1024 + 0.0001, about 0.003.
    auto halfClose = [](float actual, float expected) {
        return std::fabs(actual - expected) <= std::fabs(expected) / 1024.0f + 1e-4f;
    };
    for (size_t k = 0; k < 3; ++k)
    {
        SCOPED_TRACE(samples[k]);
        // No frame runs between this and the read below, so the particles are as Apply left them.
        player->Apply(samples[k]);
        // Larger than the cap of 50, so surplus particles would show in the count and not be cut
        // off.
        Ref<ME::ParticleSystem::ParticleArray> read(ME::ParticleSystem::ParticleArray::New(64));
        ASSERT_EQ(shown->GetParticles(read), 50);
        for (int32_t i = 0; i < 50; ++i)
        {
            const ME::ParticleSystem::Particle& got = (*read)[i];
            const ME::ParticleSystem::Particle& want = recorded[k][size_t(i)];
            EXPECT_TRUE(halfClose(got.position.x, want.position.x) && halfClose(got.position.y, want.position.y) &&
                        halfClose(got.position.z, want.position.z))
                << i;
            EXPECT_TRUE(halfClose(got.size, want.size)) << i;
            EXPECT_TRUE(got.color.r == want.color.r && got.color.g == want.color.g && got.color.b == want.color.b &&
                        got.color.a == want.color.a)
                << i;
        }
    }
}

TEST_F(ReplayRecordersTest, TheToggleFollowsItsConditionsAndTheReplaysOverride)
{
    // A woken registry with one key.
    Ref<ME::GameObject> root = MakeGameObject("Registry");
    // The entries must be in place before the registry wakes, so it is held inactive until they
    // are.
    root->SetActive(false);
    Ref<Tarnwell::KeyedValues> registry = AddScript<Tarnwell::KeyedValues>(root);
    registry->entries = Tarnwell::KeyedValues::EntryArray::New(1);
    (*registry->entries)[0] = SR::New<Tarnwell::KeyedValueEntry>();
    (*registry->entries)[0]->key = System::String::New("mode");
    (*registry->entries)[0]->initialValue = System::String::New("replay");
    root->SetActive(true);
    Frames(2);
    // The toggle is handed this registry directly below, so the test stops here if it is not ready
    // to answer.
    ASSERT_TRUE(Tarnwell::InjectableBehaviour::IsDependencyReady(Ref<Tarnwell::InjectableBehaviour>(registry.Get())));

    Scene scene = MakeScene("Toggled");
    Ref<Game::ReplayToggleBehaviour> toggle = scene.toggle;
    // Set by hand, as the toggle's object stays inactive and its OnDependenciesChanged is called
    // directly.
    toggle->registry = registry;
    // Builds one condition on the key "mode" for each expected value. The registry holds "replay",
    // so just a condition expecting that is met.
    auto conditions = [](std::vector<const char*> expected) {
        Ref<Game::ReplayToggleBehaviour::ConditionArray> array =
            Game::ReplayToggleBehaviour::ConditionArray::New(int32_t(expected.size()));
        for (size_t i = 0; i < expected.size(); ++i)
        {
            (*array)[int32_t(i)] = SR::New<Game::ReplayToggleCondition>();
            (*array)[int32_t(i)]->key = System::String::New("mode");
            (*array)[int32_t(i)]->expected = System::String::New(expected[i]);
        }
        return array;
    };

    // Starts disabled, so the null case can be told from the empty one: null leaves the target
    // off, while an empty array turns it on.
    scene.source->set_enabled(false);
    toggle->conditions = nullptr;
    toggle->OnDependenciesChanged();
    EXPECT_FALSE(scene.source->get_enabled()) << "no conditions: left as it is";
    toggle->conditions = conditions({});
    toggle->OnDependenciesChanged();
    EXPECT_TRUE(scene.source->get_enabled()) << "no condition holds";
    // The first condition fails and the second is met, so one match is enough to turn the target
    // off.
    toggle->conditions = conditions({"menu", "replay"});
    toggle->OnDependenciesChanged();
    EXPECT_FALSE(scene.source->get_enabled()) << "the second holds";

    // Recorded off, then on: the override turns the target on while a condition holds.
    Ref<P::BehaviourTrack> track = SR::New<P::BehaviourTrack>();
    // The conditions from the last case stay in force, so by its own rule the toggle would keep
    // the target off.
    Ref<Game::ReplayToggleRecorder> recorder = SR::New<Game::ReplayToggleRecorder>(toggle, track, kInterval);
    recorder->Record(0.0f);
    scene.source->set_enabled(true);
    recorder->Record(1.0f);
    // The source is on at this moment, so finding it off shows that Apply wrote the recorded
    // value.
    recorder->Apply(0.5f);
    EXPECT_FALSE(scene.source->get_enabled());
    recorder->Apply(1.5f);
    EXPECT_TRUE(scene.source->get_enabled());
}
} // namespace replay_recorders_test
