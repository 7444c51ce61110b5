#include "Runtime/Lighting/LightmapSettings.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/InitializeAfterLoadQueue.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Misc/ColorSpace.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Modules/IEnlighten.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Serialize/Caches/MemoryCacheReader.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeConvertingRead.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Tests/Runtime/Lighting/LightmapTestSupport.h"
#include "Tests/Runtime/Serialize/ObjectTransferTesting.h"
#include "Tests/TestSupport/LinearColorSpace.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using LightmapTesting::MakeMapping;

namespace
{
// The lightmap settings as older players stored them: the lightmaps mode and the GI settings of
// the first layout, which said whether the environment was dynamic as a flag.
class OldLightmapSettings : public LevelGameManager
{
    MIREL_DECLARE_OBJECT_CLASS(OldLightmapSettings, LevelGameManager, 157)

public:
    explicit OldLightmapSettings(MemoryLabel label) : LevelGameManager(label) {}

    struct OldGISettings
    {
        // The stored type name is that of the current settings, not of this struct, so the old
        // data presents itself as the same type.
        static const char* GetTypeString() { return "GISettings"; }
        float bounceScale = 3.0f;
        bool hasDynamicEnvironment = true;
        bool dynamicEnvironment = false;
        bool enableBaked = false;
        bool enableRealtime = true;
        template <class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(bounceScale, "m_BounceScale");
            // Without the flag the field is missing from the stored data altogether, which is
            // different from storing false: the reader then keeps the value it already had.
            if (hasDynamicEnvironment)
                transfer.Transfer(dynamicEnvironment, "m_DynamicEnv");
            transfer.Transfer(enableBaked, "m_EnableBakedLightmaps");
            transfer.Transfer(enableRealtime, "m_EnableRealtimeLightmaps");
            transfer.Align();
        }
    };
    // The version is plain data so that one class can pose as layout 1, 3, 4 or 6. The mode of 2
    // differs from the default of 1, which shows whether a stored mode was used or dropped.
    int32_t version = 6;
    int32_t mode = 2;
    OldGISettings gi;
};
} // namespace

template <class TransferFunction>
void OldLightmapSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The version is set before the fields, because it describes the layout they are stored in.
    transfer.SetVersion(version);
    transfer.Transfer(mode, "m_LightmapsMode");
    transfer.Align();
    transfer.Transfer(gi, "m_GISettings");
}
MIREL_IMPLEMENT_OBJECT_TRANSFERS(OldLightmapSettings)

