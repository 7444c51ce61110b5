// A scene's realtime GI from content: two facing plates placed by their transforms, their mesh in
// another file, baked into GI files that the engine's GI readers load without a message, a mapping
// in the scene's lightmap settings that finds both renderers, and the renderers' atlas fields.
#include "Platform/GIKit/PrecomputedData.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/GI/Enlighten/GIDataFiles.h"
#include "Runtime/GI/Enlighten/GIDataStore.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Persistence/PathNamePersistentManager.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/Files/TempFolder.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/Tools/ContentBuilder/LoadedObjects.h"
#include "Tools/ContentBuilder/BuiltContent.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/ContentWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Fixture that lets a test load freshly built content through a persistent manager of its own.
// SetUp puts that manager in place as both object store and file key remapper, Install writes the
// built files and tells the manager where they lie, and Load fetches objects from them by path id.
// TearDown undoes the setup in an order that matters.
class GIContent : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Folder.IsValid());
        // A file system that is already there is borrowed; one made here is flagged so that
        // TearDown destroys it and leaves a borrowed one alone.
        if (GetFileSystemPtr() == nullptr)
        {
            CreateFileSystem();
            m_MadeFileSystem = true;
        }
        m_Manager = std::make_unique<PathNamePersistentManager>();
        // The installed store and remapper are saved before they are replaced, since TearDown has
        // to put these exact pointers back.
        m_PreviousStore = GetPersistentObjectStore();
        m_PreviousRemapper = GetFileKeyRemapper();
        SetPersistentObjectStore(m_Manager.get());
        SetFileKeyRemapper(m_Manager.get());
        // Snapshot of the objects alive before the test body runs. Whatever is alive later and not
        // in this list counts as made by the test.
        m_Existing = LiveObjectIds();
    }
    void TearDown() override
    {
        // Objects go first, while the manager they were loaded through is still installed. The
        // earlier store and remapper come back next, so the globals never point at a destroyed
        // manager, and the file system goes last because the manager read its files through it.
        DeleteObjectsMadeSince(m_Existing);
        SetPersistentObjectStore(m_PreviousStore);
        SetFileKeyRemapper(m_PreviousRemapper);
        m_Manager.reset();
        if (m_MadeFileSystem)
            DestroyFileSystem();
    }

    // Writes the build below the temp folder, then maps each serialized file's data name to its
    // full path there, so a lookup of "gilevel" or a reference to "giassets.assets" ends up in the
    // temp folder. GI files get no such mapping, so a test has to pass their full path itself.
    void Install(const BuiltContent& built)
    {
        std::string error;
        ASSERT_TRUE(WriteBuiltContent(built, m_Folder.PathOf(""), error)) << error;
        for (const BuiltSerializedFile& file : built.serializedFiles)
            m_Manager->SetPathRemap(core::string(file.dataName.c_str()),
                                   core::string(m_Folder.PathOf(file.dataName).c_str()));
    }

    // Turns a data name and path id into an instance ID without loading the object, which lets a
    // test search the mapping for a renderer before loading it.
    InstanceID IdOf(const char* dataName, int64_t pathID)
    {
        return m_Manager->InstanceIDForPathObject(core::string(dataName), pathID);
    }

    // Returns null both when nothing loads and when the object is of another class. The class ID
    // must match T's exactly, so a subclass is refused too; that check is what makes the
    // static_cast valid.
    template <class T>
    T* Load(const char* dataName, int64_t pathID)
    {
        const InstanceID id = IdOf(dataName, pathID);
        Object* object = LoadObjectByInstanceId(id);
        if (object == nullptr || object->GetClassID() != T::kClassID)
            return nullptr;
        return static_cast<T*>(object);
    }

    // Made per test and gone before the file system its files were read through.
    std::unique_ptr<PathNamePersistentManager> m_Manager;
    TempFolder m_Folder;
    // Filled at the end of SetUp and read in TearDown to tell the test's objects from earlier
    // ones.
    std::vector<InstanceID> m_Existing;
    // Borrowed pointers, kept just to be reinstalled; the fixture does not own what they point to.
    IPersistentObjectStore* m_PreviousStore = nullptr;
    IFileKeyRemapper* m_PreviousRemapper = nullptr;
    bool m_MadeFileSystem = false;
};

