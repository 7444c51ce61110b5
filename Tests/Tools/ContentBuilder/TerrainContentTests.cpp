// Terrain data assets from content: the committed test terrain builds the same bytes twice and
// loads back with its noise heights, patch tables and splat layers; bad height descriptions are
// refused naming their object and field.
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Image/TextureFormat.h"
#include "Runtime/Persistence/PathNamePersistentManager.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Terrain/Heightmap.h"
#include "Runtime/Terrain/SplatDatabase.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Runtime/Files/TempFolder.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"
#include "Tests/Tools/ContentBuilder/LoadedObjects.h"
#include "Tools/ContentBuilder/BuiltContent.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/ContentWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// Builds the committed terrain JSON into serialized files, installs them in a temporary folder and
// loads the terrain data back through a persistent manager owned by the test. The fixture swaps
// that manager in as the global object store and file key remapper, then undoes this in TearDown,
// so the steps run in a fixed order: build, Install, Load, check. A separate test without the
// fixture feeds small broken height descriptions to BuildContent and checks only the error text,
// so nothing is written or loaded there.
const char kTerrainAssets[] = "sharedassets22.assets";
// The terrain data is listed last, after the preload data, the three textures and the tree and
// detail prototypes it makes its records from.
constexpr int64_t kTerrainDataPathID = 17;

// The data name is derived from the same path that is read, so a built file can later be looked up
// by the name given here, as FindBuilt does with kTerrainAssets.
ContentSource CommittedSource(const std::string& name)
{
    const std::string path = std::string(MIREL_CONTENT_DIR) + "/" + name + ".json";
    return {path, DataNameOfContentPath(path), ReadText(path)};
}

// The sizes are compared first because std::equal with three iterators reads as many values from b
// as a has, and would run past the end of a shorter b.
template <class T>
bool SameValues(const dynamic_array<T>& a, const dynamic_array<T>& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

// Returns a pointer into the given BuiltContent, so it holds only while that object lives and its
// file list is unchanged. The result is null when no file has the name.
const BuiltSerializedFile* FindBuilt(const BuiltContent& built, const std::string& dataName)
{
    for (const BuiltSerializedFile& file : built.serializedFiles)
        if (file.dataName == dataName)
            return &file;
    return nullptr;
}

// The built files installed under their data names for a persistent manager of the test's own;
// what it loaded goes with it.
class TerrainContent : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Folder.IsValid());
        // The previous store and remapper are kept before the test's manager replaces them, since
        // both are global and TearDown must put them back.
        m_PreviousStore = GetPersistentObjectStore();
        m_PreviousRemapper = GetFileKeyRemapper();
        SetPersistentObjectStore(&m_Manager);
        SetFileKeyRemapper(&m_Manager);
        // The ids alive at this point are the baseline: objects made after it count as the test's
        // own and are deleted in TearDown.
        m_Existing = LiveObjectIds();
    }
    void TearDown() override
    {
        // Objects go first, while the test's manager is still installed as the store; only then do
        // the earlier store and remapper return. The manager itself is a member and outlives both
        // steps.
        DeleteObjectsMadeSince(m_Existing);
        SetPersistentObjectStore(m_PreviousStore);
        SetFileKeyRemapper(m_PreviousRemapper);
    }

    void Install(const BuiltContent& built)
    {
        std::string error;
        ASSERT_TRUE(WriteBuiltContent(built, m_Folder.PathOf(""), error)) << error;
        // Each data name is mapped to its place in the temporary folder, so that lookups by a name
        // such as sharedassets22.assets reach the files just written.
        for (const BuiltSerializedFile& file : built.serializedFiles)
            m_Manager.SetPathRemap(core::string(file.dataName.c_str()), core::string(m_Folder.PathOf(file.dataName).c_str()));
    }

    // Finds the instance id for a file and path id, then loads the object. The class must match T
    // exactly, which is what makes the static_cast valid; a missing object or one of another
    // class, even a derived one, gives null.
    template <class T>
    T* Load(const std::string& dataName, int64_t pathID)
    {
        const InstanceID id = m_Manager.InstanceIDForPathObject(core::string(dataName.c_str()), pathID);
        Object* object = LoadObjectByInstanceId(id);
        if (object == nullptr || object->GetClassID() != T::kClassID)
            return nullptr;
        return static_cast<T*>(object);
    }

    PathNamePersistentManager m_Manager;
    TempFolder m_Folder;
    std::vector<InstanceID> m_Existing;
    IPersistentObjectStore* m_PreviousStore = nullptr;
    IFileKeyRemapper* m_PreviousRemapper = nullptr;
};
} // namespace

