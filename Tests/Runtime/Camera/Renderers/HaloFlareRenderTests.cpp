/*
 * Draws halos and lens flares through their managers and checks the recorded draw calls, vertex
 * and index counts and offsets. The fixture swaps in its own device, script mapper and raycast
 * interface, makes a camera current, and puts the mapper and raycast interface back afterwards.
 * Each test fills a local manager, renders once or twice and reads the device's list of draws,
 * which keeps growing over the test.
 */
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Lighting/Flare.h"
#include "Runtime/Camera/FlareManager.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Runtime/Shaders/ShaderTreeTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

// Halos and flares drawn for a camera on a recording device, with their shaders found by name in
// the script mapper: the draw calls and what each covers of the chunk.

namespace
{
class HaloFlareRenderTest : public testing::Test
{
protected:
    HaloFlareRenderTest()
    {
        SetGfxDevice(&m_Device);
        m_PreviousMapper = GetGlobalManager(kManagerScriptMapper);
        m_Mapper =
            static_cast<ScriptMapper*>(ProduceObject(ScriptMapper::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Mapper->AddShader(MakeShader("halo"), "Hidden/Internal-Halo");
        m_Mapper->AddShader(MakeShader("flare"), "Hidden/Internal-Flare");
        SetGlobalManager(kManagerScriptMapper, m_Mapper);
        m_PreviousRaycast = GetRaycastInterface();
        SetRaycastInterface(nullptr);
        // At the origin, looking along +z.
        m_CameraObject = &CreateGameObject("Camera", "Transform", "Camera", nullptr);
        // The render calls in the tests are given no camera, so the current one has to be set
        // beforehand.
        GetCameraManager().SetCurrentCameraID(GetCamera().GetInstanceID());
    }
    // Undoes the setup so that nothing global points at a dead object: the camera stops being
    // current before it is destroyed, and the earlier mapper is back before this one goes. The
    // device is removed last, so it is still installed while the objects are destroyed.
    ~HaloFlareRenderTest() override
    {
        GetCameraManager().SetCurrentCameraID(0);
        DestroyObjectHighLevel(m_CameraObject);
        SetRaycastInterface(m_PreviousRaycast);
        SetGlobalManager(kManagerScriptMapper, m_PreviousMapper);
        for (Object* object : m_Objects)
            DestroySingleObject(object);
        DestroySingleObject(m_Mapper);
        SetGfxDevice(nullptr);
    }

    Camera& GetCamera() { return *m_CameraObject->QueryComponent<Camera>(); }

    // Builds the smallest tree that can draw: one subshader with one normal pass, whose vertex and
    // fragment programs have a single variant for the empty keyword set. The active subshader is
    // selected only after it has been added. The shader is then given the tree and listed in
    // m_Objects for the destructor to destroy.
    Shader& MakeShader(const char* pass)
    {
        auto* tree = MIREL_NEW(Corvan::RuntimeShader, kMemShader);
        auto* subShader = MIREL_NEW(Corvan::SubShader, kMemShader);
        auto* made = MIREL_NEW(Corvan::Pass, kMemShader, Corvan::Pass::kNormal);
        made->name = pass;
        using ShaderTreeTesting::AddProgram;
        using ShaderTreeTesting::Keys;
        using ShaderTreeTesting::MakeProgram;
        AddProgram(*made, Corvan::kShaderStageVertex,
                   MakeProgram(Corvan::kShaderStageVertex, {{Keys({}), pass}}, &m_PropertyIds));
        AddProgram(*made, Corvan::kShaderStageFragment,
                   MakeProgram(Corvan::kShaderStageFragment, {{Keys({}), pass}}, &m_PropertyIds));
        subShader->AddPass(made);
        tree->AddSubShader(subShader);
        tree->SelectActiveSubShader();
        Shader* shader = static_cast<Shader*>(ProduceObject(Shader::kClassID, 0, kMemShader, kCreateObjectDefault));
        shader->SetRuntimeShader(tree);
        m_Objects.push_back(shader);
        return *shader;
    }
    Object& Make(ClassID classID)
    {
        Object* object = ProduceObject(classID, 0, kMemBaseObject, kCreateObjectDefault);
        m_Objects.push_back(object);
        return *object;
    }
    // The flare refers to its texture by instance ID, and Make has already listed the flare for
    // destruction.
    Flare& MakeFlare(size_t elements, Object& texture)
    {
        Flare& flare = static_cast<Flare&>(Make(Flare::kClassID));
        dynamic_array<FlareElement> list(kMemTempAlloc);
        list.resize(elements);
        flare.SetElements(list);
        flare.SetTexture(texture.GetInstanceID());
        return flare;
    }

    // Declared first and so destroyed last, after the other members.
    ShaderTreeTesting::ProgramRecordingDevice m_Device;
    std::vector<int32_t> m_PropertyIds;
    std::vector<Object*> m_Objects;
    Object* m_PreviousMapper = nullptr;
    ScriptMapper* m_Mapper = nullptr;
    IRaycast* m_PreviousRaycast = nullptr;
    GameObject* m_CameraObject = nullptr;
    CullResults m_Results;
    ShaderPassContext m_Context;
};
} // namespace

TEST_F(HaloFlareRenderTest, AllVisibleHalosDrawAsOneStripAndNoneForAReplacementRender)
{
    HaloManager halos;
    for (int32_t i = 0; i < 66; ++i)
    {
        // The last one too near the camera for its size.
        const float z = i == 65 ? 0.5f : 10.0f;
        halos.UpdateHalo(halos.AddHalo(), Vector3f(0.0f, 0.0f, z), ColorRGBA32(255, 255, 255, 255), 1u, 1.0f);
    }
    // Kept to show that drawing halos leaves the device's view matrix as it found it.
    const Matrix4x4f view = m_Device.GetViewMatrix();
    halos.RenderRenderable(m_Results, m_Context);
    ASSERT_EQ(m_Device.draws.size(), 1u);
    ASSERT_EQ(m_Device.draws[0].ranges.size(), 1u);
    EXPECT_EQ(m_Device.draws[0].ranges[0].topology, kPrimitiveTriangleStrip);
    // 65 halos at 21 vertices each; if the one that is too near were drawn as well, it would be
    // 1386.
    EXPECT_EQ(m_Device.draws[0].ranges[0].vertexCount, 1365u);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m_Device.GetViewMatrix().m_Data[i], view.m_Data[i]);

