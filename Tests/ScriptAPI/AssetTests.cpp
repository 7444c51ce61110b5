/*
 * Runs the script-facing asset, preference, scene and sprite calls against real native objects and
 * checks what comes back: values, raised exceptions, log text and reference counts. Most tests
 * build a native object or operation, wrap it in a managed handle, move the native state by hand
 * and read it through the managed getters. The fixture opens the script assembly once, gives each
 * test its own preference store and log capture, and destroys the objects a test has tracked.
 * Operations are not tracked: their lifetime is governed by reference counts, which each test has
 * to bring to zero itself.
 */
#include "Platform/Host/Device/DefaultsStore.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/Collections/ManagedCollections.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/AssetBundles/AssetBundle.h"
#include "Runtime/Loading/AssetBundleLoadAssetOperation.h"
#include "Runtime/Loading/AssetBundleLoadFromAsyncOperation.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Misc/TextAsset.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/SceneManager/SceneRecord.h"
#include "Runtime/Sprites/Sprite.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Image/ImageSize.h"
#include "Runtime/Utilities/PlayerPrefs.h"
#include "ScriptAPI/Assets/AsyncOperation.h"
#include "ScriptAPI/Assets/ScriptableObject.h"
#include "ScriptAPI/Assets/TextAsset.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/PlayerPrefs.h"
#include "ScriptAPI/Graphics/Sprite.h"
#include "ScriptAPI/Scene/SceneManager.h"
#include "Tests/ScriptAPI/ScriptAPITestEnvironment.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
namespace SR = Mirel::ScriptRuntime;
using Mirel::ScriptRuntime::Ref;
using Mirel::ScriptRuntime::TypeOf;
using MirelEngine::PlayerPrefs;
using script_api_test::Raised;
using Failure = std::pair<std::string, std::string>;

// Has no messages of its own, so a new object can be judged by its field alone, which must read 3.
class Settings : public MirelEngine::ScriptableObject
{
    MIREL_CLASS(Settings, MirelEngine::ScriptableObject, "Game", "Settings")
    MIREL_FIELD(int32_t, m_Level) = 3;
};

// Awake reads the field's initial value and changes it; OnEnable follows.
class AwakeSettings : public MirelEngine::ScriptableObject
{
    MIREL_CLASS(AwakeSettings, MirelEngine::ScriptableObject, "Game", "AwakeSettings")
    MIREL_FIELD(int32_t, m_Level) = 3;
    // Outside the object, so that no initialiser of its own overwrites what the messages saw.
    static inline std::vector<std::string> s_Seen;
    // The value is recorded before it is changed: a complete object yields "Awake 3", and the
    // following OnEnable yields "OnEnable 7".
    void Awake()
    {
        s_Seen.push_back("Awake " + std::to_string(m_Level));
        m_Level = 7;
    }
    void OnEnable() { s_Seen.push_back("OnEnable " + std::to_string(m_Level)); }
};

// Handed to RuntimeApiRegisterAssembly by the fixture. A further script class for these tests has
// to be registered here as well.
void RegisterAssetTestAssembly(SR::AssemblyImage* image)
{
    SR::RegisterClass<Settings>(image);
    SR::RegisterClass<AwakeSettings>(image);
}

Ref<System::String> Text(const char* text)
{
    return System::String::New(text);
}

// Keeps a null string apart from an empty one. The tests depend on it: a missing preference must
// give "", the name of an unknown scene "<null>".
std::string Utf8(const Ref<System::String>& text)
{
    return text.IsNull() ? "<null>" : SR::ToUTF8(text.Get());
}

// A load of bundle assets whose results and completion the test sets.
class TestAssetLoad : public AssetBundleLoadAssetOperation
{
public:
    // The type is passed as an untyped pointer to a managed type object. It decides which of the
    // added objects the request later answers with.
    explicit TestAssetLoad(const void* requestedType)
        : AssetBundleLoadAssetOperation(requestedType)
    {
    }
    // Nothing is loaded here, so the results depend only on the objects the test adds and the
    // state it sets.
    void RunOnLoadingThread() override {}
    using AssetBundleLoadAssetOperation::AddLoadedObject;
};

