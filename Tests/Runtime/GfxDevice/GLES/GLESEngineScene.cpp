/*
 * Runs the engine around the read-back tests: classes, screen, camera manager and job system once
 * per suite, and a camera with its objects for each test. Shaders and settings made by the helpers
 * are kept in m_Made, and game objects the test lists are in m_Objects; StopCamera destroys both
 * while the device still exists. BuiltinShaderScope adds the built-in shaders and a name map for
 * as long as it lives.
 */
#include "Tests/Runtime/GfxDevice/GLES/GLESEngineScene.h"

#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/Drawing/GraphicsBlit.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Camera/Lights/ShadowReceivers.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Shaders/Parser/ShaderBuilder.h"
#include "Runtime/Shaders/Parser/ShaderParseTree.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/TempBufferPool.h"
#include "Tests/Runtime/GfxDevice/GLES/GLESEngineClasses.h"
#include "Tests/Runtime/Shaders/Parser/BinaryRecordWriter.h"
#include "Tests/TestSupport/LogCapture.h"

void HeadlessGLESEngineScene::StartEngineSuite(int32_t width, int32_t height, bool engineClasses)
{
    StartSceneSuite();
    // Remembered for StopEngineSuite, which has no parameter to tell it whether the class
    // clean-ups are its to run.
    s_EngineClasses = engineClasses;
    if (engineClasses)
        StartAllEngineClasses();
    StartScreen(width, height);
    CreateCameraManager();
    // A job system that already exists belongs to someone else, so the suite's end destroys one
    // only if it was created here.
    s_OwnJobs = GetJobSystem() == nullptr;
    if (s_OwnJobs)
        CreateJobSystemWithWorkerCount(2, "Culling", "Culling worker");
}

void HeadlessGLESEngineScene::StopEngineSuite()
{
    // The steps undo StartEngineSuite in exact reverse, so the workers are gone before the camera
    // manager and the classes.
    if (s_OwnJobs)
        DestroyJobSystem();
    s_OwnJobs = false;
    ReleaseCameraManager();
    ReleaseScreenManager();
    if (s_EngineClasses)
        StopAllEngineClasses();
    s_EngineClasses = false;
    StopSceneSuite();
}

void HeadlessGLESEngineScene::StartCamera()
{
    m_CameraObject = &CreateGameObject("Camera", "Transform", "Camera", nullptr);
    m_Camera = m_CameraObject->QueryComponent<Camera>();
    if (m_Color == nullptr)
        return;
    RenderSurfaceBase* const colors[1] = {m_Color};
    ASSERT_TRUE(m_Camera->SetTargetBuffers(0, 1, colors, m_Depth, nullptr));
}

void HeadlessGLESEngineScene::StopCamera()
{
    // Without a device, as after a skipped start, StartCamera's work was not done and there is
    // nothing to undo.
    if (m_Device == nullptr)
        return;
    // The managers are unset or put back before DestroyMade destroys the settings objects; the
    // other order would leave the manager table pointing at destroyed objects.
    SetGlobalManager(kManagerRenderSettings, nullptr);
    if (m_QualityInstalled)
        SetGlobalManager(kManagerQualitySettings, m_SavedQuality);
    m_QualityInstalled = false;
    for (auto object = m_Objects.rbegin(); object != m_Objects.rend(); ++object)
        DestroyObjectHighLevel(*object);
    m_Objects.clear();
    if (m_CameraObject != nullptr)
        DestroyObjectHighLevel(m_CameraObject);
    m_CameraObject = nullptr;
    m_Camera = nullptr;
    // Empties m_Made, so the later call in StopDevice finds nothing left to destroy.
    DestroyMade();
    DestroySingleObject(Mirel::Material::GetInternalDefaultMaterial());
    DestroyTempBufferPool();
    LogCapture capture;
    m_Device->SetBackBufferActive();
}

