/*
 * Drives ShaderPropertySheet through its setters, its lookups and its flat byte form, and checks
 * what ends up stored. One global environment brings up the class registry, the message tables and
 * the property names for the whole run, while the fixture holds the per-test state: the colour
 * space and the textures a test made. Tests build their own sheets on the stack and read them in
 * two ways: by property index, which turns colours back to gamma, or by byte offset, which returns
 * the stored value untouched. The later tests pass Flat bytes to ReadFlat, intact, written by hand
 * or damaged on purpose.
 */
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Managers/GameManager.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Image/ImageBuffer.h"
#include "Runtime/Materials/ShaderPropertySheet.h"
#include "Runtime/Misc/ColorSpace.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Player/RegisterAllClasses.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Textures/Texture.h"
#include "Tests/Runtime/Serialize/ObjectTransferTesting.h"
#include "Tests/TestSupport/LinearColorSpace.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Process-wide set-up shared by the tests here. TearDown undoes the steps in the opposite order:
// property names first, then the class callbacks, then the message handler.
class SheetEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RegisterAllClasses();
        InitializeClassRegistry();
        // The handler may already exist, so it is created only when absent. It has to be there
        // before BuildTables, which is called through the pointer without another check.
        if (GetMessageHandler() == nullptr)
            MessageRegistry::Initialize();
        RunClassInitCallbacks();
        GetMessageHandler()->BuildTables();
        InitShaderPropertyNames();
    }
    void TearDown() override
    {
        CleanupShaderPropertyNames();
        RunClassCleanupCallbacks();
        if (GetMessageHandler() != nullptr)
            MessageRegistry::Cleanup();
    }
};
// The initialiser runs during static initialisation, so the environment is registered before main
// starts the tests. GoogleTest takes ownership of the object and deletes it, which is why nothing
// here does; the variable exists just to trigger the call.
[[maybe_unused]] testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new SheetEnvironment);

// A texture of chosen dimension, sizes and texel size.
class SizedTexture : public Texture
{
public:
    explicit SizedTexture(MemoryLabel label) : Texture(label) {}
    int32_t GetDimension() const override { return dimension; }
    TextureId GetUnscaledTextureID() const override { return unscaledID; }
    // The logical size (100 x 50) differs from the GL size (128 x 64) on purpose: a stored
    // texel-size vector then shows which of the two a setter used.
    int32_t GetWidth() const override { return 100; }
    int32_t GetHeight() const override { return 50; }
    int32_t GetGLWidth() const override { return 128; }
    int32_t GetGLHeight() const override { return 64; }
    void UnloadFromGfx(bool) override {}
    void UploadToGfx() override {}
    bool ExtractImage(ImageBuffer&, int32_t, bool, int32_t) const override { return false; }
    // Writes the base class fields directly. The values are independent of the sizes above, so a
    // test has to pass matching ones, such as 1/128 and 1/64, if it wants them consistent.
    void SetTexelSize(float x, float y)
    {
        m_TexelSizeX = x;
        m_TexelSizeY = y;
    }

    int32_t dimension = kTexDim2D;
    TextureId unscaledID = 0;
};

// Each test runs in gamma space unless it asks for linear, and leaves the player settings empty.
class ShaderPropertySheetTest : public testing::Test
{
protected:
    // Runs even when an ASSERT ended the test early, so textures and colour space are restored on
    // failure too. Sheets are locals of the test body and are already gone when the textures they
    // were given are destroyed.
    void TearDown() override
    {
        for (SizedTexture* texture : m_Textures)
            DestroySingleObject(texture);
        UseLinearSpace(false);
    }

    void UseLinearSpace(bool linear) { m_LinearColorSpace.Use(linear); }

    // The fixture owns the returned texture and destroys it in TearDown; a test must not destroy
    // it itself. The instance id is assigned by hand because the object is built directly with
    // MIREL_NEW.
    SizedTexture* MakeTexture(int32_t dimension)
    {
        auto* texture = MIREL_NEW(SizedTexture, kMemTexture, kMemTexture);
        Object::AssignNewInstanceId(*texture);
        texture->dimension = dimension;
        m_Textures.push_back(texture);
        return texture;
    }

    // Lists names in index order, so a comparison checks the grouping by kind and the order within
    // a kind at once. A name held under two kinds appears twice.
    static std::vector<std::string> Names(const ShaderPropertySheet& sheet)
    {
        std::vector<std::string> names;
        for (int32_t i = 0; i < sheet.GetPropertyCount(); ++i)
            names.push_back(FastPropertyName::GetName(sheet.GetPropertyName(i)));
        return names;
    }
    static std::vector<float> Floats(const ShaderVector4& v) { return {v.x, v.y, v.z, v.w}; }
    // Reads the raw stored vector, without the linear-to-gamma conversion GetVector does. A
    // missing property is recorded as a failure and gives an empty vector, so the caller's
    // comparison fails as well instead of reading at offset -1.
    static std::vector<float> StoredVector(const ShaderPropertySheet& sheet, const char* name)
    {
        const int32_t offset = sheet.FindProperty(kShaderPropertyVector, GetPropertyID(name));
        EXPECT_GE(offset, 0) << name;
        return offset < 0 ? std::vector<float>{} : Floats(sheet.ReadVectorAt(uint32_t(offset)));
    }
    // The buffer is sized by FlatSize first, since WriteFlat is handed a bare pointer and no
    // length.
    static std::vector<uint8_t> Flat(const ShaderPropertySheet& sheet)
    {
        std::vector<uint8_t> bytes(sheet.FlatSize());
        sheet.WriteFlat(bytes.data());
        return bytes;
    }