// Path ids in listing order: the lower plate's renderer is 4, the upper one's 8, the settings 9.
const char kScene[] = R"({
  "externals": ["giassets.assets"],
  "realtimeGI": {"folder": "GI/gilevel", "texelsPerUnit": 9, "transferRays": 1024,
                 "renderers": [{"renderer": "Lower/MeshRenderer"}, {"renderer": "Upper/MeshRenderer"}]},
  "objects": [
    {"name": "Lower", "class": "GameObject", "fields": {"m_Component": [{"first": 4, "second": "Lower/Transform"},
      {"first": 33, "second": "Lower/MeshFilter"}, {"first": 23, "second": "Lower/MeshRenderer"}]}},
    {"name": "Lower/Transform", "class": "Transform", "fields": {"m_GameObject": "Lower"}},
    {"name": "Lower/MeshFilter", "class": "MeshFilter",
     "fields": {"m_GameObject": "Lower", "m_Mesh": {"file": "giassets.assets", "name": "Plate"}}},
    {"name": "Lower/MeshRenderer", "class": "MeshRenderer", "fields": {"m_GameObject": "Lower"}},
    {"name": "Upper", "class": "GameObject", "fields": {"m_Component": [{"first": 4, "second": "Upper/Transform"},
      {"first": 33, "second": "Upper/MeshFilter"}, {"first": 23, "second": "Upper/MeshRenderer"}]}},
    {"name": "Upper/Transform", "class": "Transform", "fields": {"m_GameObject": "Upper",
      "m_LocalPosition": {"x": 0, "y": 0, "z": 1}, "m_LocalRotation": {"x": 1, "y": 0, "z": 0, "w": 0}}},
    {"name": "Upper/MeshFilter", "class": "MeshFilter",
     "fields": {"m_GameObject": "Upper", "m_Mesh": {"file": "giassets.assets", "name": "Plate"}}},
    {"name": "Upper/MeshRenderer", "class": "MeshRenderer", "fields": {"m_GameObject": "Upper"}},
    {"name": "LightmapSettings", "class": "LightmapSettings"}
  ]})";

// A unit plate about the origin facing +z, its second UV set spanning 0 to 1.
const char kAssets[] = R"({"objects": [{"name": "Plate", "class": "Mesh", "geometry": {
  "vertices": [[-0.5, -0.5, 0], [0.5, -0.5, 0], [-0.5, 0.5, 0], [0.5, 0.5, 0]],
  "normals": [[0, 0, 1], [0, 0, 1], [0, 0, 1], [0, 0, 1]],
  "uv1": [[0, 0], [1, 0], [0, 1], [1, 1]],
  "subMeshes": [[0, 1, 3, 0, 3, 2]]}}]})";

