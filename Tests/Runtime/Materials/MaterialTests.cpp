/*
 * Tests a material at run time across its three layers: the saved property maps, the shared data
 * with its property sheet, state key and flags, and the shader that supplies defaults. Building
 * lays the saved values over the defaults in the sheet, and the setters then keep map and sheet in
 * step for declared properties. Renderers hold references to the shared data, so a write to data
 * in use moves the material to a copy. Two flags carry pending work: kStateDirty for keys to
 * recompute and kPropertiesChanged for values not yet flushed; acquiring the data or flushing
 * clears both. The environment registered here is set up before the first test runs.
 */
#include "Runtime/BaseClasses/Managers/GameManager.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Misc/ColorSpace.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Serialize/InstanceIdRemapTransfer.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Tests/Runtime/Materials/MaterialTestSupport.h"
#include "Tests/Runtime/Serialize/ObjectTransferTesting.h"
#include "Tests/Runtime/Shaders/ShaderTestSupport.h"
#include "Tests/TestSupport/LinearColorSpace.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace MaterialTesting;
using Mirel::Material;

// The one environment of the materials suite.
[[maybe_unused]] testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new MaterialEnvironment);

// The least concrete texture.
class PlainTexture : public Texture
{
public:
    explicit PlainTexture(MemoryLabel label) : Texture(label) {}
    int32_t GetDimension() const override { return kTexDim2D; }
    int32_t GetWidth() const override { return 4; }
    int32_t GetHeight() const override { return 4; }
    // Loading and unloading do nothing, so the texture can be made and destroyed without any
    // device resource.
    void UnloadFromGfx(bool) override {}
    void UploadToGfx() override {}
    bool ExtractImage(ImageBuffer&, int32_t, bool, int32_t) const override { return false; }
};

PlainTexture* MakeTexture()
{
    auto* texture = MIREL_NEW(PlainTexture, kMemTexture, kMemTexture);
    // Construction alone gives no id, and a material saves its textures by instance id, so without
    // this the saved reference could not lead back to the texture.
    Object::AssignNewInstanceId(*texture);
    return texture;
}

// These constants hold only the name's pointer. The name is interned when a tree is made from
// them, after the environment has set up the tables.
const Declared kColor = {"_Color", kShaderPropertyVector, {1.0f, 0.5f, 0.25f, 1.0f}, true};
const Declared kCutoff = {"_Cutoff", kShaderPropertyFloat, {0.5f}};
const Declared kGlossiness = {"_Glossiness", kShaderPropertyFloat, {0.25f}};
const Declared kMainTex = {"_MainTex", kShaderPropertyTexture, {}};

// Looks at the sheet that is drawn with, not at the saved map, so a test can tell the two apart. A
// missing property is reported and gives -1; the check is an EXPECT because ASSERT cannot be used
// in a function that returns a value.
float SheetFloat(const SharedMaterialData& shared, const char* name)
{
    const int32_t index = shared.properties.FindPropertyIndex(kShaderPropertyFloat, Id(name));
    EXPECT_GE(index, 0) << name;
    return index >= 0 ? shared.properties.GetFloat(index) : -1.0f;
}

using MaterialBuildTest = MaterialTest;

TEST_F(MaterialBuildTest, BuildingCompletesTheSavedPropertiesAndOverlaysThemOnTheDefaults)
{
    Shader* shader = NewShader({kColor, kCutoff, kMainTex});
    Material* material = NewMaterial(shader);
    ASSERT_TRUE(material->IsBuilt());
    const MirelPropertySheet& saved = material->GetSavedProperties();
    // Every declared property is saved with its default; the texture companion is not a colour.
    EXPECT_EQ(saved.m_Floats.size(), 1u);
    EXPECT_EQ(saved.m_Colors.size(), 1u);
    ASSERT_EQ(saved.m_TexEnvs.size(), 1u);
    // Nobody set these values: the build copied them from the shader's defaults into the saved
    // maps.
    EXPECT_EQ(saved.m_Floats.at(Id("_Cutoff")), 0.5f);
    EXPECT_EQ(saved.m_Colors.at(Id("_Color")).g, 0.5f);
    const MirelTexEnv& env = saved.m_TexEnvs.at(Id("_MainTex"));
    EXPECT_EQ(env.m_Scale, Vector2f(1.0f, 1.0f));
    EXPECT_EQ(env.m_Offset, Vector2f(0.0f, 0.0f));
    EXPECT_TRUE(env.m_Texture.IsNull());

    // Saved values win over the defaults; a saved id the shader does not declare stays saved only.
    material->GetSavedProperties().m_Floats[Id("_Cutoff")] = 0.75f;
    // Written to the map directly, so the sheet knows nothing of it until the next build.
    material->GetSavedProperties().m_Floats[Id("_NotDeclared")] = 3.0f;
    // Starts again from the shader's defaults and puts the saved values on top: _Cutoff goes from
    // 0.5 to 0.75, while _NotDeclared finds no place in the sheet.
    material->BuildProperties();
    EXPECT_EQ(material->GetFloat(Id("_Cutoff")), 0.75f);
    EXPECT_FALSE(material->HasProperty(Id("_NotDeclared")));
    EXPECT_EQ(material->GetSavedProperties().m_Floats.count(Id("_NotDeclared")), 1u);
}

