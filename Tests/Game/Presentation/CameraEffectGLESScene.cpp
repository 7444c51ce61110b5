/*
 * Builds small scenes with a real camera, water or a blur effect, renders them on a GLES device
 * and hands back pixels and counts. StartSuite comes first, then StartManagers and Start, which
 * compiles the shaders; after that one of the two scene builders, the render calls, and ClearScene
 * before the next scene. Stop, StopManagers and StopSuite undo this in the opposite order. Engine
 * objects are made natively, while game components are added through their script-side twins. The
 * scene keeps what it makes in separate lists for objects, for meshes with materials, and for
 * shaders, because each kind has to outlive the one before it.
 */
#include "Tests/Game/Presentation/CameraEffectGLESScene.h"

#include "Game/GameAssembly.h"
#include "Game/Presentation/Effects/ImageEffects.h"
#include "Game/Presentation/Effects/Water.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/BaseClasses/Managers/TagManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/Drawing/GraphicsBlit.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/Image/ImageBuffer.h"
#include "Runtime/Image/ImageSize.h"
#include "Runtime/Image/TextureFormat.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Parser/ShaderBuilder.h"
#include "Runtime/Shaders/Parser/ShaderParseTree.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempBufferPool.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/Camera.h"
#include "ScriptAPI/Graphics/RenderTexture.h"
#include "Tools/ContentBuilder/ShaderBaker.h"

#include <nlohmann/json.hpp>

#include <array>
#include <fstream>
#include <sstream>

namespace camera_effect_gles
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using SR::Ref;

namespace
{
// The two names go together: ClearScene and Reflection look the reflection camera up by the
// second, which ends in the main camera's name. Renaming the main camera means changing both.
constexpr const char* kMainCamera = "Main";
constexpr const char* kReflectionCamera = "Water reflection for Main";

// Reads the whole file in binary, so line ends arrive unchanged. A file that cannot be opened
// gives an empty string; nothing is reported here.
std::string ReadContentFile(const std::string& name)
{
    std::ifstream in(std::string(MIREL_CONTENT_DIR) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// An unlit colour: "_Color" as it is.
constexpr const char* kUnlitShader =
    "Shader \"Test/UnlitColor\" { Properties { _Color (\"Color\", Color) = (1, 1, 1, 1) } SubShader { Pass {"
    " Program \"vp\" { SubProgram \"gles\" { GpuProgramIndex 0 } SubProgram \"gles3\" { GpuProgramIndex 0 } }"
    " Program \"fp\" { SubProgram \"gles\" { GpuProgramIndex 0 } SubProgram \"gles3\" { GpuProgramIndex 0 } }"
    " } } Fallback Off }";
// One record serves the vertex and the fragment program on both gles and gles3, since all four
// sub-programs above name index 0. The VERTEX and FRAGMENT sections keep the two stages apart in
// the one source.
const char* const kUnlitPrograms = R"([{"type": 5, "code": [
    "#ifdef VERTEX", "attribute vec4 _glesVertex;", "uniform highp mat4 glstate_matrix_mvp;",
    "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }", "#endif",
    "#ifdef FRAGMENT", "precision mediump float;", "uniform lowp vec4 _Color;",
    "void main() { gl_FragColor = _Color; }", "#endif"],
    "parameterGroups": [{"name": "$Globals"}]}])";

// Crosses from a native object to its script-side object; NativeOf goes the other way. T must
// match the object's script class, as the caller picks it freely.
template <class T>
Ref<T> TwinOf(::Object* object)
{
    return Ref<T>::FromObject(ObjectToScriptingObject(object));
}
::Object* NativeOf(System::Object* object)
{
    if (object == nullptr)
        return nullptr;
    // The native pointer is read through ME::Object, so the argument must be an engine object and
    // not just any script object; the cast does not check it.
    return static_cast<::Object*>(static_cast<ME::Object*>(object)->EngineObjectGetNativePointer());
}
Ref<System::String> Text(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}
} // namespace