// Builds the same sources twice to show that the bake is repeatable, installs the first result,
// then follows it through the engine: settings object, system hashes, system data, and finally the
// renderers.
TEST_F(GIContent, FacingPlatesBakeIntoFilesTheGIReadersLoadAndAMappingThatFindsThem)
{
    // Each source gives the description's name, the data name of the file it builds, and the JSON
    // text. The data name is what externals and Load use, while build errors start with the
    // description's name.
    const std::vector<ContentSource> sources = {{"gilevel.json", "gilevel", kScene},
                                                {"giassets.assets.json", "giassets.assets", kAssets}};
    BuiltContent built, again;
    std::string error;
    ASSERT_TRUE(BuildContent(sources, built, error)) << error;
    ASSERT_TRUE(BuildContent(sources, again, error)) << error;
    ASSERT_FALSE(built.giFiles.empty());
    // Must be fatal, because the loop below indexes both lists with one counter.
    ASSERT_EQ(built.giFiles.size(), again.giFiles.size());
    for (size_t i = 0; i < built.giFiles.size(); ++i)
    {
        EXPECT_EQ(built.giFiles[i].dataName, again.giFiles[i].dataName);
        // Compared inside EXPECT_TRUE so that a mismatch prints the file's name and not the
        // contents of two binary files.
        EXPECT_TRUE(built.giFiles[i].bytes == again.giFiles[i].bytes) << built.giFiles[i].dataName;
    }
    Install(built);

    LightmapSettings* settings = nullptr;
    // The store and the hashes are declared outside the capture block because the checks after it
    // still read them.
    GIDataStore store;
    dynamic_array<Hash128> systems;
    {
        // Captures just the loading of the settings and of the system data, so any message logged
        // by either fails the test.
        LogCapture log;
        settings = Load<LightmapSettings>("gilevel", 9);
        ASSERT_NE(settings, nullptr);
        settings->GetEnlightenSceneMapping().GetRadiositySystemHashes(systems);
        // Both plates are expected to share a single system. The assertion is fatal since
        // systems[0] is used from here on.
        ASSERT_EQ(systems.size(), 1u);
        EXPECT_TRUE(LoadSystemData(store, core::string(m_Folder.PathOf("GI/gilevel").c_str()), systems));
        EXPECT_EQ(log.Text(), "");
    }

    // The transforms placed the plates face to face: every texel sees the other plate with the
    // form factor of coaxial unit squares at distance 1.
    const RadiosityData* data = store.FindSystemData(systems[0]);
    ASSERT_TRUE(data != nullptr && data->radSystemCore != nullptr);
    double total = 0.0;
    for (uint32_t i = 0; i < data->radSystemCore->transferCount; ++i)
        total += data->radSystemCore->transfers[i].weight;
    // At 9 texels per unit a unit plate has 9 x 9 = 81 texels, so the two have 162. Dividing the
    // summed weights by 162 gives the mean per texel: a sum near 32.4 gives about 0.2. Plates that
    // faced apart or lay at another distance would miss this value. The upper one is turned by the
    // quaternion (1, 0, 0, 0), a half turn about x that points its +z normal down at the lower
    // plate.
    EXPECT_NEAR(total / (2.0 * 9 * 9), 0.1998, 0.01);

    // Both renderers are mapped, and stored with their atlas and a scale-offset inside it. (Their
    // game objects come along; what those report is not this test's subject.)
    LogCapture quiet;
    const EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    for (int64_t pathID : {4, 8})
    {
        // The search uses the instance ID that the manager gives for the path id, so it succeeds
        // only if the mapping's stored references resolve to the same IDs.
        const EnlightenRendererInformation* info = mapping.FindRendererInformation(IdOf("gilevel", pathID));
        ASSERT_NE(info, nullptr) << pathID;
        EXPECT_EQ(info->systemId, 0);
        MeshRenderer* renderer = Load<MeshRenderer>("gilevel", pathID);
        ASSERT_NE(renderer, nullptr);
        EXPECT_EQ(renderer->GetLightmapIndex(1), 0);
        const float* st = renderer->GetLightmapScaleOffset(1);
        const int32_t atlas = mapping.GetSystemAtlases()[0].atlasSize;
        EXPECT_GT(st[0], 0.0f);
        // Element 0 is the horizontal scale and element 2 the horizontal offset, both as fractions
        // of the atlas. A scale of 0.5 at offset 0.5 just fits, ending at 1; a larger sum would
        // reach past the atlas edge.
        EXPECT_LE((st[2] + st[0]) * float(atlas), float(atlas));
    }
    store.RemoveSystemData(systems[0]);
}