TEST_F(MaterialBuildTest, AMaterialWhoseShaderHasNoTreeStaysUnbuilt)
{
    // Produced without a tree, unlike the shaders from MakeShader, to stand for a shader that
    // exists but has nothing to build from.
    Shader* shader = Keep(static_cast<Shader*>(ProduceObject(Shader::kClassID, 0, kMemShader, kCreateObjectDefault)));
    ASSERT_EQ(shader->GetRuntimeShader(), nullptr);
    Material* material = NewMaterial(nullptr);
    material->SetShader(shader);
    EXPECT_FALSE(material->IsBuilt());
    // The absence of a build also means that no defaults were added to the saved maps.
    EXPECT_TRUE(material->GetSavedProperties().m_Floats.empty());
}

TEST_F(MaterialBuildTest, AShaderWithFewerPropertiesKeepsTheSavedValuesOfTheOthers)
{
    Shader* full = NewShader({kColor, kCutoff});
    Shader* lean = NewShader({kColor});
    Material* material = NewMaterial(full);
    material->SetFloat(Id("_Cutoff"), 0.9f);
    // The new sheet takes the layout of the lean shader and loses _Cutoff, but the saved map is
    // not trimmed to it.
    material->SetShader(lean);
    EXPECT_FALSE(material->HasProperty(Id("_Cutoff")));
    EXPECT_EQ(material->GetSavedProperties().m_Floats.at(Id("_Cutoff")), 0.9f);
    material->SetShader(full);
    // The 0.9 comes from the saved map again, ahead of the default 0.5.
    EXPECT_EQ(material->GetFloat(Id("_Cutoff")), 0.9f);
}

TEST_F(MaterialBuildTest, SetShaderResetsTheQueueAndDropsOnlyTheRenderTypeOverride)
{
    Shader* shader = NewShader({kCutoff});
    Material* material = NewMaterial(shader);
    material->SetRenderQueue(3000);
    material->SetOverrideTag("RenderType", "Opaque");
    material->SetOverrideTag("Other", "Kept");
    material->SetFloat(Id("_Cutoff"), 0.1f);
    // Assigning the shader the material already has still goes through the full reset.
    material->SetShader(shader);
    // -1 means no override, so the queue is the shader's again.
    EXPECT_EQ(material->GetCustomRenderQueue(), -1);
    EXPECT_EQ(material->GetTag(ShaderTagNameToID("RenderType")), -1);
    EXPECT_EQ(material->GetTag(ShaderTagNameToID("Other")), ShaderTagNameToID("Kept"));
    EXPECT_EQ(material->GetSavedProperties().m_Floats.at(Id("_Cutoff")), 0.1f);
    // SetFloat had marked the values as changed; the rebuild has taken them in and leaves no mark.
    EXPECT_FALSE(material->PeekSharedMaterialData()->HasFlag(SharedMaterialData::kPropertiesChanged));
}

TEST_F(MaterialBuildTest, TagsOverrideByIdAndAnEmptyOrNegativeValueRemoves)
{
    Material* material = NewMaterial(NewShader({}));
    const int32_t name = ShaderTagNameToID("Queue");
    EXPECT_EQ(material->GetTag(name), -1);
    material->SetOverrideTag("Queue", "Transparent");
    EXPECT_EQ(material->GetTag(name), ShaderTagNameToID("Transparent"));
    // Here an empty value removes the override. That differs from reading a stored empty value,
    // which stays as an override to the empty text's id.
    material->SetOverrideTag("Queue", "");
    EXPECT_EQ(material->GetTag(name), -1);
    // The same rule by id: 4 creates an entry, and any negative value, such as -2, erases it
    // again.
    material->SetTag(name, 4);
    material->SetTag(name, -2);
    EXPECT_TRUE(material->GetTagMap().empty());
}

TEST_F(MaterialBuildTest, TheActualQueueIsTheOverrideFromZeroUpAndElseTheShaders)
{
    Material* material = NewMaterial(NewShader({}));
    const struct
    {
        int32_t custom;
        int32_t expected;
    } cases[] = {{-1, 2000}, {-5, 2000}, {0, 0}, {2450, 2450}};
    // Both -1 and -5 fall back to the shader's 2000. Zero is a real override, so the test for one
    // has to be "not negative", not "greater than zero".
    for (const auto& c : cases)
    {
        material->SetRenderQueue(c.custom);
        EXPECT_EQ(material->GetActualRenderQueue(), c.expected) << c.custom;
    }
}

TEST_F(MaterialBuildTest, AShaderThatDoesNotResolveMeansTheErrorShader)
{
    ShaderTesting::BuiltinShaderPlaces builtins;
    // Three passes make the error shader recognizable by its pass count; the other shader here has
    // one.
    Shader& error = builtins.MakeErrorShader(MakeTree({kColor}, 3));
    struct Case
    {
        const char* what;
        bool destroyed;
    };
    for (const Case c : {Case{"none", false}, Case{"destroyed", true}})
    {
        SCOPED_TRACE(c.what);
        Material* material = NewMaterial(nullptr);
        if (c.destroyed)
        {
            // Made with MakeShader and not NewShader because the test destroys it itself, and a
            // kept shader would be destroyed again in TearDown.
            Shader* gone = MakeShader({kCutoff});
            material->SetShader(gone);
            DestroySingleObject(gone);
        }
        EXPECT_EQ(material->GetShader(), &error);
        // ResolveShader answers null where GetShader falls back, which lets callers tell the
        // material's own shader from the substitute.
        EXPECT_EQ(material->ResolveShader(), nullptr);
        EXPECT_EQ(material->GetPassCount(), 3);
        // The build uses the error shader's properties as well, which is how _Color appears on a
        // material that never had it.
        material->BuildProperties();
        EXPECT_TRUE(material->IsBuilt());
        EXPECT_TRUE(material->HasProperty(Id("_Color")));
    }
    // Without "Standard" in the name map the default material draws with the error shader.
    Material* standard = Keep(Material::GetDefaultMaterial());
    EXPECT_EQ(standard->GetShader(), &error);
    EXPECT_EQ(standard->GetHideFlags(), 61u);
    // The default material is destroyed with the test, so the class lets go of it here and starts
    // afresh for later tests.
    Material::CleanupClass();
    Material::InitializeClass();
}