    LinearColorSpace m_LinearColorSpace;
    std::vector<SizedTexture*> m_Textures;
};

TEST_F(ShaderPropertySheetTest, HashCoversContentAndIsZeroWhenEmpty)
{
    ShaderPropertySheet sheet(kMemTempAlloc);
    sheet.ComputeHash();
    EXPECT_EQ(sheet.GetHash(), 0u);
    // With no properties the flat form is six 4-byte kind bounds and the 4-byte hash: 24 + 4 = 28.
    EXPECT_EQ(sheet.FlatSize(), 28u);
    EXPECT_EQ(sheet.GetRefCount(), 1);

    sheet.SetFloat(GetPropertyID("_Gloss"), false, 0.5f);
    EXPECT_EQ(sheet.GetHash(), 0u) << "only ComputeHash writes the hash";
    sheet.ComputeHash();
    const uint32_t first = sheet.GetHash();
    EXPECT_NE(first, 0u);
    sheet.SetFloat(GetPropertyID("_Gloss"), false, 0.25f);
    sheet.ComputeHash();
    EXPECT_NE(sheet.GetHash(), first);
    // Going back to 0.5 must bring back the first hash: it depends on the present content, not on
    // how many writes led there.
    sheet.SetFloat(GetPropertyID("_Gloss"), false, 0.5f);
    sheet.ComputeHash();
    EXPECT_EQ(sheet.GetHash(), first);
}

TEST_F(ShaderPropertySheetTest, KindsKeepTheirRangesAndOffsetsNeverMove)
{
    ShaderPropertySheet sheet(kMemTempAlloc);
    sheet.SetFloat(GetPropertyID("_A"), false, 1);
    sheet.SetMatrix(GetPropertyID("_M"), Matrix4x4f::Identity());
    sheet.SetTextureId(GetPropertyID("_T"), 7, 2);
    sheet.SetBuffer(GetPropertyID("_B"), 9);
    sheet.SetVector(GetPropertyID("_V1"), ShaderVector4{1, 2, 3, 4}, false);
    // Taken while one float and one vector exist. The two setters below insert entries ahead of
    // the matrix and shift its index from 2 to 4, yet its byte offset has to stay the same.
    const int32_t matrixOffset = sheet.FindProperty(kShaderPropertyMatrix, GetPropertyID("_M"));
    sheet.SetVector(GetPropertyID("_V2"), ShaderVector4{5, 6, 7, 8}, false);
    // "_B" already exists as a buffer; setting it as a float adds a second, separate entry in the
    // float range and leaves the buffer's value 9 alone.
    sheet.SetFloat(GetPropertyID("_B"), false, 3);

    EXPECT_EQ(Names(sheet), (std::vector<std::string>{"_A", "_B", "_V1", "_V2", "_M", "_T", "_B"}));
    // Six bounds delimit five kinds: kind k covers the indices from entry k up to, not including,
    // entry k + 1. Floats are 0-1, vectors 2-3, the matrix 4, the texture 5 and the buffer 6.
    const int32_t expectedBounds[] = {0, 2, 4, 5, 6, 7};
    for (int k = 0; k < kShaderPropertyKindCount; ++k)
    {
        EXPECT_EQ(sheet.GetKindBegin(ShaderPropertyKind(k)), expectedBounds[k]) << k;
        EXPECT_EQ(sheet.GetKindEnd(ShaderPropertyKind(k)), expectedBounds[k + 1]) << k;
    }
    // The same id lives once in each kind; lookups scan only their own kind.
    EXPECT_EQ(sheet.FindPropertyIndex(kShaderPropertyFloat, GetPropertyID("_B")), 1);
    EXPECT_EQ(sheet.FindPropertyIndex(kShaderPropertyBuffer, GetPropertyID("_B")), 6);
    // "_A" exists, but as a float, so looking for it among the vectors gives -1. HasProperty below
    // takes no kind.
    EXPECT_EQ(sheet.FindProperty(kShaderPropertyVector, GetPropertyID("_A")), -1);
    EXPECT_TRUE(sheet.HasProperty(GetPropertyID("_T")));
    EXPECT_FALSE(sheet.HasProperty(GetPropertyID("_Nowhere")));
    EXPECT_EQ(sheet.FindProperty(kShaderPropertyMatrix, GetPropertyID("_M")), matrixOffset);
    // Values are appended: 4 + 64 + 28 + 4 + 16 + 16 + 4 bytes, each add exactly its size.
    EXPECT_EQ(sheet.GetValueBufferSize(), 136u);
    EXPECT_EQ(sheet.GetBuffer(6), 9);
    EXPECT_EQ(sheet.GetTexture(5).textureId, 7);
    EXPECT_EQ(Floats(sheet.GetVector(3)), (std::vector<float>{5, 6, 7, 8}));
}