namespace
{
// The cast is unchecked and relies on T::kClassID naming the class that is produced.
template <class T>
T* Make()
{
    return static_cast<T*>(ProduceObject(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
}

// Entries without textures are enough wherever only counts, offsets and ranges matter, and they
// keep lists of 65532 entries cheap.
dynamic_array<LightmapData> NullLightmaps(size_t count)
{
    dynamic_array<LightmapData> lightmaps;
    lightmaps.resize(count);
    return lightmaps;
}

// A manager made the active one (slot 25) and the objects a test makes, all destroyed afterwards.
class LightmapSettingsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Active = Track(Make<LightmapSettings>());
        SetGlobalManager(kManagerLightmapSettings, m_Active);
        // The process's realtime GI runtime would load the test mappings' GI data; the tests that
        // follow the scene callbacks into it install their own.
        m_InstalledGI = GetEnlightenModule();
        SetEnlightenModule(nullptr);
    }
    void TearDown() override
    {
        // The global slots are cleared before the objects go, so that they do not point at
        // destroyed managers. Objects are then destroyed in the reverse order of their making.
        SetEnlightenModule(m_InstalledGI);
        SetGlobalManager(kManagerLightmapSettings, nullptr);
        SetGlobalManager(kManagerPlayerSettings, nullptr);
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
        {
            // The lookup by id skips an object that a test has already destroyed.
            if (Object* object = FindObjectInInstanceIDMap(*it))
                DestroySingleObject(object);
        }
    }

    IEnlighten* m_InstalledGI = nullptr;

    // Registers an object for destruction in TearDown. It keeps the instance id rather than the
    // pointer, as the pointer would dangle if the object went earlier.
    template <class T>
    T* Track(T* object)
    {
        EXPECT_NE(object, nullptr);
        m_Made.push_back(object->GetInstanceID());
        return object;
    }

    // Index 0 of a renderer refers to the lightmaps, index 1 to the realtime GI atlases. Both go
    // through the checked setter, and -1 stands for none.
    MeshRenderer* MakeRenderer(int32_t lightmapIndex, int32_t dynamicIndex)
    {
        MeshRenderer* renderer = Track(Make<MeshRenderer>());
        renderer->SetLightmapIndexChecked(lightmapIndex, 0);
        renderer->SetLightmapIndexChecked(dynamicIndex, 1);
        return renderer;
    }

    // Fills in positions only. A count of 0 gives an asset that exists but holds no probes, a case
    // the load treats differently from a filled one.
    LightProbes* MakeProbes(size_t positions)
    {
        LightProbes* probes = Track(Make<LightProbes>());
        probes->GetData().m_Positions.resize(positions, Vector3f(0, 0, 0));
        return probes;
    }

    // The active colour space read from stored player settings, on a device that keeps it.
    void UseColorSpace(int32_t colorSpace)
    {
        // Each call makes new settings and puts them into the slot in place of the previous ones,
        // so a test can switch the colour space midway.
        PlayerSettings* settings = Track(Make<PlayerSettings>());
        StoredColorSpace stored(kMemDefault);
        stored.colorSpace = colorSpace;
        ObjectTransferTesting::Read(*settings, stored, sizeof(stored), true);
        SetGlobalManager(kManagerPlayerSettings, settings);
        // TearDown does not restore this flag, so a test that calls this helper saves it first and
        // puts it back itself.
        GetGraphicsCaps().supportsStoredColorSpace = true;
        ASSERT_EQ(GetActiveColorSpace(), colorSpace);
    }

    LightmapSettings* m_Active = nullptr;
    std::vector<InstanceID> m_Made;
};

// Copies the ranges into a vector that can be compared with a literal list. A range reads as scene
// handle, first lightmap, number of lightmaps.
std::vector<LightmapSettings::SceneRange> Ranges(const LightmapSettings& settings)
{
    return {settings.GetLightmapSceneRanges().begin(), settings.GetLightmapSceneRanges().end()};
}
} // namespace

// The list may hold 65533 lightmaps, so the highest index is 65532 and the marker 65534 can never
// be a real one.
TEST_F(LightmapSettingsTest, AppendStopsShortOfTheMarkerIndices)
{
    m_Active->SetLightmaps(NullLightmaps(65532));
    {
        LogCapture log;
        // 65532 + 2 = 65534 is over the limit. The append is refused as a whole: neither the one
        // lightmap that would fit nor a range is added.
        m_Active->AppendLightmaps(7, NullLightmaps(2));
        ASSERT_EQ(log.Prints().size(), 1u);
        EXPECT_EQ(log.Prints()[0].level, 0) << "logged as an error";
        // The message with its trailing blank, then the end of its line.
        EXPECT_EQ(log.Prints()[0].text.rfind("Can't append 2 lightmaps, since that would exceed the 65533 lightmaps "
                                             "limit. \n",
                                             0),
                  0u)
            << log.Prints()[0].text;
    }
    EXPECT_EQ(m_Active->GetLightmaps().size(), 65532u);
    EXPECT_TRUE(m_Active->GetLightmapSceneRanges().empty());

    // An append of nothing leaves no empty range behind.
    m_Active->AppendLightmaps(7, NullLightmaps(0));
    EXPECT_TRUE(m_Active->GetLightmapSceneRanges().empty());
    // 65532 + 1 = 65533 just fits.
    m_Active->AppendLightmaps(7, NullLightmaps(1));
    EXPECT_EQ(m_Active->GetLightmaps().size(), 65533u);
    EXPECT_EQ(m_Active->GetLightmapTextureIds().size(), 65533u);
    // The first 65532 lightmaps have no range, because SetLightmaps records none; only the
    // appended one belongs to scene 7.
    EXPECT_EQ(Ranges(*m_Active), (std::vector<LightmapSettings::SceneRange>{{7, 65532, 1}}));
}