void StartSuite()
{
    // The static makes the assembly registration run once per process, however often a suite
    // starts. The camera manager below is made on each call.
    static const bool opened = [] {
        Game::RegisterGameAssembly();
        return SR::RuntimeApiOpenAssembly(SR::RuntimeApiGetDomain(), Game::kGameAssemblyName) != nullptr;
    }();
    (void)opened;
    CreateCameraManager();
    // A job system that already exists is kept, so a second one is never made on top of it.
    if (GetJobSystem() == nullptr)
        CreateJobSystemWithWorkerCount(2, "Culling", "Culling worker");
}

void StopSuite()
{
    // The job system goes before the camera manager, the reverse of StartSuite.
    if (GetJobSystem() != nullptr)
        DestroyJobSystem();
    ReleaseCameraManager();
}

// Has to run before Start, which adds the blit shader to the mapper made here. The tag manager
// gets its defaults before it is put in the global table, so nothing finds it there unfilled.
void Scene::StartManagers()
{
    m_Frames.Start();
    m_Tags = static_cast<TagManager*>(ProduceObject(TagManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    m_Tags->ResetToDefaults();
    SetGlobalManager(kManagerTagManager, m_Tags);
    m_Mapper =
        static_cast<ScriptMapper*>(ProduceObject(ScriptMapper::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    SetGlobalManager(kManagerScriptMapper, m_Mapper);
}

void Scene::StopManagers()
{
    // Each slot of the global table is emptied before its manager is destroyed, so the table holds
    // no pointer to a dead object.
    SetGlobalManager(kManagerScriptMapper, nullptr);
    DestroySingleObject(m_Mapper);
    m_Mapper = nullptr;
    SetGlobalManager(kManagerTagManager, nullptr);
    DestroySingleObject(m_Tags);
    m_Tags = nullptr;
    m_Frames.Stop();
}

// Turns shader text and a JSON array of programs into a live shader. The records keep the array's
// order. Returns null when the text does not build, with the half-made shader already destroyed;
// otherwise the caller owns the result.
Shader* BuildShaderFromText(GfxDeviceGLES& device, const std::string& text, const std::string& programs)
{
    std::vector<std::vector<uint8_t>> records;
    for (const ContentJson& program : ContentJson::parse(programs))
        records.push_back(EncodeSubProgramRecord(program, "programs"));
    auto* shader = static_cast<Shader*>(ProduceObject(Shader::kClassID, 0, kMemShader, kCreateObjectDefault));
    // The program blob goes in before the parse, because the builder below is handed this shader
    // along with the text.
    shader->GetSubProgramBlob() = BuildSubProgramBlob(records, "programs");
    shader->SetIsPersistent(true);
    std::vector<int32_t> dependencies;
    ShaderErrors errors;
    Corvan::ParserShader* parsed = nullptr;
    Corvan::RuntimeShader* tree = ParseAndBuildShader(text.data(), text.size(), dependencies, false, parsed, errors,
                                                      device.GetRenderer(), shader);
    // The parse tree is only a step on the way and is released before the result is checked, so
    // success and failure share this one call.
    Corvan::DestroyParserShader(parsed);
    // A tree that came back together with errors counts as a failure too.
    if (tree == nullptr || errors.HasErrors())
    {
        DestroySingleObject(shader);
        return nullptr;
    }
    // The tree must be set first: the sub-shader is selected from it.
    shader->SetRuntimeShader(tree);
    shader->SelectActiveSubShader();
    return shader;
}

// Reads the pair name.shader and name.programs.json. The result is not entered in any scene's
// list, so the caller has to destroy it, unlike one from Scene::BuildShader.
Shader* BuildContentShader(GfxDeviceGLES& device, const std::string& name)
{
    return BuildShaderFromText(device, ReadContentFile(name + ".shader"), ReadContentFile(name + ".programs.json"));
}

Shader* Scene::BuildShader(GfxDeviceGLES& device, const std::string& text, const std::string& programs)
{
    Shader* shader = BuildShaderFromText(device, text, programs);
    // Only shaders that built are listed, so Stop can destroy each entry without a null check.
    if (shader != nullptr)
        m_Shaders.push_back(shader);
    return shader;
}

// Returns false when a shader fails to build or when the unlit, water or blur shader is not
// supported on the device. Those that did build stay listed, so Stop still cleans up after a false
// result.
bool Scene::Start(GfxDeviceGLES& device)
{
    m_Device = &device;
    m_Unlit = BuildShader(device, kUnlitShader, kUnlitPrograms);
    m_Water = BuildShader(device, ReadContentFile("Water.shader"), ReadContentFile("Water.programs.json"));
    m_Blur = BuildShader(device, ReadContentFile("Blur.shader"), ReadContentFile("Blur.programs.json"));
    m_BlitCopy = BuildShader(device, ReadContentFile("Internal-BlitCopy.shader"),
                             ReadContentFile("Internal-BlitCopy.programs.json"));
    if (m_Unlit == nullptr || m_Water == nullptr || m_Blur == nullptr || m_BlitCopy == nullptr)
        return false;
    // Comes after the null check because the mapper takes the shader by reference.
    m_Mapper->AddShader(*m_BlitCopy, "Hidden/BlitCopy");
    return m_Unlit->IsSupported() && m_Water->IsSupported() && m_Blur->IsSupported();
}

// Works from users to used: scene objects and their materials first, then the shared materials and
// temporary buffers, and the shaders last, newest first. Start has to run again before another
// scene can be built.
void Scene::Stop(GfxDeviceGLES& device)
{
    ClearScene();
    DestroySingleObject(Mirel::Material::GetInternalDefaultMaterial());
    DestroyTempBufferPool();
    // The blits' copy material, made on the first plain blit.
    Graphics::ReleaseBlitMaterial();
    for (auto shader = m_Shaders.rbegin(); shader != m_Shaders.rend(); ++shader)
        DestroySingleObject(*shader);
    m_Shaders.clear();
    // Leaves the device drawing to the back buffer and not to a texture of the finished scene.
    RenderTexture::BindAsRenderTarget(nullptr, 0, -1, 0);
    device.SetBackBufferActive();
}

// Makes a cube of side 1 about the origin: six faces with four corners of their own, so 24
// vertices and 36 indices. Only positions and triangles are set. ClearScene destroys the mesh.
Mesh& Scene::MakeCube()
{
    auto* cube = static_cast<Mesh*>(ProduceObject(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    m_Made.push_back(cube);
    std::vector<Vector3f> positions;
    std::vector<int32_t> triangles;
    const Vector3f axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int32_t a = 0; a < 3; ++a)
        for (float sign : {-1.0f, 1.0f})
        {
            const Vector3f n = axes[a] * sign;
            // Taking the axes in cyclic order makes u cross v point along the positive axis. For a
            // = 0 and sign 1, n is x, u is y and v is z, and the first corner is (0.5, -0.5,
            // -0.5).
            const Vector3f u = axes[(a + 1) % 3], v = axes[(a + 2) % 3];
            const int32_t first = int32_t(positions.size());
            for (const auto& c : {std::array<float, 2>{-1, -1}, {1, -1}, {1, 1}, {-1, 1}})
                positions.push_back(n * 0.5f + u * (0.5f * c[0]) + v * (0.5f * c[1]));
            // u and v do not turn with the sign, so on a negative face this order would wind
            // inwards; the flipped one corrects that. The second face starts at vertex 4 and gets
            // 4, 5, 6, 4, 6, 7.
            const int32_t quad[6] = {0, 1, 2, 0, 2, 3};
            const int32_t flipped[6] = {0, 2, 1, 0, 3, 2};
            for (int32_t i : (sign < 0 ? flipped : quad))
                triangles.push_back(first + i);
        }
    cube->SetVertices(positions.data(), uint32_t(positions.size()));
    cube->SetTrianglesFromScript(triangles.data(), uint32_t(triangles.size()), 0);
    return *cube;
}

// A flat square at y = 0 with sides of twice halfSize. Its corners are ordered so that it winds
// towards +y, by the same rule as the cube's outward faces.
Mesh& Scene::MakePlane(float halfSize)
{
    auto* plane = static_cast<Mesh*>(ProduceObject(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    m_Made.push_back(plane);
    const Vector3f positions[4] = {{-halfSize, 0, -halfSize},
                                   {-halfSize, 0, halfSize},
                                   {halfSize, 0, halfSize},
                                   {halfSize, 0, -halfSize}};
    const int32_t triangles[6] = {0, 1, 2, 0, 2, 3};
    plane->SetVertices(positions, 4);
    plane->SetTrianglesFromScript(triangles, 6, 0);
    return *plane;
}

// The object refers to mesh and material by instance ID and does not own them. Both have to stay
// alive until the object is gone, which the order in ClearScene ensures.
GameObject& Scene::MakeMeshObject(const char* name, Mesh& mesh, Mirel::Material& material)
{
    GameObject& holder = CreateGameObject(name, "Transform", "MeshFilter", "MeshRenderer", nullptr);
    m_Objects.push_back(&holder);
    holder.QueryComponent<MeshFilter>()->SetSharedMesh(mesh.GetInstanceID());
    auto& renderer = *holder.QueryComponent<MeshRenderer>();
    // The slot has to exist before a material can be put in it.
    renderer.SetMaterialCount(1);
    renderer.SetMaterialAt(PPtr<Mirel::Material>(material.GetInstanceID()), 0);
    return holder;
}

void Scene::MakeCamera()
{
    m_CameraObject = &CreateGameObject(kMainCamera, "Transform", "Camera", nullptr);
    m_Objects.push_back(m_CameraObject);
    m_Camera = m_CameraObject->QueryComponent<Camera>();
    m_Camera->SetClearFlags(Camera::kClearSolidColor);
    Ref<ME::RenderTexture> target = SR::New<ME::RenderTexture>(m_Width, m_Height, 24);
    // The script reference ends with this method, so the native texture is kept: RenderFrame reads
    // it back and ClearScene destroys it.
    m_Target = NativeOf(target.Get());
    TwinOf<ME::Camera>(m_Camera)->set_targetTexture(target);
}

// Without water the scene is just the camera and the red cube, and m_WaterObject stays null.
// SetWaterActive and SetReflectionEnabled therefore need a scene built with water.
void Scene::BuildWaterScene(bool withWater)
{
    MakeCamera();
    m_Camera->SetBackgroundColor(kSky);
    m_Camera->SetFieldOfView(60.0f);
    m_CameraObject->GetTransform().SetPosition(Vector3f(0.0f, 2.5f, -6.0f));
    // EulerToQuaternion is given radians: 20 degrees about x is roughly 0.349.
    m_CameraObject->GetTransform().SetRotation(EulerToQuaternion(Vector3f(20.0f * 3.14159265f / 180.0f, 0.0f, 0.0f)));

    Mirel::Material* red = Mirel::Material::CreateMaterial(*m_Unlit, 0);
    m_Made.push_back(red);
    const float redColor[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    red->SetVector(GetPropertyID("_Color"), redColor);
    m_Cube = &MakeMeshObject("Cube", MakeCube(), *red);
    m_Cube->GetTransform().SetPosition(Vector3f(0.0f, kCubeHeight, 0.0f));
    if (!withWater)
        return;

    Mirel::Material* water = Mirel::Material::CreateMaterial(*m_Water, 0);
    m_Made.push_back(water);
    const float base[4] = {0.0f, 0.1f, 0.3f, 1.0f};
    water->SetVector(GetPropertyID("_BaseColor"), base);
    water->SetFloat(GetPropertyID("_Reflectivity"), 0.8f);
    water->SetFloat(GetPropertyID("_Specular"), 0.0f);
    m_WaterObject = &MakeMeshObject("Water", MakePlane(kWaterHalfSize), *water);
    m_WaterObject->SetLayer(uint32_t(ME::LayerMask::NameToLayer(Text(Game::WaterNames::kWaterLayer))));

    Ref<ME::GameObject> twin = TwinOf<ME::GameObject>(m_WaterObject);
    auto waterBase = SR::RefCast<Game::WaterBase>(twin->AddComponent(SR::TypeOf<Game::WaterBase>()));
    waterBase->sharedMaterial = TwinOf<ME::Material>(water);
    waterBase->edgeBlend = false;
    auto mirror = SR::RefCast<Game::WaterMirrorCamera>(twin->AddComponent(SR::TypeOf<Game::WaterMirrorCamera>()));
    // -1 sets all the mask's bits, so no layer is left out of the reflection.
    mirror->reflectionMask.m_Mask = -1;
    mirror->clearColor = ME::Color{0.0f, 0.0f, 0.0f, 1.0f};
    // Added last, when the base and the mirror are already on the object with their settings made.
    twin->AddComponent(SR::TypeOf<Game::WaterTile>());
}

void Scene::BuildBlurScene(bool freeze, int32_t iterations)
{
    MakeCamera();
    m_Camera->SetBackgroundColor(kBlue);
    m_Camera->SetOrthographic(true);
    // Half the height as orthographic size makes one world unit one pixel, so the positions below
    // can be given in pixels.
    m_Camera->SetOrthographicSize(float(m_Height) * 0.5f);
    m_Camera->SetNearClipPlane(0.1f);
    m_Camera->SetFarClipPlane(100.0f);
    m_CameraObject->GetTransform().SetPosition(Vector3f(0.0f, 0.0f, -10.0f));

    Mirel::Material* red = Mirel::Material::CreateMaterial(*m_Unlit, 0);
    m_Made.push_back(red);
    const float redColor[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    red->SetVector(GetPropertyID("_Color"), redColor);
    m_Cube = &MakeMeshObject("Cube", MakeCube(), *red);
    // The red cube fills the left half and leaves the blue background on the right. At a width of
    // 64 it is 32 wide and centred at -16, so it spans -32 to 0. Twice the view's height keeps its
    // upper and lower edges out of the picture.
    m_Cube->GetTransform().SetLocalScale(Vector3f(float(m_Width) * 0.5f, float(m_Height) * 2.0f, 1.0f));
    m_Cube->GetTransform().SetPosition(Vector3f(-float(m_Width) * 0.25f, 0.0f, 0.0f));

    auto blur = SR::RefCast<Game::BlurImageEffect>(
        TwinOf<ME::GameObject>(m_CameraObject)->AddComponent(SR::TypeOf<Game::BlurImageEffect>()));
    blur->blurShader = TwinOf<ME::Shader>(m_Blur);
    blur->freezeResult = freeze;
    blur->iterations = iterations;
}

void Scene::MoveCubeRight()
{
    // Mirrors the position from BuildBlurScene, so red and blue swap halves; at a width of 64 the
    // cube now spans 0 to 32. The scale is untouched, so this suits the blur scene's cube only.
    m_Cube->GetTransform().SetPosition(Vector3f(float(m_Width) * 0.25f, 0.0f, 0.0f));
}

void Scene::SetBlurEnabled(bool enabled)
{
    TwinOf<ME::GameObject>(m_CameraObject)->GetComponent<Game::BlurImageEffect>()->set_enabled(enabled);
}

void Scene::SetBlurFrozen(bool frozen)
{
    Ref<Game::BlurImageEffect> blur = TwinOf<ME::GameObject>(m_CameraObject)->GetComponent<Game::BlurImageEffect>();
    if (frozen)
    {
        // The flag is set before the refresh is requested, so the request already meets a frozen
        // effect.
        blur->freezeResult = true;
        blur->RequestRefresh();
        return;
    }
    // To unfreeze, the flag changes while the effect is off, so it is already clear when the
    // effect is enabled again.
    blur->set_enabled(false);
    blur->freezeResult = false;
    blur->set_enabled(true);
}

void Scene::SetWaterActive(bool active)
{
    m_WaterObject->SetActive(active);
}

void Scene::SetReflectionEnabled(bool enabled)
{
    // Switches the mirror component alone; the water object and its other components stay as they
    // are.
    TwinOf<ME::GameObject>(m_WaterObject)->GetComponent<Game::WaterMirrorCamera>()->set_enabled(enabled);
}

int32_t Scene::CullingMask() const
{
    return int32_t(m_Camera->GetCullingMask());
}

int32_t Scene::ExtraTemporaries() const
{
    return int32_t(GetTempBufferPool().GetTakenCount());
}

// Can be called with no scene built, as each part is checked or its list is empty. The shaders are
// kept, so another scene can follow without a new Start.
void Scene::ClearScene()
{
    // The reflection camera the water made for the main camera, with its texture.
    Ref<ME::GameObject> reflection = ME::GameObject::Find(Text(kReflectionCamera));
    if (!reflection.IsNull())
    {
        // This camera is not in m_Objects, so it is removed by hand. Its texture is reached
        // through the camera and therefore has to be fetched and destroyed first.
        Ref<ME::RenderTexture> texture = reflection->GetComponent<ME::Camera>()->get_targetTexture();
        if (!texture.IsNull())
            ME::Object::DestroyImmediate(Ref<ME::Object>(texture.Get()), true);
        ME::Object::DestroyImmediate(Ref<ME::Object>(reflection.Get()), true);
    }
    // The camera lets go of its target here, before that texture is destroyed further down.
    if (m_Camera != nullptr)
        TwinOf<ME::Camera>(m_Camera)->set_targetTexture(nullptr);
    for (auto object = m_Objects.rbegin(); object != m_Objects.rend(); ++object)
        DestroyObjectHighLevel(*object);
    m_Objects.clear();
    // A frame of zero length runs between the end of the objects and that of their target, meshes
    // and materials, so anything the frame still does finds those alive.
    m_Frames.Frame(0.0);
    if (m_Target != nullptr)
        DestroySingleObject(m_Target);
    m_Target = nullptr;
    for (auto made = m_Made.rbegin(); made != m_Made.rend(); ++made)
        DestroySingleObject(*made);
    m_Made.clear();
    m_CameraObject = nullptr;
    m_Camera = nullptr;
    m_Cube = nullptr;
    m_WaterObject = nullptr;
}

// Needs a built scene. Time moves on by a sixtieth of a second on each call, so effects that
// depend on time or frames advance even when no pixels are read.
void Scene::RenderOnly()
{
    m_Frames.Frame(1.0 / 60.0);
    m_Device->ResetFrameStats();
    // As the player renders a camera: its turn as the current camera, which the renderers' will-
    // render notices ask for.
    GetCameraManager().SetCurrentCameraID(m_Camera->GetInstanceID());
    CameraManager::CullAndRenderCamera(*m_Camera);
    // Counts what the device drew since the reset above, so any other camera rendered within that
    // call is included.
    m_LastTriangles = m_Device->GetFrameStats().triangles;
}

// Returns four bytes a pixel with no padding between rows: 64 by 32 pixels give 8192 bytes.
std::vector<uint8_t> Scene::RenderFrame()
{
    RenderOnly();
    std::vector<uint8_t> pixels(size_t(m_Width) * size_t(m_Height) * 4, 0);
    RenderTexture::BindAsRenderTarget(static_cast<RenderTexture*>(m_Target), 0, -1, 0);
    // The image only wraps the vector's memory, so the readback writes straight into the returned
    // pixels. The target has to be bound before it and is released afterwards.
    ImageReference image(kTexFormatRGBA32, m_Width, m_Height, m_Width * 4, pixels.data());
    m_Device->ReadbackImage(image, 0, 0, m_Width, m_Height, 0, 0);
    RenderTexture::BindAsRenderTarget(nullptr, 0, -1, 0);
    return pixels;
}

Vector3f Scene::CameraScreenPoint(const Vector3f& world) const
{
    return m_Camera->WorldToScreenPoint(world);
}

// The lookup is by name and finds one object at most, so cameras says whether a reflection camera
// exists, not how many do. The size is filled in only when that camera has a texture.
ReflectionState Scene::Reflection() const
{
    ReflectionState state;
    Ref<ME::GameObject> reflection = ME::GameObject::Find(Text(kReflectionCamera));
    if (reflection.IsNull())
        return state;
    state.cameras = 1;
    Ref<ME::RenderTexture> texture = reflection->GetComponent<ME::Camera>()->get_targetTexture();
    if (!texture.IsNull())
    {
        state.width = texture->get_width();
        state.height = texture->get_height();
    }
    return state;
}
} // namespace camera_effect_gles
