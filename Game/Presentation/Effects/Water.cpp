/*
 * Drives water rendering: shader keywords, level of detail, depth textures and an on-demand
 * mirrored camera per viewing camera. When a camera is about to draw a tile, the tile calls the
 * reflection component first and the water base second; the reflection component finds or makes a
 * helper camera, renders the mirrored scene and puts its texture on the shared material before the
 * tile is drawn. A per-camera map limits this to once until the late update clears it. Keywords
 * are global shader state, so the last component to switch a pair decides for all water.
 */
#include "Game/Presentation/Effects/Water.h"

#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/SystemInfo.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/GL.h"
#include "ScriptAPI/Graphics/Shader.h"
#include "ScriptAPI/Graphics/Skybox.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "ScriptAPI/Platform/iOSDevice.h"

#include <cmath>

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

namespace
{
Ref<System::String> Text(const std::string& text)
{
    return Ref<System::String>(System::String::New(text.c_str()));
}
bool Alive(System::Object* object)
{
    // The cast to an engine object is unchecked, so pass nothing but engine objects here.
    return ME::EngineObjectIsAlive(Ref<ME::Object>(static_cast<ME::Object*>(object)));
}
void SwitchKeywords(const char* on, const char* off)
{
    // The first name ends up on and the second off; callers swap the arguments to switch the
    // feature the other way.
    ME::Shader::EnableKeyword(Text(on));
    ME::Shader::DisableKeyword(Text(off));
}
void AddDepthTexture(Ref<ME::Camera> camera)
{
    // Or-ing the flag in keeps the depth modes that other effects have already asked of this
    // camera.
    camera->set_depthTextureMode(
        ME::DepthTextureMode(int32_t(camera->get_depthTextureMode()) | int32_t(ME::DepthTextureMode::Depth)));
}
ME::Vector3 Add(ME::Vector3 a, ME::Vector3 b)
{
    return ME::Vector3{a.x + b.x, a.y + b.y, a.z + b.z};
}
ME::Vector3 Scale(ME::Vector3 a, float s)
{
    return ME::Vector3{a.x * s, a.y * s, a.z * s};
}
// The camera's Euler angles with the pitch mirrored, as the reflection looks.
ME::Quaternion MirroredRotation(Ref<ME::Camera> camera)
{
    const ME::Vector3 euler = camera->get_transform()->get_rotation().QuaternionGetEulerAngles();
    return ME::QuaternionEuler(-euler.x, euler.y, euler.z);
}
} // namespace

// --- WaterBase ---

int32_t WaterBase::MaximumLODFor(int32_t quality)
{
    // Values above 2 count as high, and everything below 1, negatives included, as low.
    if (quality >= 2)
        return 501;
    return quality == 1 ? 301 : 201;
}

void WaterBase::UpdateShader()
{
    Ref<ME::Shader> shader = sharedMaterial->get_shader();
    if (Alive(shader.Get()))
        shader->set_maximumLOD(MaximumLODFor(waterQuality));
    // This writes the field itself, so on a device without depth textures the setting stays off
    // and WaterTileBeingRendered stops asking cameras for depth too.
    if (!ME::SystemInfo::SupportsRenderTextureFormat(ME::RenderTextureFormat::Depth))
        edgeBlend = false;
    if (edgeBlend)
    {
        SwitchKeywords(WaterNames::kEdgeBlendOn, WaterNames::kEdgeBlendOff);
        Ref<ME::Camera> main = ME::Camera::get_main();
        if (Alive(main.Get()))
            AddDepthTexture(main);
    }
    else
    {
        SwitchKeywords(WaterNames::kEdgeBlendOff, WaterNames::kEdgeBlendOn);
    }
}

void WaterBase::Update()
{
    // Reapplied every frame, so a quality or edge blend value changed by another component takes
    // effect at the next update.
    if (Alive(sharedMaterial.Get()))
        UpdateShader();
}

void WaterBase::WaterTileBeingRendered(Ref<ME::Transform>, Ref<ME::Camera> camera)
{
    // UpdateShader covers the main camera alone; this gives depth to any other camera that draws a
    // tile.
    if (Alive(camera.Get()) && edgeBlend)
        AddDepthTexture(camera);
}

// --- WaterMirrorCamera ---