TEST_F(LightmapSettingsTest, AdditiveLoadOffsetsTheLoadedRenderersAndAppends)
{
    m_Active->SetLightmaps(NullLightmaps(2));
    // Five systems of two renderers each in two atlases: 10 renderer entries, with ids 1 to 10.
    // The later expectations are offsets by these counts.
    m_Active->GetEnlightenSceneMapping() = MakeMapping(5, 2, 2, 1, 1);
    // Adopting comes after both lists are filled, since it records what the manager holds at that
    // moment as scene 1's: lightmaps 0-1 and systems 0-4.
    m_Active->AdoptLoadedScene(1);
    LightmapSettings* loaded = Track(Make<LightmapSettings>());
    loaded->SetLightmapsMode(2);
    loaded->SetLightmaps(NullLightmaps(3));
    loaded->GetEnlightenSceneMapping() = MakeMapping(3, 1, 1, 101, 2);
    MeshRenderer* lit = MakeRenderer(1, 0);
    MeshRenderer* unlit = MakeRenderer(-1, -1);
    MeshRenderer* marked = MakeRenderer(65534, 65534);
    MeshRenderer* elsewhere = MakeRenderer(1, 0);
    InitializeAfterLoadQueue queue(kMemTempAlloc);
    // The queue tells the callback what belongs to the load. The renderer left out of it has the
    // same indices as the lit one but must not move.
    for (Object* object : std::initializer_list<Object*>{loaded, lit, unlit, marked})
        queue.Add(*object);

    LogCapture log;
    LightmapSettings::OnSceneLoaded(2, queue, 1);
    // A mode that differs from the active one is worth a single warning, and the merge goes on
    // with the active mode.
    ASSERT_EQ(log.Prints().size(), 1u);
    EXPECT_NE(log.Prints()[0].level, 0) << "a warning";
    EXPECT_EQ(log.Prints()[0].text.rfind("The loaded level has a different lightmaps mode than the current one. "
                                         "Current: 1. Loaded: 2. Will use: 1.\n",
                                         0),
              0u)
        << log.Prints()[0].text;
    EXPECT_EQ(m_Active->GetLightmapsMode(), 1);

    // The offsets are the active counts before the append: 1 + 2 lightmaps = 3 and 0 + 2 atlases =
    // 2. The values -1 and 65534 are markers, not positions, and stay as they are.
    EXPECT_EQ(lit->GetLightmapIndex(0), 3);
    EXPECT_EQ(lit->GetLightmapIndex(1), 2);
    EXPECT_EQ(unlit->GetLightmapIndex(0), -1);
    EXPECT_EQ(unlit->GetLightmapIndex(1), -1);
    EXPECT_EQ(marked->GetLightmapIndex(0), 65534);
    EXPECT_EQ(marked->GetLightmapIndex(1), 65534);
    EXPECT_EQ(elsewhere->GetLightmapIndex(0), 1) << "not of this load";

    EXPECT_EQ(m_Active->GetLightmaps().size(), 5u);
    EXPECT_EQ(Ranges(*m_Active), (std::vector<LightmapSettings::SceneRange>{{1, 0, 2}, {2, 2, 3}}));
    const EnlightenSceneMapping& mapping = m_Active->GetEnlightenSceneMapping();
    ASSERT_EQ(mapping.GetSystems().size(), 8u);
    // The sixth system is the loaded scene's first. Its renderer start moves by the 10 entries
    // before it, and its atlas index by 2.
    EXPECT_EQ(mapping.GetSystems()[5].rendererIndex, 10u);
    EXPECT_EQ(mapping.GetSystems()[5].atlasIndex, 2);
    // Scene 2 owns three systems, starting at system 5.
    EXPECT_EQ(mapping.GetSceneRanges()[1], (EnlightenSceneMapping::SceneRange{2, 5, 3}));
}