Shader* HeadlessGLESEngineScene::MakeShader(const std::string& text, const std::vector<std::vector<uint8_t>>& records)
{
    auto* shader = static_cast<Shader*>(ProduceObject(Shader::kClassID, 0, kMemShader, kCreateObjectDefault));
    // Listed before the text is parsed, so a shader whose text fails to build is still destroyed
    // with the test's objects.
    m_Made.push_back(shader);
    shader->GetSubProgramBlob() = BinaryRecordWriting::Blob(records);
    shader->SetIsPersistent(true);
    std::vector<int32_t> dependencies;
    ShaderErrors errors;
    Corvan::ParserShader* parsed = nullptr;
    Corvan::RuntimeShader* tree = ParseAndBuildShader(text.data(), text.size(), dependencies, false, parsed, errors,
                                                      m_Device->GetRenderer(), shader);
    // The runtime tree is what the shader keeps. The parse tree is dropped ahead of the null
    // check, so the failure path releases it too.
    Corvan::DestroyParserShader(parsed);
    EXPECT_FALSE(errors.HasErrors());
    if (tree == nullptr)
        return nullptr;
    shader->SetRuntimeShader(tree);
    shader->SelectActiveSubShader();
    return shader;
}

GameObject& HeadlessGLESEngineScene::MakeMeshObject(const char* name, Mesh& mesh, Mirel::Material& material)
{
    GameObject& holder = CreateGameObject(name, "Transform", "MeshRenderer", nullptr);
    auto& renderer = *holder.QueryComponent<MeshRenderer>();
    // The renderer refers to mesh and material by instance ID and does not own them, so both have
    // to live as long as the object is drawn.
    renderer.SetSharedMesh(PPtr<Mesh>(mesh.GetInstanceID()));
    renderer.SetMaterialCount(1);
    renderer.SetMaterialAt(PPtr<Mirel::Material>(material.GetInstanceID()), 0);
    return holder;
}

RenderSettings& HeadlessGLESEngineScene::InstallRenderSettings()
{
    auto& settings = Produce<RenderSettings>();
    SetGlobalManager(kManagerRenderSettings, &settings);
    return settings;
}

QualitySetting& HeadlessGLESEngineScene::InstallShadowQuality(float shadowDistance)
{
    auto& quality = Produce<QualitySettings>();
    quality.ResetToDefaults();
    // Saved on the first call only. A second call in the same test would otherwise save the test's
    // own settings, and StopCamera would put back an object it is about to destroy.
    if (!m_QualityInstalled)
        m_SavedQuality = GetQualitySettingsIfLoaded();
    m_QualityInstalled = true;
    SetGlobalManager(kManagerQualitySettings, &quality);
    auto& level = const_cast<QualitySetting&>(quality.GetCurrent());
    level.shadows = 1;
    level.shadowDistance = shadowDistance;
    level.shadowCascades = 1;
    level.shadowProjection = 1;
    level.shadowResolution = 3;
    return level;
}

BuiltinShaderScope::BuiltinShaderScope()
{
    LoadPlayerBuiltinResources();
    m_Mapper =
        static_cast<ScriptMapper*>(ProduceObject(ScriptMapper::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    SetGlobalManager(kManagerScriptMapper, m_Mapper);
}

BuiltinShaderScope::~BuiltinShaderScope()
{
    // The two materials go first because they are made from the shaders destroyed below. The
    // mapper leaves the manager table before it is destroyed, and the built-in resources are
    // unloaded last.
    Graphics::ReleaseBlitMaterial();
    ReleaseScreenSpaceShadowMaterial();
    SetGlobalManager(kManagerScriptMapper, nullptr);
    DestroySingleObject(m_Mapper);
    for (Shader* shader : m_Loaded)
        DestroySingleObject(shader);
    UnloadPlayerBuiltinResources();
}

Shader* BuiltinShaderScope::Load(int64_t pathID, const char* name)
{
    Shader* shader = LoadBuiltinShader(pathID);
    if (shader == nullptr || !shader->IsSupported())
        return nullptr;
    m_Loaded.push_back(shader);
    // A shader loaded without a name still belongs to the scope, but it is not entered in the name
    // map.
    if (name != nullptr)
        m_Mapper->AddShader(*shader, name);
    return shader;
}