// A build scene's files go where the player reads them: "GI" beside the build settings' scene path,
// then the scene's name; any other folder is refused with the one it must be.
TEST_F(GIContent, ABuildScenesFilesGoWhereThePlayerLooksForThem)
{
    // The position in the scenes list ties a scene to its level file: Menu is at 0 and Plates at
    // 1, so "level1" is the Plates scene, and "level2" has no entry.
    const std::string manager = R"({"objects": [{"name": "BuildSettings", "class": "BuildSettings",
      "fields": {"scenes": ["Assets/Scenes/Menu.scene", "Assets/Scenes/Plates.scene"]}}]})";
    const std::string playerFolder = GetSceneGIFolder(-1, "Assets/Scenes/Plates.scene").c_str();
    // The folder comes from the engine's own function and is then pinned to a literal, because the
    // expected message in the first case spells it out.
    ASSERT_EQ(playerFolder, "Assets/Scenes/GI/Plates");
    struct Case
    {
        const char* level;
        std::string folder;
        const char* message;
    };
    const Case cases[] = {
        {"level1", "GI/gilevel",
         "level1.json: 'realtimeGI': 'folder' must be 'Assets/Scenes/GI/Plates', where the player looks for the "
         "scene's GI files"},
        {"level1", playerFolder, ""},
        // Not a scene of the build settings: the folder is the content's own.
        {"level2", "GI/gilevel", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.level) + " into " + c.folder);
        std::string scene = kScene;
        // For the cases that keep "GI/gilevel" this swaps the text for itself; the player folder
        // case really changes the description.
        scene.replace(scene.find("GI/gilevel"), std::string("GI/gilevel").size(), c.folder);
        BuiltContent built;
        std::string error;
        const bool ok = BuildContent({{"globalgamemanagers.json", "globalgamemanagers", manager},
                                      {std::string(c.level) + ".json", c.level, scene},
                                      {"giassets.assets.json", "giassets.assets", kAssets}},
                                     built, error);
        // An empty message in the table stands for success, so this checks refused and accepted
        // cases alike, and the next check ties the return value to the error text.
        EXPECT_EQ(error, c.message);
        EXPECT_EQ(ok, error.empty());
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test. The added slash keeps a sibling such as "Assets/Scenes/GI/Plates2" from
        // passing. A refused build has no files to loop over.
        for (const BuiltSerializedFile& file : built.giFiles)
            EXPECT_EQ(file.dataName.rfind(c.folder + "/", 0), 0u) << file.dataName;
        EXPECT_EQ(built.giFiles.empty(), !ok);
    }
}

// Each case makes one edit to descriptions that otherwise build, so the expected message can be
// traced to that edit alone.
TEST_F(GIContent, RefusesADescriptionItCannotBake)
{
    struct Case
    {
        const char* from;
        const char* to;
        const char* message;
    };
    // The first case names the game object where its renderer is needed. The UV case edits the
    // mesh file, yet the error is reported against the scene and names the lower renderer, the
    // first listed of the two that share the mesh. The last case swaps the settings for an object
    // of another class.
    const Case cases[] = {
        {R"({"renderer": "Upper/MeshRenderer"}]})", R"({"renderer": "Upper"}]})",
         "gilevel.json: 'realtimeGI': 'Upper' is not a mesh renderer of the file"},
        {R"({"renderer": "Upper/MeshRenderer"}]})", R"({"renderer": "Lower/MeshRenderer"}]})",
         "gilevel.json: 'realtimeGI': renderer 'Lower/MeshRenderer' is listed twice"},
        {R"("folder": "GI/gilevel")", R"("folder": "../outside")",
         "gilevel.json: 'realtimeGI': 'folder' must be a relative folder below the output"},
        {R"("uv1": [[0, 0], [1, 0], [0, 1], [1, 1]],)", "",
         "gilevel.json: 'realtimeGI': the mesh of renderer 'Lower/MeshRenderer' has no second UV set"},
        {R"({"name": "LightmapSettings", "class": "LightmapSettings"})",
         R"({"name": "RenderSettings", "class": "RenderSettings"})",
         "gilevel.json: 'realtimeGI': the scene needs its 'LightmapSettings' to hold the mapping"},
    };
    for (const Case& c : cases)
    {
        std::string scene = kScene;
        std::string assets = kAssets;
        // The edit goes to the scene if the text occurs there and otherwise to the assets, so a
        // case need not say which file it changes.
        std::string& text = scene.find(c.from) != std::string::npos ? scene : assets;
        // Stops a case whose search text no longer occurs in either description; without it,
        // replace would be given npos as a position and throw.
        ASSERT_NE(text.find(c.from), std::string::npos) << c.message;
        text.replace(text.find(c.from), std::string(c.from).size(), c.to);
        BuiltContent built;
        std::string error;
        EXPECT_FALSE(
            BuildContent({{"gilevel.json", "gilevel", scene}, {"giassets.assets.json", "giassets.assets", assets}},
                         built, error))
            << c.message;
        EXPECT_EQ(error, c.message);
        // A refusal must leave no GI files behind in the result, not even some baked before the
        // error was found.
        EXPECT_TRUE(built.giFiles.empty()) << c.message;
    }
}

} // namespace