// A bundle load whose result the test publishes, as its loading steps do when they succeed.
class TestBundleLoad : public AssetBundleLoadFromAsyncOperation
{
public:
    TestBundleLoad() : AssetBundleLoadFromAsyncOperation("http://host/level.bundle") {}
    // The release store makes everything written before it visible to a thread that reads the ID
    // with acquire ordering.
    void Publish(InstanceID bundle) { m_AssetBundleInstanceID.store(bundle, std::memory_order_release); }
};

// An operation that counts its deletion.
class TestOperation : public PreloadManagerOperation
{
public:
    // The counter belongs to the caller and must outlive the operation, since the destructor
    // writes through the pointer.
    explicit TestOperation(int* deleted)
        : m_Deleted(deleted)
    {
    }
    ~TestOperation() override { ++*m_Deleted; }
    void RunOnLoadingThread() override {}

private:
    int* m_Deleted;
};

class ScriptAssetTest : public testing::Test
{
protected:
    // The static local runs its initialiser once per process, so setting the suite up again does
    // not register the assembly twice. The remembered result is asserted each time.
    static void SetUpTestSuite()
    {
        static const bool opened = [] {
            SR::RuntimeApiRegisterAssembly("ScriptAPIAssetTests.dll", &RegisterAssetTestAssembly);
            return SR::RuntimeApiOpenAssembly(SR::RuntimeApiGetDomain(), "ScriptAPIAssetTests.dll") != nullptr;
        }();
        ASSERT_TRUE(opened);
    }
    // Preferences are process-wide state. Each test has a new fixture object and so writes to its
    // own m_Store; TearDown unhooks the store before that member is destroyed.
    void SetUp() override { ::PlayerPrefs::SetStoreForTesting(&m_Store); }
    void TearDown() override
    {
        // IDs are kept rather than pointers, so an object that is already gone is simply not found
        // in the map and is skipped.
        for (InstanceID id : m_Made)
        {
            if (::Object* object = FindObjectInInstanceIDMap(id))
                DestroyObjectHighLevel(object);
        }
        ::PlayerPrefs::SetStoreForTesting(nullptr);
    }

    // Returns its argument, so that a creation call can be wrapped in place. The object must
    // already have its instance ID.
    template <class T>
    T& TrackNative(T& object)
    {
        m_Made.push_back(object.GetInstanceID());
        return object;
    }
    // Accepts null so that a test can track a result before asserting on it. The object is then
    // cleaned up even if the assertion ends the test early.
    void Track(const Ref<MirelEngine::Object>& object)
    {
        if (!object.IsNull())
            m_Made.push_back(object->EngineObjectGetInstanceID());
    }

    // A managed handle of the class over the operation, as the native side hands them out.
    template <class Handle>
    static Ref<Handle> HandleOver(::AsyncOperation* operation)
    {
        // There is no Retain here: the handle takes over a reference the operation was created
        // with. With the extra Retain in the priority test the count goes 2, then 1 after
        // Finalize, then 0 after Release.
        Ref<Handle> handle = SR::New<Handle>();
        handle->m_Ptr.value = operation;
        return handle;
    }

    // Clears what it returns, so each check sees only the lines logged since the previous call.
    // Calls that ignore the result discard earlier output for the same reason.
    std::string TakeLog()
    {
        std::string text = m_Log.Text();
        m_Log.Clear();
        return text;
    }

    LogCapture m_Log;
    Mirel::Host::DefaultsStore m_Store{""};
    std::vector<InstanceID> m_Made;
};

