/*
 * Checks the binary form of a material by spelling out the expected bytes and comparing them with
 * what the material writes, then feeding such bytes back through the native, byte-swapped and
 * type-tree reads. StoredBytes is a model of the layout that shares no code with the material: a
 * head of name, shader, keywords, lightmap flags and queue, then four counted maps for tags,
 * texture environments, floats and colours. Written and ReadInto hide the transfer classes, so
 * most tests compare bytes with bytes or bytes with fields. Fields carry no names in this form, so
 * a change of order in the material's transfer breaks these tests and the data already stored.
 */
#include "Runtime/Serialize/TypeTrees/TypeTreeConvertingRead.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Tests/Runtime/Materials/MaterialTestSupport.h"
#include "Tests/Runtime/Serialize/ObjectTransferTesting.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
using namespace MaterialTesting;
using Mirel::Material;

// A material of an older layout that stored its name and queue only.
class OldLayoutMaterial : public NamedObject
{
    // The class id 21 goes with this name and base only inside this test; the object is built
    // directly on the stack and not through the class registry.
    MIREL_DECLARE_OBJECT_CLASS(OldLayoutMaterial, NamedObject, 21)

public:
    explicit OldLayoutMaterial(MemoryLabel label) : NamedObject(label) {}
    // Differs from the 1000 that the reading material holds beforehand, so finding 2999 there
    // proves that the value came from the stored layout.
    int32_t queue = 2999;
};
} // namespace

template <class TransferFunction>
void OldLayoutMaterial::Transfer(TransferFunction& transfer)
{
    // The base goes first, so the name precedes the queue as it does in the material's own layout.
    Super::Transfer(transfer);
    // The converting read matches fields by this text, so it has to equal the name the material
    // uses for its queue.
    transfer.Transfer(queue, "m_CustomRenderQueue");
}
MIREL_IMPLEMENT_OBJECT_TRANSFERS(OldLayoutMaterial)

namespace
{
// The stored form written by hand, 32-bit values little- or big-endian.
struct StoredBytes
{
    explicit StoredBytes(bool bigEndian = false) : big(bigEndian) {}

    StoredBytes& Word(uint32_t value)
    {
        // Emits the lowest byte first, or the highest first when big. For 2450, which is 0x992,
        // that is 92 09 00 00 against 00 00 09 92.
        for (int i = 0; i < 4; ++i)
            data.push_back(uint8_t(value >> (big ? 24 - 8 * i : 8 * i)));
        return *this;
    }
    StoredBytes& Int(int32_t value) { return Word(uint32_t(value)); }
    StoredBytes& Float(float value)
    {
        // The bit pattern is stored, not the converted number: 1.0f becomes the word 0x3F800000.
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        return Word(bits);
    }
    StoredBytes& Text(const std::string& text)
    {
        // The length counts the bytes of the text without its padding, and no terminator is
        // stored. "_A" gives the word 2, two bytes and two zeros, eight bytes in all; an empty
        // text is just the zero word.
        Int(int32_t(text.size()));
        data.insert(data.end(), text.begin(), text.end());
        // Padding goes by the size of the whole buffer. That equals padding the text itself
        // because everything else appended is a multiple of four bytes, so each text starts
        // aligned.
        while (data.size() % 4 != 0)
            data.push_back(0);
        return *this;
    }
    // m_FileID and the 64-bit m_PathID.
    StoredBytes& Reference(int32_t instanceID)
    {
        Int(instanceID);
        // The path id is zero, so its two words look the same in either byte order.
        return big ? Word(0).Word(0) : Word(0).Word(0);
    }
    // Everything before the tag map: name, shader, keywords, lightmap flags, queue.
    StoredBytes& Head(const std::string& name, int32_t shader, const std::string& keywords, uint32_t lightmapFlags,
                      int32_t queue)
    {
        // A caller must go on with the four map counts, even when they are zero. Lightmap flags 5
        // and queue -1, seen in many calls, are what an untouched material writes.
        return Text(name).Reference(shader).Text(keywords).Word(lightmapFlags).Int(queue);
    }