WaterMirrorCamera::WaterMirrorCamera()
{
    reflectionSampler = Text(WaterNames::kReflectionTexture);
}

void WaterMirrorCamera::Start()
{
    Ref<WaterBase> base = get_gameObject()->GetComponent<WaterBase>();
    if (Alive(base.Get()))
        sharedMaterial = base->sharedMaterial;
}

void WaterMirrorCamera::OnEnable()
{
    SwitchKeywords(WaterNames::kReflectiveOn, WaterNames::kReflectiveOff);
}

void WaterMirrorCamera::OnDisable()
{
    SwitchKeywords(WaterNames::kReflectiveOff, WaterNames::kReflectiveOn);
}

void WaterMirrorCamera::LateUpdate()
{
    // Late update comes before the frame's cameras render, so each camera starts with no entry and
    // gets a fresh reflection.
    if (!renderedThisFrame.IsNull())
        renderedThisFrame->Clear();
}

void WaterMirrorCamera::WaterTileBeingRendered(Ref<ME::Transform>, Ref<ME::Camera> camera)
{
    RenderHelpCameras(camera);
    // The material is shared by all viewing cameras, so the texture is set for every tile drawn,
    // even when RenderHelpCameras returned early because the reflection was already there.
    if (Alive(reflectionCamera.Get()) && Alive(sharedMaterial.Get()))
        sharedMaterial->SetTexture(reflectionSampler, Ref<ME::Texture>(reflectionCamera->get_targetTexture().Get()));
}

void WaterMirrorCamera::RenderHelpCameras(Ref<ME::Camera> camera)
{
    if (renderedThisFrame.IsNull())
        renderedThisFrame = RenderedMap::New();
    bool rendered = false;
    // A missing camera leaves rendered false and gets an entry, so the first tile a camera draws
    // goes on to render and later ones return below.
    if (!renderedThisFrame->TryGetValue(camera, rendered))
        renderedThisFrame->Set(camera, false);
    if (rendered)
        return;
    reflectionCamera = CreateReflectionCameraFor(camera);
    RenderReflectionFor(camera, reflectionCamera);
    // Set even if RenderReflectionFor gave up early, so the camera's other tiles don't try again
    // this frame.
    renderedThisFrame->Set(camera, true);
}

int32_t WaterMirrorCamera::WithoutWaterLayer(int32_t mask)
{
    const int32_t layer = ME::LayerMask::NameToLayer(Text(WaterNames::kWaterLayer));
    // An unknown layer name gives -1, which must not reach the shift; the mask then stays as it
    // is. For layer 4 the bit 16 is cleared.
    return layer >= 0 && layer < 32 ? mask & ~(1 << layer) : mask;
}

Ref<ME::Camera> WaterMirrorCamera::CreateReflectionCameraFor(Ref<ME::Camera> camera)
{
    // The name is the key under which the helper is found again in later frames: water "Lake" seen
    // by camera "Main" uses "Lake reflection for Main". Cameras need different names to get
    // separate helpers.
    const std::string name =
        get_gameObject()->get_name()->ToUTF8() + WaterNames::kReflectionCameraInfix + camera->get_gameObject()->get_name()->ToUTF8();
    Ref<ME::GameObject> holder = ME::GameObject::Find(Text(name));
    if (!Alive(holder.Get()))
    {
        holder = SR::New<ME::GameObject>(Text(name));
        holder->AddComponent(SR::TypeOf<ME::Camera>());
    }
    Ref<ME::Camera> reflect = holder->GetComponent<ME::Camera>();
    if (!Alive(reflect.Get()))
        reflect = SR::RefCast<ME::Camera>(holder->AddComponent(SR::TypeOf<ME::Camera>()));
    reflect->set_backgroundColor(clearColor);
    reflect->set_clearFlags(reflectSkybox ? ME::CameraClearFlags::Skybox : ME::CameraClearFlags::SolidColor);
    SetStandardCameraParameter(reflect, reflectionMask);
    if (!Alive(reflect->get_targetTexture().Get()))
        reflect->set_targetTexture(CreateTextureFor(camera));
    return reflect;
}