    // The same halos are rendered again with a replacement shader set, and the draw count has to
    // stay at 1.
    m_Results.replacement.shader = &MakeShader("replacement");
    halos.RenderRenderable(m_Results, m_Context);
    EXPECT_EQ(m_Device.draws.size(), 1u);
}

TEST_F(HaloFlareRenderTest, FlaresDrawOneCallPerRunOfATextureWithEveryElement)
{
    Object& a = Make(Texture2D::kClassID);
    Object& b = Make(Texture2D::kClassID);
    FlareManager flares;
    flares.AddCamera(GetCamera());
    // The textures run a, b, a. Only neighbours with the same texture share a call, so this gives
    // three draws; grouping by texture would give two.
    for (const Flare* flare : {&MakeFlare(1, a), &MakeFlare(1, b), &MakeFlare(70, a)})
        flares.UpdateFlare(flares.AddFlare(), flare->GetInstanceID(), Vector3f(0.0f, 0.0f, 10.0f), false,
                           ColorRGBAf(1, 1, 1, 1), 1, 6, 1.0f, 3.0f);
    flares.RenderFlares();
    ASSERT_EQ(m_Device.draws.size(), 3u);
    const DrawBuffersRange& last = m_Device.draws[2].ranges[0];
    // 70 elements as quads: 70 * 4 = 280 vertices and 70 * 6 = 420 indices, all in one call.
    EXPECT_EQ(last.vertexCount, 280u);
    EXPECT_EQ(last.indexCount, 420u);
    // After the two quads of the earlier runs.
    EXPECT_EQ(last.firstIndexByte, 24u);
    EXPECT_EQ(m_Device.draws[1].ranges[0].indexCount, 6u);
    // The camera belongs to the fixture and outlives this local manager, so it is taken out here,
    // while both still exist.
    flares.RemoveCamera(GetCamera());
}