TEST_F(ShaderPropertySheetTest, ColoursAreStoredLinearAndReadBackAsGamma)
{
    // One input with the raw value expected in the sheet and the value GetFloat should give back.
    // The two differ wherever the conversion is not the identity.
    struct Case
    {
        float value;
        float stored;
        float read;
    };
    // The rows cover the branches of the curve: 0.5 takes the sRGB power segment, 2.0 lies above 1
    // and uses a plain 2.2 power, and 0.04 sits just under the sRGB threshold of 0.04045, so it is
    // divided by 12.92. The negative input is stored as a negative number but reads back as 0, so
    // that row does not round-trip.
    const Case cases[] = {
        {0.5f, 0.21404114f, 0.5f},          {1.0f, 1.0f, 1.0f},
        {2.0f, std::pow(2.0f, 2.2f), 2.0f}, {0.04f, 0.04f / 12.92f, 0.04f},
        {-0.5f, -0.5f / 12.92f, 0.0f},      {0.0f, 0.0f, 0.0f},
    };
    UseLinearSpace(true);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        ShaderPropertySheet sheet(kMemTempAlloc);
        const int32_t id = GetPropertyID("_Tint");
        sheet.SetFloat(id, true, c.value);
        // ReadFloatAt takes a byte offset, as FindProperty returns it, while GetFloat on the next
        // line takes a property index. The two are not interchangeable.
        EXPECT_NEAR(sheet.ReadFloatAt(uint32_t(sheet.FindProperty(kShaderPropertyFloat, id))), c.stored, 1e-6f);
        // The tolerance grows with the value above 1, because float rounding through two power
        // functions grows with it: 4e-6 for the 2.0 row.
        EXPECT_NEAR(sheet.GetFloat(0), c.read, 2e-6f * std::max(1.0f, c.read));
        // A plain float next to it is stored as given.
        sheet.SetFloat(GetPropertyID("_Plain"), false, c.value);
        EXPECT_EQ(sheet.GetFloat(1), c.value);
    }
    // Ties the literal used in these tests to the sRGB formula, so the constant is not just a
    // copied result of the code under test.
    EXPECT_EQ(std::pow((0.5f + 0.055f) / 1.055f, 2.4f), 0.21404114f);

    UseLinearSpace(false);
    ShaderPropertySheet gamma(kMemTempAlloc);
    gamma.SetFloat(GetPropertyID("_Tint"), true, 0.5f);
    // The sheet's single float is its first value, so it lies at byte 0. In gamma space the colour
    // flag leaves the number unchanged in both directions.
    EXPECT_EQ(gamma.ReadFloatAt(0), 0.5f);
    EXPECT_EQ(gamma.GetFloat(0), 0.5f);
}