TEST_F(MaterialBuildTest, ReleasingTheShaderDataUnbuildsEveryMaterialUntilItIsUsedAgain)
{
    Material* material = NewMaterial(NewShader({kCutoff}));
    material->SetFloat(Id("_Cutoff"), 0.3f);
    // A second reference, as a renderer would hold it while its draw is queued.
    SharedMaterialData* held = material->AcquireSharedMaterialData();
    Material::ReleaseAllShaderData();
    // A renderer's reference keeps what it queued.
    EXPECT_EQ(SheetFloat(*held, "_Cutoff"), 0.3f);
    held->Release();
    EXPECT_FALSE(material->IsBuilt());
    // These checks use PeekSharedMaterialData, which does not build. They have to come before
    // GetFloat, which does.
    EXPECT_EQ(material->PeekSharedMaterialData()->shader, nullptr);
    EXPECT_EQ(material->PeekSharedMaterialData()->properties.GetPropertyCount(), 0);
    // Builds again on demand; the 0.3 survived in the saved map, though the sheet was emptied.
    EXPECT_EQ(material->GetFloat(Id("_Cutoff")), 0.3f);
}

// --- Shared data ---

using MaterialSharedDataTest = MaterialTest;

TEST_F(MaterialSharedDataTest, ARendererKeepsTheValuesItAcquiredWhileTheMaterialMovesOn)
{
    Material* material = NewMaterial(NewShader({kCutoff}));
    SharedMaterialData* held = material->AcquireSharedMaterialData();
    // One reference is the material's own, the other is the one just acquired.
    EXPECT_EQ(held->GetRefCount(), 2);
    // The data is shared, so the material first takes a copy and drops its reference to the old
    // one. The renderer keeps the block with 0.5, now at a count of 1, and the write lands in the
    // copy.
    material->SetFloat(Id("_Cutoff"), 0.8f);
    EXPECT_NE(material->PeekSharedMaterialData(), held);
    EXPECT_EQ(held->GetRefCount(), 1);
    EXPECT_EQ(SheetFloat(*held, "_Cutoff"), 0.5f);
    EXPECT_EQ(SheetFloat(*material->PeekSharedMaterialData(), "_Cutoff"), 0.8f);
    held->Release();

    // A sole owner writes in place.
    const SharedMaterialData* own = material->PeekSharedMaterialData();
    // With no other holder there is nobody to protect, and copying would be wasted work.
    material->SetFloat(Id("_Cutoff"), 0.7f);
    EXPECT_EQ(material->PeekSharedMaterialData(), own);
}

TEST_F(MaterialSharedDataTest, AcquisitionBuildsCleansTheKeysAndClearsTheChangeFlag)
{
    Material* material = NewMaterial(NewShader({kCutoff}));
    // Marks only the values as changed, since no pass state reads _Cutoff. It is the keyword below
    // that makes the keys dirty.
    material->SetFloat(Id("_Cutoff"), 0.3f);
    material->EnableKeyword("_ALPHATEST_ON");
    ASSERT_TRUE(material->PeekSharedMaterialData()->HasFlag(SharedMaterialData::kStateDirty));
    // Whoever draws from the data needs finished keys, so the pending work is done before the
    // reference is handed out.
    SharedMaterialData* held = material->AcquireSharedMaterialData();
    EXPECT_FALSE(held->HasFlag(SharedMaterialData::kStateDirty));
    EXPECT_FALSE(held->HasFlag(SharedMaterialData::kPropertiesChanged));
    EXPECT_TRUE(held->HasFlag(SharedMaterialData::kBuilt));
    held->Release();
}

TEST_F(MaterialSharedDataTest, TheCopyConstructorTakesEverythingButTheCount)
{
    Material* material = NewMaterial(NewShader({kCutoff}));
    SharedMaterialData& original = material->GetSharedMaterialData();
    // Arbitrary values other than zero, so that a field left out of the copy cannot pass
    // unnoticed.
    original.stateKey = 7;
    original.shadowCasterHash = 9;
    original.keywords.Enable(3);
    original.SetFlag(SharedMaterialData::kStateDirty | SharedMaterialData::kPropertiesChanged);
    // Raises the count to 2. A copy that took the count along would then show 2 and not the 1 of a
    // new object.
    original.AddRef();
    SharedMaterialData* copy = MIREL_NEW(SharedMaterialData, kMemMaterial, original);
    EXPECT_EQ(copy->GetRefCount(), 1);
    EXPECT_EQ(copy->shader, original.shader);
    EXPECT_EQ(copy->stateKey, 7u);
    EXPECT_EQ(copy->shadowCasterHash, 9u);
    EXPECT_EQ(copy->keywords, original.keywords);
    EXPECT_EQ(copy->flags, original.flags);
    EXPECT_EQ(SheetFloat(*copy, "_Cutoff"), 0.5f);
    copy->Release();
    // Balances the AddRef above; the material's own reference remains.
    original.Release();
}

// --- Property access ---

using MaterialPropertyTest = MaterialTest;

