/*
 * Runs the forward render loop over hand-made object lists and compares the recorded draws,
 * scissor rectangles and shadow map requests with fixed expectations. A test makes a shader, a
 * material, list entries and lights, then calls Render. When an object is drawn, its renderer asks
 * the device which pass is bound and logs both names. The lighting functions read the test's
 * lights through a global pointer that the fixture sets and clears, so a loop must run while the
 * fixture exists. The last test checks the matching of light modes as a plain table.
 */
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/RenderLoop/CameraRenderLoop.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/RenderLoop/ForwardShadingRenderLoop.h"
#include "Runtime/Camera/Renderers/Renderable.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Camera/Culling/ActiveLights.h"
#include "Runtime/Camera/Lights/ForwardLights.h"
#include "Runtime/Camera/ReflectionProbes.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/MeshBatch/MeshBatch.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Cubemap.h"
#include "Tests/Runtime/Camera/Renderers/RendererTestSupport.h"
#include "Tests/Runtime/Shaders/ShaderTreeTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using Mirel::Material;

// The forward loop over hand-made lists on a recording device: each pass's programs carry the
// pass's name, so every draw is recorded as "<object>:<pass>"; a test lighting service hands
// objects their additional lights and says whether shadows are allowed.
namespace
{
// Programs remember their code, which names their pass.
class NamingDevice : public ShaderTreeTesting::ProgramRecordingDevice
{
public:
    // The source is the pass name given by MakeShader, so the map leads from a program back to its
    // pass. Programs made before this device is installed would be missing from it.
    GpuProgram* CreateGpuProgram(int32_t type, const char* source, GpuProgramOutput& output) override
    {
        GpuProgram* program = ProgramRecordingDevice::CreateGpuProgram(type, source, output);
        names[program] = source;
        return program;
    }
    // The vertex program is enough, as both stages of a pass carry the same name. With no known
    // program bound the result is "?", so a draw without a pass shows up as a mismatch in the log.
    std::string CurrentPass() const
    {
        const auto found = names.find(shownPrograms[kShaderVertex]);
        return found != names.end() ? found->second : "?";
    }
    std::map<const GpuProgram*, std::string> names;
};

struct DrawLog
{
    NamingDevice* device = nullptr;
    std::vector<std::string> draws;
    // The scissor rectangle of each draw, "-" when off.
    std::vector<std::string> scissors;
};

class LoggingRenderer : public RendererTesting::TestRenderer
{
public:
    LoggingRenderer(DrawLog& log, std::string name) : m_Log(log), m_Name(std::move(name)) {}
    int32_t GetStaticBatchKey() const override { return staticBatchKey; }
    // The scissor log grows here and not in RenderMultiple, so it matches the draw log entry for
    // entry only when nothing was batched and no renderable was drawn.
    void Render(int32_t, const ShaderChannelBindings&) override
    {
        // Runs at draw time, when the device and the context hold the state of this very draw.
        if (onRender)
            onRender();
        m_Log.draws.push_back(m_Name + ":" + m_Log.device->CurrentPass());
        const RectInt rect = m_Log.device->GetScissorRect();
        m_Log.scissors.push_back(m_Log.device->IsScissorEnabled()
                                     ? std::to_string(rect.x) + "," + std::to_string(rect.y) + "," +
                                           std::to_string(rect.width) + "," + std::to_string(rect.height)
                                     : "-");
    }
    // Called on one renderer for the whole batch, so a batch appears under a single name, such as
    // "a:base x2" for objects a and b.
    void RenderMultiple(const BatchList& list, const ShaderChannelBindings&) override
    {
        m_Log.draws.push_back(m_Name + ":" + m_Log.device->CurrentPass() + " x" + std::to_string(list.count));
    }

