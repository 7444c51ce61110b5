/*
 * Checks how the graphics settings select, store and use their shaders. A kind number selects one
 * of the built-in settings; PrepareMaterial turns that setting's shader reference into a material
 * in a slot owned by the caller, making it once and repointing it later. Further tests cover the
 * stored form and the warm-up of preloaded variant collections. Shaders are referred to by
 * instance ID, so a reference may resolve to nothing or to another kind of object.
 */
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"
#include "Tests/Runtime/Materials/MaterialTestSupport.h"
#include "Tests/Runtime/Serialize/ObjectTransferTesting.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

using namespace MaterialTesting;

namespace
{
class GraphicsSettingsTest : public MaterialTest
{
protected:
    void SetUp() override
    {
        // This override replaces the base set-up, which would not run at all without the call.
        MaterialTest::SetUp();
        m_Settings = Keep(static_cast<GraphicsSettings*>(
            ProduceObject(GraphicsSettings::kClassID, 0, kMemBaseObject, kCreateObjectDefault)));
    }

    GraphicsSettings* m_Settings = nullptr;
};
} // namespace

TEST_F(GraphicsSettingsTest, KindsSelectTheirSettings)
{
    // Addresses are compared, not values: the getter returns a reference to the stored settings,
    // which is why the tests below can write through it.
    EXPECT_EQ(&m_Settings->GetBuiltinShaderSettings(1), &m_Settings->GetBuiltinShaderSettings(1));
    EXPECT_NE(&m_Settings->GetBuiltinShaderSettings(0), &m_Settings->GetBuiltinShaderSettings(1));
    EXPECT_NE(&m_Settings->GetBuiltinShaderSettings(0), &m_Settings->GetBuiltinShaderSettings(2));
    // Numbers outside 0 to 2, on either side, fall back to kind 0; 3 is the first one past the
    // end.
    for (int kind : {7, -1, 3})
        EXPECT_EQ(&m_Settings->GetBuiltinShaderSettings(kind), &m_Settings->GetBuiltinShaderSettings(0)) << kind;
}

