/*
 * Checks the shader name map: how old built-in names translate, which of several shaders under one
 * name is answered, and how the map is stored, read back and remapped. The fixture produces a
 * fresh mapper for each test and owns the shaders registered with it, so the mapper's references
 * resolve while the fixture holds those shaders. Storage tests compare written bytes with bytes
 * built by hand, then read such bytes and look shaders up by name to show that the name index
 * follows the map. The global manager slot outlives a test, so the test that fills it empties it
 * again.
 */
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/Serialize/InstanceIdRemapTransfer.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Runtime/Mono/StoredBytes.h"
#include "Tests/Runtime/Serialize/ObjectTransferTesting.h"
#include "Tests/Runtime/Shaders/ShaderTestSupport.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace ShaderTesting;

class ScriptMapperTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureShaderClasses();
        m_Mapper = static_cast<ScriptMapper*>(ProduceObject(ScriptMapper::kClassID, 0, kMemManager, kCreateObjectDefault));
        ASSERT_NE(m_Mapper, nullptr);
    }
    void TearDown() override
    {
        DestroySingleObject(m_Mapper);
        m_Shaders.clear();
    }

    // Creates a shader owned by the fixture and lists it under the name. The vector holds
    // pointers, so a returned reference stays valid when later calls make the vector grow.
    Shader& Add(const char* name, uint32_t hideFlags = 0)
    {
        m_Shaders.push_back(std::make_unique<ShaderObject>());
        Shader& shader = **m_Shaders.back();
        shader.SetHideFlags(hideFlags);
        m_Mapper->AddShader(shader, core::string(name));
        return shader;
    }

    // The map's stored bytes: each entry's reference and name, then the flag.
    static dynamic_array<uint8_t> Stored(const std::vector<std::pair<int32_t, std::string>>& entries, bool preload,
                                         bool bigEndian = false)
    {
        // Entries are written as given, neither sorted nor freed of duplicates, so a test can
        // build stored forms in which one reference occurs twice.
        StoredBytes bytes(bigEndian);
        bytes.I32(int32_t(entries.size()));
        for (const auto& [id, name] : entries)
            bytes.Reference(id).String(name);
        bytes.Value(uint8_t(preload));
        return bytes.Bytes();
    }

    // Made by ProduceObject and released through DestroySingleObject; a test that replaces it must
    // destroy the old one first.
    ScriptMapper* m_Mapper = nullptr;
    std::vector<std::unique_ptr<ShaderObject>> m_Shaders;
};