    int32_t staticBatchKey = 0;
    std::function<void()> onRender;

private:
    DrawLog& m_Log;
    std::string m_Name;
};

class QueueRenderable : public Renderable
{
public:
    explicit QueueRenderable(DrawLog& log) : m_Log(log) {}
    void RenderRenderable(const CullResults&, ShaderPassContext&) override { m_Log.draws.push_back("renderable"); }

private:
    DrawLog& m_Log;
};

// The test's lights: what each renderer gets as additional per-pixel lights, the main light, and
// the shadow maps asked for.
struct TestLighting
{
    std::map<const BaseRenderer*, std::vector<const ActiveLight*>> pixelLights;
    const ActiveLight* mainLight = nullptr;
    bool shadows = false;
    int shadowMaps = 0;
};
// The service's functions get no pointer to the fixture, so they find the lights here. It is set
// while a ForwardLoopTest exists and null otherwise.
TestLighting* s_Lighting = nullptr;

// Looks up the lights that the test assigned to the renderer and ignores the light entries and
// active lights passed in. A vertex-lit request gets neither a main light nor additional ones;
// kNoAdditionalPixelLights drops the additional ones and keeps the main light.
size_t TestComputeLights(ForwardLightBuffer& buffer, const ObjectLightEntry*, int32_t, const ActiveLights&,
                         const VisibleNode& node, const ForwardLightSettings& settings)
{
    ForwardObjectLights block{};
    block.pixelLightFade = 1.0f;
    block.vertexLightFade = 1.0f;
    std::vector<const ActiveLight*> lights;
    if ((settings.flags & ForwardLightSettings::kVertexLit) == 0)
    {
        block.mainLight = s_Lighting->mainLight;
        const auto found = s_Lighting->pixelLights.find(node.renderer);
        if (found != s_Lighting->pixelLights.end() &&
            (settings.flags & ForwardLightSettings::kNoAdditionalPixelLights) == 0)
            lights = found->second;
    }
    block.pixelLightCount = int32_t(lights.size());
    return AppendForwardObjectLights(buffer, block, lights.data());
}

class ForwardLoopTest : public testing::Test
{
protected:
    ForwardLoopTest()
    {
        m_Log.device = &m_Device;
        SetGfxDevice(&m_Device);
        s_Lighting = &m_Lighting;
        m_Service.computeForwardLights = &TestComputeLights;
        m_Service.shadowsAllowed = [] { return s_Lighting->shadows; };
        // Counts the request and reports success without drawing a map, so the loop goes on as if
        // one were there.
        m_Service.renderShadowMap = [](ForwardShadowMapRequest&) {
            ++s_Lighting->shadowMaps;
            return true;
        };
        SetForwardLightingService(&m_Service);
        m_Loop.camera = nullptr;
        m_Loop.cullResults = &m_Results;
        m_Loop.shadowMapCache = nullptr;
        m_Loop.viewMatrix.SetIdentity();
        m_Loop.skipQueueCallbacks = false;
        m_Loop.queueRange[0] = 0;
        // One past the last opaque queue, so that queue itself is still drawn; the transparent
        // test starts its range at this value.
        m_Loop.queueRange[1] = CameraRenderLoop::kLastOpaqueQueue + 1;
        // List entries point into this array, so it must not move while a test adds objects. The
        // room for 64 covers the objects of these tests; one that needs more has to raise it.
        m_Nodes.reserve(64);
    }
    ~ForwardLoopTest() override
    {
        // The service goes first, since its functions read through s_Lighting. Materials are
        // destroyed before their shaders, the light records give back the reference they were
        // created with, and the device is cleared last.
        SetForwardLightingService(nullptr);
        s_Lighting = nullptr;
        for (Material* material : m_Materials)
            DestroySingleObject(material);
        for (Shader* shader : m_Shaders)
            DestroySingleObject(shader);
        for (SharedLightData* data : m_LightData)
            data->Release();
        SetGfxDevice(nullptr);
    }