TEST_F(MaterialPropertyTest, AWriteToAnUndeclaredIdLivesOnlyUntilTheNextBuild)
{
    Shader* shader = NewShader({kCutoff});
    Material* material = NewMaterial(shader);
    // The property is added to the sheet but not to the saved map, because the shader does not
    // declare it.
    material->SetFloat(Id("_Extra"), 2.5f);
    EXPECT_TRUE(material->HasProperty(Id("_Extra")));
    EXPECT_EQ(material->GetFloat(Id("_Extra")), 2.5f);
    EXPECT_EQ(material->GetSavedProperties().m_Floats.count(Id("_Extra")), 0u);
    // The rebuild follows the shader's layout and has no saved value to bring back, so the
    // property is gone and reads as 0.
    material->SetShader(shader);
    EXPECT_FALSE(material->HasProperty(Id("_Extra")));
    EXPECT_EQ(material->GetFloat(Id("_Extra")), 0.0f);
}

TEST_F(MaterialPropertyTest, MissingPropertiesReadAsNeutralValuesAndAddNothing)
{
    Material* material = NewMaterial(NewShader({}));
    const int32_t missing = Id("_Missing");
    EXPECT_EQ(material->GetFloat(missing), 0.0f);
    const ColorRGBAf color = material->GetColor(missing);
    EXPECT_EQ(color.r + color.g + color.b + color.a, 0.0f);
    EXPECT_EQ(material->GetTexture(missing), nullptr);
    // Scale 1 and offset 0 leave texture coordinates unchanged, so these are the neutral values
    // here and not zeros.
    const ShaderVector4 st = material->GetTextureScaleAndOffset(missing);
    EXPECT_EQ(st.x, 1.0f);
    EXPECT_EQ(st.y, 1.0f);
    EXPECT_EQ(st.z, 0.0f);
    EXPECT_EQ(st.w, 0.0f);
    // Confirms that the reads above did not create the property they asked for.
    EXPECT_FALSE(material->HasProperty(missing));
}

TEST_F(MaterialPropertyTest, TextureScaleAndOffsetGoToTheSavedEntryAndTheSheet)
{
    Material* material = NewMaterial(NewShader({kMainTex}));
    const float scale[2] = {2.0f, 3.0f};
    const float offset[2] = {0.5f, 0.25f};
    material->SetTextureScaleOffset(Id("_MainTex"), scale, offset);
    // A reference into the map, not a copy: the last check of the test sees the later component
    // write through it.
    const MirelTexEnv& env = material->GetSavedProperties().m_TexEnvs.at(Id("_MainTex"));
    EXPECT_EQ(env.m_Scale, Vector2f(2.0f, 3.0f));
    EXPECT_EQ(env.m_Offset, Vector2f(0.5f, 0.25f));
    // Components count through scale x, scale y, offset x and offset y, so 3 changes offset y from
    // 0.25 to 0.125 and leaves the other three.
    material->SetTextureScaleOffsetComponent(Id("_MainTex"), 3, 0.125f);
    const ShaderVector4 st = material->GetTextureScaleAndOffset(Id("_MainTex"));
    EXPECT_EQ(st.x, 2.0f);
    EXPECT_EQ(st.y, 3.0f);
    EXPECT_EQ(st.z, 0.5f);
    EXPECT_EQ(st.w, 0.125f);
    EXPECT_EQ(env.m_Offset.y, 0.125f);
}

TEST_F(MaterialPropertyTest, ATextureOnAMaterialWithoutItsOwnShaderChangesOnlyASavedEntry)
{
    PlainTexture* texture = Keep(MakeTexture());
    Material* material = NewMaterial(nullptr);
    // Only _MainTex has a saved entry. SetTexture may change this one but must not create one for
    // _DetailTex.
    material->GetSavedProperties().m_TexEnvs[Id("_MainTex")] = MirelTexEnv();
    // Counted before the writes, so the comparison below shows that neither call reached the
    // sheet.
    const int32_t sheetBefore = material->GetSharedMaterialData().properties.GetPropertyCount();
    material->SetTexture(Id("_MainTex"), texture);
    material->SetTexture(Id("_DetailTex"), texture);
    EXPECT_EQ(material->GetTexture(Id("_MainTex")), texture);
    EXPECT_EQ(material->GetTexture(Id("_DetailTex")), nullptr);
    EXPECT_EQ(material->GetSavedProperties().m_TexEnvs.size(), 1u);
    EXPECT_EQ(material->GetSharedMaterialData().properties.GetPropertyCount(), sheetBefore);

    // With a shader the sheet takes it too; a destroyed texture reads back as none.
    Material* drawn = NewMaterial(NewShader({kMainTex}));
    drawn->SetTexture(Id("_MainTex"), texture);
    const ShaderPropertySheet& sheet = drawn->GetSharedMaterialData().properties;
    const int32_t index = sheet.FindPropertyIndex(kShaderPropertyTexture, Id("_MainTex"));
    ASSERT_GE(index, 0);
    // The sheet holds the device's texture id, which drawing uses; the saved entry holds a
    // reference to the texture object.
    EXPECT_EQ(sheet.GetTexture(index).textureId, int32_t(texture->GetTextureID()));
    EXPECT_EQ(drawn->GetTexture(Id("_MainTex")), texture);
}

