#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedDictionary.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/LayerMask.h"
#include "ScriptAPI/Graphics/Camera.h"
#include "ScriptAPI/Graphics/Material.h"
#include "ScriptAPI/Graphics/Mesh.h"
#include "ScriptAPI/Graphics/RenderTexture.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Math/Matrix4x4.h"
#include "ScriptAPI/Math/Vector3.h"
#include "ScriptAPI/Math/Vector4.h"


// Reflective water built from tiles: the shared water material with its shader's level of detail
// and edge blending, the planar reflection each camera that sees the water gets once a frame (a
// mirrored camera with an oblique near plane, rendered on demand into a half-size texture), and
// the small switches around them. The shader keywords are global, so each pair switches every
// water material at once. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

// Names the water's code and its shader share.
struct WaterNames
{
    static constexpr const char* kReflectionTexture = "_ReflectionTex";
    static constexpr const char* kReflectionCameraInfix = " reflection for ";
    static constexpr const char* kWaterLayer = "Water";
    static constexpr const char* kReflectiveOn = "WATER_REFLECTIVE";
    static constexpr const char* kReflectiveOff = "WATER_SIMPLE";
    static constexpr const char* kEdgeBlendOn = "WATER_EDGEBLEND_ON";
    static constexpr const char* kEdgeBlendOff = "WATER_EDGEBLEND_OFF";
    static constexpr const char* kDisplacementOn = "WATER_VERTEX_DISPLACEMENT_ON";
    static constexpr const char* kDisplacementOff = "WATER_VERTEX_DISPLACEMENT_OFF";
    static constexpr const char* kLightDirection = "_WorldLightDir";
};

// Owns the material of all water tiles and caps its shader's level of detail by quality.
class WaterBase : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(WaterBase, MirelEngine::MonoBehaviour, "Game", "WaterBase")

public:
    MIREL_FIELD(Ref<MirelEngine::Material>, sharedMaterial);
    // 0 low, 1 medium, 2 high.
    MIREL_FIELD(int32_t, waterQuality) = 2;
    MIREL_FIELD(bool, edgeBlend) = true;

    // The shader's level of detail for a quality: 201, 301 or 501.
    static int32_t MaximumLODFor(int32_t quality);

    void UpdateShader();
    void Update();
    void WaterTileBeingRendered(Ref<MirelEngine::Transform> tile, Ref<MirelEngine::Camera> camera);
    MIREL_METHOD(UpdateShader)
    MIREL_METHOD(Update)
    MIREL_METHOD(WaterTileBeingRendered)
};

// Renders the planar reflection of the scene for each camera that is about to draw a water tile,
// once per camera and frame, and hands it to the water material.
class WaterMirrorCamera : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(WaterMirrorCamera, MirelEngine::MonoBehaviour, "Game", "WaterMirrorCamera")