    // A shader of sub-shaders given as lists of (light mode, pass name).
    Shader& MakeShader(std::initializer_list<std::vector<std::pair<const char*, const char*>>> subShaders)
    {
        auto* tree = MIREL_NEW(Corvan::RuntimeShader, kMemShader);
        for (const auto& passes : subShaders)
        {
            auto* subShader = MIREL_NEW(Corvan::SubShader, kMemShader);
            for (const auto& [mode, name] : passes)
            {
                auto* pass = MIREL_NEW(Corvan::Pass, kMemShader, Corvan::Pass::kNormal);
                pass->name = name;
                pass->tags[kShaderTagLightMode] = ShaderTagNameToID(mode);
                using ShaderTreeTesting::AddProgram;
                using ShaderTreeTesting::Keys;
                using ShaderTreeTesting::MakeProgram;
                AddProgram(*pass, Corvan::kShaderStageVertex,
                           MakeProgram(Corvan::kShaderStageVertex, {{Keys({}), name}}, &m_PropertyIds));
                AddProgram(*pass, Corvan::kShaderStageFragment,
                           MakeProgram(Corvan::kShaderStageFragment, {{Keys({}), name}}, &m_PropertyIds));
                // Works from the light mode tag set above, so it has to come after it.
                pass->ComputeLightMode();
                subShader->AddPass(pass);
            }
            tree->AddSubShader(subShader);
        }
        tree->SelectActiveSubShader();
        Shader* shader = static_cast<Shader*>(ProduceObject(Shader::kClassID, 0, kMemShader, kCreateObjectDefault));
        shader->SetRuntimeShader(tree);
        m_Shaders.push_back(shader);
        return *shader;
    }
    Material& MakeMaterial(Shader& shader)
    {
        Material* material = Material::CreateMaterial(shader, 0);
        m_Materials.push_back(material);
        return *material;
    }

    // One object of the list: its renderer, node and entry.
    LoggingRenderer& Add(RenderObjectList& list, const std::string& name, Material& material, int16_t queue,
                         float sortDistance = 0.0f)
    {
        auto& renderer = *m_Renderers.emplace_back(std::make_unique<LoggingRenderer>(m_Log, name));
        renderer.canBatch = true;
        renderer.materials = {material.GetInstanceID()};
        renderer.UpdateTransformInfo();
        VisibleNode& node = m_Nodes.push_back();
        node = VisibleNode{};
        node.transformInfo = renderer.GetTransformInfo();
        node.renderer = &renderer;
        RenderObjectEntry entry{};
        entry.material = &material;
        entry.renderQueue = queue;
        // The mask value marks a sub-shader not chosen yet; a list that is drawn again on another
        // path is set back to it first.
        entry.subshaderIndex = kRenderObjectSubshaderMask;
        // 0xFFFF in both indices means not lightmapped; the lightmap test puts 0 in the first of
        // them.
        entry.lightmapIndex = 0xFFFF;
        entry.dynamicLightmapIndex = 0xFFFF;
        entry.sortDistance = sortDistance;
        entry.visibleNode = &node;
        entry.shader = material.GetShader();
        list.push_back(entry);
        return renderer;
    }

    // A light record of that type; its screen rectangle in viewport units.
    const ActiveLight& MakeLight(int32_t type, bool shadows = false, const std::array<float, 4>& rect = {0, 0, 1, 1})
    {
        // The record starts with one reference, which the fixture's destructor releases after the
        // loop has run. The light keeps a plain pointer to it.
        auto* data = MIREL_NEW(SharedLightData, kMemTempAlloc, kMemTempAlloc);
        data->m_Type = type;
        m_LightData.push_back(data);
        ActiveLight& light = *m_Lights.emplace_back(std::make_unique<ActiveLight>());
        light = ActiveLight{};
        light.sharedData = data;
        light.type = type;
        light.castsShadows = shadows;
        light.cullingMask = ~0u;
        std::copy(rect.begin(), rect.end(), light.screenRect);
        return light;
    }