TEST_F(TerrainContent, TheTestTerrainBuildsTheSameBytesTwiceAndLoadsWithItsHeightsAndLayers)
{
    const ContentSource source = CommittedSource(kTerrainAssets);
    // The trees' and details' materials name the built-in shaders.
    const ContentSource resources = CommittedSource("mirel default resources");
    BuiltContent first, second;
    std::string error;
    ASSERT_TRUE(BuildContent({source, resources}, first, error)) << error;
    ASSERT_TRUE(BuildContent({source, resources}, second, error)) << error;
    const BuiltSerializedFile* built = FindBuilt(first, kTerrainAssets);
    ASSERT_NE(built, nullptr);
    ASSERT_NE(FindBuilt(second, kTerrainAssets), nullptr);
    // The bytes are compared inside EXPECT_TRUE, so a mismatch prints the short message and not
    // two whole files.
    EXPECT_TRUE(built->bytes == FindBuilt(second, kTerrainAssets)->bytes) << "a second build differs";
    Install(first);

    // Capturing starts after Install, so the text checked below holds what was logged from the
    // load on.
    LogCapture log;
    TerrainData* data = Load<TerrainData>(kTerrainAssets, kTerrainDataPathID);
    ASSERT_NE(data, nullptr);
    // Without a graphics device the tree shader is not parsed, so it names no billboard shader:
    // the one message allowed.
    std::string text = log.Text();
    const std::string unparsed = "The tree OakTree must use the Nature/Soft Occlusion shader.";
    // rfind with position 0 tests for a prefix. When the message comes first, it is cut away
    // through the blank line that ends it, and whatever follows must be empty.
    if (text.rfind(unparsed, 0) == 0)
        text.erase(0, text.find("\n\n") + 2);
    EXPECT_EQ(text, "");
    const Heightmap& map = data->GetHeightmap();
    // 129 samples a side go with 3 levels: 16 * 2^3 + 1 = 129.
    EXPECT_EQ(map.GetWidth(), 129);
    EXPECT_EQ(map.GetDepth(), 129);
    EXPECT_EQ(map.GetLevels(), 3);
    EXPECT_NEAR(map.GetSize().x, 200.0f, 1e-3f);
    EXPECT_NEAR(map.GetSize().y, 30.0f, 1e-5f);
    EXPECT_NEAR(map.GetSize().z, 200.0f, 1e-3f);
    // Hills and valleys, not a flat or clipped plane.
    const auto [lowest, highest] = std::minmax_element(map.GetSamples().begin(), map.GetSamples().end());
    // The strict comparisons show that no sample sits at either end of the 0 to 32766 range, where
    // clipped heights would gather. The spread must also exceed 32766 / 3 = 10922.
    EXPECT_GT(*lowest, 0);
    EXPECT_LT(*highest, 32766);
    EXPECT_GT(*highest - *lowest, 32766 / 3);

    // The stored patch tables are those the samples give.
    TerrainData& fresh = *static_cast<TerrainData*>(ProduceObject(TerrainData::kClassID, 0, kMemBaseObject,
                                                                  kCreateObjectDefault));
    // The fresh heightmap gets the same levels and scale before any heights are set, so that its
    // samples and tables are comparable with the loaded ones.
    fresh.GetHeightmap().SetResolution(3);
    fresh.GetHeightmap().SetScale(map.GetScale());
    std::vector<float> heights(129 * 129);
    // Heights leave the loaded map as floats and are turned into samples again by SetHeights. The
    // samples are therefore compared too: if the round trip changed one, differing patch tables
    // would say nothing about the stored ones.
    map.GetHeights(0, 0, 129, 129, heights.data());
    fresh.GetHeightmap().SetHeights(0, 0, 129, 129, heights.data(), false);
    EXPECT_TRUE(SameValues(fresh.GetHeightmap().GetSamples(), map.GetSamples()));
    EXPECT_TRUE(SameValues(fresh.GetHeightmap().GetPrecomputedErrors(), map.GetPrecomputedErrors()));
    EXPECT_TRUE(SameValues(fresh.GetHeightmap().GetMinMaxPatchHeights(), map.GetMinMaxPatchHeights()));
    DestroySingleObject(&fresh);

    // Two layers, a texture without an alpha channel and one with; one alpha map at the resolution.
    const SplatDatabase& splat = data->GetSplatDatabase();
    // This has to be an ASSERT, because the loop and the tile size check below index both
    // prototypes.
    ASSERT_EQ(splat.GetSplatPrototypes().size(), 2u);
    const char* names[] = {"TerrainGrass", "TerrainRock"};
    const bool alpha[] = {false, true};
    for (size_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(names[i]);
        Object* texture = DereferenceInstanceID(splat.GetSplatPrototypes()[i].texture.GetInstanceID());
        ASSERT_NE(texture, nullptr);
        ASSERT_EQ(texture->GetClassID(), Texture2D::kClassID);
        EXPECT_STREQ(static_cast<Texture2D*>(texture)->GetName(), names[i]);
        EXPECT_EQ(HasAlphaTextureFormat(static_cast<Texture2D*>(texture)->GetFormat()), alpha[i]);
    }
    EXPECT_EQ(splat.GetSplatPrototypes()[1].tileSize.x, 25.0f);
    ASSERT_EQ(splat.GetAlphaTextureCount(), 1);
    Texture2D* control = splat.GetAlphaTexture(0);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->GetWidth(), splat.GetAlphamapResolution());
    // A second seed gives another terrain.
    ContentSource reseeded = source;
    // The search depends on how the committed JSON is spaced, and the assertion catches a changed
    // file. The text found is 9 characters long, which is the length passed to replace.
    const size_t seed = reseeded.text.find("\"seed\": 7");
    ASSERT_NE(seed, std::string::npos);
    reseeded.text.replace(seed, 9, "\"seed\": 8");
    BuiltContent third;
    ASSERT_TRUE(BuildContent({reseeded, resources}, third, error)) << error;
    EXPECT_FALSE(FindBuilt(third, kTerrainAssets)->bytes == built->bytes);
}

