/*
 * Covers the components that sit on game objects: an atlas builder component that bakes its
 * sources' materials into an asset, and mesh merge components that read the asset and, by default,
 * the builder's source list. The tests put a builder on a holder object, start a bake or a merge,
 * then compare the references held by the asset, the builder and the merge components. Log lines
 * are counted by level, since one mistake should give one error. The place in the hierarchy
 * matters, as a merge component looks for its builder on its own object and the parent.
 */
#include "Kits/MeshCombining/Components/AtlasBuilderComponent.h"
#include "Kits/MeshCombining/Components/MeshMergeComponents.h"
#include "Kits/MeshCombining/MergeUtil.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/Renderer.h"
#include "ScriptAPI/Graphics/Shader.h"
#include "Tests/Kits/MeshCombining/MeshCombiningTestSupport.h"
#include "Tests/Runtime/Materials/MaterialTestSupport.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace merge_test
{
namespace
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;
using namespace Kits::MeshCombining;

// An atlas builder component over source objects with textured materials of one shader, and
// mesh merge components on its object or below it.
class MergeComponents : public MergeTest
{
protected:
    void SetUp() override
    {
        MergeTest::SetUp();
        SetGfxDevice(&m_Device);
        m_NativeShader = MaterialTesting::MakeShader({{"_Color", kShaderPropertyVector, {1, 1, 1, 1}, true},
                                                      {"_MainTex", kShaderPropertyTexture, {}}});
        m_Shader = Ref<ME::Shader>::FromObject(ObjectToScriptingObject(m_NativeShader));
        m_Holder = MakeGameObject("Builder");
        m_Builder = m_Holder->AddComponent<AtlasBuilderComponent>();
        m_Builder->atlasResult = ME::ScriptableObject::CreateInstance<AtlasResultAsset>();
        // NewMaterial reads m_Shader, so this has to follow the shader's creation.
        m_Builder->targetMaterial = NewMaterial("Target");
    }
    void TearDown() override
    {
        // The base class goes first, while the shader used by the test's materials still exists;
        // the device goes last.
        MergeTest::TearDown();
        DestroySingleObject(m_NativeShader);
        SetGfxDevice(nullptr);
    }

    Ref<ME::Material> NewMaterial(const char* name)
    {
        Ref<ME::Material> material(SR::New<ME::Material>(m_Shader));
        // Log messages name a material by its name and type, as in A (MirelEngine.Material), so
        // the tests need known names.
        material->set_name(System::String::New(name));
        return material;
    }
    // A material showing a 4 × 4 texture of one grey.
    Ref<ME::Material> Textured(const char* name, float grey)
    {
        Ref<ME::Material> material = NewMaterial(name);
        Ref<ME::Texture2D> texture(SR::New<ME::Texture2D>(4, 4, ME::TextureFormat::ARGB32, false));
        MergeUtil::PaintTexture(texture, ME::Color{grey, grey, grey, 1});
        material->SetTexture(System::String::New("_MainTex"), Ref<ME::Texture>(texture.Get()));
        return material;
    }
    Ref<ME::GameObject> SourceWith(const Ref<ME::Material>& material, const char* name)
    {
        Ref<ME::GameObject> object = Source(StripMesh(6), name);
        MergeUtil::ResolveRenderer(object)->set_sharedMaterial(material);
        // Also enters the object in the builder's own list, so this call is all it takes to make a
        // bake source.
        m_Builder->GetSourceObjects()->Add(object);
        return object;
    }
    // The merged material or an input may be null, which the refusal test uses on purpose.
    Ref<TargetMaterialEntry> Entry(const Ref<ME::Material>& merged, std::initializer_list<Ref<ME::Material>> inputs)
    {
        Ref<TargetMaterialEntry> entry(SR::New<TargetMaterialEntry>());
        entry->mergedMaterial = merged;
        for (const Ref<ME::Material>& input : inputs)
            entry->inputMaterials->Add(input);
        return entry;
    }
    void MultiMaterial(std::initializer_list<Ref<TargetMaterialEntry>> entries)
    {
        m_Builder->isMultiMaterial = true;
        m_Builder->targetEntries = AtlasResultAsset::EntryArray::New(int32_t(entries.size()));
        int32_t i = 0;
        for (const Ref<TargetMaterialEntry>& entry : entries)
            (*m_Builder->targetEntries)[i++] = entry;
    }

    // The log since the last call and how many of its lines are errors and warnings.
    struct Logged
    {
        std::string text;
        size_t errors = 0;
        size_t warnings = 0;
    };
    // Empties the log as it reads it. Level 2 counts as a warning, level 3 as neither, and any
    // other level as an error, so an unexpected level shows up as an error too.
    Logged TakeCounted()
    {
        Logged logged;
        for (const LogCapture::Print& print : m_Log.Prints())
        {
            logged.text += print.text;
            logged.errors += print.level == 2 || print.level == 3 ? 0 : 1;
            logged.warnings += print.level == 2 ? 1 : 0;
        }
        m_Log.Clear();
        return logged;
    }
    // Goes with the test's other objects.
    void Own(const Ref<ME::GameObject>& object) { m_Made.push_back(object->EngineObjectGetInstanceID()); }

    MaterialTesting::ProgramDevice m_Device;
    Shader* m_NativeShader = nullptr;
    Ref<ME::Shader> m_Shader;
    Ref<ME::GameObject> m_Holder;
    Ref<AtlasBuilderComponent> m_Builder;
};

TEST_F(MergeComponents, ABakeFillsTheAssetAndHandsItToTheMergeComponentsBelow)
{
    Ref<ME::Material> a = Textured("A", 0.25f);
    Ref<ME::Material> b = Textured("B", 0.75f);
    SourceWith(a, "SourceA");
    SourceWith(b, "SourceB");
    Ref<ME::GameObject> child = MakeGameObject("Child", m_Holder);
    // One component a level below the builder and one on the builder's own object: a bake has to
    // reach both.
    Ref<SingleMeshMergeComponent> below = child->AddComponent<SingleMeshMergeComponent>();
    Ref<SplitMeshMergeComponent> beside = m_Holder->AddComponent<SplitMeshMergeComponent>();
    TakeLog();
    Ref<AtlasBuilderComponent::BuildResultArray> results = m_Builder->BakeAtlases();
    const std::string log = TakeLog();
    ASSERT_FALSE(results.IsNull()) << log;
    ASSERT_EQ(results->GetLength(), 1);
    EXPECT_TRUE(Contains(log, "The atlas bake is finished")) << log;
    const Ref<AtlasResultAsset> asset = m_Builder->atlasResult;
    EXPECT_EQ(asset->buildResults.Get(), results.Get());
    EXPECT_FALSE(asset->isMultiMaterial);
    EXPECT_EQ(asset->targetMaterial.Get(), m_Builder->targetMaterial.Get());
    ASSERT_EQ(asset->bakedMaterials->GetLength(), 2);
    ASSERT_EQ(asset->bakedMaterialRects->GetLength(), 2);
    // The two rectangles are the builder's, in its map's order, and do not overlap.
    const Ref<AtlasResultAsset::RectMap> map = asset->MaterialRectMap();
    for (const Ref<ME::Material>& material : {a, b})
    {
        ME::Rect stored{}, built{};
        ASSERT_TRUE(map->TryGetValue(material, stored));
        // The asset holds materials and rectangles in two arrays of equal length. If their orders
        // differed, a material would get the other's rectangle, which this comparison would show.
        ASSERT_TRUE((*results)[0]->materialRects->TryGetValue(material, built));
        EXPECT_EQ(stored.m_XMin, built.m_XMin);
        EXPECT_EQ(stored.m_YMin, built.m_YMin);
        EXPECT_LT(stored.m_Width, 1.0f);
    }
    EXPECT_EQ(below->get_atlasResult().Get(), asset.Get());
    EXPECT_EQ(beside->get_atlasResult().Get(), asset.Get());
    // The merge component below reads the builder's sources and validates against the same asset.
    EXPECT_EQ(below->GetSourceObjects().Get(), m_Builder->GetSourceObjects().Get());
    TakeLog();
    EXPECT_TRUE(MergeComponentBase::ValidateSources(below, 1, nullptr, MergeValidationLevel::Basic));
    EXPECT_FALSE(Contains(TakeLog(), "different atlas results"));
}

// Each row starts from a valid single-material set-up and changes it or the call so that the bake
// is refused. The asset must not be touched until the whole bake has succeeded, so a refusal has
// to leave what was there before.
TEST_F(MergeComponents, RefusedBakesReturnNullWithOneErrorAndLeaveTheAssetAsItWas)
{
    Ref<ME::Material> a = Textured("A", 0.25f);
    Ref<ME::Material> b = Textured("B", 0.75f);
    Ref<ME::Material> unused = Textured("Unused", 0.5f);
    // The name is what makes this one fail: it is textured like the others, yet the bake takes it
    // for a material that already shows an atlas result.
    Ref<ME::Material> failing = Textured("Broken (atlas result)", 0.5f);
    struct Case
    {
        const char* name;
        // Runs after the common reset and before the log is emptied, so it can override the reset
        // and its own log lines are not counted.
        std::function<void()> arrange;
        bool save;
        const char* error;
    };
    const Case cases[] = {
        {"saving without editor services", [] {}, true, "needs the editor's services"},
        {"no result material", [&] { m_Builder->targetMaterial = nullptr; }, false, "has no result material"},
        {"an empty material slot",
         [&] {
             // A third source with one material slot and nothing in it; the sources with a and b
             // remain valid.
             Ref<ME::GameObject> holed = SourceWith(a, "Holed");
             Ref<ME::Material::MaterialArray> slots = ME::Material::MaterialArray::New(1);
             MergeUtil::ResolveRenderer(holed)->set_sharedMaterials(slots);
         },
         false, "empty material slot"},
        {"multi-material with no entries", [&] { MultiMaterial({}); }, false, "mapped by no result material: A (MirelEngine.Material), B (MirelEngine.Material), "},
        {"a material mapped twice", [&] { MultiMaterial({Entry(NewMaterial("R"), {a, b, a})}); }, false,
         "is mapped twice"},
        {"an entry without result material", [&] { MultiMaterial({Entry(nullptr, {a, b})}); }, false,
         "has no result material"},
        {"an empty source material", [&] { MultiMaterial({Entry(NewMaterial("R"), {a, nullptr})}); }, false,
         "is empty"},
        // The second of three bakes fails: the first one's result is dropped.
        {"the second bake failing",
         [&] {
             // SourceC carries the failing material, so that material is both mapped and in use,
             // and the failure comes from baking R2. R1 has succeeded by then, and its result must
             // not reach the asset. The material unused is mapped without a source, which is no
             // error and leaves the count at one.
             SourceWith(failing, "SourceC");
             MultiMaterial({Entry(NewMaterial("R1"), {a}), Entry(NewMaterial("R2"), {failing}),
                            Entry(NewMaterial("R3"), {b, unused})});
         },
         false, "already uses an atlas result material"},
        // A null entry raises inside the bake, which the guard turns into one error.
        {"a null entry",
         [&] {
             // MultiMaterial makes one good entry first. It is then put into an array of two,
             // whose second slot stays null.
             MultiMaterial({Entry(NewMaterial("R"), {a, b})});
             Ref<AtlasResultAsset::EntryArray> entries = AtlasResultAsset::EntryArray::New(2);
             (*entries)[0] = (*m_Builder->targetEntries)[0];
             m_Builder->targetEntries = entries;
         },
         false, "NullReferenceException"},
    };
    Ref<AtlasResultAsset> asset = m_Builder->atlasResult;
    // An empty array used as a marker: the check is on the reference, so even a new empty array in
    // its place would be noticed.
    Ref<AtlasResultAsset::BuildResultArray> before = AtlasResultAsset::BuildResultArray::New(0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The rows share one builder, so the sources, mode and target of the row before have to be
        // replaced here.
        m_Builder->GetSourceObjects()->Clear();
        m_Builder->isMultiMaterial = false;
        m_Builder->targetMaterial = NewMaterial("Target");
        SourceWith(a, "SourceA");
        SourceWith(b, "SourceB");
        asset->buildResults = before;
        asset->bakedMaterials = nullptr;
        c.arrange();
        TakeLog();
        // A refusal gives null in every row, raised exceptions included: the null entry's
        // exception is caught inside the bake and does not reach the test.
        EXPECT_TRUE(m_Builder->BakeAtlases(nullptr, c.save, nullptr).IsNull());
        const Logged log = TakeCounted();
        EXPECT_TRUE(Contains(log.text, c.error)) << log.text;
        EXPECT_EQ(log.errors, 1u) << log.text;
        EXPECT_EQ(asset->buildResults.Get(), before.Get());
        EXPECT_TRUE(asset->bakedMaterials.IsNull());
    }
}

// Extra is mapped to R2 but no source carries it: that gives a note in the log and no error, and
// the bake covers A and B.
TEST_F(MergeComponents, MappedMaterialsNoSourceUsesAreReportedAndTheBakeGoesOn)
{
    Ref<ME::Material> a = Textured("A", 0.25f);
    Ref<ME::Material> b = Textured("B", 0.75f);
    Ref<ME::Material> extra = Textured("Extra", 0.5f);
    SourceWith(a, "SourceA");
    SourceWith(b, "SourceB");
    Ref<ME::Material> r1 = NewMaterial("R1");
    Ref<ME::Material> r2 = NewMaterial("R2");
    MultiMaterial({Entry(r1, {a}), Entry(r2, {b, extra})});
    Ref<ME::GameObject> child = MakeGameObject("Child", m_Holder);
    Ref<SingleMeshMergeComponent> merger = child->AddComponent<SingleMeshMergeComponent>();
    TakeLog();
    Ref<AtlasBuilderComponent::BuildResultArray> results = m_Builder->BakeAtlases();
    const Logged log = TakeCounted();
    ASSERT_FALSE(results.IsNull()) << log.text;
    EXPECT_EQ(results->GetLength(), 2);
    EXPECT_TRUE(Contains(log.text, "used by no source object: Extra (MirelEngine.Material), \n")) << log.text;
    EXPECT_EQ(log.errors, 0u) << log.text;
    EXPECT_TRUE(m_Builder->atlasResult->isMultiMaterial);
    // The asset shares the builder's entry array rather than copying it, so a later change to an
    // element shows in both.
    EXPECT_EQ(m_Builder->atlasResult->targetEntries.Get(), m_Builder->targetEntries.Get());
    // Each used material is in the asset once, from its own result material's bake.
    ASSERT_EQ(m_Builder->atlasResult->bakedMaterials->GetLength(), 2);
    // A comes from R1's bake and B from R2's, in entry order; Extra is left out.
    EXPECT_EQ((*m_Builder->atlasResult->bakedMaterials)[0].Get(), a.Get());
    EXPECT_EQ((*m_Builder->atlasResult->bakedMaterials)[1].Get(), b.Get());
    EXPECT_EQ(merger->get_atlasResult().Get(), m_Builder->atlasResult.Get());
}

// CopyMaterialSetup takes over shader and texture but resets the tiling: the source's scale of 2
// by 3 and its offset of 0.5, 0.25 become 1 by 1 and 0, 0.
TEST_F(MergeComponents, ResultMaterialsAreSetUpFromAnotherWithTheWholeTexture)
{
    Ref<ME::Material> source = Textured("Source", 0.5f);
    const Ref<System::String> main = System::String::New("_MainTex");
    source->SetTextureScale(main, ME::Vector2{2, 3});
    source->SetTextureOffset(main, ME::Vector2{0.5f, 0.25f});
    // Starts without a shader, so finding m_Shader on it later proves the copy.
    Ref<ME::Material> target(SR::New<ME::Material>(Ref<ME::Shader>()));
    AtlasBuilderComponent::CopyMaterialSetup(target, source);
    EXPECT_EQ(target->get_shader().Get(), m_Shader.Get());
    EXPECT_EQ(target->GetTexture(main).Get(), source->GetTexture(main).Get());
    EXPECT_EQ(target->GetTextureScale(main), (ME::Vector2{1, 1}));
    EXPECT_EQ(target->GetTextureOffset(main), (ME::Vector2{0, 0}));
    TakeLog();
    // A null source gives one warning and leaves the target as the first call set it.
    AtlasBuilderComponent::CopyMaterialSetup(target, nullptr);
    EXPECT_EQ(TakeCounted().warnings, 1u);
    EXPECT_EQ(target->get_shader().Get(), m_Shader.Get());
}

// The hierarchy is holder, child, grandchild, with root apart. The search covers a component's own
// object and its parent, so the grandchild, two levels below the builder, finds none, just as root
// does.
TEST_F(MergeComponents, MergeComponentsFindTheirBuilderOnTheirObjectOrItsParent)
{
    Ref<ME::GameObject> a = SourceWith(m_Material, "A");
    Ref<ME::GameObject> child = MakeGameObject("Child", m_Holder);
    Ref<ME::GameObject> grandChild = MakeGameObject("GrandChild", child);
    Ref<ME::GameObject> root = MakeGameObject("Root");
    Ref<SingleMeshMergeComponent> onChild = child->AddComponent<SingleMeshMergeComponent>();
    Ref<SingleMeshMergeComponent> onGrandChild = grandChild->AddComponent<SingleMeshMergeComponent>();
    Ref<SingleMeshMergeComponent> onRoot = root->AddComponent<SingleMeshMergeComponent>();
    // This is the builder's very list, so a source added through one is seen by the other.
    EXPECT_EQ(onChild->GetSourceObjects().Get(), m_Builder->GetSourceObjects().Get());
    TakeLog();
    for (const Ref<SingleMeshMergeComponent>& lost : {onGrandChild, onRoot})
    {
        // Without a builder the caller gets an empty list, not null, and can count it or loop over
        // it.
        EXPECT_EQ(lost->GetSourceObjects()->Count(), 0);
        EXPECT_EQ(CountOf(TakeLog(), "none is on its object or its parent"), 1u);
    }
    // With its own list it neither looks nor warns, and the list is kept.
    onRoot->useAtlasBuilderSources = false;
    // The next call has to return the same list, or the object added here would be missing from
    // the count.
    onRoot->GetSourceObjects()->Add(a);
    EXPECT_EQ(onRoot->GetSourceObjects()->Count(), 1);
    EXPECT_EQ(TakeLog(), "");

    // Validation: an empty list fails a mesh merge component; a different atlas result than its
    // builder's only warns.
    onChild->set_atlasResult(m_Atlas);
    m_Builder->GetSourceObjects()->Clear();
    // Both problems are reported in one call, yet the empty list is what makes it fail, as the
    // call after the refill shows.
    EXPECT_FALSE(MergeComponentBase::ValidateSources(onChild, 1, nullptr, MergeValidationLevel::Basic));
    std::string log = TakeLog();
    EXPECT_TRUE(Contains(log, "has nothing to merge")) << log;
    EXPECT_TRUE(Contains(log, "different atlas results")) << log;
    m_Builder->GetSourceObjects()->Add(a);
    EXPECT_TRUE(MergeComponentBase::ValidateSources(onChild, 1, nullptr, MergeValidationLevel::Basic));
    const Logged logged = TakeCounted();
    EXPECT_EQ(CountOf(logged.text, "different atlas results"), 1u) << logged.text;
    EXPECT_EQ(logged.errors, 0u) << logged.text;
}

// The split component makes its output object before it forwards the objects, and both components
// write a display name taken from their game object.
TEST_F(MergeComponents, ForwardedMergesNameTheMergerAndOnlyTheSplitOneMakesItsOutputFirst)
{
    // The meshes have 6 and 9 vertices, so a count tells whose vertices a merger holds.
    Ref<ME::GameObject> a = Source(6, "A");
    Ref<ME::GameObject> b = Source(9, "B");
    Ref<ME::GameObject> singleHolder = MakeGameObject("Walls");
    Ref<ME::GameObject> splitHolder = MakeGameObject("Floors");
    Ref<SingleMeshMergeComponent> single = singleHolder->AddComponent<SingleMeshMergeComponent>();
    Ref<SplitMeshMergeComponent> split = splitHolder->AddComponent<SplitMeshMergeComponent>();
    for (const Ref<MeshMergeComponentBase>& component :
         {Ref<MeshMergeComponentBase>(single.Get()), Ref<MeshMergeComponentBase>(split.Get())})
    {
        component->set_atlasResult(m_Atlas);
        component->get_merger()->set_outputMode(MergeOutputMode::MeshOnly);
    }
    EXPECT_TRUE(single->AddAndRemove(Objects({a}), nullptr, false));
    EXPECT_EQ(single->merger->displayName->ToUTF8(), "Walls (merged)");
    EXPECT_TRUE(split->AddAndRemoveByIds(Objects({a, b}), nullptr, false));
    ASSERT_FALSE(split->merger->get_outputObject().IsNull());
    EXPECT_EQ(split->merger->get_outputObject()->get_name()->ToUTF8(), "Merged parts of Floors");
    EXPECT_EQ(split->merger->displayName->ToUTF8(), "Floors (merged)");
    EXPECT_EQ(single->MergedObjectCount(), 1);
    EXPECT_EQ(split->MergedObjectCount(), 2);
    EXPECT_EQ(split->VertexCountOf(b), 9);
    EXPECT_TRUE(single->ContainsObject(a));
    EXPECT_FALSE(single->ContainsObject(b));
    // Cleared to show that WriteMesh sets the name again and does not rely on an earlier add.
    single->merger->displayName = nullptr;
    single->WriteMesh(nullptr);
    EXPECT_EQ(single->merger->displayName->ToUTF8(), "Walls (merged)");
    EXPECT_EQ(single->merger->mergedMesh->get_vertexCount(), 6);
    // The merger made this object, so the fixture does not know it until it is handed over for
    // clean-up.
    Own(split->merger->get_outputObject());

    if (!single->merger->get_outputObject().IsNull())
        Own(single->merger->get_outputObject());

    // No refit without a skinned output: one warning each, and the merger's own refit (which
    // would warn too) is not called.
    TakeLog();
    // The three refits stop at successive checks: the mode writes a mesh alone, then no output
    // object exists, then the object exists but has no skinned renderer. Each ends at its first
    // problem with one warning.
    single->RefitSkinnedBoundsToBones();
    Logged log = TakeCounted();
    EXPECT_EQ(log.warnings, 1u) << log.text;
    EXPECT_TRUE(Contains(log.text, "writes a mesh only")) << log.text;
    Ref<SingleMeshMergeComponent> fresh = MakeGameObject("Fresh")->AddComponent<SingleMeshMergeComponent>();
    fresh->RefitSkinnedBounds();
    log = TakeCounted();
    EXPECT_EQ(log.warnings, 1u) << log.text;
    EXPECT_TRUE(Contains(log.text, "has no output object")) << log.text;
    fresh->EnsureOutputObject();
    Own(fresh->merger->get_outputObject());
    fresh->RefitSkinnedBoundsToObjects();
    log = TakeCounted();
    EXPECT_EQ(log.warnings, 1u) << log.text;
    EXPECT_TRUE(Contains(log.text, "has no skinned renderer")) << log.text;

    // Showing and hiding the source renderers skips missing objects.
    single->useAtlasBuilderSources = false;
    single->GetSourceObjects()->Add(a);
    // A missing object behind a valid one, which both calls have to pass over without raising.
    single->GetSourceObjects()->Add(nullptr);
    single->ShowSourceRenderers(false);
    EXPECT_FALSE(MergeUtil::ResolveRenderer(a)->get_enabled());
    single->ShowSourceRenderers(true);
    EXPECT_TRUE(MergeUtil::ResolveRenderer(a)->get_enabled());
}

} // namespace
} // namespace merge_test