    // Path 1 is the forward path and 0 the vertex-lit one. The viewport of 200 by 100 turns the
    // lights' unit rectangles into the pixel numbers that the scissor checks expect.
    void Render(RenderObjectList& list, bool opaque, int32_t renderPath = 1)
    {
        m_Results.parameters.renderPath = renderPath;
        m_Device.SetViewport({0, 0, 200, 100});
        RenderForwardLoop(m_Loop, list, opaque, false, m_Results.activeLights, false, 0);
    }

    NamingDevice m_Device;
    DrawLog m_Log;
    TestLighting m_Lighting;
    ForwardLightingService m_Service;
    CullResults m_Results;
    CameraRenderLoop m_Loop;
    std::vector<int32_t> m_PropertyIds;
    std::vector<Shader*> m_Shaders;
    std::vector<Material*> m_Materials;
    std::vector<SharedLightData*> m_LightData;
    std::vector<std::unique_ptr<ActiveLight>> m_Lights;
    std::vector<std::unique_ptr<LoggingRenderer>> m_Renderers;
    dynamic_array<VisibleNode> m_Nodes;
};

// Base and additional passes in queue order: an object with a point light draws its additional
// pass scissored to the light's rectangle and the scissor is off again after it; one without
// additional lights draws no additional pass; a renderable at queue 2450 draws between the
// queue-2000 and queue-2500 objects.
TEST_F(ForwardLoopTest, PassesQueuesAndCallbacksInOrder)
{
    Material& material = MakeMaterial(MakeShader({{{"FORWARDBASE", "base"}, {"FORWARDADD", "add"}}}));
    RenderObjectList list;
    Add(list, "late", material, 2500);
    LoggingRenderer& lit = Add(list, "lit", material, 2000);
    m_Lighting.pixelLights[&lit] = {&MakeLight(kLightPoint, false, {0.25f, 0.5f, 0.5f, 0.25f})};
    QueueRenderable renderable(m_Log);
    GetCameraManager().AddRenderable(renderable, 2450);
    Render(list, true);
    // The camera manager outlives the test while the renderable is a local, so it is taken out
    // before the checks.
    GetCameraManager().RemoveRenderable(renderable);

    EXPECT_EQ(m_Log.draws, (std::vector<std::string>{"lit:base", "lit:add", "renderable", "late:base"}));
    // A rectangle of 0.25, 0.5, 0.5, 0.25 on the 200 by 100 viewport gives x 50, y 50, width 100,
    // height 25. There are three entries for four draws because the renderable logs no scissor.
    EXPECT_EQ(m_Log.scissors, (std::vector<std::string>{"-", "50,50,100,25", "-"}));
    EXPECT_FALSE(m_Device.IsScissorEnabled());
}

// A per-pixel light without a screen rectangle (one lit as an off-screen light, or whose rectangle
// was cleared) still draws its additional pass, scissored to the whole viewport.
TEST_F(ForwardLoopTest, PixelLightWithoutRectangleStillDraws)
{
    Material& material = MakeMaterial(MakeShader({{{"FORWARDBASE", "base"}, {"FORWARDADD", "add"}}}));
    RenderObjectList list;
    LoggingRenderer& lit = Add(list, "lit", material, 2000);
    // The cast is legal because the fixture owns a non-const object and MakeLight merely returns
    // it as const. Taken literally, the empty rectangle would clip the whole pass away; the
    // expected 0,0,200,100 is the full viewport instead.
    ActiveLight& light = const_cast<ActiveLight&>(MakeLight(kLightSpot, false, {0, 0, 0, 0}));
    light.offScreen = 1;
    m_Lighting.pixelLights[&lit] = {&light};
    Render(list, true);
    EXPECT_EQ(m_Log.draws, (std::vector<std::string>{"lit:base", "lit:add"}));
    EXPECT_EQ(m_Log.scissors, (std::vector<std::string>{"-", "0,0,200,100"}));
    EXPECT_FALSE(m_Device.IsScissorEnabled());
}

// The vertex-lit path draws the vertex-lit sub-shader's passes only and makes no shadow map; the
// forward path makes the main light's one; a transparent list never does.
TEST_F(ForwardLoopTest, VertexLitPathAndTransparentListsMakeNoShadows)
{
    Material& material = MakeMaterial(
        MakeShader({{{"FORWARDBASE", "base"}, {"FORWARDADD", "add"}}, {{"VERTEX", "vertex"}, {"ALWAYS", "always"}}}));
    RenderObjectList list;
    LoggingRenderer& renderer = Add(list, "box", material, 2000);
    m_Lighting.pixelLights[&renderer] = {&MakeLight(kLightDirectional)};
    m_Lighting.mainLight = &MakeLight(kLightDirectional, true);
    // Shadows are allowed in the three cases, so a count of zero comes from the path or the opaque
    // flag and not from a refusing service.
    m_Lighting.shadows = true;

    struct Case
    {
        int32_t renderPath;
        bool opaque;
        std::vector<std::string> draws;
        int shadowMaps;
    };
    const Case cases[] = {
        {0, true, {"box:vertex", "box:always"}, 0},
        {1, true, {"box:base", "box:add"}, 1},
        {1, false, {"box:base", "box:add"}, 0},
    };
    for (const Case& c : cases)
    {
        m_Log.draws.clear();
        m_Lighting.shadowMaps = 0;
        list[0].subshaderIndex = kRenderObjectSubshaderMask;
        Render(list, c.opaque, c.renderPath);
        EXPECT_EQ(m_Log.draws, c.draws) << "path " << c.renderPath << " opaque " << c.opaque;
        EXPECT_EQ(m_Lighting.shadowMaps, c.shadowMaps) << "path " << c.renderPath << " opaque " << c.opaque;
    }
}

// Neighbours of one material batch when each has one matching pass, and are drawn one by one when
// each has two, unless they are statically batched.
TEST_F(ForwardLoopTest, ObjectsWithSeveralPassesAreNotMerged)
{
    Material& single = MakeMaterial(MakeShader({{{"FORWARDBASE", "base"}}}));
    Material& twoPasses = MakeMaterial(MakeShader({{{"FORWARDBASE", "base"}, {"ALWAYS", "always"}}}));
    RenderObjectList list;
    Add(list, "a", single, 2000);
    Add(list, "b", single, 2000);
    Render(list, true);
    EXPECT_EQ(m_Log.draws, (std::vector<std::string>{"a:base x2"}));

    m_Log.draws.clear();
    RenderObjectList two;
    Add(two, "c", twoPasses, 2000);
    Add(two, "d", twoPasses, 2000);
    Render(two, true);
    // The two passes are drawn as separate runs over the objects, so c and d get base first and
    // always after it, rather than c being finished before d.
    EXPECT_EQ(m_Log.draws, (std::vector<std::string>{"c:base", "d:base", "c:always", "d:always"}));

    m_Log.draws.clear();
    RenderObjectList statically;
    // Add leaves the entry's static batch key at zero, so the key is set on the renderer here and
    // on the entries below.
    Add(statically, "e", twoPasses, 2000).staticBatchKey = 7;
    Add(statically, "f", twoPasses, 2000).staticBatchKey = 7;
    for (RenderObjectEntry& entry : statically)
        entry.staticBatchKey = 7;
    Render(statically, true);
    EXPECT_EQ(m_Log.draws, (std::vector<std::string>{"e:base x2", "e:always x2"}));
}

// A lightmapped object's pass is applied with the lightmap keywords and its scale-offset (it sorts
// first, by its lightmap index); the unlit objects after it still batch with each other; the loop
// leaves the decode values on the context.
TEST_F(ForwardLoopTest, LightmappedObjectsGetTheirKeywordsAndScaleOffset)
{
    Material& material = MakeMaterial(MakeShader({{{"FORWARDBASE", "base"}}}));
    RenderObjectList list;
    Add(list, "a", material, 2000);
    Add(list, "b", material, 2000);
    LoggingRenderer& lit = Add(list, "lit", material, 2000);
    const float scaleOffset[4] = {0.5f, 0.25f, 0.125f, 0.75f};
    // The lightmap index goes to the renderer here and to its list entry below, as Add has marked
    // the entry as not lightmapped.
    lit.SetLightmapIndexChecked(0, 0);
    lit.SetLightmapScaleOffset(0, scaleOffset);
    list[2].lightmapIndex = 0;

    // What each draw saw: the baked scale-offset's x and whether "LIGHTMAP_ON" was requested.
    std::vector<std::string> seen;
    // Called from Render and not from RenderMultiple, so it relies on the lightmapped object being
    // drawn alone.
    lit.onRender = [&] {
        const ShaderPassContext& context = GetGlobalShaderPassContext();
        seen.push_back(std::to_string(m_Device.GetBuiltinParamValues().Vector(FindVectorParam("mirel_LightmapST")).x) +
                       (context.keywords.IsEnabled(kShaderKeywordLightmapOn) ? " on" : " off"));
    };
    // The context is global and may hold values of an earlier test; once it is cleared, the two
    // decode properties found after the loop must have been set by it.
    GetGlobalShaderPassContext().properties.Clear(true);
    Render(list, true);
    EXPECT_EQ(m_Log.draws, (std::vector<std::string>{"lit:base", "a:base x2"}));
    EXPECT_EQ(seen, (std::vector<std::string>{std::to_string(0.5f) + " on"}));
    const ShaderPassContext& context = GetGlobalShaderPassContext();
    EXPECT_TRUE(context.properties.HasProperty(GetPropertyID("mirel_Lightmap_HDR")));
    EXPECT_TRUE(context.properties.HasProperty(GetPropertyID("mirel_DynamicLightmap_HDR")));
    EXPECT_TRUE(context.keywords.IsEnabled(kShaderKeywordDynamicLightmapOff));
}

// Transparent objects draw back to front: the smaller sort distance first.
TEST_F(ForwardLoopTest, TransparentObjectsDrawBackToFront)
{
    Material& material = MakeMaterial(MakeShader({{{"FORWARDBASE", "base"}}}));
    RenderObjectList list;
    Add(list, "middle", material, 3000, -4.0f);
    Add(list, "far", material, 3000, -9.0f);
    Add(list, "near", material, 3000, -1.0f);
    // Three neighbours of one material would otherwise merge into one log entry and hide their
    // order.
    for (LoggingRenderer* renderer : {m_Renderers[0].get(), m_Renderers[1].get(), m_Renderers[2].get()})
        renderer->canBatch = false;
    m_Loop.queueRange[0] = CameraRenderLoop::kLastOpaqueQueue + 1;
    m_Loop.queueRange[1] = 5000;
    Render(list, false);
    EXPECT_EQ(m_Log.draws, (std::vector<std::string>{"far:base", "middle:base", "near:base"}));
}

// Objects start from the default reflection: its cube map and its intensity reach probe slot 0;
// one that does not resolve gives the black cube map with neutral decode values.
TEST_F(ForwardLoopTest, ObjectsStartFromTheDefaultReflection)
{
    ReflectionProbeManager* probes = GetReflectionProbeManager();
    ASSERT_NE(probes, nullptr);
    // The manager is shared with other tests, so its values are saved here and put back after the
    // two renders.
    const InstanceID savedCubemap = probes->GetDefaultReflection();
    const float savedIntensity = probes->GetDefaultReflectionIntensity();
    Cubemap* cube = CreateCubemap(4, kMemTexture);
    ASSERT_NE(cube, nullptr);
    const int32_t cubeID = int32_t(cube->GetTextureID());
    Material& material = MakeMaterial(MakeShader({{{"FORWARDBASE", "base"}}}));
    // Renders one object under the given default reflection and returns what slot 0 received: the
    // x of the decode values and the texture id. The draw log is cleared because this runs twice.
    const auto renderSlot0 = [&](InstanceID cubemap, float intensity) {
        probes->SetDefaultReflection(cubemap, intensity);
        RenderObjectList list;
        Add(list, "box", material, 2000);
        m_Log.draws.clear();
        Render(list, true);
        EXPECT_EQ(m_Log.draws, (std::vector<std::string>{"box:base"}));
        BuiltinShaderParamValues& values = m_Device.GetBuiltinParamValues();
        return std::pair<float, int32_t>(values.Vector(FindVectorParam("mirel_SpecCube0_HDR")).x,
                                         values.texEnvs[FindTextureParam("mirel_SpecCube0")][0]);
    };
    const auto withCube = renderSlot0(cube->GetInstanceID(), 0.75f);
    // An instance id of 0 resolves to no cube map, and then the intensity is ignored too: x
    // becomes 1 and not 0.75.
    const auto without = renderSlot0(0, 0.75f);
    // Restored before the cube map is destroyed, so the manager does not keep the id of a dead
    // object, and before the checks.
    probes->SetDefaultReflection(savedCubemap, savedIntensity);
    DestroySingleObject(cube);
    EXPECT_EQ(withCube, std::make_pair(0.75f, cubeID));
    EXPECT_EQ(without, std::make_pair(1.0f, int32_t(GetBlackCubeTextureId())));
}

// A pass is refused when it requires a bit that is not available, as the last two rows show with 0
// against 1 and 1 against 1. ForwardAdd needs addLights on the forward path, while ForwardBase is
// refused on the vertex-lit path even with addLights set.
TEST(ForwardPassMatching, LightModesByPath)
{
    struct Case
    {
        uint32_t available;
        uint32_t required;
        int32_t mode;
        bool lightmapped;
        bool rgbm;
        bool vertexLit;
        bool addLights;
        bool drawn;
    };
    // The vertex modes exclude one another on the vertex-lit path: Vertex serves objects without a
    // lightmap, VertexLM those with a lightmap and no rgbm, VertexLMRGBM those with both. So a
    // lightmapped object with rgbm set is refused by VertexLM and drawn by VertexLMRGBM.
    const Case cases[] = {
        {0, 0, kShaderLightModeForwardBase, false, false, false, false, true},
        {0, 0, kShaderLightModeForwardAdd, false, false, false, false, false},
        {0, 0, kShaderLightModeForwardAdd, false, false, false, true, true},
        {0, 0, kShaderLightModeAlways, false, false, true, false, true},
        {0, 0, kShaderLightModeForwardBase, false, false, true, true, false},
        {0, 0, kShaderLightModeVertex, false, false, true, false, true},
        {0, 0, kShaderLightModeVertex, true, false, true, false, false},
        {0, 0, kShaderLightModeVertexLM, true, false, true, false, true},
        {0, 0, kShaderLightModeVertexLM, true, true, true, false, false},
        {0, 0, kShaderLightModeVertexLMRGBM, true, true, true, false, true},
        {0, 0, kShaderLightModeVertex, false, false, false, false, false},
        {0, 1, kShaderLightModeForwardBase, false, false, false, false, false},
        {1, 1, kShaderLightModeForwardBase, false, false, false, false, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PassMatchesForwardLighting(c.available, c.required, c.mode, c.lightmapped, c.rgbm, c.vertexLit,
                                             c.addLights),
                  c.drawn)
            << "mode " << c.mode << " vertex-lit " << c.vertexLit << " lightmapped " << c.lightmapped;
}
} // namespace