TEST_F(ShaderPropertySheetTest, ColourVectorsConvertRgbAndTheFlagStays)
{
    UseLinearSpace(true);
    const float linearHalf = 0.21404114f;
    ShaderPropertySheet sheet(kMemTempAlloc);
    const int32_t color = GetPropertyID("_Color");
    sheet.SetVector(color, ShaderVector4{0.5f, 0.5f, 1.0f, 0.5f}, true);
    // The three colour channels are converted (1.0 maps to itself), while alpha stays at the 0.5
    // that was passed in.
    EXPECT_EQ(StoredVector(sheet, "_Color"), (std::vector<float>{linearHalf, linearHalf, 1.0f, 0.5f}));
    const ShaderVector4 read = sheet.GetVector(0);
    EXPECT_NEAR(read.x, 0.5f, 1e-6f);
    EXPECT_EQ(read.w, 0.5f);

    // The component form converts whatever it writes, alpha included.
    const float initial[4] = {0, 0, 0, 1};
    // The colour argument is false here, but the property was already created as a colour, so the
    // 0.5 is still stored as 0.21404114. Unlike SetVector, this path converts index 3 too.
    sheet.SetVectorComponent(color, 3, initial, false, 0.5f);
    EXPECT_NEAR(StoredVector(sheet, "_Color")[3], linearHalf, 1e-7f);
    // A new property starts from initialValue, rgb converted.
    const float grey[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    // Component 0 is overwritten with 1.0; y and z come from the converted initial value, and w is
    // the initial 0.5 unconverted, since the component form wrote only x.
    sheet.SetVectorComponent(GetPropertyID("_Rim"), 0, grey, true, 1.0f);
    EXPECT_EQ(StoredVector(sheet, "_Rim"), (std::vector<float>{1.0f, linearHalf, linearHalf, 0.5f}));

    // Set once as a colour, a later plain set still converts.
    const int32_t tint = GetPropertyID("_TintF");
    sheet.SetFloat(tint, true, 1.0f);
    sheet.SetFloat(tint, false, 0.5f);
    EXPECT_NEAR(sheet.ReadFloatAt(uint32_t(sheet.FindProperty(kShaderPropertyFloat, tint))), linearHalf, 1e-7f);
    EXPECT_NE(sheet.GetPropertyFlags(sheet.FindPropertyIndex(kShaderPropertyFloat, tint)) &
                  ShaderPropertySheet::kColorFlag,
              0);
    // The lookups a program reads take the stored, linear value.
    ShaderPropertySource source;
    // GetFloat would give 0.5 for the same property. The sheet goes in as the first argument and
    // is reported as the local source; the flat-form test passes one as the second argument and
    // gets the global source.
    EXPECT_NEAR(GetShaderFloatProperty(&sheet, nullptr, tint, source), linearHalf, 1e-7f);
    EXPECT_EQ(source, kShaderPropertyLocal);
}

TEST_F(ShaderPropertySheetTest, TexturesBringTheirCompanionsFirst)
{
    ShaderPropertySheet sheet(kMemTempAlloc);
    const int32_t mainTex = GetPropertyID("_MainTex");
    // A null texture still creates the whole set, with default values in the companions. They are
    // vectors, and the vector range comes before the texture range, so they take indices 0 to 2
    // and the texture 3.
    sheet.SetTexture(mainTex, nullptr);
    EXPECT_EQ(Names(sheet),
              (std::vector<std::string>{"_MainTex_ST", "_MainTex_TexelSize", "_MainTex_HDR", "_MainTex"}));
    EXPECT_EQ(StoredVector(sheet, "_MainTex_ST"), (std::vector<float>{1, 1, 0, 0}));
    EXPECT_EQ(StoredVector(sheet, "_MainTex_TexelSize"), (std::vector<float>{1, 1, 1, 1}));
    EXPECT_EQ(StoredVector(sheet, "_MainTex_HDR"), (std::vector<float>{1.0f, 0.01f, 0, 0}));
    // The equality also rules out the colour flag: companions hold plain numbers and must not go
    // through the gamma conversion.
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(sheet.GetPropertyFlags(i), ShaderPropertySheet::kCompanionFlag);
    const TexturePropertyValue record = sheet.GetTexture(3);
    EXPECT_EQ(record.textureId, 0);
    EXPECT_EQ(record.declaredDimension, 5);
    EXPECT_EQ(record.defaultTexture, -1);
    // The record refers to its companions by byte offset, not by index. That holds up because
    // offsets stay put while indices shift whenever an earlier entry is inserted.
    EXPECT_EQ(record.scaleOffsetOffset, sheet.FindProperty(kShaderPropertyVector, GetPropertyID("_MainTex_ST")));
    EXPECT_EQ(record.hdrOffset, sheet.FindProperty(kShaderPropertyVector, GetPropertyID("_MainTex_HDR")));

    // By id alone: no companions; a later SetTexture adds texel size and decode values, not "_ST".
    ShaderPropertySheet byId(kMemTempAlloc);
    const int32_t bump = GetPropertyID("_Bump");
    byId.SetTextureId(bump, 12, 2);
    EXPECT_EQ(Names(byId), (std::vector<std::string>{"_Bump"}));
    const TexturePropertyValue bare = byId.GetTexture(0);
    EXPECT_EQ(bare.textureId, 12);
    EXPECT_EQ(bare.scaleOffsetOffset, -1);
    // An offset of -1 means there is no such companion, and GetScaleOffset answers with the
    // default scale of 1 instead of reading the buffer.
    EXPECT_EQ(byId.GetScaleOffset(bare.scaleOffsetOffset).x, 1.0f);
    byId.SetTexture(bump, nullptr);
    EXPECT_EQ(Names(byId), (std::vector<std::string>{"_Bump_TexelSize", "_Bump_HDR", "_Bump"}));
    EXPECT_EQ(byId.GetTexture(2).scaleOffsetOffset, -1);
    EXPECT_EQ(byId.GetTexture(2).textureId, 0);

    // An existing vector of a companion's name is taken over.
    ShaderPropertySheet taken(kMemTempAlloc);
    taken.SetVector(GetPropertyID("_Detail_ST"), ShaderVector4{2, 2, 0, 0}, false);
    taken.SetTexture(GetPropertyID("_Detail"), nullptr);
    EXPECT_EQ(Names(taken), (std::vector<std::string>{"_Detail_ST", "_Detail_TexelSize", "_Detail_HDR", "_Detail"}));
    // The vector keeps its place at index 0, but its flags become those of a companion; no second
    // "_Detail_ST" is added.
    EXPECT_EQ(taken.GetPropertyFlags(0), ShaderPropertySheet::kCompanionFlag);
}

TEST_F(ShaderPropertySheetTest, AssignedTexturesFillSizeAndDecodeValues)
{
    UseLinearSpace(true);
    SizedTexture* texture = MakeTexture(kTexDim2D);
    texture->SetTexelSize(1.0f / 128, 1.0f / 64);
    texture->SetUsageMode(2);
    texture->SetStoredColorSpaceNoDirty(1);
    texture->unscaledID = 901;

    ShaderPropertySheet sheet(kMemTempAlloc);
    const int32_t id = GetPropertyID("_Lightmap");
    sheet.SetTexture(id, texture);
    const TexturePropertyValue record = sheet.GetTexture(sheet.FindPropertyIndex(kShaderPropertyTexture, id));
    EXPECT_EQ(record.textureId, texture->GetTextureID());
    EXPECT_EQ(record.dimension, kTexDim2D);
    // The first pair is the texture's own texel size, the second its GL size. The logical-size
    // call below keeps the first pair and replaces the second with 100 and 50.
    EXPECT_EQ(StoredVector(sheet, "_Lightmap_TexelSize"), (std::vector<float>{1.0f / 128, 1.0f / 64, 128, 64}));
    EXPECT_EQ(StoredVector(sheet, "_Lightmap_HDR"), (std::vector<float>{34.493244f, 2.2f, 0, 0}));

    // The logical-size form: unscaled id and logical size.
    const float scale[2] = {2, 2}, offset[2] = {0.5f, 0};
    // Both pieces of evidence are distinct: the id 901 can only come from GetUnscaledTextureID,
    // and 100 x 50 only from GetWidth and GetHeight.
    sheet.SetTextureAndScaleOffsetLogicalSize(id, texture, scale, offset);
    EXPECT_EQ(sheet.GetTexture(sheet.FindPropertyIndex(kShaderPropertyTexture, id)).textureId, 901);
    EXPECT_EQ(StoredVector(sheet, "_Lightmap_TexelSize"), (std::vector<float>{1.0f / 128, 1.0f / 64, 100, 50}));
    EXPECT_EQ(StoredVector(sheet, "_Lightmap_ST"), (std::vector<float>{2, 2, 0.5f, 0}));

    // In gamma space, or for a linear-encoded texture, the non-linear row.
    texture->SetStoredColorSpaceNoDirty(0);
    // The colour space is still linear here; only the texture's stored colour space changed. The
    // texture has to be assigned again, as the decode values are worked out during SetTexture.
    sheet.SetTexture(id, texture);
    EXPECT_EQ(StoredVector(sheet, "_Lightmap_HDR"), (std::vector<float>{5.0f, 1.0f, 0, 0}));
    // Clearing: texel size and decode values back to their defaults.
    sheet.SetTexture(id, nullptr);
    EXPECT_EQ(StoredVector(sheet, "_Lightmap_TexelSize"), (std::vector<float>{1, 1, 1, 1}));
    EXPECT_EQ(StoredVector(sheet, "_Lightmap_HDR"), (std::vector<float>{1.0f, 0.01f, 0, 0}));

    // Device-id textures of the render loops: "2D", their own sizes; 0 clears.
    sheet.SetTextureWithAuxProperties(GetPropertyID("_CameraDepthTexture"), 55, 640, 480, 1.0f / 640, 1.0f / 480);
    // This index is reused after the next call. That works because setting an existing property
    // inserts nothing; after adding a property of an earlier kind it would have to be looked up
    // again.
    const int32_t depth = sheet.FindPropertyIndex(kShaderPropertyTexture, GetPropertyID("_CameraDepthTexture"));
    EXPECT_EQ(sheet.GetTexture(depth).dimension, 2);
    EXPECT_EQ(StoredVector(sheet, "_CameraDepthTexture_TexelSize"),
              (std::vector<float>{1.0f / 640, 1.0f / 480, 640, 480}));
    // An id of 0 wins over the sizes passed along with it: the 640 x 480 is ignored and the texel
    // size returns to all ones.
    sheet.SetTextureWithAuxProperties(GetPropertyID("_CameraDepthTexture"), 0, 640, 480, 1.0f / 640, 1.0f / 480);
    EXPECT_EQ(StoredVector(sheet, "_CameraDepthTexture_TexelSize"), (std::vector<float>{1, 1, 1, 1}));
    EXPECT_EQ(sheet.GetTexture(depth).textureId, 0);
}

TEST_F(ShaderPropertySheetTest, ScaleAndOffsetSnapOnlyAsPairs)
{
    struct Case
    {
        float scaleOffset[4];
        std::vector<float> stored;
    };
    // Scale snaps to 1 and offset to 0 only when both members of the pair are close. In the first
    // row 1.0000005 becomes 1 because its partner is 1; in the second the partner is 2, so it is
    // kept exactly. The pairs are judged separately: a scale of 3, 3 does not stop the offset from
    // snapping. A difference of 1e-5 is already too large.
    const Case cases[] = {
        {{1.0000005f, 1, 0, 0}, {1, 1, 0, 0}},      {{1.0000005f, 2, 0, 0}, {1.0000005f, 2, 0, 0}},
        {{3, 3, 5e-7f, -5e-7f}, {3, 3, 0, 0}},      {{3, 3, 5e-7f, 0.5f}, {3, 3, 5e-7f, 0.5f}},
        {{1.00001f, 1, 0, 0}, {1.00001f, 1, 0, 0}},
    };
    for (const Case& c : cases)
    {
        ShaderPropertySheet sheet(kMemTempAlloc);
        const int32_t id = GetPropertyID("_MainTex");
        // The array holds scale x, scale y, offset x, offset y, so the offset pair starts two
        // floats in. The sheet is empty here, and the call itself creates "_MainTex_ST".
        sheet.SetTextureScaleOffset(id, c.scaleOffset, c.scaleOffset + 2);
        EXPECT_EQ(StoredVector(sheet, "_MainTex_ST"), c.stored) << c.scaleOffset[0] << " " << c.scaleOffset[2];
    }

    // The component form starts from the current value; on a bare record it makes "_ST".
    ShaderPropertySheet sheet(kMemTempAlloc);
    const int32_t id = GetPropertyID("_Bump");
    sheet.SetTextureId(id, 3, 2);
    // Component 2 is offset x. The record has no scale-offset vector yet, so the other components
    // come from the default 1, 1, 0, 0, and the record must afterwards point at the new vector.
    sheet.SetTextureScaleOffsetComponent(id, 2, 0.25f);
    EXPECT_EQ(StoredVector(sheet, "_Bump_ST"), (std::vector<float>{1, 1, 0.25f, 0}));
    EXPECT_EQ(sheet.GetTexture(sheet.FindPropertyIndex(kShaderPropertyTexture, id)).scaleOffsetOffset,
              sheet.FindProperty(kShaderPropertyVector, GetPropertyID("_Bump_ST")));
}

TEST_F(ShaderPropertySheetTest, MismatchedDimensionsAreReportedAndKept)
{
    ShaderPropertySheet sheet(kMemTempAlloc);
    const int32_t id = GetPropertyID("_Decal");
    // The description gives the declared dimension and the name id of the default texture.
    const TexturePropertyDescription declared2D = {2, GetPropertyID("white")};
    sheet.AddTextureProperty(id, &declared2D);
    SizedTexture* cube = MakeTexture(kTexDimCube);

    LogCapture log;
    sheet.SetTexture(id, cube);
    const std::vector<LogCapture::Print> prints = log.Prints();
    ASSERT_EQ(prints.size(), 1u);
    EXPECT_EQ(prints[0].level, GetPrintLevelForMode(kLogError));
    EXPECT_TRUE(Contains(prints[0].text,
                         "Error assigning cubemap texture to 2D texture property '_Decal': Dimensions must match"))
        << prints[0].text;
    // The mismatch is reported but does not block the assignment: the record holds the cube's id
    // and dimension. The declared default texture survives too.
    const TexturePropertyValue record = sheet.GetTexture(sheet.FindPropertyIndex(kShaderPropertyTexture, id));
    EXPECT_EQ(record.textureId, cube->GetTextureID());
    EXPECT_EQ(record.dimension, kTexDimCube);
    EXPECT_EQ(record.defaultTexture, GetPropertyID("white"));

    log.Clear();
    // Neither clearing the property nor assigning a texture of the declared dimension may print
    // anything.
    sheet.SetTexture(id, nullptr);
    sheet.SetTexture(id, MakeTexture(kTexDim2D));
    EXPECT_TRUE(log.Prints().empty());
    // An undeclared property takes any dimension.
    sheet.SetTexture(GetPropertyID("_Any"), cube);
    EXPECT_TRUE(log.Prints().empty());
}

TEST_F(ShaderPropertySheetTest, FlatFormRoundTripsAsAView)
{
    UseLinearSpace(true);
    ShaderPropertySheet sheet(kMemTempAlloc);
    sheet.SetFloat(GetPropertyID("_Gloss"), true, 0.5f);
    sheet.SetVector(GetPropertyID("_Color"), ShaderVector4{0.25f, 0.5f, 0.75f, 1}, true);
    Matrix4x4f matrix = Matrix4x4f::Identity();
    matrix[12] = 3;
    sheet.SetMatrix(GetPropertyID("_Mat"), matrix);
    sheet.SetTextureId(GetPropertyID("_Tex"), 17, 2);
    sheet.SetTexture(GetPropertyID("_MainTex"), nullptr);
    sheet.SetBuffer(GetPropertyID("_Buf"), 4);
    sheet.ComputeHash();

    const std::vector<uint8_t> bytes = Flat(sheet);
    // Nine properties: 24 header bytes, a 4-byte name and a 4-byte offset each, nine flag bytes
    // padded to 12, then the values and the hash.
    EXPECT_EQ(bytes.size(), 24 + 8 * 9 + 12 + sheet.GetValueBufferSize() + 4);
    ShaderPropertySheet view(kMemTempAlloc);
    // This property must vanish: a successful ReadFlat replaces the content instead of merging
    // into it.
    view.SetFloat(GetPropertyID("_Dropped"), false, 1);
    // The vector is declared before the view and so outlives it, which matters as long as the
    // sheet may still refer to these bytes.
    ASSERT_TRUE(view.ReadFlat(bytes.data(), bytes.size()));
    EXPECT_EQ(view.GetHash(), sheet.GetHash());
    // The first comparison shows the stored hash being taken over; computing it again shows that
    // the content read back gives the same result.
    view.ComputeHash();
    EXPECT_EQ(view.GetHash(), sheet.GetHash());
    EXPECT_EQ(Names(view), Names(sheet));
    EXPECT_FALSE(view.HasProperty(GetPropertyID("_Dropped")));
    EXPECT_EQ(view.GetFloat(0), sheet.GetFloat(0));
    EXPECT_EQ(Floats(view.GetVector(view.FindPropertyIndex(kShaderPropertyVector, GetPropertyID("_Color")))),
              Floats(sheet.GetVector(sheet.FindPropertyIndex(kShaderPropertyVector, GetPropertyID("_Color")))));
    ShaderPropertySource source;
    EXPECT_EQ(GetShaderMatrixProperty(&view, nullptr, GetPropertyID("_Mat"), source)[12], 3.0f);
    EXPECT_EQ(GetShaderTextureProperty(nullptr, &view, GetPropertyID("_Tex"), 2, source), 17);
    EXPECT_EQ(source, kShaderPropertyGlobal);
    EXPECT_EQ(GetShaderBufferProperty(&view, nullptr, GetPropertyID("_Buf"), source), 4);
    EXPECT_EQ(Flat(view), bytes);

    // A change to the view copies first: the viewed bytes stay as written.
    view.SetFloat(GetPropertyID("_Gloss"), false, 0.75f);
    view.SetFloat(GetPropertyID("_New"), false, 2);
    // The original sheet was not changed, so its flat form serves as the reference: a write
    // through the view would show up as a difference in bytes.
    EXPECT_EQ(Flat(sheet), bytes);
    // "_Gloss" already existed and was overwritten in place; only "_New" adds an entry.
    EXPECT_EQ(view.GetPropertyCount(), sheet.GetPropertyCount() + 1);

    // Copies take everything, the hash included.
    ShaderPropertySheet copy(kMemMaterial, sheet);
    EXPECT_EQ(Flat(copy), bytes);
    copy.Clear(true);
    EXPECT_EQ(copy.FlatSize(), 28u);
    copy.CopyFrom(view);
    EXPECT_EQ(copy.GetPropertyCount(), view.GetPropertyCount());
}

// The hash against the published MurmurHash2A run by hand (outside this code base) over a flat
// form written word by word: a float, three companions and the texture naming them.
TEST_F(ShaderPropertySheetTest, HashIsMurmurHash2AOverNamesOffsetsFlagsAndValues)
{
    std::vector<uint8_t> bytes;
    // Appends each value as four bytes in the host's byte order. The expected hash further down
    // belongs to the resulting byte sequence.
    auto words = [&bytes](std::initializer_list<int32_t> values) {
        for (int32_t v : values)
            bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(&v), reinterpret_cast<const uint8_t*>(&v) + 4);
    };
    auto floats = [&bytes](std::initializer_list<float> values) {
        for (float v : values)
            bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(&v), reinterpret_cast<const uint8_t*>(&v) + 4);
    };
    // The bounds say one float, three vectors, no matrix, one texture and no buffer. The names are
    // the literal ids 0 to 4, so the input does not hang on what GetPropertyID would return.
    words({0, 1, 4, 4, 5, 5});
    words({0, 1, 2, 3, 4});
    words({0, 4, 20, 36, 52});
    // Five flag bytes followed by three zero bytes, which bring the values to a multiple of four.
    bytes.insert(bytes.end(), {1, 2, 2, 2, 0, 0, 0, 0});
    floats({0.5f, 1, 1, 0, 0, 1, 1, 1, 1, 1, 0.01f, 0, 0});
    // The texture record: id 9, dimension 2, declared dimension 5, no default texture, then the
    // byte offsets of its three companions, matching the vector offsets above.
    words({9, 2, 5, -1, 4, 20, 36});
    words({0x12345678});

    ShaderPropertySheet sheet(kMemTempAlloc);
    ASSERT_TRUE(sheet.ReadFlat(bytes.data(), bytes.size()));
    EXPECT_EQ(sheet.GetHash(), 0x12345678u) << "the stored hash is taken as it is";
    sheet.ComputeHash();
    EXPECT_EQ(sheet.GetHash(), 0x91469376u);
    EXPECT_EQ(sheet.GetTexture(4).textureId, 9);
    // Of the three companion vectors just the one at offset 20 has a w of 1, so this also checks
    // that the record's offsets were read in the right order.
    EXPECT_EQ(sheet.GetScaleOffset(sheet.GetTexture(4).texelSizeOffset).w, 1.0f);
}

