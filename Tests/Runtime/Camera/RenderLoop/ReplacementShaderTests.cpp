/*
 * Builds small shaders in memory and checks two choices made when drawing with them: which
 * sub-shader of a replacement shader is picked by tag, and whether a pass may be drawn at the
 * current quality level. The fixture assembles a tree of sub-shaders, hands it to a Shader object
 * and keeps that object until teardown. The quality test adds passes to such a tree, then installs
 * its own quality settings as the global manager and steps through their levels.
 */
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/Drawing/ReplacementShader.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderTags.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace
{
// A shader whose sub-shaders carry the given "RenderType" values (-1: no tag).
class ReplacementShaderTest : public testing::Test
{
protected:
    void TearDown() override
    {
        // Runs after the test body, so the references MakeShader returned stay valid for the whole
        // test.
        for (Shader* shader : m_Shaders)
            DestroySingleObject(shader);
    }
    // Sub-shaders are added in argument order, so a value's position in the list is the index the
    // tests expect back.
    Shader& MakeShader(std::initializer_list<int32_t> values)
    {
        auto* tree = MIREL_NEW(Corvan::RuntimeShader, kMemShader);
        for (const int32_t value : values)
        {
            auto* subShader = MIREL_NEW(Corvan::SubShader, kMemShader);
            // A negative value leaves the key out of the map instead of storing -1; 0 would be
            // stored as a real value.
            if (value >= 0)
                subShader->tags[m_Tag] = value;
            tree->AddSubShader(subShader);
        }
        // Selected only once the tree is complete, so that the choice is made among all the
        // sub-shaders.
        tree->SelectActiveSubShader();
        Shader* shader = static_cast<Shader*>(ProduceObject(Shader::kClassID, 0, kMemShader, kCreateObjectDefault));
        shader->SetRuntimeShader(tree);
        m_Shaders.push_back(shader);
        return *shader;
    }

    const int32_t m_Tag = ShaderTagNameToID("RenderType");
    const int32_t m_Opaque = ShaderTagNameToID("Opaque");
    const int32_t m_Cutout = ShaderTagNameToID("TransparentCutout");
    std::vector<Shader*> m_Shaders;
};
} // namespace

TEST_F(ReplacementShaderTest, PicksTheSubShaderByTag)
{
    Shader& opaque = MakeShader({m_Opaque});
    Shader& untagged = MakeShader({-1});
    Shader& replacement = MakeShader({m_Cutout, m_Opaque});
    struct Case
    {
        const char* name;
        const Shader* shader;
        const Shader* replacement;
        int32_t tagID;
        int32_t tagValue;
        int32_t expected;
    };
    // A tagValue of -1 means the value comes from the shader itself: Opaque is second in the
    // replacement's {Cutout, Opaque}, giving 1. Passing Cutout overrides that and gives 0. A
    // result of -1 means no match.
    const Case cases[] = {
        {"no replacement: the active sub-shader", &opaque, nullptr, m_Tag, -1, opaque.GetActiveSubShaderIndex()},
        {"no tag id", &opaque, &replacement, -1, -1, 0},
        {"the shader's own value", &opaque, &replacement, m_Tag, -1, 1},
        {"a given value", &opaque, &replacement, m_Tag, m_Cutout, 0},
        {"the shader lacks the tag", &untagged, &replacement, m_Tag, -1, -1},
        {"no sub-shader has the value", &untagged, &replacement, m_Tag, ShaderTagNameToID("Sky"), -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetReplacementSubshaderIndex(*c.shader, c.replacement, c.tagID, c.tagValue), c.expected) << c.name;
}

// A shader of one sub-shader with a plain pass and one that needs soft vegetation, under each
// quality level.
TEST_F(ReplacementShaderTest, PassesNeedingSoftVegetationFollowTheQualityLevel)
{
    Shader& shader = MakeShader({-1});
    // Made before the passes: building a material's pass state needs a device.
    Mirel::Material* material = Mirel::Material::CreateMaterial(shader, 0);
    Corvan::SubShader& subShader = shader.GetRuntimeShader()->GetActiveSubShader();
    // The order fixes the indices used below: pass 0 is plain, pass 1 needs soft vegetation.
    for (const bool soft : {false, true})
    {
        auto* pass = MIREL_NEW(Corvan::Pass, kMemShader, Corvan::Pass::kNormal);
        pass->requiresSoftVegetation = soft;
        subShader.AddPass(pass);
    }

    // These checks must come before the manager is installed below.
    EXPECT_FALSE(GetSoftVegetationQuality()) << "no quality settings";
    EXPECT_TRUE(IsShaderPassAllowedByQuality(0, *material));
    EXPECT_FALSE(IsShaderPassAllowedByQuality(1, *material));

    Object* object = ProduceObject(QualitySettings::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    auto& settings = *static_cast<QualitySettings*>(object);
    settings.ResetToDefaults();
    SetGlobalManager(kManagerQualitySettings, object);
    for (int32_t level = 0; level < int32_t(settings.GetLevels().size()); ++level)
    {
        settings.SetCurrentIndex(level, false);
        const bool soft = settings.GetLevels()[size_t(level)].softVegetation;
        EXPECT_EQ(GetSoftVegetationQuality(), soft) << level;
        EXPECT_TRUE(IsShaderPassAllowedByQuality(0, *material)) << level;
        EXPECT_EQ(IsShaderPassAllowedByQuality(1, *material), soft) << level;
    }
    // With two passes the valid indices are 0 and 1, so these lie just outside either end.
    for (const int32_t missing : {-1, 2})
        EXPECT_FALSE(IsShaderPassAllowedByQuality(missing, *material)) << missing;
    // Unregistered before it is destroyed, so the manager table never holds a dangling pointer.
    SetGlobalManager(kManagerQualitySettings, nullptr);
    DestroySingleObject(object);
    DestroySingleObject(material);
}