void WaterMirrorCamera::SetStandardCameraParameter(Ref<ME::Camera> camera, ME::LayerMask mask)
{
    camera->set_cullingMask(WithoutWaterLayer(ME::LayerMaskIntConversion(mask)));
    camera->set_backgroundColor(ME::Color{0.0f, 0.0f, 0.0f, 1.0f});
    // Disabled so that the engine doesn't draw it by itself; it renders only through the explicit
    // Render call in RenderReflectionFor.
    camera->set_enabled(false);
}

Ref<ME::RenderTexture> WaterMirrorCamera::CreateTextureFor(Ref<ME::Camera> camera)
{
    // Rounds down: 1921 pixels become 960, and a single pixel becomes 0, which is refused below.
    const int32_t width = int32_t(std::floor(float(camera->get_pixelWidth()) * 0.5f));
    const int32_t height = int32_t(std::floor(float(camera->get_pixelHeight()) * 0.5f));
    // A camera without pixels (a zero viewport) has nothing to reflect into.
    if (width < 1 || height < 1)
        return nullptr;
    Ref<ME::RenderTexture> texture = SR::New<ME::RenderTexture>(width, height, 24);
    texture->set_hideFlags(ME::HideFlags::DontSave);
    return texture;
}

ME::Matrix4x4 WaterMirrorCamera::CalculateReflectionMatrix(ME::Vector4 plane)
{
    // Maps a point p to p - 2(n·p + d)n, which is a true mirror only if the normal (a, b, c) has
    // length one. For the plane y = 3, given as (0, 1, 0, -3), m11 is -1 and m13 is 6, so height 5
    // goes to -5 + 6 = 1.
    const float a = plane.x, b = plane.y, c = plane.z, d = plane.w;
    ME::Matrix4x4 r{};
    r.m00 = 1.0f - 2.0f * a * a;
    r.m01 = -2.0f * a * b;
    r.m02 = -2.0f * a * c;
    r.m03 = -2.0f * a * d;
    r.m10 = -2.0f * b * a;
    r.m11 = 1.0f - 2.0f * b * b;
    r.m12 = -2.0f * b * c;
    r.m13 = -2.0f * b * d;
    r.m20 = -2.0f * c * a;
    r.m21 = -2.0f * c * b;
    r.m22 = 1.0f - 2.0f * c * c;
    r.m23 = -2.0f * c * d;
    r.m33 = 1.0f;
    return r;
}

ME::Matrix4x4 WaterMirrorCamera::CalculateObliqueMatrix(ME::Matrix4x4 projection, ME::Vector4 clipPlane)
{
    // The far corner of the view volume on the clip plane's side, taken back into camera space;
    // the signs of the plane's x and y pick the corner.
    const ME::Vector4 q =
        ME::Matrix4x4InverseStatic(projection) * ME::Vector4{Sgn(clipPlane.x), Sgn(clipPlane.y), 1.0f, 1.0f};
    const float dot = clipPlane.x * q.x + clipPlane.y * q.y + clipPlane.z * q.z + clipPlane.w * q.w;
    // Scales the plane so that its product with q is 2. With w = 1 at q, the new depth there is 2
    // - 1 = 1, so the far plane still passes through that corner.
    const float k = 2.0f / dot;
    const ME::Vector4 s{clipPlane.x * k, clipPlane.y * k, clipPlane.z * k, clipPlane.w * k};
    // Elements 2, 6, 10 and 14: the third row.
    projection.m20 = s.x - projection.m30;
    // The near plane is the sum of the third and fourth rows, so subtracting the fourth row makes
    // that sum exactly the clip plane. Only the depth row changes; the picture's x, y and
    // perspective stay the same.
    projection.m21 = s.y - projection.m31;
    projection.m22 = s.z - projection.m32;
    projection.m23 = s.w - projection.m33;
    return projection;
}

ME::Vector4 WaterMirrorCamera::CameraSpacePlane(Ref<ME::Camera> camera, ME::Vector3 position, ME::Vector3 normal,
                                                float sideSign)
{
    // Shifts the plane along its normal by the same offset RenderReflectionFor uses, so clipping
    // and mirroring agree on the surface.
    const ME::Vector3 offset = Add(position, Scale(normal, clipPlaneOffset));
    const ME::Matrix4x4 view = camera->get_worldToCameraMatrix();
    const ME::Vector3 c = view.Matrix4x4MultiplyPoint(offset);
    const ME::Vector3 m = Scale(ME::Vector3NormalizeStatic(view.Matrix4x4MultiplyVector(normal)), sideSign);
    // The last term makes the plane equation zero at the shifted point: for c = (0, 0, -10) and m
    // = (0, 0, -1) the product is 10 and w is -10. A sideSign of -1 would keep the other side.
    return ME::Vector4{m.x, m.y, m.z, -ME::Vector3Dot(c, m)};
}