// The offset is taken from the active count whether or not the append succeeds: 1 + 65532 = 65533.
// The refused lightmaps are not in the list, so that index lies past its end, where no other
// scene's lightmap is picked up by mistake.
TEST_F(LightmapSettingsTest, RefusedLightmapsStillOffsetTheLoadedRenderers)
{
    m_Active->SetLightmaps(NullLightmaps(65532));
    LightmapSettings* loaded = Track(Make<LightmapSettings>());
    loaded->SetLightmaps(NullLightmaps(2));
    MeshRenderer* renderer = MakeRenderer(1, -1);
    InitializeAfterLoadQueue queue(kMemTempAlloc);
    queue.Add(*loaded);
    queue.Add(*renderer);
    LogCapture log;
    LightmapSettings::OnSceneLoaded(2, queue, 5);
    // The only message is the refusal, as both managers have the same mode.
    EXPECT_EQ(log.Prints().size(), 1u);
    EXPECT_EQ(renderer->GetLightmapIndex(0), 65533);
    EXPECT_EQ(m_Active->GetLightmaps().size(), 65532u);
}

TEST_F(LightmapSettingsTest, ProbesOfALoadedSceneReplaceTheActiveOnes)
{
    LightProbes* activeProbes = MakeProbes(4);
    m_Active->SetLightProbes(PPtr<LightProbes>(activeProbes->GetInstanceID()));
    m_Active->SetLightmaps(NullLightmaps(2));

    // Neither lightmaps nor systems, but probes: no index moves, the asset is replaced.
    LightmapSettings* loaded = Track(Make<LightmapSettings>());
    LightProbes* loadedProbes = MakeProbes(1);
    loaded->SetLightProbes(PPtr<LightProbes>(loadedProbes->GetInstanceID()));
    MeshRenderer* renderer = MakeRenderer(0, 0);
    InitializeAfterLoadQueue queue(kMemTempAlloc);
    queue.Add(*loaded);
    queue.Add(*renderer);
    // With no lightmaps and no systems to append, the renderer keeps index 0 even though the
    // active manager already holds two lightmaps.
    LightmapSettings::OnSceneLoaded(2, queue, 1);
    EXPECT_EQ(renderer->GetLightmapIndex(0), 0);
    // The active lightmaps came through SetLightmaps, which records no range, and this load adds
    // none.
    EXPECT_EQ(m_Active->GetLightmapSceneRanges().size(), 0u);
    EXPECT_EQ(m_Active->GetLightProbes(), loadedProbes);
    EXPECT_TRUE(m_Active->HasLightProbes());
    // Having probes and having tetrahedra are separate answers: a single position counts as probes
    // but spans no tetrahedron.
    EXPECT_FALSE(m_Active->HasLightProbeTetrahedra());

    // An asset without probe positions replaces nothing.
    LightmapSettings* empty = Track(Make<LightmapSettings>());
    empty->SetLightProbes(PPtr<LightProbes>(MakeProbes(0)->GetInstanceID()));
    InitializeAfterLoadQueue second(kMemTempAlloc);
    second.Add(*empty);
    LightmapSettings::OnSceneLoaded(3, second, 1);
    // The asset from the earlier load survives, so a scene with an empty probe asset cannot wipe
    // out probes in use.
    EXPECT_EQ(m_Active->GetLightProbes(), loadedProbes);
}

