/*
 * Follows an animated renderer property from its path string to the material value it changes. A
 * path is parsed into a 32-bit attribute, binding swaps the name hash in it for a property ID, and
 * reads and writes then use that ID on a property sheet or the renderer's materials. The early
 * tests call the parsing and value functions directly; the later ones go through the two binding
 * classes on a produced renderer. Module pointers and registered bindings are global, so tests
 * that set them also clear them.
 */
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/Camera/Renderers/RendererAnimationBinding.h"
#include "Runtime/Modules/IEnlighten.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ShaderPropertySheet.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Tests/Runtime/Camera/Renderers/RendererComponentTestSupport.h"
#include "Tests/Runtime/Camera/Renderers/RendererTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using Mirel::Material;
using RendererTesting::TestDrawable;
using RendererTesting::TestRenderer;
using namespace RendererAnimation;

namespace
{
TEST(RendererAnimationPaths, SlotPathsBindTheNumberAfterTheBracket)
{
    struct Case
    {
        const char* path;
        bool bound;
        uint32_t slot;
    };
    // The number is read as a signed int and stored unsigned, so -2 binds as 4294967294, while -1
    // is refused. Of the values outside int, 4294967298 is 2^32 + 2 and would turn into slot 2 if
    // it were cut to 32 bits.
    const Case cases[] = {
        {"m_Materials.Array.data[0]", true, 0},
        {"m_Materials.Array.data[2]", true, 2},
        {"m_Materials.Array.data[2147483647]", true, 2147483647u},
        {"m_Materials.Array.data[-2]", true, uint32_t(-2)},
        {"m_Materials.Array.data[-1]", false, 0},
        // Outside int: fails as -1 does instead of wrapping round to a small slot.
        {"m_Materials.Array.data[2147483648]", false, 0},
        {"m_Materials.Array.data[-2147483649]", false, 0},
        {"m_Materials.Array.data[4294967298]", false, 0},
        {"m_Materials.Array.data[99999999999999999999999]", false, 0},
        {"m_Materials.Array.data[]", false, 0},
        {"m_Materials.Array.data[3", false, 0},
        {"m_Materials.Array.size", false, 0},
        {"m_materials.Array.data[1]", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases)
    {
        // 77 is a marker: a refused path must leave the caller's slot untouched.
        uint32_t slot = 77;
        EXPECT_EQ(ParseMaterialSlotPath(c.path, slot), c.bound) << c.path;
        EXPECT_EQ(slot, c.bound ? c.slot : 77u) << c.path;
    }
}

TEST(RendererAnimationPaths, PropertyPathsPackNameComponentAndKind)
{
    struct Case
    {
        const char* path;
        bool bound;
        const char* name;
        uint32_t component;
        uint32_t kind;
    };
    // The suffix decides both fields: r, g, b, a give a colour and x, y, z, w a vector, each with
    // component 0 to 3, and no suffix gives a float with component 0. Suffixes are case-sensitive
    // and exactly one letter long, and a second dot is refused.
    const Case cases[] = {
        {"material._Color.a", true, "_Color", 3, kKindColor},
        {"material._Color.r", true, "_Color", 0, kKindColor},
        {"material._Glossiness", true, "_Glossiness", 0, kKindFloat},
        {"material._MainTex_ST.z", true, "_MainTex_ST", 2, kKindVector},
        {"material._Offset.x", true, "_Offset", 0, kKindVector},
        {"material._Color.rgb", false, nullptr, 0, 0},
        {"material._Color.", false, nullptr, 0, 0},
        {"material._Color.q", false, nullptr, 0, 0},
        {"material._Color.A", false, nullptr, 0, 0},
        {"material._A.b.c", false, nullptr, 0, 0},
        {"materials._Color", false, nullptr, 0, 0},
        {"m_Materials.Array.data[0]", false, nullptr, 0, 0},
    };
    for (const Case& c : cases)
    {
        // Marker value again, checked below to be unchanged after a refused path.
        uint32_t attribute = 5;
        ASSERT_EQ(ParseMaterialPropertyPath(c.path, attribute), c.bound) << c.path;
        if (!c.bound)
        {
            EXPECT_EQ(attribute, 5u) << c.path;
            continue;
        }
        // Layout of the attribute: name hash in the low 28 bits, component in bits 28 and 29, kind
        // in bits 30 and 31.
        EXPECT_EQ(attribute, PropertyNameHash(c.name) | (c.component << 28) | (c.kind << 30)) << c.path;
        EXPECT_EQ(ComponentOf(attribute), int32_t(c.component));
        EXPECT_EQ(KindOf(attribute), c.kind);
        // The name is interned on the way, so binding finds it by its hash.
        const uint32_t bound = BindMaterialPropertyAttribute(attribute);
        // Binding replaces only the low 28 bits, hash to property ID; component and kind pass
        // through unchanged.
        EXPECT_EQ(PropertyOf(bound), uint32_t(GetPropertyID(c.name)) & kPropertyMask) << c.path;
        EXPECT_EQ(bound & 0xF0000000u, attribute & 0xF0000000u) << c.path;
    }
}

TEST(RendererAnimationPaths, AnUnknownHashBindsTheNoneIdUnderTheSameTopBits)
{
    uint32_t attribute = 0;
    ASSERT_TRUE(ParseMaterialPropertyPath("material._Tint.b", attribute));
    // A hash no interned name has: the property bits become those of -1.
    const uint32_t unknown = (attribute & 0xF0000000u) | ((PropertyOf(attribute) + 1) & kPropertyMask);
    // The neighbouring hash might belong to another interned name, so the premise is checked
    // before it is used. The mask keeps the added 1 from carrying into the component bits.
    ASSERT_EQ(FindPropertyByHash(PropertyOf(unknown)), -1);
    EXPECT_EQ(BindMaterialPropertyAttribute(unknown), (attribute & 0xF0000000u) | kPropertyMask);
}

class MaterialValueTest : public testing::Test
{
protected:
    void TearDown() override
    {
        for (Material* material : m_Materials)
            DestroySingleObject(material);
    }
    // The order of calls matters: materials are searched in the order they were added.
    Material& AddMaterial()
    {
        m_Materials.push_back(Material::Create());
        m_Renderer.materials.push_back(m_Materials.back()->GetInstanceID());
        return *m_Materials.back();
    }
    // Parses and binds in one step, as the read and write functions expect a bound attribute and
    // not a hashed one. EXPECT is used because ASSERT cannot be used in a function that returns a
    // value.
    static uint32_t Bound(const char* path)
    {
        uint32_t attribute = 0;
        EXPECT_TRUE(ParseMaterialPropertyPath(path, attribute)) << path;
        return BindMaterialPropertyAttribute(attribute);
    }

    TestRenderer m_Renderer;
    std::vector<Material*> m_Materials;
};

TEST_F(MaterialValueTest, ReadsTheSheetFirstThenTheFirstMaterialWithTheProperty)
{
    const int32_t tint = GetPropertyID("_Tint");
    const int32_t gloss = GetPropertyID("_Gloss");
    const float first[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    const float second[4] = {0.5f, 0.6f, 0.7f, 0.8f};
    AddMaterial().SetFloat(gloss, 0.25f);
    AddMaterial().SetVector(tint, first);
    AddMaterial().SetVector(tint, second);
    // Puts an empty slot in front, so the reads below must step over a missing material instead of
    // stopping there.
    m_Renderer.materials.insert(m_Renderer.materials.begin(), 0);

    // Two materials have _Tint; 0.2 is the second component of the first one, where the later
    // material would give 0.6.
    EXPECT_FLOAT_EQ(ReadMaterialValue(m_Renderer, nullptr, Bound("material._Tint.g")), 0.2f);
    EXPECT_FLOAT_EQ(ReadMaterialValue(m_Renderer, nullptr, Bound("material._Tint.w")), 0.4f);
    EXPECT_FLOAT_EQ(ReadMaterialValue(m_Renderer, nullptr, Bound("material._Gloss")), 0.25f);
    EXPECT_EQ(ReadMaterialValue(m_Renderer, nullptr, Bound("material._Missing.g")), 0.0f);

    ShaderPropertySheet sheet(kMemShader);
    // A sheet without the property leaves the read to the materials.
    EXPECT_FLOAT_EQ(ReadMaterialValue(m_Renderer, &sheet, Bound("material._Tint.g")), 0.2f);
    const float own[4] = {0.9f, 0.8f, 0.7f, 0.6f};
    sheet.SetVector(tint, own, false);
    sheet.SetFloat(gloss, false, 0.75f);
    // The sheet now has the property, so its 0.8 wins over the material's 0.2.
    EXPECT_FLOAT_EQ(ReadMaterialValue(m_Renderer, &sheet, Bound("material._Tint.g")), 0.8f);
    EXPECT_FLOAT_EQ(ReadMaterialValue(m_Renderer, &sheet, Bound("material._Gloss")), 0.75f);
    // A float read does not look among the vectors, nor the other way round.
    EXPECT_EQ(ReadMaterialValue(m_Renderer, &sheet, Bound("material._Missing")), 0.0f);
}

TEST_F(MaterialValueTest, WritesComponentsIntoTheSheetAndFlagsTheEmissionBlue)
{
    ShaderPropertySheet sheet(kMemShader);
    const uint32_t emptyHash = sheet.GetHash();
    // Writing one component creates the whole vector when the sheet lacks it; the other three
    // start at 0, as checked below. The return value tells the caller whether emission should now
    // be handed over.
    EXPECT_FALSE(WriteMaterialValue(sheet, Bound("material._Tint.y"), 0.5f));
    const int32_t tint = GetPropertyID("_Tint");
    const int32_t index = sheet.FindPropertyIndex(kShaderPropertyVector, tint);
    ASSERT_GE(index, 0);
    const ShaderVector4 value = sheet.GetVector(index);
    EXPECT_EQ(value.x, 0.0f);
    EXPECT_EQ(value.y, 0.5f);
    EXPECT_EQ(value.z, 0.0f);
    EXPECT_EQ(value.w, 0.0f);
    // The write alone must change the hash; the test does not call ComputeHash.
    EXPECT_NE(sheet.GetHash(), emptyHash);

    EXPECT_FALSE(WriteMaterialValue(sheet, Bound("material._Gloss"), 0.125f));
    EXPECT_EQ(sheet.GetFloat(sheet.FindPropertyIndex(kShaderPropertyFloat, GetPropertyID("_Gloss"))), 0.125f);

    struct Case
    {
        const char* path;
        bool handOver;
    };
    // Only component 2 of _EmissionColor asks for a hand-over, whether it is spelled b or z. Other
    // components, a float of the same name and the blue of another property do not.
    for (const Case& c : {Case{"material._EmissionColor.b", true}, Case{"material._EmissionColor.z", true},
                          Case{"material._EmissionColor.r", false}, Case{"material._EmissionColor.a", false},
                          Case{"material._EmissionColor", false}, Case{"material._Tint.b", false}})
        EXPECT_EQ(WriteMaterialValue(sheet, Bound(c.path), 1.0f), c.handOver) << c.path;
    EXPECT_EQ(EmissionColorPropertyID(), GetPropertyID("_EmissionColor"));
}

TEST_F(MaterialValueTest, EmissionIsHandedOverOnlyWithARealtimeLightmap)
{
    ShaderPropertySheet sheet(kMemShader);
    // The nines are markers: the zeros expected for g and a below can only come from the call
    // overwriting them.
    ColorRGBAf color(9.0f, 9.0f, 9.0f, 9.0f);
    m_Renderer.SetLightmapIndexChecked(3, 1);
    // Nothing in the sheet yet.
    EXPECT_FALSE(GetEmissionToHandOver(m_Renderer, sheet, color));
    WriteMaterialValue(sheet, Bound("material._EmissionColor.r"), 0.25f);
    WriteMaterialValue(sheet, Bound("material._EmissionColor.b"), 0.5f);
    // Green and alpha were not written, so they come out as the zeros the vector was created with.
    ASSERT_TRUE(GetEmissionToHandOver(m_Renderer, sheet, color));
    EXPECT_EQ(color.r, 0.25f);
    EXPECT_EQ(color.g, 0.0f);
    EXPECT_EQ(color.b, 0.5f);
    EXPECT_EQ(color.a, 0.0f);
    struct Case
    {
        int32_t index;
        bool handOver;
    };
    // Index 0 counts as a lightmap, and 0xFFFD is still accepted; 0xFFFE and -1 are refused. The
    // sheet stays the same throughout, so the index alone decides.
    for (const Case& c : {Case{0, true}, Case{0xFFFD, true}, Case{0xFFFE, false}, Case{-1, false}})
    {
        m_Renderer.SetLightmapIndexChecked(c.index, 1);
        EXPECT_EQ(GetEmissionToHandOver(m_Renderer, sheet, color), c.handOver) << c.index;
    }
}

TEST_F(MaterialValueTest, KindThreeWritesNothing)
{
    ShaderPropertySheet sheet(kMemShader);
    // Packed by hand with both kind bits set, which is kind 3; the paths tested above give only
    // float, colour or vector. Such a write must be dropped without adding a property to the
    // sheet.
    const uint32_t attribute = (uint32_t(GetPropertyID("_Tint")) & kPropertyMask) | 0xC0000000u;
    EXPECT_FALSE(WriteMaterialValue(sheet, attribute, 1.0f));
    EXPECT_EQ(sheet.GetPropertyCount(), 0);
}
// Keeps registrations in the order they arrive. The binding pointers are only compared, not owned.
class RecordingAnimation : public IAnimation
{
public:
    void RegisterBinding(int32_t classID, int32_t bindingIndex, IAnimationBinding* binding) override
    {
        registered.push_back({classID, bindingIndex, binding});
    }
    struct Registration
    {
        int32_t classID;
        int32_t bindingIndex;
        IAnimationBinding* binding;
    };
    std::vector<Registration> registered;
};

// Records each emission hand-over by value, so later changes to the sheet do not alter what was
// recorded. The remaining overrides are stubs.
class RecordingEnlighten : public IEnlighten
{
public:
    bool UpdateRendererEmission(Renderer& renderer, const ColorRGBAf& emission) override
    {
        renderers.push_back(&renderer);
        colors.push_back(emission);
        return true;
    }
    bool QueueRendererAlbedoUpdate(int32_t) override { return false; }
    void LoadSceneGIData(int32_t) override {}
    void LoadGIData(const core::string&) override {}
    void QueueAllAlbedoUpdates() override {}

    std::vector<Renderer*> renderers;
    std::vector<ColorRGBAf> colors;
};

TEST(RendererBindingRegistration, RegistersBothBindingsOnlyWithAnAnimationModule)
{
    // Bindings are global, so the test starts from a known unregistered state.
    UnregisterRendererAnimationBindings();
    ASSERT_EQ(GetAnimationModule(), nullptr);
    // Without an animation module the call creates nothing, and both getters stay null.
    RegisterRendererAnimationBindings();
    EXPECT_EQ(GetRendererAnimationBinding(), nullptr);
    EXPECT_EQ(GetRendererMaterialAnimationBinding(), nullptr);

    RecordingAnimation animation;
    SetAnimationModule(&animation);
    RegisterRendererAnimationBindings();
    ASSERT_EQ(animation.registered.size(), 2u);
    // Both bindings share the class ID, so the binding index is what tells them apart.
    EXPECT_EQ(animation.registered[0].classID, 25);
    EXPECT_EQ(animation.registered[0].bindingIndex, 21);
    EXPECT_EQ(animation.registered[0].binding, GetRendererAnimationBinding());
    EXPECT_EQ(animation.registered[1].classID, 25);
    EXPECT_EQ(animation.registered[1].bindingIndex, 22);
    EXPECT_EQ(animation.registered[1].binding, GetRendererMaterialAnimationBinding());
    EXPECT_NE(GetRendererAnimationBinding(), nullptr);
    UnregisterRendererAnimationBindings();
    EXPECT_EQ(GetRendererAnimationBinding(), nullptr);
    EXPECT_EQ(GetRendererMaterialAnimationBinding(), nullptr);
    // The recorder is a local variable, so the global pointer must be cleared before the test
    // returns.
    SetAnimationModule(nullptr);
}

// Drives the bindings through GenerateBinding, BindValue and then get or set. m_Bound carries the
// target and attribute between those steps.
class RendererBindingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Renderer = static_cast<TestDrawable*>(
            ProduceObject(TestDrawable::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Bound.targetObject = m_Renderer;
    }
    void TearDown() override
    {
        // The GI recorder is local to its test and already gone here, so the module is cleared
        // before the renderer is destroyed. The renderer goes before the materials its slots refer
        // to.
        SetEnlightenModule(nullptr);
        DestroySingleObject(m_Renderer);
        for (Material* material : m_Materials)
            DestroySingleObject(material);
    }
    InstanceID AddMaterial()
    {
        m_Materials.push_back(Material::Create());
        return m_Materials.back()->GetInstanceID();
    }
    // Overwrites m_Bound, so later gets and sets act on the path bound last. A failed ASSERT
    // leaves only this helper, not the calling test.
    void Bind(const IAnimationBinding& binding, const char* path, bool pptr, int32_t valueType)
    {
        GenericBinding generated;
        ASSERT_TRUE(binding.GenerateBinding(path, pptr, generated)) << path;
        EXPECT_EQ(binding.BindValue(*m_Renderer, generated, m_Bound), valueType) << path;
        EXPECT_EQ(m_Bound.targetObject, m_Renderer);
    }

    TestDrawable* m_Renderer = nullptr;
    BoundProperty m_Bound;
    std::vector<Material*> m_Materials;
};

TEST_F(RendererBindingTest, SwapsMaterialsOnlyWithinTheSlots)
{
    const RendererAnimationBinding binding;
    GenericBinding generated;
    // A slot holds an object reference, so the same path is refused when it is asked for as a
    // plain value.
    EXPECT_FALSE(binding.GenerateBinding("m_Materials.Array.data[1]", false, generated));
    EXPECT_FALSE(binding.GenerateBinding("m_Materials.Array.data[-1]", true, generated));

    const InstanceID first = AddMaterial();
    const InstanceID second = AddMaterial();
    // Two slots with only the first filled, so slot 1 reads 0 until it is written.
    m_Renderer->SetMaterialCount(2);
    m_Renderer->SetMaterialAt(PPtr<Material>(first), 0);

    Bind(binding, "m_Materials.Array.data[1]", true, 21);
    // Here the attribute is the slot number itself, with no packed fields.
    EXPECT_EQ(m_Bound.attribute, 1u);
    EXPECT_EQ(binding.GetPPtrValue(m_Bound), 0);
    binding.SetPPtrValue(m_Bound, second);
    EXPECT_EQ(binding.GetPPtrValue(m_Bound), second);
    EXPECT_EQ(m_Renderer->GetMaterial(1).GetInstanceID(), second);
    EXPECT_EQ(binding.GetFloatValue(m_Bound), 0.0f);

    // Binds, but past the slots: no slot is added and reads give 0.
    Bind(binding, "m_Materials.Array.data[2]", true, 21);
    // Slot 2 of a renderer with two slots: the write is ignored and the count stays 2.
    binding.SetPPtrValue(m_Bound, first);
    EXPECT_EQ(m_Renderer->GetMaterialCount(), 2);
    EXPECT_EQ(binding.GetPPtrValue(m_Bound), 0);
}

TEST_F(RendererBindingTest, AnimatesValuesInTheRenderersOwnSheet)
{
    const RendererMaterialAnimationBinding binding;
    GenericBinding generated;
    // The reverse of the slot binding: values are refused when asked for as object references.
    EXPECT_FALSE(binding.GenerateBinding("material._Color.a", true, generated));

    const int32_t color = GetPropertyID("_Color");
    const float shared[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    Material* material = Material::Create();
    m_Materials.push_back(material);
    material->SetVector(color, shared);
    m_Renderer->SetMaterialCount(1);
    m_Renderer->SetMaterialAt(PPtr<Material>(material->GetInstanceID()), 0);

    Bind(binding, "material._Color.a", false, 100002);
    // 0x70000000 is component 3 shifted by 28 (0x30000000) together with kind 1 shifted by 30
    // (0x40000000), which is the alpha of a colour.
    EXPECT_EQ(m_Bound.attribute, (uint32_t(color) & 0x0FFFFFFFu) | 0x70000000u);
    // Nothing has been written to the renderer yet, so this 0.4 comes from the shared material.
    EXPECT_FLOAT_EQ(binding.GetFloatValue(m_Bound), 0.4f);
    binding.SetFloatValue(m_Bound, 0.9f);
    EXPECT_FLOAT_EQ(binding.GetFloatValue(m_Bound), 0.9f);
    // The shared material keeps its value.
    EXPECT_FLOAT_EQ(material->GetColor(color).a, 0.4f);

    // A sheet the render side holds is copied before the write.
    ShaderPropertySheet* held = m_Renderer->GetCustomProperties();
    ASSERT_NE(held, nullptr);
    // The extra reference plays the part of another holder. It makes the next write copy the
    // sheet, and it keeps the old one alive for the check that it still has 0.9.
    held->AddRef();
    binding.SetFloatValue(m_Bound, 0.5f);
    EXPECT_NE(m_Renderer->GetCustomProperties(), held);
    EXPECT_FLOAT_EQ(binding.GetFloatValue(m_Bound), 0.5f);
    EXPECT_FLOAT_EQ(held->GetVector(held->FindPropertyIndex(kShaderPropertyVector, color)).w, 0.9f);
    held->Release();

    Bind(binding, "material._Glossiness", false, 100002);
    // Neither the sheet nor the material has this property, so it reads 0 until the write below
    // adds it.
    EXPECT_EQ(binding.GetFloatValue(m_Bound), 0.0f);
    binding.SetFloatValue(m_Bound, 0.25f);
    EXPECT_FLOAT_EQ(binding.GetFloatValue(m_Bound), 0.25f);
    EXPECT_EQ(binding.GetPPtrValue(m_Bound), 0);
}

TEST_F(RendererBindingTest, EmissionBlueReachesTheGIRuntimeWithARealtimeLightmap)
{
    const RendererMaterialAnimationBinding binding;
    RecordingEnlighten gi;
    // Without a runtime nothing is handed over and nothing fails.
    m_Renderer->SetLightmapIndexChecked(3, 1);
    Bind(binding, "material._EmissionColor.b", false, 100002);
    binding.SetFloatValue(m_Bound, 0.5f);

    SetEnlightenModule(&gi);
    // The first hand-over, with blue at 0.75. The red write that follows changes the sheet but
    // sends nothing, so the count stays at one and the recorded red is 0.
    binding.SetFloatValue(m_Bound, 0.75f);
    Bind(binding, "material._EmissionColor.r", false, 100002);
    binding.SetFloatValue(m_Bound, 0.25f);
    ASSERT_EQ(gi.colors.size(), 1u);
    EXPECT_EQ(gi.renderers[0], m_Renderer);
    EXPECT_EQ(gi.colors[0].b, 0.75f);
    EXPECT_EQ(gi.colors[0].r, 0.0f);

    Bind(binding, "material._EmissionColor.z", false, 100002);
    // Blue triggers again, and the whole colour is sent: the red of 0.25 written earlier arrives
    // only now.
    binding.SetFloatValue(m_Bound, 1.0f);
    ASSERT_EQ(gi.colors.size(), 2u);
    EXPECT_EQ(gi.colors[1].r, 0.25f);
    EXPECT_EQ(gi.colors[1].b, 1.0f);

    // With this index the blue write still reaches the sheet, but no third hand-over follows.
    m_Renderer->SetLightmapIndexChecked(0xFFFE, 1);
    binding.SetFloatValue(m_Bound, 0.5f);
    EXPECT_EQ(gi.colors.size(), 2u);
}
} // namespace