TEST_F(ScriptAssetTest, PreferencesFoldAtSignsAndReadBackOnlyAsTheirKind)
{
    // The at sign is folded on writing and on reading: the value is found under "best_level" and
    // under "best@level", and the default of -1 is not used.
    PlayerPrefs::SetInt(Text("best@level"), 5);
    EXPECT_EQ(PlayerPrefs::GetInt(Text("best_level")), 5);
    EXPECT_EQ(PlayerPrefs::GetInt(Text("best@level"), -1), 5);
    // Stored as an int: the other kinds' getters give their defaults while the key exists.
    EXPECT_TRUE(PlayerPrefs::HasKey(Text("best_level")));
    EXPECT_EQ(PlayerPrefs::GetFloat(Text("best_level"), 2.5f), 2.5f);
    // Without a default argument the wrong kind reads as zero, not as the stored 5 converted to a
    // float.
    EXPECT_EQ(PlayerPrefs::PlayerPrefsGetFloatNoDefault(Text("best_level")), 0.0f);
    EXPECT_EQ(Utf8(PlayerPrefs::GetString(Text("best_level"), Text("none"))), "none");

    PlayerPrefs::SetFloat(Text("volume"), 0.75f);
    PlayerPrefs::SetString(Text("language"), Text("de"));
    EXPECT_EQ(PlayerPrefs::GetFloat(Text("volume"), 1.0f), 0.75f);
    // The stored 0.75 is not truncated to 0 either; the caller's default of 7 comes back.
    EXPECT_EQ(PlayerPrefs::GetInt(Text("volume"), 7), 7);
    EXPECT_EQ(Utf8(PlayerPrefs::PlayerPrefsGetStringNoDefault(Text("language"))), "de");
    // A missing string is empty, not null, which Utf8 would show as "<null>".
    EXPECT_EQ(Utf8(PlayerPrefs::PlayerPrefsGetStringNoDefault(Text("missing"))), "");
    EXPECT_TRUE(PlayerPrefs::TrySetInt(Text("count"), 1));

    PlayerPrefs::DeleteKey(Text("count"));
    EXPECT_FALSE(PlayerPrefs::HasKey(Text("count")));
    // "count" is already gone, so the three keys checked below are the ones that only DeleteAll
    // can have removed.
    PlayerPrefs::DeleteAll();
    for (const char* key : {"best_level", "volume", "language"})
        EXPECT_FALSE(PlayerPrefs::HasKey(Text(key))) << key;
}

TEST_F(ScriptAssetTest, OperationPriorityIsNeverNegativeAndAReleasedHandleRaises)
{
    int deleted = 0;
    auto* operation = new TestOperation(&deleted);
    operation->Retain(); // the loading queue's reference
    Ref<MirelEngine::AsyncOperation> handle = HandleOver<MirelEngine::AsyncOperation>(operation);

    handle->set_priority(4);
    EXPECT_EQ(handle->get_priority(), 4);
    // Empties the log so that the message looked for next can only come from the negative
    // priority.
    TakeLog();
    handle->set_priority(-3);
    EXPECT_TRUE(Contains(TakeLog(), "Priority can't be set to negative value"));
    // The negative value is replaced by 0; the earlier 4 does not survive the refused call.
    EXPECT_EQ(handle->get_priority(), 0);
    EXPECT_FALSE(handle->get_isDone());
    operation->SetProgress(0.25f);
    EXPECT_EQ(handle->get_progress(), 0.25f);
    handle->set_allowSceneActivation(false);
    // The state alone makes the handle done: progress was last set to 0.25 and scene activation is
    // switched off.
    operation->SetState(PreloadManagerOperation::kComplete);
    EXPECT_TRUE(handle->get_isDone());

    // The finaliser gives the handle's reference back once; the operation lives on the queue's.
    handle->Finalize();
    // A second release would take the count from 1 to 0 and delete the operation, which the next
    // line still reads.
    handle->Finalize();
    EXPECT_EQ(operation->GetRefCount(), 1);
    // The operation is still alive at this point, so the exception comes from the handle having
    // given up its pointer.
    EXPECT_EQ(Raised([&] { handle->get_isDone(); }), (Failure{"NullReferenceException", "GetRef"}));
    operation->Release();
    EXPECT_EQ(deleted, 1);

    // A resource request's asset is the synchronous load of its fields; a null type raises there.
    Ref<MirelEngine::ResourceRequest> request = SR::New<MirelEngine::ResourceRequest>();
    // Only the path is set, which leaves the type null for the load below.
    request->m_Path = Text("levels/deck");
    EXPECT_EQ(Raised([&] { request->get_asset(); }).first, "NullReferenceException");
}