// The match is exact, case and leading space included: " Glossy" translates while "Glossy" does
// not, and "Diffuse" does while "diffuse" does not. A name that is already current gives null, as
// do unknown and null names, so null means that there is nothing to translate.
TEST_F(ScriptMapperTest, OldBuiltInNamesTranslateExactly)
{
    struct Case
    {
        const char* name;
        const char* current;
    };
    const Case cases[] = {
        {" Glossy", "Legacy Shaders/Specular"},
        {"Glossy", nullptr},
        {"Diffuse", "Legacy Shaders/Diffuse"},
        {"diffuse", nullptr},
        {"Diffuse Fast", "Legacy Shaders/Diffuse Fast"},
        {" Diffuse (fast)", "Legacy Shaders/Diffuse Fast"},
        {"RenderFX/Skybox", "Skybox/6 Sided"},
        {"Transparent/Cutout/Soft Edge Unlit", "Legacy Shaders/Transparent/Cutout/Soft Edge Unlit"},
        {"Hidden/TerrainEngine/Splatmap/Lightmap-AddPass", "Hidden/TerrainEngine/Splatmap/Diffuse-AddPass"},
        {"Legacy Shaders/Diffuse", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const char* current = LegacyShaderNameToCurrent(c.name);
        if (c.current == nullptr)
            EXPECT_EQ(current, nullptr);
        else
            EXPECT_STREQ(current, c.current);
    }
    EXPECT_EQ(LegacyShaderNameToCurrent(nullptr), nullptr);
}

TEST_F(ScriptMapperTest, FindShaderTriesTheCurrentNameOfAnOldOne)
{
    Shader& specular = Add("Legacy Shaders/Specular");
    Shader& diffuse = Add("Legacy Shaders/Diffuse");
    // "Diffuse Fast" is itself an old name, listed here under that very name.
    Shader& own = Add("Diffuse Fast");
    EXPECT_EQ(m_Mapper->FindShader(" Glossy"), &specular);
    EXPECT_EQ(m_Mapper->FindShader("Diffuse"), &diffuse);
    // A listed name wins over its translation.
    EXPECT_EQ(m_Mapper->FindShader("Diffuse Fast"), &own);
    EXPECT_EQ(m_Mapper->FindShader("Glossy"), nullptr);
    // The plain map lookup does not translate, which sets it apart from FindShader.
    EXPECT_EQ(m_Mapper->FindShaderInMap(" Glossy"), nullptr);
    EXPECT_EQ(m_Mapper->FindShader(nullptr), nullptr);

    // Through the global manager slot, and without one.
    EXPECT_EQ(ScriptMapper::FindShaderInGlobalMap(" Glossy"), nullptr);
    // The slot is emptied again before TearDown destroys the mapper; otherwise later lookups
    // through it would reach a destroyed object.
    SetGlobalManager(kManagerScriptMapper, m_Mapper);
    EXPECT_EQ(GetScriptMapperManager(), m_Mapper);
    EXPECT_EQ(ScriptMapper::FindShaderInGlobalMap(" Glossy"), &specular);
    SetGlobalManager(kManagerScriptMapper, nullptr);
}

// An entry counts as hidden when its flags contain every bit of 61 (binary 111101). So 63 (111111)
// is hidden, while 60 (111100) and 29 (011101) each lack a bit and are usable. The answers follow
// one rule in ascending id order: a usable entry replaces what was found before it, a hidden one
// does not, and the first entry stands when both are hidden.
TEST_F(ScriptMapperTest, AUsableShaderWinsOverOneWithHideFlags61)
{
    struct Case
    {
        const char* what;
        uint32_t first;
        uint32_t second;
        int answer; // index of the entry answered
    };
    // Entries of one name in reference order (ascending instance ids).
    const Case cases[] = {
        {"usable, then hidden", 0, 61, 0},
        {"hidden, then usable", 61, 0, 1},
        {"two usable: the later", 0, 0, 1},
        {"two hidden: the first", 61, 61, 0},
        {"flags short of 61 are usable", 60, 0, 1},
        {"all of 61 and more is hidden", 63, 0, 1},
        {"usable, then flags short of 61", 0, 29, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case starts with an empty mapper, so no entry named "Same" is left from the case
        // before.
        m_Shaders.clear();
        DestroySingleObject(m_Mapper);
        m_Mapper = static_cast<ScriptMapper*>(ProduceObject(ScriptMapper::kClassID, 0, kMemManager, kCreateObjectDefault));
        Shader* first = &Add("Same");
        Shader* second = &Add("Same");
        // The table speaks of reference order, not creation order, and a later shader can have the
        // lower id. Swapping makes first the one with the lower id.
        if (second->GetInstanceID() < first->GetInstanceID())
            std::swap(first, second);
        // The flags change after both shaders were added, so the lookup has to go by the flags as
        // they are now, not as they were at AddShader.
        first->SetHideFlags(c.first);
        second->SetHideFlags(c.second);
        EXPECT_EQ(m_Mapper->FindShader("Same"), c.answer == 0 ? first : second);
    }
    // An entry that does not resolve is skipped.
    Shader* kept = m_Shaders.front()->get();
    // The last case left both shaders usable (flags 0 and 29), so hiding plays no part in this
    // answer.
    m_Shaders.pop_back();
    EXPECT_EQ(m_Mapper->FindShader("Same"), kept);
}

TEST_F(ScriptMapperTest, StoredFormReadsTheFirstOfAReferenceAndRebuildsTheIndex)
{
    Shader& a = Add("A");
    Shader& b = Add("B");
    const int32_t idA = a.GetInstanceID();
    const int32_t idB = b.GetInstanceID();

    const TypeTree tree = ObjectTransferTesting::BuildTree(*m_Mapper, sizeof(ScriptMapper));
    EXPECT_EQ(Dump(tree, "align"), "ScriptMapper Base\n"
                                   "  NameToObjectMap m_Shaders\n"
                                   "    map m_ObjectToName\n"
                                   "      Array Array\n"
                                   "        int size\n"
                                   "        pair data\n"
                                   "          PPtr<Shader> first\n"
                                   "            int m_FileID\n"
                                   "            SInt64 m_PathID\n"
                                   "          string second\n"
                                   "            Array Array align\n"
                                   "              int size\n"
                                   "              char data\n"
                                   "  bool m_PreloadShaders\n");
    // The dump above was asked for alignment marks, so the flag's metadata is checked separately.
    EXPECT_EQ(TypeTreeIterator(&tree, ObjectTransferTesting::FindNode(tree, "m_PreloadShaders")).GetNode().m_MetaFlag,
              1u);
    // Entries in reference order: ids made later are lower.
    ASSERT_LT(idB, idA);
    // Set to true so that the first read below, whose stored flag is false, has a value to
    // replace.
    m_Mapper->SetPreloadShaders(true);
    EXPECT_EQ(Contents(ObjectTransferTesting::Write(*m_Mapper)), Contents(Stored({{idB, "B"}, {idA, "A"}}, true)));

    for (const bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian);
        // Three stored entries name two shaders. The first entry for idB is kept and the third
        // dropped, so the map ends with two entries and idB is called "First".
        const dynamic_array<uint8_t> bytes = Stored({{idB, "First"}, {idA, "A2"}, {idB, "Second"}}, false, bigEndian);
        MemoryCacheReader source(bytes);
        if (bigEndian)
        {
            SwappedBinaryReadTransfer read(kNoTransferOptions, kMemDefault);
            read.Init(source, 0, bytes.size());
            m_Mapper->TransferReadSwapped(read);
        }
        else
        {
            BinaryReadTransfer read(kNoTransferOptions, kMemDefault);
            read.Init(source, 0, bytes.size());
            m_Mapper->TransferRead(read);
        }
        ASSERT_EQ(m_Mapper->GetObjectToName().size(), 2u);
        EXPECT_EQ(m_Mapper->GetObjectToName().at(PPtr<Shader>(idB)), core::string("First"));
        EXPECT_FALSE(m_Mapper->GetPreloadShaders());
        EXPECT_EQ(m_Mapper->FindShader("First"), &b);
        EXPECT_EQ(m_Mapper->FindShader("A2"), &a);
        // "A" was the name before the read, so finding it would mean a stale index. "Second"
        // belongs to the dropped entry and must not be indexed either.
        EXPECT_EQ(m_Mapper->FindShader("A"), nullptr);
        EXPECT_EQ(m_Mapper->FindShader("Second"), nullptr);
    }
}

TEST_F(ScriptMapperTest, ConvertingReadFillsTheMapAndItsIndex)
{
    Shader& a = Add("A");
    m_Mapper->SetPreloadShaders(true);
    // The copy starts without entries, so finding "A" through it shows that the read filled its
    // index as well as its map. The test destroys the copy itself because the fixture tracks just
    // m_Mapper.
    ScriptMapper* copy = static_cast<ScriptMapper*>(ProduceObject(ScriptMapper::kClassID, 0, kMemManager, kCreateObjectDefault));
    ObjectTransferTesting::Read(*copy, *m_Mapper, sizeof(ScriptMapper), true);
    EXPECT_EQ(copy->GetObjectToName(), m_Mapper->GetObjectToName());
    EXPECT_TRUE(copy->GetPreloadShaders());
    EXPECT_EQ(copy->FindShader("A"), &a);
    DestroySingleObject(copy);
}

TEST_F(ScriptMapperTest, OptionBit25LeavesOutTheShadersUnlessPreloaded)
{
    const int32_t id = Add("A").GetInstanceID();
    // The order of the rounds matters. The first leaves the entry named "A", which the second
    // expects to write before its own read renames the entry to "Read".
    for (const bool preload : {false, true})
    {
        SCOPED_TRACE(preload);
        m_Mapper->SetPreloadShaders(preload);
        dynamic_array<uint8_t> written;
        MemoryCacheWriter sink(written);
        BinaryWriteTransfer write(ScriptMapper::kSkipUnpreloadedShadersOption);
        write.Begin(sink);
        m_Mapper->TransferWrite(write);
        ASSERT_TRUE(write.Finish());
        if (preload)
            EXPECT_EQ(Contents(written), Contents(Stored({{id, "A"}}, true)));
        else
            EXPECT_EQ(Contents(written), std::vector<uint8_t>{0});

        // Reading under the option keeps the map when the flag is off, reads it when on.
        const dynamic_array<uint8_t> bytes = preload ? Stored({{id, "Read"}}, true) : Stored({}, false);
        MemoryCacheReader source(bytes);
        BinaryReadTransfer read(ScriptMapper::kSkipUnpreloadedShadersOption, kMemDefault);
        read.Init(source, 0, bytes.size());
        m_Mapper->TransferRead(read);
        ASSERT_EQ(m_Mapper->GetObjectToName().size(), 1u);
        EXPECT_EQ(m_Mapper->GetObjectToName().begin()->second, core::string(preload ? "Read" : "A"));
    }
}

TEST_F(ScriptMapperTest, RemapReplacesEveryReference)
{
    const int32_t id = Add("A").GetInstanceID();
    Add("B");
    // Maps the first shader's id to 1234 and returns the other unchanged. Both references must
    // still be visited, hence two recorded ids.
    RecordingIDFunctor functor([id](InstanceID visited) { return visited == id ? 1234 : visited; });
    InstanceIdRemapTransfer remap(functor, true);
    m_Mapper->TransferRemapPPtr(remap);
    EXPECT_EQ(functor.Ids().size(), 2u);
    // The reference is the map's key, so a remap has to move the entry: the name "A" is found
    // under 1234 and nothing stays under the old id.
    ASSERT_EQ(m_Mapper->GetObjectToName().count(PPtr<Shader>(1234)), 1u);
    EXPECT_EQ(m_Mapper->GetObjectToName().at(PPtr<Shader>(1234)), core::string("A"));
    EXPECT_EQ(m_Mapper->GetObjectToName().count(PPtr<Shader>(id)), 0u);
}
} // namespace