TEST_F(MaterialPropertyTest, AColourIsStoredLinearInTheSheetAndSavedAndReadAsGiven)
{
    struct Case
    {
        const char* space;
        bool linear;
    };
    for (const Case c : {Case{"gamma", false}, Case{"linear", true}})
    {
        SCOPED_TRACE(c.space);
        LinearColorSpace project;
        project.Use(c.linear);
        // Checks that the switch took effect; without it the linear case could pass as a second
        // gamma case.
        ASSERT_EQ(GetActiveColorSpace() == 1, c.linear);
        // Made after the switch, as building puts the default colour into the sheet under the
        // active colour space.
        Material* material = NewMaterial(NewShader({kColor}));
        const float given[4] = {0.5f, 0.25f, 1.0f, 0.5f};
        material->SetVector(Id("_Color"), given);
        const ColorRGBAf saved = material->GetSavedProperties().m_Colors.at(Id("_Color"));
        // The saved value stays as given in both spaces, so the stored asset does not depend on
        // the project's colour space.
        EXPECT_EQ(saved.r, 0.5f);
        const ShaderPropertySheet& sheet = material->GetSharedMaterialData().properties;
        // FindProperty gives an offset into the sheet's data for ReadVectorAt, unlike
        // FindPropertyIndex, whose result counts properties.
        const int32_t offset = sheet.FindProperty(kShaderPropertyVector, Id("_Color"));
        ASSERT_GE(offset, 0);
        const ShaderVector4 stored = sheet.ReadVectorAt(uint32_t(offset));
        if (c.linear)
        {
            // The sRGB curve takes 0.5 to ((0.5 + 0.055) / 1.055) ^ 2.4, about 0.2140, and 0.25 to
            // about 0.0508.
            EXPECT_NEAR(stored.x, 0.2140f, 1e-3f);
            EXPECT_NEAR(stored.y, 0.0508f, 1e-3f);
        }
        else
            EXPECT_EQ(stored.x, 0.5f);
        EXPECT_EQ(stored.w, 0.5f); // alpha is never converted
        const ColorRGBAf read = material->GetColor(Id("_Color"));
        // In linear space the result is 0.5 again and not 0.2140. The small tolerance allows for
        // rounding in the conversion.
        EXPECT_NEAR(read.r, 0.5f, 1e-5f);
        EXPECT_NEAR(read.g, 0.25f, 1e-5f);
        EXPECT_NEAR(read.b, 1.0f, 1e-5f);
    }
}

TEST_F(MaterialPropertyTest, CopyingPropertiesTakesTheOthersLayoutAndKeepsTheOwnShader)
{
    Shader* mine = NewShader({kCutoff});
    Shader* theirs = NewShader({kGlossiness});
    Material* target = NewMaterial(mine);
    Material* source = NewMaterial(theirs);
    source->SetFloat(Id("_Glossiness"), 0.6f);
    source->SetRenderQueue(2500);
    // Copies the sheet as it is, without a rebuild. Until the next build the target therefore has
    // _Glossiness, which its shader does not declare, and lacks _Cutoff, which it does.
    target->CopyPropertiesFromMaterial(*source);
    EXPECT_EQ(target->GetShader(), mine);
    EXPECT_TRUE(target->HasProperty(Id("_Glossiness")));
    EXPECT_FALSE(target->HasProperty(Id("_Cutoff")));
    EXPECT_EQ(target->GetCustomRenderQueue(), 2500);
    // The copied values and the target's own shader have not been matched yet, so the keys must be
    // worked out before drawing.
    EXPECT_TRUE(target->PeekSharedMaterialData()->HasFlag(SharedMaterialData::kStateDirty));
    // The next assignment rebuilds from the copied saved properties.
    target->SetShader(mine);
    // The source had no saved _Cutoff, so the shader's default fills it in.
    EXPECT_EQ(target->GetFloat(Id("_Cutoff")), 0.5f);
    // Kept in the saved map although the rebuilt sheet has no place for it.
    EXPECT_EQ(target->GetSavedProperties().m_Floats.at(Id("_Glossiness")), 0.6f);
}

TEST_F(MaterialPropertyTest, OnlyWritesOfStatePropertiesDirtyTheKeys)
{
    Shader* shader = Keep(MakeShader({kCutoff}, 1, false));
    // MakeShader has no parameter for the depth property, so the first tree is replaced by one
    // whose depth write reads _ZWrite.
    shader->SetRuntimeShader(MakeTree({kCutoff, {"_ZWrite", kShaderPropertyFloat, {1.0f}}}, 1, true, "_ZWrite"));
    ASSERT_EQ(shader->GetRuntimeShader()->GetStatePropertyIds(), std::vector<int32_t>{Id("_ZWrite")});
    Material* material = NewMaterial(shader);
    // The key for a _ZWrite of 1, kept to show that the value 0 leads to another one.
    const uint32_t writing = material->PeekSharedMaterialData()->stateKey;

    // _Cutoff is a value for the programs and not part of any pass state, so the keys remain
    // valid.
    material->SetFloat(Id("_Cutoff"), 0.1f);
    EXPECT_FALSE(material->PeekSharedMaterialData()->HasFlag(SharedMaterialData::kStateDirty));
    material->SetFloat(Id("_ZWrite"), 0.0f);
    EXPECT_TRUE(material->PeekSharedMaterialData()->HasFlag(SharedMaterialData::kStateDirty));

    // Shaders flush changed materials before their trees change: keys clean, flag cleared.
    Material::FlushChangedMaterials();
    const SharedMaterialData& shared = *material->PeekSharedMaterialData();
    EXPECT_FALSE(shared.HasFlag(SharedMaterialData::kStateDirty));
    EXPECT_FALSE(shared.HasFlag(SharedMaterialData::kPropertiesChanged));
    EXPECT_NE(shared.stateKey, writing);
    const Corvan::Pass& pass = *shader->GetRuntimeShader()->GetSubShader(0).GetPass(0);
    // The state key selects the state objects that a pass made for it. This has to stop the test
    // on null, since the next line dereferences the result.
    ASSERT_NE(pass.state.FindStateObjects(int32_t(shared.stateKey)), nullptr);
    // The state made for the new key has read _ZWrite as 0, so depth writing is off.
    EXPECT_FALSE(pass.state.FindStateObjects(int32_t(shared.stateKey))->depth->sourceState.depthWrite);
}