void WaterMirrorCamera::RenderReflectionFor(Ref<ME::Camera> camera, Ref<ME::Camera> reflectCamera)
{
    if (!Alive(reflectCamera.Get()))
        return;
    // A shader without the reflection texture would never read the result, so the whole render is
    // saved.
    if (Alive(sharedMaterial.Get()) && !sharedMaterial->HasProperty(reflectionSampler))
        return;
    // A camera without pixels got no texture: nothing to render into this frame.
    if (!Alive(reflectCamera->get_targetTexture().Get()))
    {
        reflectCamera->set_targetTexture(CreateTextureFor(camera));
        if (!Alive(reflectCamera->get_targetTexture().Get()))
            return;
    }

    reflectCamera->set_cullingMask(WithoutWaterLayer(ME::LayerMaskIntConversion(reflectionMask)));
    reflectCamera->set_depthTextureMode(ME::DepthTextureMode::None);
    reflectCamera->set_backgroundColor(ME::Color{0.0f, 0.0f, 0.0f, 1.0f});
    reflectCamera->set_clearFlags(ME::CameraClearFlags::SolidColor);
    reflectCamera->set_renderingPath(ME::RenderingPath::Forward);
    reflectCamera->set_backgroundColor(clearColor);
    reflectCamera->set_clearFlags(reflectSkybox ? ME::CameraClearFlags::Skybox : ME::CameraClearFlags::SolidColor);
    if (reflectSkybox)
    {
        Ref<ME::Skybox> sky = camera->get_gameObject()->GetComponent<ME::Skybox>();
        if (Alive(sky.Get()))
        {
            Ref<ME::Skybox> own = reflectCamera->get_gameObject()->GetComponent<ME::Skybox>();
            if (!Alive(own.Get()))
                own = SR::RefCast<ME::Skybox>(reflectCamera->get_gameObject()->AddComponent(SR::TypeOf<ME::Skybox>()));
            own->set_material(sky->get_material());
        }
    }

    // Mirroring reverses the winding of triangles, so without this the front faces would be
    // culled. The state is global: any return added before the reset at the end would leave later
    // rendering inverted.
    ME::GL::set_invertCulling(true);
    Ref<ME::Transform> reflectTransform = reflectCamera->get_transform();
    Ref<ME::Transform> cameraTransform = camera->get_transform();
    reflectTransform->set_rotation(MirroredRotation(camera));
    reflectTransform->set_position(cameraTransform->get_position());

    Ref<ME::Transform> water = get_transform();
    const ME::Vector3 p = water->get_position();
    const ME::Vector3 n = water->TransformDirection(ME::Vector3{0.0f, 1.0f, 0.0f});
    // Describes the water surface raised by the offset along its normal. For level water at height
    // 3 with offset 0.07, d is -3.07 and a camera at height 5 is mirrored to 1.14.
    const float d = -ME::Vector3Dot(n, p) - clipPlaneOffset;
    const ME::Matrix4x4 reflection = CalculateReflectionMatrix(ME::Vector4{n.x, n.y, n.z, d});

    lastCameraPosition = cameraTransform->get_position();
    const ME::Vector3 mirrored = reflection.Matrix4x4MultiplyPoint(lastCameraPosition);
    // The world is reflected first and then seen through the viewing camera. This must come before
    // CameraSpacePlane, which reads the matrix back from the reflection camera.
    reflectCamera->set_worldToCameraMatrix(camera->get_worldToCameraMatrix() * reflection);

    const ME::Vector4 clipPlane = CameraSpacePlane(reflectCamera, p, n, 1.0f);
    reflectCamera->set_projectionMatrix(CalculateObliqueMatrix(camera->get_projectionMatrix(), clipPlane));

    reflectTransform->set_position(mirrored);
    reflectTransform->set_rotation(MirroredRotation(camera));
    reflectCamera->Render();
    ME::GL::set_invertCulling(false);
}