TEST_F(GraphicsSettingsTest, TooFewPassesLogAndMakeNoMaterial)
{
    struct Case
    {
        const char* name;
        int32_t passes;
        bool subShaders;
        int minimum;
        bool accepted;
    };
    // The minimum is inclusive: two passes meet a minimum of 2, one does not. A shader without
    // sub-shaders counts as having no passes.
    const Case cases[] = {
        {"one pass of two", 1, true, 2, false},
        {"exactly two", 2, true, 2, true},
        {"one of one", 1, true, 1, true},
        {"no sub-shaders", 0, false, 1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Shader* shader = c.subShaders ? NewShader({}, c.passes) : nullptr;
        if (!c.subShaders)
        {
            shader = Keep(static_cast<Shader*>(ProduceObject(Shader::kClassID, 0, kMemShader, kCreateObjectDefault)));
            // An empty runtime shader leaves an object that resolves but has no passes, so the
            // message comes from the count. A setting with no shader at all is passed over
            // silently.
            shader->SetRuntimeShader(MIREL_NEW(Corvan::RuntimeShader, kMemShader));
        }
        BuiltinShaderSettings settings;
        settings.shader.SetInstanceID(shader->GetInstanceID());
        Mirel::Material* material = nullptr;
        // Capturing starts after the shader is made, so the expected single message belongs to
        // PrepareMaterial.
        LogCapture log;
        settings.PrepareMaterial(material, c.minimum);
        if (c.accepted)
        {
            ASSERT_NE(material, nullptr);
            // PrepareMaterial made this object, so the test hands it to Keep like the ones it
            // produces itself.
            Keep(material);
            EXPECT_EQ(material->GetShader(), shader);
            EXPECT_EQ(material->GetHideFlags(), 61u);
            EXPECT_TRUE(log.Prints().empty());
        }
        else
        {
            EXPECT_EQ(material, nullptr);
            ASSERT_EQ(log.Prints().size(), 1u);
            // A position of 0 means the message opens the text; more may follow it.
            EXPECT_EQ(log.Prints()[0].text.find("This custom render path shader needs to have at least " +
                                                std::to_string(c.minimum) + " passes."),
                      0u);
        }
    }
}

TEST_F(GraphicsSettingsTest, SameShaderKeepsTheMaterialAndAChangedOneRepointsIt)
{
    Shader* first = NewShader({}, 2);
    Shader* second = NewShader({}, 2);
    BuiltinShaderSettings settings;
    // No shader: the slot stays empty, silently.
    Mirel::Material* material = nullptr;
    settings.PrepareMaterial(material, 2);
    EXPECT_EQ(material, nullptr);

    settings.shader.SetInstanceID(first->GetInstanceID());
    settings.PrepareMaterial(material, 2);
    ASSERT_NE(material, nullptr);
    Keep(material);
    // Later calls are checked against this pointer, so a new material put in its place would be
    // noticed even if its shader were right.
    Mirel::Material* const made = material;
    settings.PrepareMaterial(material, 2);
    EXPECT_EQ(material, made);
    EXPECT_EQ(material->GetShader(), first);

    // The slot is already filled, so the same object changes its shader, and other holders of the
    // pointer keep a valid material.
    settings.shader.SetInstanceID(second->GetInstanceID());
    settings.PrepareMaterial(material, 2);
    EXPECT_EQ(material, made);
    EXPECT_EQ(material->GetShader(), second);

    // A shader with too few passes leaves the slot's material as it was.
    Shader* single = NewShader({}, 1);
    // The refusal comes before any change: the material still uses the second shader although the
    // setting now names the one-pass one.
    settings.shader.SetInstanceID(single->GetInstanceID());
    LogCapture log;
    settings.PrepareMaterial(material, 2);
    EXPECT_EQ(material, made);
    EXPECT_EQ(material->GetShader(), second);
}

TEST_F(GraphicsSettingsTest, StoredFormKeepsModesReferencesAndLists)
{
    Shader* shader = NewShader({}, 2);
    m_Settings->GetBuiltinShaderSettings(0).shader.SetInstanceID(shader->GetInstanceID());
    m_Settings->GetBuiltinShaderSettings(1).mode = 0;
    m_Settings->GetBuiltinShaderSettings(2).mode = 7;
    for (bool converting : {false, true})
    {
        SCOPED_TRACE(converting);
        // Each way of reading gets a fresh copy, so values left by the first pass cannot satisfy
        // the second.
        auto* copy = Keep(static_cast<GraphicsSettings*>(
            ProduceObject(GraphicsSettings::kClassID, 0, kMemBaseObject, kCreateObjectDefault)));
        ObjectTransferTesting::Read(*copy, *m_Settings, sizeof(GraphicsSettings), converting);
        EXPECT_EQ(copy->GetBuiltinShaderSettings(0).shader.GetInstanceID(), shader->GetInstanceID());
        // This mode was not set above, so it is the default of 1 that comes through, next to an
        // explicit 0 and a 7 that is kept unclamped.
        EXPECT_EQ(copy->GetBuiltinShaderSettings(0).mode, 1);
        EXPECT_EQ(copy->GetBuiltinShaderSettings(1).mode, 0);
        EXPECT_EQ(copy->GetBuiltinShaderSettings(2).mode, 7);
    }
    const TypeTree tree = ObjectTransferTesting::BuildTree(*m_Settings, sizeof(GraphicsSettings));
    const TypeTreeIterator reference = tree.FindByPath(tree.Root(), "m_Deferred.m_Shader");
    ASSERT_FALSE(reference.IsNull());
    EXPECT_STREQ(reference.GetType(), "PPtr<Shader>");
    // Field order is part of the stored form: the mode comes first, ahead of the shader reference.
    EXPECT_STREQ(tree.FindByPath(tree.Root(), "m_Deferred").FirstChild().GetName(), "m_Mode");
}

TEST_F(GraphicsSettingsTest, WarmsUpThePreloadedCollectionsThatResolve)
{
    Shader* shader = NewShader({}, 1, true);
    auto* collection = Keep(static_cast<ShaderVariantCollection*>(
        ProduceObject(ShaderVariantCollection::kClassID, 0, kMemBaseObject, kCreateObjectDefault)));
    collection->AddVariant(*shader, "", 0);
    // Nothing, another kind of object, then the collection.
    for (InstanceID id : {InstanceID(424242), shader->GetInstanceID(), collection->GetInstanceID()})
    {
        // The two unusable references go in first, so a warm-up that stopped at one of them would
        // leave the collection cold.
        PPtr<ShaderVariantCollection> reference;
        reference.SetInstanceID(id);
        m_Settings->GetPreloadedShaders().push_back(reference);
    }
    // Calls made while the objects were built are dropped, so the single draw counted below
    // belongs to the warm-up.
    device.ClearCalls();
    m_Settings->WarmUpPreloadedShaders();
    EXPECT_TRUE(collection->IsWarmedUp());
    EXPECT_EQ(device.CallsOf("DrawBuffers").size(), 1u);
}