    bool big;
    std::vector<uint8_t> data;
};

// Gives one character for each byte, with a dot for the unprintable ones, so a position in the
// text is also the byte offset of a mismatch.
std::string Dump(const std::vector<uint8_t>& bytes)
{
    std::string text;
    for (uint8_t byte : bytes)
        text += byte >= 32 && byte < 127 ? std::string(1, char(byte)) : "." ;
    return text;
}

std::vector<uint8_t> Written(Material& material)
{
    // Copied into a standard vector so that the result compares directly with StoredBytes::data.
    const dynamic_array<uint8_t> data = ObjectTransferTesting::Write(material);
    return std::vector<uint8_t>(data.begin(), data.end());
}

// Reads bytes into the material; whether the read reported them corrupt.
bool ReadInto(Material& material, const std::vector<uint8_t>& bytes, bool swapped = false)
{
    dynamic_array<uint8_t> data;
    // The bytes are copied into the engine's array type, which is declared before the reader and
    // so outlives it and the transfer.
    data.assign(bytes.data(), bytes.data() + bytes.size());
    MemoryCacheReader reader(data);
    if (swapped)
    {
        // Same bytes and range as the native branch, but read with the transfer that reverses byte
        // order, through the material's separate entry point for it.
        SwappedBinaryReadTransfer read(kNoTransferOptions, kMemDefault);
        read.Init(reader, 0, data.size());
        material.TransferReadSwapped(read);
        // The corruption flag belongs to the transfer, so it is fetched before the transfer goes
        // out of scope.
        return read.IsCorrupted();
    }
    BinaryReadTransfer read(kNoTransferOptions, kMemDefault);
    read.Init(reader, 0, data.size());
    material.TransferRead(read);
    return read.IsCorrupted();
}

using MaterialSerializationTest = MaterialTest;

TEST_F(MaterialSerializationTest, StoredPropertiesAreSortedByNameWhateverTheirIds)
{
    struct Case
    {
        // Interned in this order, so that the ids run against the names in the first case.
        const char* names[3];
    };
    const Case cases[] = {
        {{"_SortMainTex", "_SortCutoff", "_SortColor"}},
        {{"_MainTex", "_Cutoff", "_Color"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.names[0]);
        // A braced list is evaluated from left to right, which makes the interning order the order
        // of the names.
        const int32_t ids[3] = {Id(c.names[0]), Id(c.names[1]), Id(c.names[2])};
        Material* material = NewMaterial(nullptr);
        material->SetName("Sorted");
        material->SetRenderQueue(2450);
        material->SetShaderKeywordsText("_A");
        // Filled directly, past the material's setters. The values count down while the ids follow
        // the list, so sorting by name has to yield 1, 2, 3.
        material->GetSavedProperties().m_Floats = {{ids[0], 3.0f}, {ids[1], 2.0f}, {ids[2], 1.0f}};

        StoredBytes expected;
        expected.Head("Sorted", 0, "_A", 5, 2450).Int(0); // no tags
        expected.Int(0);                                // no texture environments
        // Byte order of the names puts "_SortColor" before "_SortCutoff" ('o' before 'u') and both
        // before "_SortMainTex", the reverse of the list.
        expected.Int(3).Text(c.names[2]).Float(1.0f).Text(c.names[1]).Float(2.0f).Text(c.names[0]).Float(3.0f);
        expected.Int(0); // no colours
        EXPECT_EQ(Written(*material), expected.data);
    }
    // Guards the premise of the first case. Had other code interned these names earlier in another
    // order, sorting by id could give the same bytes and the comparison would prove nothing.
    EXPECT_LT(Id("_SortMainTex"), Id("_SortColor"));
}

TEST_F(MaterialSerializationTest, EveryMapIsStoredInItsLayout)
{
    Material* material = NewMaterial(nullptr);
    // Set in the opposite of the stored order, so that the writer has to sort.
    material->SetOverrideTag("RenderType", "Opaque");
    material->SetOverrideTag("Glow", "Soft");
    MirelTexEnv env;
    env.m_Scale = Vector2f(2.0f, 4.0f);
    env.m_Offset = Vector2f(0.5f, 0.25f);
    // No texture with id 77 is made here; the reference is written by its id alone.
    env.m_Texture = PPtr<Texture>(77);
    material->GetSavedProperties().m_TexEnvs[Id("_MainTex")] = env;
    material->GetSavedProperties().m_Colors[Id("_Color")] = ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f);

    StoredBytes expected;
    expected.Head("", 0, "", 5, -1);
    // Tag names in byte order: "Glow" before "RenderType".
    expected.Int(2).Text("Glow").Text("Soft").Text("RenderType").Text("Opaque");
    // The texture first in the stored form, then scale and offset.
    expected.Int(1).Text("_MainTex").Reference(77).Float(2.0f).Float(4.0f).Float(0.5f).Float(0.25f);
    expected.Int(0);
    expected.Int(1).Text("_Color").Float(0.1f).Float(0.2f).Float(0.3f).Float(0.4f);
    const std::vector<uint8_t> written = Written(*material);
    EXPECT_EQ(written, expected.data) << Dump(written) << "\n" << Dump(expected.data);
}

TEST_F(MaterialSerializationTest, AnUnbuiltMaterialStoresTheShadersDefaultsItLacks)
{
    Shader* shader = NewShader({{"_Color", kShaderPropertyVector, {0.25f, 0.5f, 0.75f, 1.0f}, true}});
    Material* material = NewMaterial(nullptr);
    StoredBytes head;
    // The four zeros are the counts of tags, texture environments, floats and colours, so the
    // stored form says nothing about the shader's _Color.
    head.Head("", shader->GetInstanceID(), "", 5, -1).Int(0).Int(0).Int(0).Int(0);
    ASSERT_FALSE(ReadInto(*material, head.data));
    // Reading alone does not build. If it did, the colour below could come from the build and not
    // from the write, which is the path under test.
    ASSERT_FALSE(material->IsBuilt());

    StoredBytes expected;
    expected.Head("", shader->GetInstanceID(), "", 5, -1).Int(0).Int(0).Int(0);
    // The missing entry is filled in from the shader's default while writing; the other three maps
    // stay empty.
    expected.Int(1).Text("_Color").Float(0.25f).Float(0.5f).Float(0.75f).Float(1.0f);
    EXPECT_EQ(Written(*material), expected.data);
}

TEST_F(MaterialSerializationTest, ReadingKeepsTheFirstOfEqualNamesAndInternsNamesAndTags)
{
    StoredBytes stored;
    stored.Head("Read", 0, "_EMISSION", 1, 3000);
    // The count includes the repeated "RenderType", so three pairs follow and two overrides
    // result.
    stored.Int(3).Text("RenderType").Text("Transparent").Text("RenderType").Text("Opaque").Text("Empty").Text("");
    stored.Int(0);
    stored.Int(2).Text("_Shine").Float(0.75f).Text("_Shine").Float(0.25f);
    stored.Int(0);
    Material* material = NewMaterial(nullptr);
    // A leftover from before the read. The stored colour count is zero, and reading has to replace
    // the map, not merge into it.
    material->GetSavedProperties().m_Colors[Id("_Old")] = ColorRGBAf();
    ASSERT_FALSE(ReadInto(*material, stored.data));
    EXPECT_STREQ(material->GetName(), "Read");
    EXPECT_EQ(std::string(material->GetShaderKeywords().c_str()), "_EMISSION");
    EXPECT_EQ(material->GetLightmapFlags(), 1u);
    EXPECT_EQ(material->GetCustomRenderQueue(), 3000);
    EXPECT_EQ(material->GetTag(ShaderTagNameToID("RenderType")), ShaderTagNameToID("Transparent"));
    // An empty stored value is an override to the empty text's id.
    EXPECT_EQ(material->GetTag(ShaderTagNameToID("Empty")), ShaderTagNameToID(""));
    const MirelPropertySheet& saved = material->GetSavedProperties();
    ASSERT_EQ(saved.m_Floats.size(), 1u);
    // The first "_Shine" wins over the later 0.25, the same rule as for the tags.
    EXPECT_EQ(saved.m_Floats.at(Id("_Shine")), 0.75f);
    EXPECT_TRUE(saved.m_Colors.empty());
}

TEST_F(MaterialSerializationTest, ARoundTripKeepsEveryStoredField)
{
    Shader* shader = NewShader({{"_Cutoff", kShaderPropertyFloat, {0.5f}}, {"_MainTex", kShaderPropertyTexture, {}}});
    Material* source = NewMaterial(shader);
    source->SetName("Trip");
    source->SetFloat(Id("_Cutoff"), 0.125f);
    source->EnableKeyword("_ALPHATEST_ON");
    source->SetOverrideTag("RenderType", "TransparentCutout");
    source->SetRenderQueue(2450);
    source->SetLightmapFlags(4);
    // Both passes compare the target with the same source; only the origin and the byte order of
    // the bytes differ.
    for (bool swapped : {false, true})
    {
        SCOPED_TRACE(swapped ? "swapped" : "native");
        std::vector<uint8_t> bytes = Written(*source);
        if (swapped)
        {
            // Every stored value is 32-bit or bytes of text: swap the words that are not text.
            StoredBytes big(true);
            big.Head("Trip", shader->GetInstanceID(), "_ALPHATEST_ON", 4, 2450);
            big.Int(1).Text("RenderType").Text("TransparentCutout");
            // Nobody set _MainTex. Building the source with its shader saved the declared texture
            // with no reference, scale 1 and offset 0, and that entry is stored like any other.
            big.Int(1).Text("_MainTex").Reference(0).Float(1.0f).Float(1.0f).Float(0.0f).Float(0.0f);
            big.Int(1).Text("_Cutoff").Float(0.125f);
            big.Int(0);
            bytes = big.data;
        }
        Material* target = NewMaterial(nullptr);
        ASSERT_FALSE(ReadInto(*target, bytes, swapped));
        // Reading fills the stored fields; this step finishes the load before the shader-dependent
        // values are looked at.
        target->InitializeAfterLoad(0);
        EXPECT_STREQ(target->GetName(), "Trip");
        EXPECT_EQ(target->GetShader(), shader);
        EXPECT_EQ(target->GetFloat(Id("_Cutoff")), 0.125f);
        // Only the keyword text is stored, so equal sets mean the set was derived again from
        // "_ALPHATEST_ON".
        EXPECT_EQ(target->PeekSharedMaterialData()->keywords, source->PeekSharedMaterialData()->keywords);
        EXPECT_EQ(target->GetTagMap(), source->GetTagMap());
        EXPECT_EQ(target->GetCustomRenderQueue(), 2450);
        EXPECT_EQ(target->GetLightmapFlags(), 4u);
        EXPECT_EQ(target->GetSavedProperties().m_TexEnvs.size(), 1u);
    }
}

TEST_F(MaterialSerializationTest, TheTypeTreeNamesTheStoredTypesAndVersions)
{
    Material* material = NewMaterial(nullptr);
    const TypeTree tree = ObjectTransferTesting::BuildTree(*material, sizeof(Material));
    const struct
    {
        const char* name;
        const char* type;
    } nodes[] = {
        {"Base", "Material"},
        {"m_Shader", "PPtr<Shader>"},
        {"m_ShaderKeywords", "string"},
        {"m_LightmapFlags", "unsigned int"},
        {"m_CustomRenderQueue", "int"},
        {"stringTagMap", "map"},
        {"m_SavedProperties", "MirelPropertySheet"},
        {"m_TexEnvs", "map"},
        {"m_Texture", "PPtr<Texture>"},
        {"m_Scale", "Vector2f"},
        {"m_Floats", "map"},
        {"m_Colors", "map"},
        {"name", "string"},
    };
    for (const auto& n : nodes)
    {
        const int index = ObjectTransferTesting::FindNode(tree, n.name);
        // Has to stop the test: a negative index turned into size_t below would address far past
        // the tree.
        ASSERT_GE(index, 0) << n.name;
        EXPECT_STREQ(TypeTreeIterator(&tree, size_t(index)).GetType(), n.type) << n.name;
    }
    // Node 0 is the root, "Base".
    EXPECT_EQ(TypeTreeIterator(&tree, 0).GetNode().m_Version, 6);
    // The loop above has already required this node to exist, so the index is not negative here.
    EXPECT_EQ(TypeTreeIterator(&tree, size_t(ObjectTransferTesting::FindNode(tree, "m_SavedProperties"))).GetNode().m_Version, 2);
    const std::string dump = Dump(tree);
    EXPECT_TRUE(Contains(dump, "FastPropertyName")) << dump;
    EXPECT_TRUE(Contains(dump, "ColorRGBA")) << dump;
}

TEST_F(MaterialSerializationTest, AConvertingReadTakesWhatTheTreeHolds)
{
    Material* source = NewMaterial(nullptr);
    source->SetName("Converted");
    source->SetRenderQueue(1000);
    source->SetOverrideTag("RenderType", "Opaque");
    // Neither material has a shader, so the value can reach the target only through the saved map.
    source->GetSavedProperties().m_Floats[Id("_Gloss")] = 0.5f;
    Material* target = NewMaterial(nullptr);
    ObjectTransferTesting::Read(*target, *source, sizeof(Material), true);
    EXPECT_STREQ(target->GetName(), "Converted");
    EXPECT_EQ(target->GetCustomRenderQueue(), 1000);
    EXPECT_EQ(target->GetTagMap(), source->GetTagMap());
    EXPECT_EQ(target->GetSavedProperties().m_Floats.at(Id("_Gloss")), 0.5f);
}

TEST_F(MaterialSerializationTest, AConvertingReadKeepsWhatTheStoredLayoutLacks)
{
    // An older layout: only the name and the queue.
    Material* material = NewMaterial(nullptr);
    // The tag and the float have no counterpart in the old layout and must survive the read, while
    // the queue set below has one and must be overwritten.
    material->SetOverrideTag("RenderType", "Opaque");
    material->GetSavedProperties().m_Floats[Id("_Gloss")] = 0.5f;
    material->SetRenderQueue(1000);
    // Lives on the stack and is not passed to Keep, which would have the fixture destroy it a
    // second time.
    OldLayoutMaterial old(kMemDefault);
    old.SetName("Old");
    ObjectTransferTesting::Read(*material, old, sizeof(old), true);
    EXPECT_STREQ(material->GetName(), "Old");
    EXPECT_EQ(material->GetCustomRenderQueue(), 2999);
    EXPECT_EQ(material->GetTag(ShaderTagNameToID("RenderType")), ShaderTagNameToID("Opaque"));
    EXPECT_EQ(material->GetSavedProperties().m_Floats.at(Id("_Gloss")), 0.5f);
}

TEST_F(MaterialSerializationTest, TruncatedOrLyingBytesAreReportedAndNeverOverrun)
{
    Material* source = NewMaterial(nullptr);
    source->SetOverrideTag("RenderType", "Opaque");
    source->GetSavedProperties().m_Floats[Id("_Gloss")] = 0.5f;
    source->GetSavedProperties().m_TexEnvs[Id("_MainTex")] = MirelTexEnv();
    const std::vector<uint8_t> whole = Written(*source);
    // Collects the messages of all the reads below; the last check looks for the report anywhere
    // among them.
    LogCapture log;
    // Each stored piece is a multiple of four bytes, so the cuts fall between words, from no bytes
    // at all up to one word short. The full length is left out because it reads correctly.
    for (size_t length = 0; length < whole.size(); length += 4)
    {
        SCOPED_TRACE(length);
        // A new target for each cut, as a failed read may leave some fields already filled.
        Material* target = NewMaterial(nullptr);
        EXPECT_TRUE(ReadInto(*target, std::vector<uint8_t>(whole.begin(), whole.begin() + std::ptrdiff_t(length))));
    }
    // A count far past the bytes that remain.
    StoredBytes lying;
    // The float count claims 2147483647 entries while 16 bytes remain: one entry of 12 bytes and
    // the zero count of the colours.
    lying.Head("", 0, "", 5, -1).Int(0).Int(0).Int(0x7FFFFFFF).Text("_A").Float(1.0f).Int(0);
    Material* target = NewMaterial(nullptr);
    EXPECT_TRUE(ReadInto(*target, lying.data));
    // Not even the one complete entry is kept: a count that cannot fit is refused before the map
    // takes anything.
    EXPECT_TRUE(target->GetSavedProperties().m_Floats.empty());
    EXPECT_TRUE(Contains(log.Text(), "is corrupted")) << log.Text();
}
} // namespace