// A store that only counts what it is asked to load.
class CountingStore : public IPersistentObjectStore
{
public:
    // Finds nothing but remembers being asked; the count is how the test sees an attempt to load.
    Object* LoadObject(InstanceID) override
    {
        ++loads;
        return nullptr;
    }
    Object* FindObjectBeingCreated(InstanceID) override { return nullptr; }
    Object* FindObjectFromLoadingThread(InstanceID) override { return nullptr; }
    ClassID GetStoredObjectClassID(InstanceID) override { return -1; }
    void ForgetInstanceID(InstanceID, bool) override {}
    int loads = 0;
};

// Destruction runs under the object mutex, and a load takes the persistent manager's locks, which
// are always taken before that mutex: a shader's destruction flushes the changed materials of
// loaded shaders only. A material of a shader not loaded (here the one being destroyed, a stored
// one) keeps its change for a later flush instead of loading its shader.
TEST_F(MaterialPropertyTest, DestroyingAShaderFlushesChangedMaterialsWithoutLoadingAShader)
{
    CountingStore store;
    IPersistentObjectStore* const previous = GetPersistentObjectStore();
    SetPersistentObjectStore(&store);
    constexpr InstanceID kStoredShaderID = 1000001;
    // Created with a fixed id of its own, as an object from a store would have. It is not kept,
    // because the test destroys it.
    auto* stored = static_cast<Shader*>(ProduceObject(Shader::kClassID, kStoredShaderID, kMemShader, kCreateObjectDefault));
    ASSERT_NE(stored, nullptr);
    stored->SetRuntimeShader(MakeTree({kCutoff}));
    Material* ofStored = NewMaterial(stored);
    Material* ofLoaded = NewMaterial(NewShader({kCutoff}));
    // Leaves a pending change on one material of each shader, which gives the flush two
    // candidates.
    ofStored->SetFloat(Id("_Cutoff"), 0.1f);
    ofLoaded->SetFloat(Id("_Cutoff"), 0.2f);

    DestroySingleObject(stored);
    // The store is a local variable, so the previous one is put back before TearDown destroys the
    // remaining objects.
    SetPersistentObjectStore(previous);
    EXPECT_EQ(store.loads, 0);
    // The change is still pending here, while the material of the loaded shader has been flushed
    // by the same destruction.
    EXPECT_TRUE(ofStored->PeekSharedMaterialData()->HasFlag(SharedMaterialData::kPropertiesChanged));
    EXPECT_FALSE(ofLoaded->PeekSharedMaterialData()->HasFlag(SharedMaterialData::kPropertiesChanged));
}

// --- Keywords ---

TEST_F(MaterialTest, KeywordsChangeTheTextAndDirtyTheKeysOnlyWhenTheyChange)
{
    Material* material = NewMaterial(NewShader({}));
    // Starts from clean keys, so the flag seen below is due to the keywords.
    material->UpdateStateKeys();
    material->EnableKeyword("_NORMALMAP");
    material->EnableKeyword("_EMISSION");
    // The text does not follow the order of enabling: _NORMALMAP was enabled first and stands
    // second.
    EXPECT_EQ(std::string(material->GetShaderKeywords().c_str()), "_EMISSION _NORMALMAP");
    EXPECT_TRUE(material->PeekSharedMaterialData()->HasFlag(SharedMaterialData::kStateDirty));

    material->UpdateStateKeys();
    // Enabling what is enabled and disabling what is not change nothing, so the keys are not
    // computed again for them.
    material->EnableKeyword("_NORMALMAP");
    material->DisableKeyword("_NOT_ENABLED");
    EXPECT_FALSE(material->PeekSharedMaterialData()->HasFlag(SharedMaterialData::kStateDirty));
    EXPECT_EQ(std::string(material->GetShaderKeywords().c_str()), "_EMISSION _NORMALMAP");

    material->DisableKeyword("_EMISSION");
    EXPECT_EQ(std::string(material->GetShaderKeywords().c_str()), "_NORMALMAP");
    // A copy of the current set. Setting an equal set counts as no change, just like the repeated
    // EnableKeyword.
    ShaderKeywordSet same = material->PeekSharedMaterialData()->keywords;
    material->UpdateStateKeys();
    material->SetKeywords(same);
    EXPECT_FALSE(material->PeekSharedMaterialData()->HasFlag(SharedMaterialData::kStateDirty));
}

// --- Passes ---

using MaterialPassTest = MaterialTest;

TEST_F(MaterialPassTest, SetPassAddsTheMaterialsKeywordsForThePassOnlyAndCountsIt)
{
    // Must be runnable: with no programs in the pass there would be no result for SetPass to
    // return.
    Shader* shader = NewShader({kCutoff}, 1, true);
    Material* material = NewMaterial(shader);
    material->EnableKeyword("_ALPHATEST_ON");
    ShaderPassContext context;
    context.keywords.Enable(kShaderKeywordFogLinear);
    // Fog is already on in the context. Comparing with this copy shows that the material's keyword
    // was taken out again and the fog keyword left in.
    const ShaderKeywordSet before = context.keywords;
    const int32_t passesBefore = device.GetFrameStats().setPassCalls;
    // The arguments are the pass, the context and the sub-shader, in that order.
    EXPECT_NE(material->SetPass(0, context, 0), nullptr);
    EXPECT_EQ(context.keywords, before);
    EXPECT_EQ(device.GetFrameStats().setPassCalls, passesBefore + 1);
    // SetPass has recomputed the keys that EnableKeyword made dirty, as it needs them to choose
    // the state.
    EXPECT_FALSE(material->PeekSharedMaterialData()->HasFlag(SharedMaterialData::kStateDirty));
    // Indices outside the shader answer no pass instead of reading past it.
    EXPECT_EQ(material->SetPass(1, context, 0), nullptr);
    // Pass 0 exists, but the shader has a single sub-shader, so index 1 lies outside.
    EXPECT_EQ(material->SetPass(0, context, 1), nullptr);
}