TEST_F(ShaderPropertySheetTest, ReadFlatRefusesBytesThatDoNotHoldTogether)
{
    ShaderPropertySheet sheet(kMemTempAlloc);
    sheet.SetFloat(GetPropertyID("_Gloss"), false, 0.5f);
    sheet.SetTexture(GetPropertyID("_MainTex"), nullptr);
    sheet.ComputeHash();
    const std::vector<uint8_t> good = Flat(sheet);
    // Float at 0; vectors at 4, 20, 36; the texture record at 52 (its companion offsets at 68 ...).
    const size_t count = 5;
    // For five properties the offset table starts at 24 + 20 = 44, the values at 24 + 40 + 8 = 72
    // (five flag bytes padded to 8), and the texture record at 72 + 52 = 124.
    const size_t offsetsAt = 24 + 4 * count;
    const size_t valuesAt = 24 + 8 * count + 8;
    const size_t record = valuesAt + 52;
    constexpr size_t kKeepSize = SIZE_MAX;

    // Each case writes one word (or none) and cuts the bytes to a size (or keeps them).
    struct Case
    {
        const char* what;
        size_t at;
        // The word is written only when the size is kKeepSize and the bytes come from the good
        // sheet; otherwise this and the position are ignored. Rows that leave out the last field
        // get false for it.
        int32_t value;
        size_t size;
        const char* message;
        // The bytes start from an empty sheet's flat form instead, grown to the size.
        bool fromEmpty;
    };
    // The numbers sit close to the limits. 27 is one byte below the smallest form, and 72 holds
    // the tables but not the hash. A count of 15 needs 24 + 120 + 16 + 4 = 164 bytes of the 156
    // present, whereas 14 would just fit. Adding 16 to 0x7ffffff0 overflows a signed 32-bit
    // integer. Offset 5 lies within the 80 value bytes and fails on alignment alone, and a
    // companion at 70 would end at 86.
    const Case cases[] = {
        {"shorter than the header", 0, 0, 27, "shorter than its header"},
        {"no room for the hash", 0, 0, 24 + 40 + 8, "cannot hold"},
        {"first bound not 0", 0, 1, kKeepSize, "out of order"},
        {"bounds fall", 8, 0, kKeepSize, "out of order"},
        {"count past the bytes", 20, 15, kKeepSize, "cannot hold"},
        {"huge count", 20, 0x7fffffff, kKeepSize, "cannot hold"},
        {"value past the end", offsetsAt + 4, 0x7ffffff0, kKeepSize, "value offset"},
        {"texture record off the end", offsetsAt + 16, 80, kKeepSize, "value offset"},
        {"misaligned value", offsetsAt + 4, 5, kKeepSize, "value offset"},
        {"companion past the end", record + 16, 70, kKeepSize, "companion offset"},
        {"negative companion", record + 20, -8, kKeepSize, "companion offset"},
        // A later float would be stored at an odd offset after one stray value byte.
        {"value bytes not whole words", 0, 0, 29, "value bytes", true},
    };
    // The positions above are computed by hand; if the layout changes, the test stops here instead
    // of damaging the wrong words.
    ASSERT_EQ(good.size(), valuesAt + 52 + 28 + 4);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = c.fromEmpty ? Flat(ShaderPropertySheet(kMemTempAlloc)) : good;
        // The extra bytes go in front of the trailing hash, where the values belong. Growing from
        // 28 to 29 leaves a single value byte and no properties.
        if (c.fromEmpty)
            bytes.insert(bytes.end() - 4, c.size - bytes.size(), uint8_t(0));
        else if (c.size == kKeepSize)
            std::memcpy(&bytes[c.at], &c.value, 4);
        else
            bytes.resize(c.size);
        ShaderPropertySheet target(kMemTempAlloc);
        // Known content to check against: a refused ReadFlat must leave the target as it was, with
        // this one float still 7.
        target.SetFloat(GetPropertyID("_Kept"), false, 7);
        LogCapture log;
        EXPECT_FALSE(target.ReadFlat(bytes.data(), bytes.size()));
        EXPECT_TRUE(Contains(log.Text(), c.message)) << log.Text();
        EXPECT_EQ(target.GetPropertyCount(), 1);
        EXPECT_EQ(target.GetFloat(0), 7.0f);
    }
    // Unaligned bytes are refused, not read.
    std::vector<uint8_t> shifted(good.size() + 1);
    // The content is a valid flat form, merely moved by one byte, so the address is the sole
    // reason for refusal.
    std::memcpy(shifted.data() + 1, good.data(), good.size());
    ShaderPropertySheet target(kMemTempAlloc);
    LogCapture log;
    EXPECT_FALSE(target.ReadFlat(shifted.data() + 1, good.size()));
    EXPECT_TRUE(Contains(log.Text(), "aligned"));
}
} // namespace
