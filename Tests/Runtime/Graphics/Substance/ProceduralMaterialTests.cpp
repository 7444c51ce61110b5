/*
 * Registers the two procedural classes with the engine's class table and then tests the material
 * on its own: its stored form, animated time, setting inputs, rebinding, cloning and freezing. The
 * fixture installs a package resolver and a recording texture device but no generation system, so
 * a request is not carried out and stays visible in the pending count. Objects are created through
 * the class registry and found again by instance ID, the way the material finds its textures. A
 * material's package, textures and behaviour have to be in place before InitializeAfterLoad or a
 * rebind, which derive the runtime data from them.
 */
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Graphics/ProceduralMaterial.h"
#include "Runtime/Graphics/Substance/ProceduralTexture.h"
#include "Runtime/Serialize/TypeTrees/TypeTree.h"
#include "Tests/Runtime/Textures/TextureKindsSupport.h"
#include "Tests/TestSupport/EngineClassesEnvironment.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace
{
Object* ProduceProceduralMaterial(MemoryLabel label, ObjectCreationMode)
{
    return MIREL_NEW(ProceduralMaterial, label, label);
}
Object* ProduceProceduralTexture(MemoryLabel label, ObjectCreationMode)
{
    return MIREL_NEW(ProceduralTexture, label, label);
}

// The player registers neither procedural class; this program does.
void RegisterProceduralClasses()
{
    // The record names the base class, the instance size and the factory. ProduceObject needs it
    // to create the class by ID, as the fixture's Make does.
    AddClassRecord(ProceduralMaterial::kClassID, Mirel::Material::kClassID, "ProceduralMaterial",
                   int32_t(sizeof(ProceduralMaterial)), &ProduceProceduralMaterial, false);
}
void RegisterProceduralTextureClass()
{
    AddClassRecord(ProceduralTexture::kClassID, Texture::kClassID, "ProceduralTexture",
                   int32_t(sizeof(ProceduralTexture)), &ProduceProceduralTexture, false);
}

// Adds both registrations to those the base environment sets up, so the classes exist before the
// first test runs.
class ProceduralClassesEnvironment : public EngineClassesEnvironment
{
    void AddClasses() override
    {
        AddClassRegistration(ProceduralMaterial::kClassID, &RegisterProceduralClasses, nullptr, nullptr, nullptr);
        AddClassRegistration(ProceduralTexture::kClassID, &RegisterProceduralTextureClass, nullptr, nullptr, nullptr);
    }
};
// The variable exists only for its initialiser, which registers the environment before main starts
// the tests. GoogleTest takes ownership of the object, so it is not deleted here.
[[maybe_unused]] testing::Environment* const s_Environment =
        testing::AddGlobalTestEnvironment(new ProceduralClassesEnvironment);

SubstancePackageData* s_Package = nullptr;
constexpr InstanceID kPackageID = 777;

SubstancePackageData* ResolvePackage(InstanceID id)
{
    if (id != kPackageID || s_Package == nullptr)
        return nullptr;
    // The caller receives a reference of its own; the one the fixture holds is released separately
    // in TearDown.
    s_Package->AddReference();
    return s_Package;
}

// Flags and value are left at their defaults, so a test sets only what it is about.
SubstanceInput MakeInput(const char* name, const char* label, int32_t internalType)
{
    SubstanceInput input;
    input.name = name;
    input.label = label;
    input.internalType = internalType;
    return input;
}

class ProceduralMaterialTest : public testing::Test
{
protected:
    void SetUp() override
    {
        scope.Caps().maxTextureSize = 256;
        s_Package = new SubstancePackageData;
        SetSubstancePackageResolver(&ResolvePackage);
        material = Make<ProceduralMaterial>();
        material->SetName("Bricks");
    }
    void TearDown() override
    {
        for (Object* object : objects)
            if (FindObjectInInstanceIDMap(object->GetInstanceID()) == object)
                DestroySingleObject(object);
        // The resolver goes before the package is released, because it returns that pointer to
        // whoever asks.
        SetSubstancePackageResolver(nullptr);
        SubstancePackageData::Release(s_Package);
        s_Package = nullptr;
    }
    template <class T>
    T* Make()
    {
        auto* object = static_cast<T*>(ProduceObject(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        objects.push_back(object);
        return object;
    }
    // Appends to whatever the material member points at now, so a test that replaces the material
    // gets its outputs on the new one. The texture is initialised before it is listed, and its UID
    // carries the graph UID in both halves.
    ProceduralTexture* AddOutput(uint32_t graphUid, int32_t type)
    {
        auto* texture = Make<ProceduralTexture>();
        texture->GetOutputDesc().m_SubstanceTextureUID = uint64_t(graphUid) << 32 | graphUid;
        texture->GetOutputDesc().Type = type;
        texture->InitializeAfterLoad(0);
        material->GetTextures().push_back(PPtr<ProceduralTexture>(texture->GetInstanceID()));
        return texture;
    }

    UploadRecordingDevice device;
    TextureDeviceScope scope{device};
    ProceduralMaterial* material = nullptr;
    std::vector<Object*> objects;
};
} // namespace

TEST_F(ProceduralMaterialTest, StoredFormRoundTripsAndReadsResetTheLoadFlags)
{
    material->SetSize(64, 32);
    // One flag that is stored and one that only marks a change since loading; the checks below
    // show the first surviving and the second dropped.
    material->GetData().m_Flags = kProceduralReadable | kProceduralInputsChangedSinceLoad;
    material->GetData().m_LoadingBehavior = kProceduralCache;
    SubstanceInput input = MakeInput("$randomseed", "Seed", 4);
    input.alteredTexturesUID = {9, 3};
    // The hint mark is not kept across a write and read, while the clamp setting is. Reading then
    // adds the dirty mark, so the input is pushed the next time the outputs are computed.
    input.flags = kSubstanceInputHintNext | kSubstanceInputClamp;
    input.enumValues.push_back({2, "two"});
    material->GetData().m_Inputs.push_back(input);

    const dynamic_array<uint8_t> bytes = WriteStored(*material);
    // Writing clears the change mark in memory too.
    EXPECT_EQ(material->GetData().m_Flags, uint32_t(kProceduralReadable));

    auto* read = Make<ProceduralMaterial>();
    // The reader has a different name, so finding Bricks as the prototype name proves that it came
    // from the stored data and not from the object being read.
    read->SetName("Stones");
    ASSERT_TRUE(ReadStored(*read, bytes, 0));
    EXPECT_EQ(read->GetWidth(), 64);
    EXPECT_EQ(read->GetHeight(), 32);
    EXPECT_EQ(read->GetData().m_LoadingBehavior, kProceduralCache);
    EXPECT_EQ(read->GetData().m_Flags, uint32_t(kProceduralReadable | kProceduralAllInputsDirty));
    // The prototype name stored empty became the writer's name.
    EXPECT_EQ(std::string(read->GetData().m_PrototypeName.c_str()), "Bricks");
    ASSERT_EQ(read->GetData().m_Inputs.size(), 1u);
    const SubstanceInput& back = read->GetData().m_Inputs[0];
    EXPECT_EQ(back.alteredTexturesUID, (std::set<uint32_t>{3, 9}));
    EXPECT_EQ(back.flags, uint32_t(kSubstanceInputClamp | kSubstanceInputDirty));
    ASSERT_EQ(back.enumValues.size(), 1u);
    EXPECT_EQ(std::string(back.enumValues[0].text.c_str()), "two");
}

TEST_F(ProceduralMaterialTest, OlderDataGivesOneSizeBothEdgesAndTheGenerateFlagItsBehaviour)
{
    material->GetData().m_Flags = kProceduralGenerateAtLoad;
    material->SetSize(10, 3);
    const dynamic_array<uint8_t> bytes = WriteStored(*material);
    // The same bytes as older data describes them: one size, no mipmap choice, no behaviour.
    TypeTree tree;
    BuildTree(*material, tree);
    // Only the names of the nodes change, not their types or order, so the reader still steps over
    // the same bytes. Fields with unknown names are skipped: the stored height of 3 is lost, and
    // the single size of 10 fills both edges.
    tree.SetName(tree.FindByPath(tree.Root(), "m_Width"), "m_MaximumSize");
    tree.SetName(tree.FindByPath(tree.Root(), "m_Height"), "m_Unknown");
    tree.SetName(tree.FindByPath(tree.Root(), "m_GenerateMipmaps"), "m_Unknown2");
    tree.SetName(tree.FindByPath(tree.Root(), "m_LoadingBehavior"), "m_Unknown3");

    auto* read = Make<ProceduralMaterial>();
    // Both edges start at values other than 10, so the checks cannot pass on what was there
    // before.
    read->SetSize(1, 2);
    ASSERT_TRUE(ReadStored(*read, bytes, 2, &tree));
    EXPECT_EQ(read->GetWidth(), 10);
    EXPECT_EQ(read->GetHeight(), 10);
    EXPECT_TRUE(read->GetGenerateMipmaps());
    EXPECT_EQ(read->GetData().m_LoadingBehavior, kProceduralGenerate);
    // The old generate flag has been turned into the behaviour and is gone from the flags; only
    // the dirty mark set by reading remains.
    EXPECT_EQ(read->GetData().m_Flags, uint32_t(kProceduralAllInputsDirty));
}

TEST_F(ProceduralMaterialTest, AnimatedTimeFollowsTheUpdateRate)
{
    material->GetData().m_Inputs.push_back(MakeInput("$time", "Time", 0));
    struct Case
    {
        int32_t rate;
        float time;
        bool updates;
    };
    // After an update at 1.000.
    const Case cases[] = {{42, 1.000f, false}, {42, 1.030f, false}, {42, 1.043f, true},
                          {42, 0.5f, true},    {0, 1.043f, false},  {0, 0.5f, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.rate) + " " + std::to_string(c.time));
        // The cases share one material, so each first restores the rate and goes back to 0. The
        // step to 1.0 is then a full second and must update, whatever the case before left behind.
        material->SetAnimationUpdateRate(42);
        material->UpdateAnimatedTime(0.0f);
        ASSERT_TRUE(material->UpdateAnimatedTime(1.0f));
        material->SetAnimationUpdateRate(c.rate);
        // Each accepted update adds a request and no system takes them away, so the count grows
        // over the cases and only the difference is checked.
        const int32_t pending = material->GetPendingGenerations();
        EXPECT_EQ(material->UpdateAnimatedTime(c.time), c.updates);
        EXPECT_EQ(material->GetLastAnimatedTime(), c.updates ? c.time : 1.0f);
        EXPECT_EQ(material->GetData().m_Inputs[0].value.scalar[0], c.updates ? c.time : 1.0f);
        EXPECT_EQ(material->GetPendingGenerations(), pending + (c.updates ? 1 : 0));
    }
}

TEST_F(ProceduralMaterialTest, BakeAndDiscardRefusesInputChangesAndRebuildsInPlayMode)
{
    SubstanceInput input = MakeInput("brick_size", "Brick size", 0);
    material->GetData().m_Inputs.push_back(input);
    material->GetData().m_LoadingBehavior = kProceduralBakeAndDiscard;
    SubstanceValueRequest value;
    value.scalar[0] = 5.0f;
    {
        LogCapture log;
        material->SetInputValueByName("brick_size", value);
        EXPECT_TRUE(log.Text().find("ProceduralMaterial Bricks is in 'BakeAndDiscard' mode and its inputs cannot be set.") != std::string::npos);
    }
    // In this mode a rebuild is refused as well: no request is counted, and the input still holds
    // its default 0.
    material->RebuildTextures();
    EXPECT_EQ(material->GetData().m_Inputs[0].value.scalar[0], 0.0f);
    EXPECT_EQ(material->GetPendingGenerations(), 0);

    // Any other behaviour sets by name, else by label; an unusable material ignores it.
    material->GetData().m_LoadingBehavior = kProceduralGenerate;
    // No input is named "Brick size", so the search falls through to the labels.
    material->SetInputValueByName("Brick size", value);
    EXPECT_EQ(material->GetData().m_Inputs[0].value.scalar[0], 5.0f);
    material->GetData().m_Flags |= kProceduralUnusable;
    value.scalar[0] = 7.0f;
    material->SetInputValueByName("brick_size", value);
    EXPECT_EQ(material->GetData().m_Inputs[0].value.scalar[0], 5.0f);
}

TEST_F(ProceduralMaterialTest, RebindMarksWhatIsMissingUnusable)
{
    struct Case
    {
        const char* what;
        bool textures;
        bool package;
        bool textureGone;
        int32_t behavior;
        bool unusable;
    };
    // A missing package is acceptable only for the baked and discarded behaviour, which does not
    // generate. A missing texture makes the material unusable even when another one is present.
    const Case cases[] = {{"complete", true, true, false, kProceduralGenerate, false},
                          {"no textures", false, true, false, kProceduralGenerate, true},
                          {"no package", true, false, false, kProceduralGenerate, true},
                          {"no package, baked and discarded", true, false, false, kProceduralBakeAndDiscard, false},
                          {"a texture gone", true, true, true, kProceduralGenerate, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Every case gets a new material, since the unusable flag and the bound outputs of one
        // case would affect the next.
        material = Make<ProceduralMaterial>();
        material->GetData().m_LoadingBehavior = c.behavior;
        material->GetPackage().SetInstanceID(c.package ? kPackageID : 0);
        if (c.textures)
        {
            AddOutput(5, 1);
            if (c.textureGone)
                material->GetTextures().push_back(PPtr<ProceduralTexture>(123456));
        }
        material->InitializeAfterLoad(0);
        EXPECT_EQ(material->GetData().HasFlag(kProceduralUnusable), c.unusable);
        if (!c.unusable)
        {
            // An accepted material without a package keeps a null packageData, so code that uses
            // it has to allow for the baked case.
            EXPECT_EQ(material->GetData().packageData, c.package ? s_Package : nullptr);
            ASSERT_EQ(material->GetData().outputs.size(), 1u);
            EXPECT_EQ(material->GetData().outputs[0].GetGraphUid(), 5u);
            auto* texture = static_cast<ProceduralTexture*>(
                    FindObjectInInstanceIDMap(material->GetTextures()[0].GetInstanceID()));
            EXPECT_EQ(texture->GetSubstanceMaterialID(), material->GetInstanceID());
            // Generating at load without a system leaves one request pending; baking does not generate.
            EXPECT_EQ(material->GetPendingGenerations(), c.behavior == kProceduralBakeAndDiscard ? 0 : 1);
        }
        if (c.textureGone)
        {
            // The reference that leads to no object is cleared in the list rather than removed, so
            // the entries keep their positions.
            EXPECT_TRUE(material->GetTextures()[1].IsNull());
        }
    }
}

TEST_F(ProceduralMaterialTest, AlphaSourcesTakeTheGraphUidOfTheirOutput)
{
    material->GetPackage().SetInstanceID(kPackageID);
    AddOutput(11, 1);
    ProceduralTexture* withAlpha = AddOutput(22, 2);
    // Set before the rebind, because the rebind fills the material's outputs from the texture
    // descriptions and FixAlphaSourceUIDs then works on those outputs.
    withAlpha->GetOutputDesc().AlphaSource = 1;
    material->RebindSubstanceObjects();
    material->FixAlphaSourceUIDs();
    // The graph UID is read from the upper 32 bits. The first output names no alpha source, so its
    // UID stays 0.
    EXPECT_EQ(material->GetData().outputs[1].m_AlphaSourceUID >> 32, 11u);
    EXPECT_EQ(material->GetData().outputs[0].m_AlphaSourceUID, 0u);
}

TEST_F(ProceduralMaterialTest, ClonesShareTexturesUntilTheirFirstRebuild)
{
    material->GetPackage().SetInstanceID(kPackageID);
    ProceduralTexture* texture = AddOutput(5, 1);
    material->GetData().m_Flags = kProceduralConstantSizeAndSeed | kProceduralReadable;
    material->GetData().m_Inputs.push_back(MakeInput("$outputsize", "Size", 8));
    material->InitializeAfterLoad(0);

    auto* clone = dynamic_cast<ProceduralMaterial*>(
            Mirel::Material::CreateInstanceCopy(material, 4242, true));
    ASSERT_NE(clone, nullptr);
    objects.push_back(clone);
    // The clone keeps the readable flag but not the constant size and seed flag. It gains two
    // marks: that it still uses the original's textures, and that its linked data is shared.
    EXPECT_EQ(clone->GetData().m_Flags, uint32_t(kProceduralReadable | kProceduralCloneNeedsOwnTextures |
                                                 kProceduralSharedLinkedData));
    EXPECT_EQ(clone->GetTextures()[0].GetInstanceID(), texture->GetInstanceID());
    EXPECT_EQ(clone->GetData().packageData, s_Package);
    EXPECT_EQ(clone->GetData().m_Inputs.size(), 1u);

    clone->RebuildTextures();
    EXPECT_FALSE(clone->GetData().HasFlag(kProceduralCloneNeedsOwnTextures));
    // The rebuild replaced the shared texture, so the ID is read again from the clone. The new
    // texture is added to the fixture's list because Make did not create it.
    const InstanceID own = clone->GetTextures()[0].GetInstanceID();
    ASSERT_NE(own, texture->GetInstanceID());
    auto* ownTexture = static_cast<ProceduralTexture*>(FindObjectInInstanceIDMap(own));
    ASSERT_NE(ownTexture, nullptr);
    objects.push_back(ownTexture);
    EXPECT_EQ(ownTexture->GetSubstanceMaterialID(), clone->GetInstanceID());
    EXPECT_NE(ownTexture->GetOutputDesc().runtimeFlags & SubstanceOutputDesc::kBindAtNextUpload, 0u);
    // The texture list and the runtime outputs must name the same texture; otherwise a result for
    // the clone would go to the original's texture.
    EXPECT_EQ(clone->GetData().outputs[0].textureInstanceID, own);
    EXPECT_EQ(clone->GetPendingGenerations(), 1);
}

TEST_F(ProceduralMaterialTest, FrozenMaterialsRefuseQueueing)
{
    material->GetData().m_Flags = kProceduralFrozen;
    LogCapture log;
    // The argument is used only in the message, where it names the refused call, so each caller
    // passes its own method name.
    EXPECT_FALSE(material->CheckNotFrozen("QueueSubstance"));
    EXPECT_TRUE(log.Text().find("ProceduralMaterial Bricks has been frozen with FreezeAndReleaseSourceData() and "
                             "QueueSubstance() cannot be used anymore.") != std::string::npos);
    material->GetData().m_Flags = 0;
    EXPECT_TRUE(material->CheckNotFrozen("QueueSubstance"));
}