TEST_F(MaterialPassTest, TheScriptsSetPassChecksTheIndexWithItsMessage)
{
    Shader* shader = NewShader({}, 2, true);
    Material* material = NewMaterial(shader);
    material->SetName("Glass");
    // The nearest indices outside the valid range of 0 and 1, one on each side.
    for (int32_t index : {-1, 2})
    {
        // A new capture for each index, so the message of one round cannot satisfy the other.
        LogCapture log;
        const size_t callsBefore = device.calls.size();
        EXPECT_FALSE(material->SetPassFromScript(index));
        EXPECT_TRUE(Contains(log.Text(), "Trying to access pass " + std::to_string(index) +
                                             ", but material 'Glass' subshader (0) has only 2 valid passes."))
            << log.Text();
        // The refusal comes before anything is sent to the device.
        EXPECT_EQ(device.calls.size(), callsBefore);
    }
    EXPECT_TRUE(material->SetPassFromScript(0));
    // The state remembers the material by instance id, while the pass result is a pointer that has
    // to be cleared when the tree behind it goes.
    EXPECT_EQ(GetImmediateModeState().material, material->GetInstanceID());
    EXPECT_NE(GetImmediateModeState().passResult, nullptr);
    // The shader's tree going away forgets the result.
    Material::ReleaseImmediateDrawState(*shader);
    EXPECT_EQ(GetImmediateModeState().passResult, nullptr);
}

TEST_F(MaterialPassTest, APassThatNeedsSoftVegetationRunsOnlyWhereTheQualityLevelHasIt)
{
    Shader* shader = NewShader({}, 1, true);
    // Set on the finished tree, because MakeTree has no parameter for it.
    shader->GetRuntimeShader()->GetActiveSubShader().GetPass(0)->requiresSoftVegetation = true;
    Material* material = NewMaterial(shader);
    const struct
    {
        uint8_t features;
        bool allowed;
    } cases[] = {{0, false}, {1, true}, {0xFF, true}};
    // A pass is allowed when no required bit is missing from the features. The cases together fix
    // the requirement at 1: 1 & ~0 leaves 1 and refuses, while 1 & ~1 and 1 & ~0xFF leave 0 and
    // allow.
    for (const auto& c : cases)
        EXPECT_EQ((GetPassRequirementBits(*shader->GetRuntimeShader()->GetSubShader(0).GetPass(0)) & ~c.features) == 0,
                  c.allowed);
    // No quality settings are loaded here: nothing is refused.
    EXPECT_TRUE(material->SetPassChecked(0));
    // Refused for its index alone, as the shader has one pass.
    EXPECT_FALSE(material->SetPassChecked(1));
}

// --- Copies and defaults ---

using MaterialCopyTest = MaterialTest;

TEST_F(MaterialCopyTest, ACopyTakesNameShaderSavedPropertiesAndSettings)
{
    Shader* shader = NewShader({kCutoff});
    Material* source = NewMaterial(shader);
    source->SetName("Metal");
    source->SetFloat(Id("_Cutoff"), 0.2f);
    source->SetRenderQueue(2100);
    source->SetOverrideTag("RenderType", "TransparentCutout");
    source->EnableKeyword("_ALPHATEST_ON");
    source->SetLightmapFlags(2);
    // A plain copy keeps the name unchanged, in contrast to an instance copy, which adds a suffix.
    Material* copy = Keep(Material::CreateCopy(*source, 0));
    EXPECT_STREQ(copy->GetName(), "Metal");
    EXPECT_EQ(copy->GetShader(), shader);
    EXPECT_EQ(copy->GetFloat(Id("_Cutoff")), 0.2f);
    EXPECT_EQ(copy->GetCustomRenderQueue(), 2100);
    EXPECT_EQ(copy->GetTagMap(), source->GetTagMap());
    EXPECT_EQ(copy->GetShaderKeywords(), source->GetShaderKeywords());
    // The keyword text and the set derived from it are compared separately, since either could be
    // copied without the other.
    EXPECT_EQ(copy->PeekSharedMaterialData()->keywords, source->PeekSharedMaterialData()->keywords);
    EXPECT_EQ(copy->GetLightmapFlags(), 2u);
}

TEST_F(MaterialCopyTest, AnInstanceBelongsToOneRenderer)
{
    Material* shared = NewMaterial(NewShader({kCutoff}));
    shared->SetName("Paint");
    shared->SetFloat(Id("_Cutoff"), 0.4f);
    const InstanceID rendererA = 1001;
    const InstanceID rendererB = 1002;
    LogCapture quiet;
    Material* instance = Keep(Material::CreateInstanceCopy(shared, rendererA, true));
    EXPECT_STREQ(instance->GetName(), "Paint (Instance)");
    EXPECT_EQ(instance->GetInstanceOwner(), rendererA);
    EXPECT_EQ(instance->GetFloat(Id("_Cutoff")), 0.4f);
    // The instance has shared data of its own, so changing it leaves the shared material alone.
    EXPECT_NE(instance->PeekSharedMaterialData(), shared->PeekSharedMaterialData());
    // The owner already has its instance, so the same object comes back. It is not kept again, as
    // that would destroy it twice.
    EXPECT_EQ(Material::CreateInstanceCopy(instance, rendererA, true), instance);
    // Another renderer must not share the first one's instance, so it gets a copy of that
    // instance, and the suffix is added to a name that already has one.
    Material* again = Keep(Material::CreateInstanceCopy(instance, rendererB, true));
    EXPECT_STREQ(again->GetName(), "Paint (Instance) (Instance)");
}