// --- WaterTile ---

void WaterTile::Start()
{
    Ref<ME::Transform> parent = get_transform()->get_parent();
    Ref<ME::GameObject> owner = Alive(parent.Get()) ? parent->get_gameObject() : get_gameObject();
    // References that are already set are kept; the owner is searched only for those that are
    // missing.
    if (!Alive(reflection.Get()))
        reflection = owner->GetComponent<WaterMirrorCamera>();
    if (!Alive(waterBase.Get()))
        waterBase = owner->GetComponent<WaterBase>();
}

void WaterTile::OnWillRenderObject()
{
    Ref<ME::Camera> camera = ME::Camera::get_current();
    // Runs inside the current camera's own rendering, just before the tile is drawn, so the
    // reflection is ready in time.
    if (Alive(reflection.Get()))
        reflection->WaterTileBeingRendered(get_transform(), camera);
    if (Alive(waterBase.Get()))
        waterBase->WaterTileBeingRendered(get_transform(), camera);
}

// --- WaveDisplacementSwitch ---

void WaveDisplacementSwitch::Start()
{
    // Applies the keywords by hand to match the component's state; repeating a switch changes
    // nothing.
    if (get_enabled())
        OnEnable();
    else
        OnDisable();
}

void WaveDisplacementSwitch::OnEnable()
{
    SwitchKeywords(WaterNames::kDisplacementOn, WaterNames::kDisplacementOff);
}

void WaveDisplacementSwitch::OnDisable()
{
    SwitchKeywords(WaterNames::kDisplacementOff, WaterNames::kDisplacementOn);
}

// --- WaterSpecularLight ---

void WaterSpecularLight::Start()
{
    waterBase = get_gameObject()->GetComponent<WaterBase>();
}

void WaterSpecularLight::Update()
{
    // Looked up again while missing, so a water base added after start is still found.
    if (!Alive(waterBase.Get()))
        waterBase = get_gameObject()->GetComponent<WaterBase>();
    if (!Alive(specularLight.Get()) || !Alive(waterBase.Get()) || !Alive(waterBase->sharedMaterial.Get()))
        return;
    const ME::Vector3 forward = specularLight->TransformDirection(ME::Vector3{0.0f, 0.0f, 1.0f});
    // The direction is in world space, and w is 0 because it is a direction, not a position.
    waterBase->sharedMaterial->SetVector(Text(WaterNames::kLightDirection), ME::Vector4{forward.x, forward.y, forward.z, 0.0f});
}

// --- WaterMeshData ---

WaterMeshData::WaterMeshData(Ref<ME::Mesh> source) : mesh(source)
{
    // The mesh is used at once, so the source must not be null.
    vertices = mesh->get_vertices();
    normals = mesh->get_normals();
}

void WaterMeshData::WriteBack()
{
    // Vertices go first because the mesh expects as many normals as it has vertices; keep both
    // arrays the same length.
    mesh->set_vertices(vertices);
    mesh->set_normals(normals);
}

// --- AdjustWaterQuality ---

void AdjustWaterQuality::Start()
{
    Ref<WaterBase> base = get_gameObject()->GetComponent<WaterBase>();
    if (Alive(base.Get()))
    {
        // Only fields are set here; the water base applies them in its next update, where quality
        // 1 gives a level of detail of 301.
        base->edgeBlend = true;
        base->waterQuality = 1;
    }
    Ref<WaveDisplacementSwitch> waves = get_gameObject()->GetComponent<WaveDisplacementSwitch>();
    if (Alive(waves.Get()))
        ME::Object::Destroy(Ref<ME::Object>(waves.Get()), 0.0f);
    // Done even when there was no switch component to destroy, since the keyword may have been
    // turned on elsewhere.
    SwitchKeywords(WaterNames::kDisplacementOff, WaterNames::kDisplacementOn);
}

bool AdjustWaterQuality::IsOldDevice()
{
    // Listed value by value because 3 lies between them and is not counted as old, so a plain
    // range test would change the result.
    switch (ME::iOS::Device::get_generation())
    {
    case 1:
    case 2:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
        return true;
    default:
        return false;
    }
}

} // namespace Game