TEST_F(ScriptAssetTest, BundleAssetRequestAnswersTheLoadedObjectsOfItsTypeOnceDone)
{
    ::GameObject& crate = TrackNative(CreateGameObjectFromScript("Crate"));
    auto* text = static_cast<::TextAsset*>(ProduceObject(::TextAsset::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    TrackNative(*text);
    text->SetScriptText("hello");

    // The handle below takes the only reference, so the test must not use this pointer after
    // InternalDestroy.
    auto* load = new TestAssetLoad(TypeOf<MirelEngine::TextAsset>().GetObject());
    // The object of the wrong type goes in first, so a getter that merely returned the first
    // loaded object would fail the test.
    load->AddLoadedObject(crate.GetInstanceID());
    load->AddLoadedObject(text->GetInstanceID());
    Ref<MirelEngine::AssetBundleRequest> request = HandleOver<MirelEngine::AssetBundleRequest>(load);

    // While loading: no asset, and an empty array rather than null.
    EXPECT_TRUE(request->get_asset().IsNull());
    // Both objects are already in the load, so the empty answer is due to its state and not to a
    // lack of results.
    Ref<MirelEngine::AssetBundleRequest::ObjectArray> none = request->get_allAssets();
    ASSERT_FALSE(none.IsNull());
    EXPECT_EQ(none->GetLength(), 0);

    load->SetState(PreloadManagerOperation::kComplete);
    Ref<MirelEngine::Object> asset = request->get_asset();
    ASSERT_FALSE(asset.IsNull());
    EXPECT_EQ(asset->GetRuntimeClass(), MirelEngine::TextAsset::StaticClass());
    EXPECT_EQ(asset->EngineObjectGetInstanceID(), text->GetInstanceID());
    Ref<MirelEngine::AssetBundleRequest::ObjectArray> all = request->get_allAssets();
    // Two objects were loaded, but the game object does not match the requested type and is left
    // out.
    ASSERT_EQ(all->GetLength(), 1);
    // Pointer equality: both getters hand out the same managed object for the native asset.
    EXPECT_EQ((*all)[0].Get(), asset.Get());
    EXPECT_EQ(all->GetRuntimeClass(), MirelEngine::AssetBundleRequest::ObjectArray::StaticClass());

    request->InternalDestroy(); // the last reference: the load is deleted
    // The load no longer exists, so both getters have to raise from the handle alone without
    // touching it.
    EXPECT_EQ(Raised([&] { request->get_allAssets(); }), (Failure{"NullReferenceException", "GetRef"}));
    EXPECT_EQ(Raised([&] { request->get_asset(); }), (Failure{"NullReferenceException", "GetRef"}));
}

TEST_F(ScriptAssetTest, BundleCreateRequestAnswersTheBundleOnceLoadedAndItsChecksSwitchOff)
{
    // Not given to TrackNative, because TearDown uses the high-level destroy. The test destroys
    // the bundle itself at its end.
    auto* bundle =
        static_cast<::AssetBundle*>(ProduceObject(::AssetBundle::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    // InternalDestroy gives back one reference and the Release near the end the other, so the
    // count goes 2, 1, 0.
    auto* load = new TestBundleLoad(); // the creator's two references
    Ref<MirelEngine::AssetBundleCreateRequest> request = HandleOver<MirelEngine::AssetBundleCreateRequest>(load);

    // A live handle whose bundle has not arrived answers null; only a handle without an operation
    // raises.
    EXPECT_TRUE(request->get_assetBundle().IsNull());
    EXPECT_TRUE(load->GetCompatibilityChecks());
    request->DisableCompatibilityChecks();
    EXPECT_FALSE(load->GetCompatibilityChecks());

    // The published ID is enough for the getter to answer. No state is set here, unlike in the
    // asset request test.
    load->Publish(bundle->GetInstanceID());
    Ref<MirelEngine::AssetBundle> twin = request->get_assetBundle();
    ASSERT_FALSE(twin.IsNull());
    EXPECT_EQ(twin->GetRuntimeClass(), MirelEngine::AssetBundle::StaticClass());
    EXPECT_EQ(twin->EngineObjectGetInstanceID(), bundle->GetInstanceID());
    EXPECT_EQ(request->get_assetBundle().Get(), twin.Get());

    request->InternalDestroy();
    EXPECT_EQ(load->GetRefCount(), 1);
    const Failure released{"NullReferenceException", "GetRef"};
    EXPECT_EQ(Raised([&] { request->get_assetBundle(); }), released);
    EXPECT_EQ(Raised([&] { request->DisableCompatibilityChecks(); }), released);
    load->Release();

    // A handle that never had an operation raises the same.
    Ref<MirelEngine::AssetBundleCreateRequest> empty = SR::New<MirelEngine::AssetBundleCreateRequest>();
    EXPECT_EQ(Raised([&] { empty->get_assetBundle(); }), released);
    // The high-level destroy refuses bundles.
    DestroySingleObject(bundle);
}

TEST_F(ScriptAssetTest, TextAssetTextStopsAtTheFirstZeroByteAndBytesKeepEverything)
{
    auto* native = static_cast<::TextAsset*>(ProduceObject(::TextAsset::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    TrackNative(*native);
    // The explicit length is needed: built from the bare literal, the string would end at the zero
    // byte and hold 2 characters instead of 5.
    native->SetScriptText(core::string("ab\0cd", 5));
    Ref<MirelEngine::TextAsset> text = Ref<MirelEngine::TextAsset>::FromObject(ObjectToScriptingObject(native));
    ASSERT_EQ(text->GetRuntimeClass(), MirelEngine::TextAsset::StaticClass());
    EXPECT_EQ(Utf8(text->get_text()), "ab");
    Ref<MirelEngine::TextAsset::ByteArray> bytes = text->get_bytes();
    ASSERT_EQ(bytes->GetLength(), 5);
    // Both strings are built with a length, so the comparison covers the zero byte and the two
    // characters after it.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes->Data()), 5), std::string("ab\0cd", 5));
}

TEST_F(ScriptAssetTest, UnknownScenesAreLoggedAndLoadNothing)
{
    using MirelEngine::SceneManagement::Scene;
    using MirelEngine::SceneManagement::SceneManager;
    const char* kLine = "Scene 'Nowhere' (-1) couldn't be loaded because it has not been added to the build settings or "
                        "the AssetBundle has not been loaded.\nTo add a scene to the build settings use the menu "
                        "File->Build Settings...";
    // The scene calls below work on this manager, so it must exist before the first one and is
    // destroyed after the last.
    CreateRuntimeSceneManager();
    EXPECT_EQ(SceneManager::GetActiveScene().SceneGetHandle(), 0);
    TakeLog();
    EXPECT_TRUE(SceneManager::SceneManagerLoadSceneAsyncByName(Text("Nowhere")).IsNull());
    EXPECT_TRUE(Contains(TakeLog(), kLine));
    // This call returns nothing to test, so the log line and the empty scene list have to show
    // that it loaded nothing.
    SceneManager::SceneManagerLoadSceneByNameMode(Text("Nowhere"), MirelEngine::SceneManagement::LoadSceneMode::Additive);
    EXPECT_TRUE(Contains(TakeLog(), kLine));
    EXPECT_TRUE(GetRuntimeSceneManager()->GetScenes().empty());

    SceneRecord* garage = GetRuntimeSceneManager()->CreateEmptyScene();
    garage->SetName("Garage");
    // The script value holds just the handle, so its name is looked up through the manager on each
    // call.
    const Scene scene{garage->GetHandle()};
    EXPECT_EQ(Utf8(scene.SceneGetName()), "Garage");
    // No scene has this handle, as only one was created, and the name is null instead of empty.
    EXPECT_EQ(Utf8(Scene{garage->GetHandle() + 2}.SceneGetName()), "<null>");
    EXPECT_EQ(scene.SceneGetHashCode(), garage->GetHandle());
    // Equal only to a boxed scene of the same handle, not to the handle itself.
    const int32_t handle = garage->GetHandle();
    EXPECT_TRUE(scene.SceneEqualsObject(SR::RuntimeApiObjectBox(Scene::StaticClass(), &scene)));
    const Scene other{handle + 1};
    EXPECT_FALSE(scene.SceneEqualsObject(SR::RuntimeApiObjectBox(Scene::StaticClass(), &other)));
    // The boxed integer holds the same number as the scene, so only the check of the boxed class
    // can tell them apart.
    EXPECT_FALSE(scene.SceneEqualsObject(SR::RuntimeApiObjectBox(SR::GetCoreClasses().int32, &handle)));
    DestroyRuntimeSceneManager();
}

TEST_F(ScriptAssetTest, ScriptableObjectsComeFromTheirClassAndUnknownNamesAreLogged)
{
    using MirelEngine::ScriptableObject;
    TakeLog();
    EXPECT_TRUE(ScriptableObject::CreateInstance(Text("NoSuchSettings")).IsNull());
    EXPECT_TRUE(
        Contains(TakeLog(), "Instance of NoSuchSettings couldn't be created because there is no script with that name."));

    Ref<Settings> made = ScriptableObject::CreateInstance<Settings>();
    Track(made);
    ASSERT_TRUE(bool(made));
    EXPECT_EQ(made->GetRuntimeClass(), Settings::StaticClass());
    EXPECT_EQ(made->m_Level, 3);
    // Taking the log here also clears it, so the warning found further down must come from the
    // plain construction.
    EXPECT_FALSE(Contains(TakeLog(), "must be instantiated"));

    // Made with a plain constructor: still bound to a native object, with the warning.
    Ref<Settings> plain = SR::New<Settings>();
    Track(plain);
    EXPECT_TRUE(bool(plain));
    EXPECT_TRUE(Contains(TakeLog(), "Game.Settings must be instantiated using the ScriptableObject.CreateInstance "
                                    "method instead of new Settings."));
}

// Made with new, the object gets its messages only once it is complete, as CreateInstance does:
// Awake sees the initialised field and what it stores stays.
TEST_F(ScriptAssetTest, ScriptableObjectsAwakeOnceConstructedWhetherCreatedOrNew)
{
    struct Case
    {
        const char* how;
        // A plain function pointer is enough, since the lambdas below capture nothing.
        Ref<AwakeSettings> (*make)();
    };
    const Case cases[] = {
        {"CreateInstance", [] { return MirelEngine::ScriptableObject::CreateInstance<AwakeSettings>(); }},
        {"new", [] { return Ref<AwakeSettings>(SR::New<AwakeSettings>()); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.how);
        // The list is static and shared by both cases; without this the second would find four
        // entries instead of two.
        AwakeSettings::s_Seen.clear();
        Ref<AwakeSettings> made = c.make();
        Track(made);
        ASSERT_TRUE(bool(made));
        // Comparing the whole list checks the values, the order and that each message came exactly
        // once.
        EXPECT_EQ(AwakeSettings::s_Seen, std::vector<std::string>({"Awake 3", "OnEnable 7"}));
        // A field initialiser running after Awake would have put the 3 back.
        EXPECT_EQ(made->m_Level, 7);
    }
    TakeLog();
}

} // namespace

TEST_F(ScriptAssetTest, SpritesGiveTheirRectanglesTextureAndUVs)
{
    auto* texture = static_cast<::Texture2D*>(ProduceObject(::Texture2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    TrackNative(*texture);
    // The sides are powers of two, so the outer UVs below are exact floats and can be compared
    // with plain equality.
    ASSERT_TRUE(texture->Resize(128, 64, kTexFormatRGBA32, 0, 1, 1, nullptr));
    auto* native = static_cast<::Sprite*>(ProduceObject(::Sprite::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    TrackNative(*native);
    native->SetRect(Rectf(0, 0, 70, 40));
    native->SetPixelsToUnits(32);
    native->SetBorder(Vector4f(8, 4, 12, 6));
    // A reference into the sprite itself: later writes through it change what the getters see.
    SpriteRenderData& rd = native->GetRenderDataForEditing();
    rd.texture = PPtr<::Texture2D>(texture->GetInstanceID());
    // The 64 by 32 area in the texture is smaller than the sprite's 70 by 40 rectangle; the offset
    // says where it lies inside that rectangle. The padding comes from this difference.
    rd.textureRect = Rectf(32, 16, 64, 32);
    rd.textureRectOffset = Vector2f(2, 3);
    rd.settingsRaw = SpriteRenderData::kPackedBit | SpriteRenderData::kPackingModeRectangleBit;

    using MirelEngine::Sprites::DataUtility;
    Ref<MirelEngine::Sprite> sprite = Ref<MirelEngine::Sprite>::FromObject(ObjectToScriptingObject(native));
    ASSERT_EQ(sprite->GetRuntimeClass(), MirelEngine::Sprite::StaticClass());
    EXPECT_EQ(sprite->get_rect().m_Width, 70.0f);
    EXPECT_EQ(sprite->get_pixelsPerUnit(), 32.0f);
    EXPECT_EQ(sprite->get_texture().Get(), ObjectToScriptingObject(texture));
    EXPECT_EQ(sprite->get_textureRect().m_XMin, 32.0f);
    EXPECT_EQ(sprite->get_border().z, 12.0f);
    const MirelEngine::Vector4 outer = DataUtility::GetOuterUV(sprite);
    // Left 32/128 and bottom 16/64 give 0.25; right (32+64)/128 and top (16+32)/64 give 0.75.
    EXPECT_EQ((std::vector<float>{outer.x, outer.y, outer.z, outer.w}), (std::vector<float>{0.25f, 0.25f, 0.75f, 0.75f}));
    const MirelEngine::Vector4 inner = DataUtility::GetInnerUV(sprite);
    // Borders count from the sprite's full rectangle, so the offset is subtracted: 32 + 8 - 2 =
    // 38. At the top, 16 + (40 - 6) - 3 = 47.
    EXPECT_FLOAT_EQ(inner.x, 38 / 128.0f);
    EXPECT_FLOAT_EQ(inner.w, 47 / 64.0f);
    const MirelEngine::Vector4 padding = DataUtility::GetPadding(sprite);
    // Left and bottom are the offset itself. The rest is right 70 - 64 - 2 = 4 and top 40 - 32 - 3
    // = 5.
    EXPECT_EQ((std::vector<float>{padding.x, padding.y, padding.z, padding.w}), (std::vector<float>{2, 3, 4, 5}));
    // The left and right borders together: 8 + 12 = 20.
    EXPECT_EQ(DataUtility::GetMinSize(sprite).x, 20.0f);

    // The sprite stays packed but loses the rectangle bit, and its texture rectangle can then no
    // longer be asked for.
    rd.settingsRaw = SpriteRenderData::kPackedBit;
    EXPECT_EQ(Raised([&] { sprite->get_textureRect(); }),
              Failure("MirelException", "Sprite is not rectangle-packed. TextureRect is invalid."));
}