TEST_F(MaterialCopyTest, TheDefaultMaterialsAreHiddenMadeOnceAndForgottenAtCleanUp)
{
    Material* internal = Material::GetInternalDefaultMaterial();
    ASSERT_NE(internal, nullptr);
    EXPECT_EQ(internal->GetHideFlags(), 61u);
    EXPECT_EQ(internal->GetShaderInstanceID(), 0);
    // A second request returns the same object, and the default material below behaves alike.
    EXPECT_EQ(Material::GetInternalDefaultMaterial(), internal);
    Material* standard = Material::GetDefaultMaterial();
    ASSERT_NE(standard, nullptr);
    EXPECT_EQ(standard->GetHideFlags(), 61u);
    EXPECT_EQ(Material::GetDefaultMaterial(), standard);

    // One destroyed behind the class's back is made again, never handed out dangling.
    DestroySingleObject(internal);
    // Compared with null and not with the old pointer, because the new material may be allocated
    // at the same address.
    Material* remade = Keep(Material::GetInternalDefaultMaterial());
    EXPECT_NE(remade, nullptr);
    // Both remaining materials belong to the fixture now. The class forgets them below before
    // TearDown destroys them.
    Keep(standard);
    Material::CleanupClass();
    Material::InitializeClass();
}

// --- CRC and dependencies ---

TEST_F(MaterialTest, TheCrcIsCrc32OfShaderKeywordsAndSavedValuesInIdOrder)
{
    Shader* shader = NewShader({kCutoff, kMainTex});
    Material* material = NewMaterial(shader);
    material->EnableKeyword("_EMISSION");

    // The expected input is 52 bytes: 4 for the shader id, 16 for the keywords, 24 for the texture
    // entry and 8 for the float. The shader declares no colour, so none follows.
    std::vector<uint8_t> bytes;
    const auto append = [&](const void* p, size_t n) {
        bytes.insert(bytes.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
    };
    const int32_t shaderId = shader->GetInstanceID();
    append(&shaderId, 4);
    // Taken as two 64-bit words from the keyword set, not from the keyword text.
    const uint64_t words[2] = {material->PeekSharedMaterialData()->keywords.GetWord(0),
                               material->PeekSharedMaterialData()->keywords.GetWord(1)};
    append(words, 16);
    const int32_t texId = Id("_MainTex");
    // Scale first, then offset. Here they precede the texture id, whereas the stored form puts the
    // texture reference first.
    const float st[4] = {1.0f, 1.0f, 0.0f, 0.0f};
    // A texture slot without a texture counts as instance id 0 and is not skipped.
    const int32_t none = 0;
    append(&texId, 4);
    append(st, 16);
    append(&none, 4);
    const int32_t floatId = Id("_Cutoff");
    const float cutoff = 0.5f;
    append(&floatId, 4);
    append(&cutoff, 4);
    // The whole buffer goes through zlib in one call starting from 0, which equals feeding the
    // parts one after another.
    EXPECT_EQ(material->ComputeCRC(), uint32_t(crc32(0, bytes.data(), uInt(bytes.size()))));

    const uint32_t before = material->ComputeCRC();
    material->SetFloat(Id("_Cutoff"), 0.25f);
    EXPECT_NE(material->ComputeCRC(), before);
}

class RecordingCollector : public GenerateIDFunctor
{
public:
    InstanceID VisitInstanceID(InstanceID instanceID, uint32_t) override
    {
        // Keeps the order of the visits and returns the id unchanged, so using it for a remap
        // alters no reference.
        visited.push_back(instanceID);
        return instanceID;
    }
    std::vector<InstanceID> visited;
};

TEST_F(MaterialTest, DependenciesAreTheShaderAndEverySavedTexture)
{
    Shader* shader = NewShader({kMainTex});
    Material* material = NewMaterial(shader);
    // No objects with these ids exist; collecting goes by id and needs none.
    material->GetSavedProperties().m_TexEnvs[Id("_MainTex")].m_Texture = PPtr<Texture>(-500);
    // The shader does not declare _BumpMap, yet its texture counts, because the saved map decides
    // and not the sheet.
    material->GetSavedProperties().m_TexEnvs[Id("_BumpMap")].m_Texture = PPtr<Texture>(-502);
    RecordingCollector collector;
    material->CollectDependencies(collector);
    // The shader and two textures. It has to hold before the first element is read below.
    ASSERT_EQ(collector.visited.size(), 3u);
    EXPECT_EQ(collector.visited[0], shader->GetInstanceID());

    // The unused-asset collection walks the same references through the remap transfer.
    RecordingCollector walked;
    InstanceIdRemapTransfer transfer(walked, false);
    material->TransferRemapPPtr(transfer);
    // Comparing the vectors requires the same order as well as the same ids.
    EXPECT_EQ(walked.visited, collector.visited);
}

TEST_F(MaterialTest, AllocatedBytesCountTheBuiltSheet)
{
    Material* bare = NewMaterial(nullptr);
    Material* built = NewMaterial(NewShader({kColor, kCutoff, kMainTex}));
    // An unbuilt material counts the object alone.
    EXPECT_EQ(bare->GetAllocatedBytes(), int64_t(sizeof(Material)));
    // The built one adds the sheet object and the sheet's flat data, whose size depends on the
    // declared properties.
    EXPECT_EQ(built->GetAllocatedBytes(),
              int64_t(sizeof(Material) + sizeof(ShaderPropertySheet) + built->GetProperties().FlatSize()));
}
} // namespace