public:
    using RenderedMap = System::Collections::Generic::Dictionary<Ref<MirelEngine::Camera>, bool>;

    MIREL_FIELD(MirelEngine::LayerMask, reflectionMask);
    MIREL_FIELD(bool, reflectSkybox) = false;
    MIREL_FIELD(MirelEngine::Color, clearColor) = MirelEngine::Color{0.5f, 0.5f, 0.5f, 1.0f};
    MIREL_FIELD(Ref<System::String>, reflectionSampler);
    MIREL_FIELD(float, clipPlaneOffset) = 0.07f;

    MIREL_FIELD(MirelEngine::Vector3, lastCameraPosition);
    MIREL_FIELD(Ref<MirelEngine::Camera>, reflectionCamera);
    MIREL_FIELD(Ref<MirelEngine::Material>, sharedMaterial);
    // Cameras reflected this frame; made on first use, emptied in late update.
    MIREL_FIELD_F(Ref<RenderedMap>, renderedThisFrame, Mirel::ScriptRuntime::kFieldPrivate);

    WaterMirrorCamera();

    void Start();
    void OnEnable();
    void OnDisable();
    void LateUpdate();
    void WaterTileBeingRendered(Ref<MirelEngine::Transform> tile, Ref<MirelEngine::Camera> camera);
    void RenderHelpCameras(Ref<MirelEngine::Camera> camera);
    void RenderReflectionFor(Ref<MirelEngine::Camera> camera, Ref<MirelEngine::Camera> reflectCamera);
    Ref<MirelEngine::Camera> CreateReflectionCameraFor(Ref<MirelEngine::Camera> camera);
    void SetStandardCameraParameter(Ref<MirelEngine::Camera> camera, MirelEngine::LayerMask mask);
    // Half the camera's pixel size; none for a camera without pixels.
    Ref<MirelEngine::RenderTexture> CreateTextureFor(Ref<MirelEngine::Camera> camera);
    MirelEngine::Vector4 CameraSpacePlane(Ref<MirelEngine::Camera> camera, MirelEngine::Vector3 position,
                                          MirelEngine::Vector3 normal, float sideSign);
    MIREL_METHOD(Start)
    MIREL_METHOD(OnEnable)
    MIREL_METHOD(OnDisable)
    MIREL_METHOD(LateUpdate)
    MIREL_METHOD(WaterTileBeingRendered)

    // The reflection about the plane (a, b, c, d).
    static MirelEngine::Matrix4x4 CalculateReflectionMatrix(MirelEngine::Vector4 plane);
    // The projection with its near plane replaced by the clip plane (in camera space).
    static MirelEngine::Matrix4x4 CalculateObliqueMatrix(MirelEngine::Matrix4x4 projection, MirelEngine::Vector4 clipPlane);
    static float Sgn(float value) { return value > 0.0f ? 1.0f : (value < 0.0f ? -1.0f : 0.0f); }

private:
    int32_t WithoutWaterLayer(int32_t mask);
};

// One tile of water: hands the engine's notice that a camera is about to draw it to the
// reflection and the water base of its parent (or of itself, without a parent).
class WaterTile : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(WaterTile, MirelEngine::MonoBehaviour, "Game", "WaterTile")

public:
    MIREL_FIELD(Ref<WaterMirrorCamera>, reflection);
    MIREL_FIELD(Ref<WaterBase>, waterBase);

    void Start();
    void OnWillRenderObject();
    MIREL_METHOD(Start)
    MIREL_METHOD(OnWillRenderObject)
};

// Turns the water shader's vertex displacement on with the component and off without it.
class WaveDisplacementSwitch : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(WaveDisplacementSwitch, MirelEngine::MonoBehaviour, "Game", "WaveDisplacementSwitch")

public:
    void Start();
    void OnEnable();
    void OnDisable();
    MIREL_METHOD(Start)
    MIREL_METHOD(OnEnable)
    MIREL_METHOD(OnDisable)
};

// Feeds a light's direction to the water material every frame.
class WaterSpecularLight : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(WaterSpecularLight, MirelEngine::MonoBehaviour, "Game", "WaterSpecularLight")

public:
    MIREL_FIELD(Ref<MirelEngine::Transform>, specularLight);
    MIREL_FIELD(Ref<WaterBase>, waterBase);

    void Start();
    void Update();
    MIREL_METHOD(Start)
    MIREL_METHOD(Update)
};

// A mesh's vertices and normals, kept for writing back after they were changed.
class WaterMeshData
{
public:
    explicit WaterMeshData(Ref<MirelEngine::Mesh> mesh);
    void WriteBack();

    Ref<MirelEngine::Mesh> mesh;
    Ref<MirelEngine::Mesh::VertexArray> vertices;
    Ref<MirelEngine::Mesh::VertexArray> normals;
};

// Lowers the water's cost on its object: medium quality with edge blending, no wave displacement.
class AdjustWaterQuality : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(AdjustWaterQuality, MirelEngine::MonoBehaviour, "Game", "AdjustWaterQuality")

public:
    static constexpr const char* kMenuPath = "Scripts/AdjustWaterQuality";

    void Start();
    MIREL_METHOD(Start)

    // The first device generations, which cannot afford the water at its usual quality.
    static bool IsOldDevice();
};

} // namespace Game