// Each case wraps one object in a minimal content file and expects the build to fail. The closing
// build of a correct description shows that such an object is accepted when its keys are right.
TEST(TerrainContentRefusal, BadHeightsAreRefusedWithTheirObjectAndField)
{
    struct Case
    {
        const char* object;
        // Either the whole start of the error, when it begins with bad.json, or a fragment
        // expected somewhere after the common prefix in `at`.
        const char* message;
    };
    const std::string noise = R"("noise": {"seed": 1, "frequency": 0.1, "octaves": 2, "base": 0.5, "amplitude": 0.4})";
    // 17 is the smallest resolution allowed: 16 * 2^0 + 1.
    const std::string good = R"("resolution": 17, "size": [10, 5, 10], )" + noise;
    const std::string at = "bad.json: object 'T': field 'heights': ";
    // 100 fails because 99 is not 16 times a power of two. 65537 has the right form, 16 * 2^12 +
    // 1, but needs level 12 where 11 is the last. 1e39 and 1e300 are finite doubles beyond the
    // largest float, about 3.4e38, and count as not finite. Cases lacking 'noise' still report
    // their resolution or size, so those are checked before it.
    const Case cases[] = {
        {R"({"name": "T", "class": "Texture2D", "heights": {}})", "bad.json: object 'T': only a 'TerrainData' takes 'heights'"},
        {R"({"name": "T", "class": "TerrainData", "heights": {"resolution": 100, "size": [10, 5, 10]}})",
         "'resolution' must be 16 * 2^levels + 1 with levels 0 to 11, not 100"},
        {R"({"name": "T", "class": "TerrainData", "heights": {"resolution": 65537, "size": [10, 5, 10]}})",
         "not 65537"},
        {R"({"name": "T", "class": "TerrainData", "heights": {"resolution": 17, "size": [10, 0, 10]}})",
         "every 'size' value must be a finite number above 0"},
        {R"({"name": "T", "class": "TerrainData", "heights": {"resolution": 17, "size": [1e39, 5, 10]}})",
         "every 'size' value must be a finite number above 0"},
        {R"({"name": "T", "class": "TerrainData", "heights": {"resolution": 17, "size": [10, 5, 10], "noise":
            {"seed": 1, "frequency": 1e300, "octaves": 2, "base": 0.5, "amplitude": 0.4}}})",
         "'noise': needs a finite number 'frequency'"},
        {R"({"name": "T", "class": "TerrainData", "heights": {"resolution": 17, "size": [10, 5]}})",
         "'size' must be [x, height, z]"},
        {R"({"name": "T", "class": "TerrainData", "heights": {"resolution": 17, "size": [10, 5, 10]}})",
         "needs an object 'noise'"},
        {R"({"name": "T", "class": "TerrainData", "heights": {"resolution": 17, "size": [10, 5, 10], "noise":
            {"seed": 1, "frequency": 0.1, "octaves": 9, "base": 0.5, "amplitude": 0.4}}})",
         "'noise': 'octaves' must be 1 to 8"},
        {R"({"name": "T", "class": "TerrainData", "heights": {"resolution": 17, "size": [10, 5, 10], "noise":
            {"seed": 1.5, "frequency": 0.1, "octaves": 2, "base": 0.5, "amplitude": 0.4}}})",
         "'noise': needs an integer 'seed'"},
        {R"({"name": "T", "class": "TerrainData", "heights": {"resolution": 17, "size": [10, 5, 10], "noise":
            {"seed": 1, "octaves": 2, "base": 0.5, "amplitude": 0.4}}})",
         "'noise': needs a finite number 'frequency'"},
        {R"({"name": "T", "class": "TerrainData", "heights": {"levels": 1}})", "unknown key 'levels'"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        BuiltContent built;
        std::string error;
        LogCapture log;
        EXPECT_FALSE(BuildContent({{"bad.json", "bad", std::string(R"({"objects": [)") + c.object + "]}"}}, built, error));
        // A message that carries its own bad.json prefix is checked as it stands; the others must
        // start with the prefix naming object T and field heights.
        const std::string expected = std::string(c.message).rfind("bad.json", 0) == 0 ? c.message : at;
        // The two checks together pin the start of the error and the reason in it, while leaving
        // the wording between and after them free.
        EXPECT_EQ(error.rfind(expected, 0), 0u) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    // The same description with every key right builds.
    BuiltContent built;
    std::string error;
    EXPECT_TRUE(BuildContent({{"good.json", "good", R"({"objects": [{"name": "T", "class": "TerrainData", "heights": {)" +
                                                        good + "}}]}"}},
                             built, error))
        << error;
}
