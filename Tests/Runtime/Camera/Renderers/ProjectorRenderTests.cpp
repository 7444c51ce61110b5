/*
 * Runs a projector over hand-built cull results and compares the log of receiver draws with the
 * expected text. The fixture builds shaders whose program source is simply the pass name, the
 * device remembers which source each program came from, and a receiver asks the device for the
 * current pass as it draws, which turns device state into readable log lines. Receivers go
 * straight into the visible node list, so no culling step has to run first. The global graphics
 * device and the current camera are set for the test and reset when the fixture is destroyed.
 */
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Projector.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/Camera/Renderers/RendererTestSupport.h"
#include "Tests/Runtime/Shaders/ShaderTreeTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace projector_render_tests
{
using Mirel::Material;

// A projector drawing its material's passes over the camera's visible renderers on a recording
// device: each pass's programs carry the pass's name, so every receiver draw is logged as
// "<renderer>/<subset>:<pass>".

namespace
{
class NamingDevice : public ShaderTreeTesting::ProgramRecordingDevice
{
public:
    GpuProgram* CreateGpuProgram(int32_t type, const char* source, GpuProgramOutput& output) override
    {
        // The base class still creates the program; only the link from its pointer to its source
        // text is added here.
        GpuProgram* program = ProgramRecordingDevice::CreateGpuProgram(type, source, output);
        names[program] = source;
        return program;
    }
    std::string CurrentPass() const
    {
        // The vertex program alone is enough, because MakeShader gives both stages of a pass the
        // same text. A program this device did not create, or none at all, gives "?", which then
        // fails the log comparison.
        const auto found = names.find(shownPrograms[kShaderVertex]);
        return found != names.end() ? found->second : "?";
    }
    std::map<const GpuProgram*, std::string> names;
};

// Logs instead of drawing. The device and the log are held by reference, so both must outlive the
// receiver.
class Receiver : public RendererTesting::TestRenderer
{
public:
    Receiver(NamingDevice& device, std::vector<std::string>& log, std::string name)
        : m_Device(device), m_Log(log), m_Name(std::move(name))
    {
    }
    void Render(int32_t subset, const ShaderChannelBindings&) override
    {
        m_Log.push_back(m_Name + "/" + std::to_string(subset) + ":" + m_Device.CurrentPass());
    }

private:
    NamingDevice& m_Device;
    std::vector<std::string>& m_Log;
    std::string m_Name;
};

class ProjectorRenderTest : public testing::Test
{
protected:
    ProjectorRenderTest() { SetGfxDevice(&m_Device); }
    ~ProjectorRenderTest() override
    {
        // The current camera is reset while its object still exists. Destruction then runs from
        // user to used: game objects, materials, shaders. The device is unset last, so it is still
        // current while they are destroyed, and before m_Device itself goes away.
        GetCameraManager().SetCurrentCameraID(0);
        for (GameObject* object : m_GameObjects)
            DestroyObjectHighLevel(object);
        for (Material* material : m_Materials)
            DestroySingleObject(material);
        for (Shader* shader : m_Shaders)
            DestroySingleObject(shader);
        SetGfxDevice(nullptr);
    }

    // One sub-shader of the named passes, its tags given.
    Shader& MakeShader(const std::vector<std::string>& passes, bool ignoreProjector = false)
    {
        // Ownership is passed along: passes go to the sub-shader, the sub-shader to the tree and
        // the tree to the Shader object. The fixture keeps and destroys only the Shader.
        auto* tree = MIREL_NEW(Corvan::RuntimeShader, kMemShader);
        auto* subShader = MIREL_NEW(Corvan::SubShader, kMemShader);
        if (ignoreProjector)
            subShader->tags[kShaderTagIgnoreProjector] = kShaderTagTrue;
        for (const std::string& name : passes)
        {
            auto* pass = MIREL_NEW(Corvan::Pass, kMemShader, Corvan::Pass::kNormal);
            pass->name = name.c_str();
            using ShaderTreeTesting::AddProgram;
            using ShaderTreeTesting::Keys;
            using ShaderTreeTesting::MakeProgram;
            AddProgram(*pass, Corvan::kShaderStageVertex,
                       MakeProgram(Corvan::kShaderStageVertex, {{Keys({}), name.c_str()}}, &m_PropertyIds));
            AddProgram(*pass, Corvan::kShaderStageFragment,
                       MakeProgram(Corvan::kShaderStageFragment, {{Keys({}), name.c_str()}}, &m_PropertyIds));
            subShader->AddPass(pass);
        }
        tree->AddSubShader(subShader);
        // Selected only after the sub-shader has been added, since before that the tree has none
        // to choose from.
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
    GameObject& Make(const char* name, const char* component)
    {
        GameObject& object = CreateGameObject(name, "Transform", component, nullptr);
        m_GameObjects.push_back(&object);
        return object;
    }
    Receiver& AddReceiver(const std::string& name, std::vector<InstanceID> materials, int32_t layer,
                          const Vector3f& centre)
    {
        // Held by unique_ptr so that a receiver's address survives growth of the vector; the
        // visible node and the caller both keep pointing at it.
        auto& renderer = *m_Renderers.emplace_back(std::make_unique<Receiver>(m_Device, m_Log, name));
        renderer.materials = std::move(materials);
        renderer.layer = layer;
        renderer.worldBounds = AABB(centre, Vector3f(0.5f, 0.5f, 0.5f));
        renderer.matrix.SetTranslate(centre);
        // Must come after the matrix, bounds and layer are set and before the node takes the
        // transform info below, or the node would carry stale values.
        renderer.UpdateTransformInfo();
        VisibleNode& node = m_Results.visibleNodes.push_back();
        // Starts from a default node, so the fields not filled in here have known values.
        node = VisibleNode {};
        node.transformInfo = renderer.GetTransformInfo();
        node.renderer = &renderer;
        return renderer;
    }

    // Declared before m_Renderers and therefore destroyed after it, as the receivers refer to the
    // device and the log.
    NamingDevice m_Device;
    std::vector<std::string> m_Log;
    CullResults m_Results;
    ShaderPassContext m_Context;
    std::vector<int32_t> m_PropertyIds;
    std::vector<Shader*> m_Shaders;
    std::vector<Material*> m_Materials;
    std::vector<GameObject*> m_GameObjects;
    std::vector<std::unique_ptr<Receiver>> m_Renderers;
};
} // namespace

TEST_F(ProjectorRenderTest, ReceiversInTheFrustumDrawEachPassOverTheirSubsetsUnlessIgnored)
{
    // Two passes on the projector's own material, so each accepted subset should be logged twice,
    // once as p0 and once as p1.
    Material& cast = MakeMaterial(MakeShader({"p0", "p1"}));
    Material& plain = MakeMaterial(MakeShader({"lit"}));
    Material& ignoring = MakeMaterial(MakeShader({"lit"}, true));
    GameObject& cameraObject = Make("Camera", "Camera");
    Camera& camera = *cameraObject.QueryComponent<Camera>();
    // RenderRenderable is given no camera, so the one whose culling mask is changed further down
    // is made current first.
    GetCameraManager().SetCurrentCameraID(camera.GetInstanceID());
    Projector& projector = *static_cast<Projector*>(
        Make("Projector", "Projector").QueryComponentByClassId(Projector::kClassID));
    projector.SetMaterialInstanceID(cast.GetInstanceID());
    // A bit mask, not a layer number: bit 4 matches the receiver placed on layer 4 below.
    projector.SetIgnoreLayers(1u << 4);

    // Along the projector's +z: inside, on an ignored layer, and behind it.
    AddReceiver("a", {plain.GetInstanceID(), ignoring.GetInstanceID(), 0}, 0, Vector3f(0, 0, 10));
    AddReceiver("ignored", {plain.GetInstanceID()}, 4, Vector3f(0, 0, 10));
    AddReceiver("behind", {plain.GetInstanceID()}, 0, Vector3f(0, 0, -10));
    const Matrix4x4f view = m_Device.GetViewMatrix();
    projector.RenderRenderable(m_Results, m_Context);
    // Pass-major per renderer; the sub-set whose shader ignores projectors is left out, one
    // without a material is drawn.
    EXPECT_EQ(m_Log, (std::vector<std::string> {"a/0:p0", "a/2:p0", "a/0:p1", "a/2:p1"}));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m_Device.GetViewMatrix().m_Data[i], view.m_Data[i]);

    // A camera that does not show the projector's own layer draws nothing of it, whatever the
    // receivers' layers; nor does a replacement-shader render.
    m_Log.clear();
    // Layer 3 matches the single bit cleared from the culling mask on the next line.
    projector.GetGameObject().SetLayer(3);
    camera.SetCullingMask(~(1u << 3));
    projector.RenderRenderable(m_Results, m_Context);
    EXPECT_TRUE(m_Log.empty());
    camera.SetCullingMask(~0u);
    m_Results.replacement.shader = &MakeShader({"replacement"});
    projector.RenderRenderable(m_Results, m_Context);
    EXPECT_TRUE(m_Log.empty());
    // Confirms that the replacement shader alone caused the silence. The log was still empty, so
    // the count is exactly two subsets times two passes.
    m_Results.replacement.shader = nullptr;
    projector.RenderRenderable(m_Results, m_Context);
    EXPECT_EQ(m_Log.size(), 4u);
}
} // namespace projector_render_tests
