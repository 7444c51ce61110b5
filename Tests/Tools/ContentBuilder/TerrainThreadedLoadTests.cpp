// The committed test terrain read on a loading thread: its base maps and its preloaded detail atlas
// are made there from the textures read before it, and the main thread only gives them ids and
// uploads them; the result is what a load on the main thread makes. A terrain read before its
// textures leaves all of that to the main thread.
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Persistence/PathNamePersistentManager.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Terrain/DetailDatabase.h"
#include "Runtime/Terrain/SplatDatabase.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Runtime/Files/TempFolder.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"
#include "Tests/Tools/ContentBuilder/LoadedObjects.h"
#include "Tools/ContentBuilder/BuiltContent.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/ContentScriptAssemblies.h"
#include "Tools/ContentBuilder/ContentWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
const char kTerrainAssets[] = "sharedassets22.assets";
constexpr int64_t kTerrainDataPathID = 17;

// The engine's classes, with the resources' script components bound to the game's classes as the
// builder binds them.
class ContentScriptsEnvironment : public EngineClassesEnvironment
{
public:
    void SetUp() override
    {
        EngineClassesEnvironment::SetUp();
        std::string error;
        LogCapture quiet;
        ASSERT_TRUE(StartContentScriptRuntime(error)) << error;
    }
    void TearDown() override
    {
        StopContentScriptRuntime();
        EngineClassesEnvironment::TearDown();
    }
};

[[maybe_unused]] testing::Environment* const s_Environment =
    testing::AddGlobalTestEnvironment(new ContentScriptsEnvironment);

ContentSource CommittedSource(const std::string& name)
{
    std::string path(MIREL_CONTENT_DIR);
    path.append("/").append(name).append(".json");
    return {path, DataNameOfContentPath(path), ReadText(path)};
}

// Level 0 of a texture as bytes; empty without one or without pixels.
std::vector<uint8_t> PixelsOf(const Texture2D* texture)
{
    if (texture == nullptr)
        return {};
    std::vector<ColorRGBA32> pixels(size_t(texture->GetWidth()) * size_t(texture->GetHeight()));
    if (!texture->GetPixels32(0, pixels.data(), int32_t(pixels.size())))
        return {};
    const auto* bytes = reinterpret_cast<const uint8_t*>(pixels.data());
    return std::vector<uint8_t>(bytes, bytes + pixels.size() * sizeof(ColorRGBA32));
}

// What the loads are compared by, taken once the terrain data is set up.
struct TerrainResult
{
    std::vector<uint8_t> atlas;
    int32_t atlasWidth = 0;
    int32_t atlasHeight = 0;
    std::vector<std::vector<Vector2f>> uvs;
    std::vector<uint8_t> baseMap;
    std::vector<uint8_t> metallicMap;
};

// How the terrain data reaches the main thread.
enum class LoadMode
{
    // Dereferenced on the main thread: read there before the textures it names.
    kMainThread,
    // The loading thread reads every object of the file in its order, the terrain data last.
    kLoadingThread,
    // The loading thread reads the terrain data first, its textures only afterwards.
    kLoadingThreadTerrainFirst,
};

// What the loading thread left on the pending terrain data, before the main thread set it up.
struct PendingState
{
    bool baseMapDirty = true;
    bool preloadedAtlas = false;
};