TEST_F(LightmapSettingsTest, UnloadMovesLaterIndicesDown)
{
    // Three scenes of 2, 3 and 1 lightmaps and 2, 3 and 1 systems in 1, 2 and 1 atlases.
    m_Active->SetLightmaps(NullLightmaps(2));
    m_Active->GetEnlightenSceneMapping() = MakeMapping(2, 1, 1, 1, 1);
    m_Active->AdoptLoadedScene(1);
    // The lists are appended to directly, not through OnSceneLoaded, so nothing shifts the
    // renderers. They are made below with indices that already count across all three scenes.
    m_Active->AppendLightmaps(2, NullLightmaps(3));
    m_Active->GetEnlightenSceneMapping().AppendScene(2, MakeMapping(3, 2, 1, 101, 2));
    m_Active->AppendLightmaps(3, NullLightmaps(1));
    m_Active->GetEnlightenSceneMapping().AppendScene(3, MakeMapping(1, 1, 1, 201, 3));

    MeshRenderer* first = MakeRenderer(1, 0);
    // Lightmap 5 and atlas 3 are the last of 6 and 4, both owned by scene 3.
    MeshRenderer* last = MakeRenderer(5, 3);
    MeshRenderer* marked = MakeRenderer(65534, -1);
    MeshRenderer* persistent = MakeRenderer(5, 3);
    // Same indices as the last renderer, so only its persistence can explain why it stays put.
    persistent->SetIsPersistent(true);

    // The middle scene: lightmaps 2-4 and atlases 1-2 go.
    LightmapSettings::OnSceneUnloaded(2);
    EXPECT_EQ(first->GetLightmapIndex(0), 1);
    EXPECT_EQ(first->GetLightmapIndex(1), 0);
    // Behind the gap, indices drop by what was removed: 5 - 3 = 2 and 3 - 2 = 1. Indices in front
    // of it and the markers stay.
    EXPECT_EQ(last->GetLightmapIndex(0), 2);
    EXPECT_EQ(last->GetLightmapIndex(1), 1);
    EXPECT_EQ(marked->GetLightmapIndex(0), 65534);
    EXPECT_EQ(marked->GetLightmapIndex(1), -1);
    EXPECT_EQ(persistent->GetLightmapIndex(0), 5) << "assets are not scene instances";
    EXPECT_EQ(m_Active->GetLightmaps().size(), 3u);
    // Scene 3's range moves along with its lightmap, from start 5 to start 2; otherwise the next
    // unload would cut at the wrong place.
    EXPECT_EQ(Ranges(*m_Active), (std::vector<LightmapSettings::SceneRange>{{1, 0, 2}, {3, 2, 1}}));
    EXPECT_EQ(m_Active->GetEnlightenSceneMapping().GetSystemAtlases().size(), 2u);

    // The scene whose ranges are the last ones in both lists: its entries go, no index moves.
    LightmapSettings::OnSceneUnloaded(3);
    // This renderer belonged to the scene that just went, so its indices now point past the lists.
    // Nothing lies behind the removed entries, so there is nothing to shift.
    EXPECT_EQ(last->GetLightmapIndex(0), 2);
    EXPECT_EQ(last->GetLightmapIndex(1), 1);
    EXPECT_EQ(m_Active->GetLightmaps().size(), 2u);
    EXPECT_EQ(m_Active->GetEnlightenSceneMapping().GetSystems().size(), 2u);

    // A scene that brought nothing changes nothing.
    LightmapSettings::OnSceneUnloaded(9);
    EXPECT_EQ(first->GetLightmapIndex(0), 1);
    EXPECT_EQ(m_Active->GetLightmaps().size(), 2u);
    // The renderer becomes an ordinary object again before TearDown destroys it.
    persistent->SetIsPersistent(false);
}

TEST_F(LightmapSettingsTest, TheGIRuntimeHearsOfLoadsAndOfUnloadedMappedScenes)
{
    // Writes down the two load calls in order. The other overrides do nothing, as the test asks
    // only which data the runtime is told to load.
    class RecordingEnlighten : public IEnlighten
    {
    public:
        bool UpdateRendererEmission(Renderer&, const ColorRGBAf&) override { return false; }
        bool QueueRendererAlbedoUpdate(int32_t) override { return false; }
        void LoadSceneGIData(int32_t sceneHandle) override { calls.push_back("scene " + std::to_string(sceneHandle)); }
        void LoadGIData(const core::string& folder) override { calls.push_back("folder '" + std::string(folder.c_str()) + "'"); }
        void QueueAllAlbedoUpdates() override {}
        std::vector<std::string> calls;
    };
    RecordingEnlighten gi;
    SetEnlightenModule(&gi);
    m_Active->GetEnlightenSceneMapping() = MakeMapping(1, 1, 1, 1, 1);
    InitializeAfterLoadQueue queue(kMemTempAlloc);
    // The queue holds no manager, so the mapping already in the active one is taken as scene 4's.
    // That is why unloading scene 4 below empties it.
    LightmapSettings::OnSceneLoaded(4, queue, 0);
    // Scene 8 has no range in the mapping, so its unload must not reach the runtime. Unloading
    // scene 4 does, as a load with an empty folder name.
    LightmapSettings::OnSceneUnloaded(8);
    LightmapSettings::OnSceneUnloaded(4);
    // The module is a local object and has to leave the global slot before it goes out of scope.
    SetEnlightenModule(nullptr);
    EXPECT_EQ(gi.calls, (std::vector<std::string>{"scene 4", "folder ''"}));
    EXPECT_TRUE(m_Active->GetEnlightenSceneMapping().GetSystems().empty());
}

// Only the settings go back to their defaults: mode 0 becomes 1 and realtime lightmaps are on
// again. What belongs to the loaded scenes stays.
TEST_F(LightmapSettingsTest, ResetKeepsTheListsAndTheProbes)
{
    LightProbes* probes = MakeProbes(1);
    m_Active->SetLightProbes(PPtr<LightProbes>(probes->GetInstanceID()));
    m_Active->SetLightmaps(NullLightmaps(2));
    m_Active->SetLightmapsMode(0);
    m_Active->GetGISettings().m_EnableRealtimeLightmaps = false;
    m_Active->ResetToDefaults();
    EXPECT_EQ(m_Active->GetLightmapsMode(), 1);
    EXPECT_TRUE(m_Active->GetGISettings().m_EnableRealtimeLightmaps);
    EXPECT_EQ(m_Active->GetRuntimeCPUUsage(), 25);
    EXPECT_EQ(m_Active->GetLightmaps().size(), 2u);
    EXPECT_EQ(m_Active->GetLightProbes(), probes);
}

TEST(GISettings, RealtimeEnvironmentOnlyWithRealtimeLightmaps)
{
    struct Case
    {
        bool realtime;
        uint32_t environmentMode;
        bool baked;
        bool needed;
    };
    // The cases fit one rule: realtime lightmaps must be on, and either the environment mode is 0
    // or baked lightmaps are off. The second and third cases differ only in the baked flag.
    const Case cases[] = {
        {true, 0, true, true}, {true, 1, true, false}, {true, 1, false, true}, {false, 0, false, false},
    };
    for (const Case& c : cases)
    {
        GISettings settings;
        settings.m_EnableRealtimeLightmaps = c.realtime;
        settings.m_EnvironmentLightingMode = c.environmentMode;
        settings.m_EnableBakedLightmaps = c.baked;
        EXPECT_EQ(settings.NeedsRealtimeEnvironment(), c.needed) << c.realtime << c.environmentMode << c.baked;
    }
}