class TerrainThreadedLoad : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The atlas is preloaded from the prototypes' textures: the grass quad's and the fern's
        // material's, both the grass texture.
        ContentSource source = CommittedSource(kTerrainAssets);
        static const char kAnchor[] = "\"m_PatchCount\": 8,";
        static const char kPreload[] = "\"m_PreloadTextureAtlasData\": [\"TerrainGrass\", \"TerrainGrass\"], ";
        const size_t at = source.text.find(kAnchor);
        ASSERT_NE(at, std::string::npos);
        source.text.insert(at, kPreload, sizeof(kPreload) - 1);
        s_Built = new BuiltContent();
        std::string error;
        ASSERT_TRUE(BuildContent({source, CommittedSource("mirel default resources")}, *s_Built, error)) << error;
    }
    static void TearDownTestSuite()
    {
        delete s_Built;
        s_Built = nullptr;
    }

    void SetUp() override
    {
        ASSERT_NE(s_Built, nullptr);
        ASSERT_TRUE(m_Folder.IsValid());
        std::string error;
        ASSERT_TRUE(WriteBuiltContent(*s_Built, m_Folder.PathOf(""), error)) << error;
    }

    // One load with a manager of its own; what it loaded goes with it.
    TerrainResult Load(LoadMode mode, PendingState* pending)
    {
        TerrainResult result;
        auto manager = std::make_unique<PathNamePersistentManager>();
        IPersistentObjectStore* previousStore = GetPersistentObjectStore();
        IFileKeyRemapper* previousRemapper = GetFileKeyRemapper();
        SetPersistentObjectStore(manager.get());
        SetFileKeyRemapper(manager.get());
        const std::vector<InstanceID> existing = LiveObjectIds();
        for (const BuiltSerializedFile& file : s_Built->serializedFiles)
            manager->SetPathRemap(core::string(file.dataName.c_str()), core::string(m_Folder.PathOf(file.dataName).c_str()));
        const core::string path(kTerrainAssets);
        const InstanceID terrainID = manager->InstanceIDForPathObject(path, kTerrainDataPathID);

        LogCapture quiet;
        if (mode == LoadMode::kMainThread)
        {
            LoadObjectByInstanceId(terrainID);
        }
        else
        {
            dynamic_array<int64_t> localIDs(kMemTempAlloc);
            manager->ListObjectsInFile(path, localIDs);
            std::vector<InstanceID> ids;
            if (mode == LoadMode::kLoadingThreadTerrainFirst)
                ids.push_back(terrainID);
            for (const int64_t localID : localIDs)
                if (localID != kTerrainDataPathID || mode == LoadMode::kLoadingThread)
                    ids.push_back(manager->InstanceIDForPathObject(path, localID));
            std::thread loader([&] {
                manager->LockManager();
                LoadProgress progress;
                manager->ReadObjectList(ids.data(), ids.size(), progress);
                manager->UnlockManager();
            });
            loader.join();
            Object* read = manager->FindPendingObject(terrainID);
            EXPECT_NE(read, nullptr);
            if (read != nullptr && pending != nullptr)
            {
                auto& data = static_cast<TerrainData&>(*read);
                pending->baseMapDirty = data.GetSplatDatabase().IsBaseMapDirty();
                pending->preloadedAtlas = data.GetDetailDatabase().HasPreloadedAtlas();
            }
            manager->IntegrateAllPendingObjects();
        }

        Object* object = DereferenceInstanceID(terrainID);
        EXPECT_NE(object, nullptr);
        if (object != nullptr && object->GetClassID() == TerrainData::kClassID)
        {
            auto& data = static_cast<TerrainData&>(*object);
            DetailDatabase& details = data.GetDetailDatabase();
            EXPECT_FALSE(details.HasPreloadedAtlas());
            const Texture2D* atlas = details.GetAtlas();
            EXPECT_NE(atlas, nullptr);
            if (atlas != nullptr)
            {
                EXPECT_NE(atlas->GetInstanceID(), 0);
                result.atlas = PixelsOf(atlas);
                result.atlasWidth = atlas->GetWidth();
                result.atlasHeight = atlas->GetHeight();
            }
            for (const DetailSourceMesh& source : details.GetSourceMeshes())
                result.uvs.push_back(source.uvs);
            SplatDatabase& splat = data.GetSplatDatabase();
            EXPECT_FALSE(splat.IsBaseMapDirty());
            const Texture2D* baseMap = splat.GetBaseMap();
            const Texture2D* metallicMap = splat.GetMetallicMap();
            EXPECT_NE(baseMap, nullptr);
            EXPECT_NE(metallicMap, nullptr);
            result.baseMap = PixelsOf(baseMap);
            result.metallicMap = PixelsOf(metallicMap);
        }
        DeleteObjectsMadeSince(existing);
        SetPersistentObjectStore(previousStore);
        SetFileKeyRemapper(previousRemapper);
        return result;
    }

    static BuiltContent* s_Built;
    TempFolder m_Folder;
};
BuiltContent* TerrainThreadedLoad::s_Built = nullptr;

void ExpectSameResult(const TerrainResult& actual, const TerrainResult& expected)
{
    EXPECT_EQ(actual.atlasWidth, expected.atlasWidth);
    EXPECT_EQ(actual.atlasHeight, expected.atlasHeight);
    EXPECT_TRUE(actual.atlas == expected.atlas) << "the detail atlas pixels differ";
    EXPECT_EQ(actual.uvs, expected.uvs);
    EXPECT_TRUE(actual.baseMap == expected.baseMap) << "the base map differs";
    EXPECT_TRUE(actual.metallicMap == expected.metallicMap) << "the metallic map differs";
}

TEST_F(TerrainThreadedLoad, TheLoadingThreadMakesTheMapsAndAtlasTheMainThreadMakes)
{
    const TerrainResult direct = Load(LoadMode::kMainThread, nullptr);
    // Something to compare: a packed grass texture, two prototypes' UVs, blended maps.
    ASSERT_FALSE(direct.atlas.empty());
    ASSERT_EQ(direct.uvs.size(), 2u);
    ASSERT_FALSE(direct.uvs[0].empty());
    ASSERT_FALSE(direct.uvs[1].empty());
    ASSERT_FALSE(direct.baseMap.empty());
    ASSERT_FALSE(direct.metallicMap.empty());

    struct Case
    {
        const char* name;
        LoadMode mode;
        // Whether the loading thread could do the work.
        bool preparedThere;
    };
    const Case cases[] = {
        {"every texture read before the terrain data", LoadMode::kLoadingThread, true},
        {"the terrain data read before its textures", LoadMode::kLoadingThreadTerrainFirst, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PendingState pending;
        const TerrainResult threaded = Load(c.mode, &pending);
        EXPECT_EQ(pending.baseMapDirty, !c.preparedThere);
        EXPECT_EQ(pending.preloadedAtlas, c.preparedThere);
        ExpectSameResult(threaded, direct);
    }
}
} // namespace