TEST_F(LightmapSettingsTest, OlderStoredLayoutsUpgrade)
{
    struct Case
    {
        const char* name;
        int32_t version;
        bool hasDynamicEnvironment;
        bool dynamicEnvironment;
        int32_t mode;
        uint32_t environmentMode;
        bool baked, realtime;
    };
    // The old object always stores mode 2, baked off and realtime on, so any other expected value
    // comes from the upgrade. A stored dynamic flag of false becomes environment mode 1 and true
    // becomes 0; below version 4 the mode is replaced by 1; version 1 swaps the baked and realtime
    // flags.
    const Case cases[] = {
        {"current layout, first GI layout without the flag", 6, false, false, 2, 0, false, true},
        {"version 4 keeps its mode, a static environment", 4, true, false, 2, 1, false, true},
        {"version 3 reads mode 1, a dynamic environment", 3, true, true, 1, 0, false, true},
        {"version 1 has baked lightmaps only", 1, true, false, 1, 1, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        OldLightmapSettings old(kMemDefault);
        old.version = c.version;
        old.gi.hasDynamicEnvironment = c.hasDynamicEnvironment;
        old.gi.dynamicEnvironment = c.dynamicEnvironment;
        LightmapSettings* settings = Track(Make<LightmapSettings>());
        // Defaults are set first because the old layouts lack some fields. The CPU usage of 25
        // and, in the first case, environment mode 0 are values the read leaves alone.
        settings->ResetToDefaults();
        // The last argument selects the converting read, which matches stored fields against the
        // current layout.
        ObjectTransferTesting::Read(*settings, old, sizeof(old), true);
        EXPECT_EQ(settings->GetLightmapsMode(), c.mode);
        EXPECT_EQ(settings->GetGISettings().m_EnvironmentLightingMode, c.environmentMode);
        EXPECT_EQ(settings->GetGISettings().m_BounceScale, 3.0f);
        EXPECT_EQ(settings->GetGISettings().m_EnableBakedLightmaps, c.baked);
        EXPECT_EQ(settings->GetGISettings().m_EnableRealtimeLightmaps, c.realtime);
        EXPECT_EQ(settings->GetRuntimeCPUUsage(), 25);
    }
}

TEST_F(LightmapSettingsTest, StoredFormRoundTripsAndNamesItsVersions)
{
    LightmapSettings* source = Track(Make<LightmapSettings>());
    source->SetLightmapsMode(2);
    source->GetGISettings().m_EnvironmentLightingMode = 1;
    source->GetGISettings().m_AlbedoBoost = 2.5f;
    source->SetLightmaps(NullLightmaps(2));
    source->GetEnlightenSceneMapping() = MakeMapping(2, 1, 2, 40, 1);
    // Out of instance-id order: the read rebuilds the lookup.
    source->GetEnlightenSceneMapping().GetRenderersForWriting()[0].renderer.SetInstanceID(90);

    const TypeTree tree = ObjectTransferTesting::BuildTree(*source, sizeof(LightmapSettings));
    // Node 0 is the root of the tree, so its version is that of the whole object.
    EXPECT_EQ(tree.GetNodes()[0].m_Version, 6);
    const int gi = ObjectTransferTesting::FindNode(tree, "m_GISettings");
    ASSERT_GE(gi, 0);
    EXPECT_EQ(tree.GetNodes()[size_t(gi)].m_Version, 2);
    EXPECT_GE(ObjectTransferTesting::FindNode(tree, "m_EnlightenSceneMapping"), 0);

    // Both ways of reading must give the same result: the direct one for data in the current
    // layout and the converting one that goes through the type tree.
    for (bool converting : {false, true})
    {
        SCOPED_TRACE(converting);
        LightmapSettings* target = Track(Make<LightmapSettings>());
        target->ResetToDefaults();
        ObjectTransferTesting::Read(*target, *source, sizeof(LightmapSettings), converting);
        EXPECT_EQ(target->GetLightmapsMode(), 2);
        EXPECT_EQ(target->GetGISettings().m_EnvironmentLightingMode, 1u);
        EXPECT_EQ(target->GetGISettings().m_AlbedoBoost, 2.5f);
        EXPECT_EQ(target->GetLightmaps().size(), 2u);
        EXPECT_EQ(target->GetEnlightenSceneMapping().GetSystems().size(), 2u);
        // Finding id 90 at entry 0 shows that the lookup was rebuilt after the read and still
        // leads to the stored position.
        EXPECT_EQ(target->GetEnlightenSceneMapping().FindRendererInformation(90),
                  &target->GetEnlightenSceneMapping().GetRenderers()[0]);
    }
}

TEST_F(LightmapSettingsTest, TextureIdsAndDecodeValues)
{
    RecordingGfxDevice device;
    SetGfxDevice(&device);
    // Saved here because UseColorSpace overwrites it.
    const bool storedColorSpace = GetGraphicsCaps().supportsStoredColorSpace;
    // Called for its effect: the built-in textures must exist on this device before the black
    // texture has an id to compare with.
    GetBuiltinTextures();
    const TextureId black = GetBlackTextureId();
    ASSERT_NE(black, 0u);

    Texture2D* texture = Track(Make<Texture2D>());
    texture->SetUsageMode(2);
    texture->SetStoredColorSpaceNoDirty(1);
    // If the texture shared the black id, the checks below could not tell a resolved reference
    // from the fallback.
    ASSERT_NE(texture->GetTextureID(), black);
    dynamic_array<LightmapData> lightmaps = NullLightmaps(2);
    lightmaps[0].m_Lightmap.SetInstanceID(texture->GetInstanceID());
    // A reference to an object that is gone.
    lightmaps[1].m_IndirectLightmap.SetInstanceID(123456);
    // Setting the lightmaps also resolves their texture ids. A null reference and one to a missing
    // object both end up as black, so there is an id for each entry.
    m_Active->SetLightmaps(lightmaps);
    ASSERT_EQ(m_Active->GetLightmapTextureIds().size(), 2u);
    EXPECT_EQ(m_Active->GetLightmapTextureIds()[0].lightmap, texture->GetTextureID());
    EXPECT_EQ(m_Active->GetLightmapTextureIds()[0].indirectLightmap, black);
    EXPECT_EQ(m_Active->GetLightmapTextureIds()[1].lightmap, black);
    EXPECT_EQ(m_Active->GetLightmapTextureIds()[1].indirectLightmap, black);
    EXPECT_EQ(GetTextureIdOrBlack(nullptr), black);

    struct Values
    {
        float x, y, z, w;
    };
    auto expect = [](const TextureDecodeValues& v, const Values& e) {
        EXPECT_FLOAT_EQ(v.x, e.x);
        EXPECT_FLOAT_EQ(v.y, e.y);
        EXPECT_FLOAT_EQ(v.z, e.z);
        EXPECT_FLOAT_EQ(v.w, e.w);
    };
    UseColorSpace(0);
    // The second value is an exponent, 1 / 2.2 = 0.4545 in colour space 0 and 1 in colour space 1.
    expect(LightmapSettings::GetDynamicLightmapDecodeValues(), {5.0f, 0.45454547f, 0.0f, 0.0f});
    expect(m_Active->GetLightmapDecodeValues(), {5.0f, 1.0f, 0.0f, 0.0f});
    UseColorSpace(1);
    expect(LightmapSettings::GetDynamicLightmapDecodeValues(), {5.0f, 1.0f, 0.0f, 0.0f});
    // In colour space 1 the exponent is 2.2 and the scale is raised by it as well: 5 to the power
    // of 2.2 is about 34.49.
    expect(m_Active->GetLightmapDecodeValues(), {34.493244f, 2.2f, 0.0f, 0.0f});
    // Without a first lightmap texture: the values of format 0.
    m_Active->SetLightmaps(NullLightmaps(1));
    expect(m_Active->GetLightmapDecodeValues(), {1.0f, 0.01f, 0.0f, 0.0f});

    DynamicLightmapTextureIds triples[2] = {{1, 2, 3}, {4, 5, 6}};
    m_Active->SetDynamicLightmapTextures(triples, 2);
    ASSERT_EQ(m_Active->GetDynamicLightmapTextureIds().size(), 2u);
    EXPECT_EQ(m_Active->GetDynamicLightmapTextureIds()[1].normal, 6u);
    // A count of 0 clears the list, and the null pointer is not an error then.
    m_Active->SetDynamicLightmapTextures(nullptr, 0);
    EXPECT_TRUE(m_Active->GetDynamicLightmapTextureIds().empty());

    SetGlobalManager(kManagerPlayerSettings, nullptr);
    GetGraphicsCaps().supportsStoredColorSpace = storedColorSpace;
    // The built-in textures go while the device they were made on is still installed. The device
    // is a local object, so it is taken out last, before it goes out of scope.
    DestroyBuiltinTexturesForTesting();
    SetGfxDevice(nullptr);
}

TEST(LightmapSettingsCallbacks, RegisteredAtStartUpAndRemovedByTheCleanUp)
{
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    // Counts matches instead of stopping at the first, so a callback registered twice fails the
    // test as well.
    auto count = [](const auto& array, auto function) {
        int found = 0;
        for (uint32_t i = 0; i < array.GetCount(); ++i)
            found += array[i] == function ? 1 : 0;
        return found;
    };
    EXPECT_EQ(count(callbacks.sceneObjectsLoaded, &LightmapSettings::OnSceneLoaded), 1);
    EXPECT_EQ(count(callbacks.sceneUnloading, &LightmapSettings::OnSceneUnloaded), 1);
    EXPECT_EQ(count(callbacks.activeSceneChanged, &LightmapSettings::OnActiveSceneChanged), 1);
    CleanupLightmapSettingsCallbacks();
    EXPECT_EQ(count(callbacks.sceneObjectsLoaded, &LightmapSettings::OnSceneLoaded), 0);
    EXPECT_EQ(count(callbacks.sceneUnloading, &LightmapSettings::OnSceneUnloaded), 0);
    EXPECT_EQ(count(callbacks.activeSceneChanged, &LightmapSettings::OnActiveSceneChanged), 0);
    // The callbacks are registered again so that tests running later in the same process still get
    // them; loading scenes through the scene manager depends on them.
    InitializeLightmapSettingsCallbacks();
    EXPECT_EQ(count(callbacks.sceneUnloading, &LightmapSettings::OnSceneUnloaded), 1);
}
