/*
 * Draws the tree prototypes into a shared texture with a hidden orthographic camera and decides
 * when that picture has to be redrawn. The constructor fixes the layout from the prototypes'
 * aspect ratios, and the rectangles keep the database's prototype order, so one index serves both.
 * Update compares the viewing angles with those of the last redraw, picks one of two textures and
 * calls Redraw, which clears the whole target once and then has RenderPrototype fill one rectangle
 * after another. GetSquash reads the pitch Update stored, so Update has to run first.
 */
#include "Runtime/Terrain/Vegetation/TreeImposterAtlas.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/Drawing/ImmediateMeshDrawing.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Terrain/TreeDatabase.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr uint32_t kHiddenRuntimeObject = 61;
constexpr float kPi = 3.14159265358979f;
// A turn below 0.1 degrees keeps the atlas.
constexpr float kStillAngle = 0.0017453292f;

RenderTexture* CreateImposterTexture(int32_t width, int32_t height, bool mipMaps)
{
    auto* texture =
        static_cast<RenderTexture*>(ProduceObject(RenderTexture::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    texture->ResetToDefaults();
    texture->SetHideFlags(kHiddenRuntimeObject);
    texture->SetName("Tree Imposter Texture");
    texture->SetWidth(width);
    texture->SetHeight(height);
    texture->SetColorFormat(0);
    texture->SetDepthFormat(1);
    texture->SetUseMipMap(mipMaps);
    // A bias of -1 samples one mip level sharper than the default choice.
    texture->SetMipMapBias(-1.0f);
    texture->SetSRGBReadWrite(false);
    texture->InitializeAfterLoad(4);
    return texture;
}

// The difference of two angles in (-pi, pi].
float AngleDelta(float a, float b)
{
    // fmod keeps the sign of its first argument and stays within one full turn, so a single
    // correction is enough: 0.01 against 6.28 gives -6.27, then about 0.013.
    float d = std::fmod(a - b, 2.0f * kPi);
    if (d <= -kPi)
        d += 2.0f * kPi;
    else if (d > kPi)
        d -= 2.0f * kPi;
    return d;
}
} // namespace

int32_t TreeImposterAtlas::ComputeLayout(const std::vector<float>& aspects, std::vector<Rectf>& rects)
{
    float sum = 0.0f;
    for (const float aspect : aspects)
        sum += float(kPrototypeWidth) * std::min(aspect, 1.0f) + 1.0f;
    // Aspects 0.5 and 1 give 129 + 257 = 386: p becomes 512, 386 is 130 above 256 but 126 below
    // 512, so the width is 512.
    const uint32_t n = uint32_t(sum + 0.5f);
    uint32_t p = 1;
    while (p < n && p < 0x80000000u)
        p <<= 1;
    // The nearer power of two; a tie goes to the larger.
    uint32_t width = (n - p / 2) < (p - n) ? p / 2 : p;
    // With no prototypes the choice above yields 0; the lower bound keeps the texture one pixel
    // wide and the divisions below valid.
    width = std::clamp<uint32_t>(width, 1u, uint32_t(kMaximumWidth));
    rects.clear();
    float u = 0.0f;
    for (const float aspect : aspects)
    {
        // The share leaves out the extra 1 that the sum counts, so the rectangles end just short
        // of the right edge: 128/386 + 256/386 = 384/386.
        const float w = sum > 0.0f ? float(kPrototypeWidth) * std::min(aspect, 1.0f) / sum : 0.0f;
        rects.emplace_back(u + 1.0f / float(width), 0.0f, w - 2.0f / float(width), 1.0f);
        u += w;
    }
    return int32_t(width);
}

// The infinite last angles mark that nothing has been drawn yet; Update tests them with isfinite
// before taking a difference.
TreeImposterAtlas::TreeImposterAtlas(TreeDatabase& database)
    : m_Database(database), m_LastAngleX(std::numeric_limits<float>::infinity()),
      m_LastAngleY(std::numeric_limits<float>::infinity()), m_CameraToWorld(Matrix4x4f::Identity())
{
    std::vector<float> aspects;
    for (const TreeDatabase::Prototype& record : database.GetRuntimePrototypes())
        aspects.push_back(record.treeAspectRatio);
    m_Width = ComputeLayout(aspects, m_Rects);
    m_TextureA.Reset(CreateImposterTexture(m_Width, kPrototypeWidth, false));
    m_TextureB.Reset(CreateImposterTexture(m_Width, kPrototypeWidth, true));
    GameObject& cameraObject =
        CreateGameObjectWithHideFlags("Imposter Camera", true, kHiddenRuntimeObject, "Transform", "Camera", nullptr);
    m_CameraObject.Reset(&cameraObject);
    // A component of the kept camera object, not kept on its own: it is valid only while that
    // object lives, which is why Update tests m_CameraObject first.
    m_Camera = cameraObject.QueryComponent<Camera>();
    // Matches m_UsingB, which starts true; the flag and the camera's target must change together.
    m_Camera->SetTargetTexture(m_TextureB.Get()->GetInstanceID());
    m_Camera->SetClearFlags(Camera::kClearSolidColor);
    m_Camera->SetBackgroundColor(ColorRGBAf(0.2f, 0.2f, 0.2f, 0.0f));
    m_Camera->SetOrthographic(true);
    m_Camera->SetCullingMask(0);
    // Never drawn by the camera loop: the atlas renders it itself.
    m_Camera->SetEnabled(false);
}

TreeImposterAtlas::~TreeImposterAtlas()
{
    if (GameObject* camera = m_CameraObject.Get())
        DestroyObjectHighLevel(camera);
    m_TextureA.Destroy();
    m_TextureB.Destroy();
}

RenderTexture* TreeImposterAtlas::GetCurrentTexture() const
{
    return m_UsingB ? m_TextureB.Get() : m_TextureA.Get();
}

bool TreeImposterAtlas::Update(Camera& camera)
{
    const Transform* transform = camera.GetGameObjectPtr() != nullptr ? camera.GetGameObject().GetTransformPtr() : nullptr;
    return Update(transform != nullptr ? transform->GetRotation() : Quaternionf(0.0f, 0.0f, 0.0f, 1.0f));
}

bool TreeImposterAtlas::Update(const Quaternionf& cameraRotation)
{
    // The final clean-up may take the camera and textures before the renderer goes.
    if (!m_CameraObject || !m_TextureA || !m_TextureB)
        return false;
    bool forced = false;
    // The count grows on calm updates only, so with the plain texture current the 16th calm update
    // still returns early and the next one draws the mip-mapped texture, whatever the angles are
    // then.
    if (m_StableFrames >= kStableFramesForMipMaps && !m_UsingB)
    {
        m_UsingB = true;
        m_Camera->SetTargetTexture(m_TextureB.Get()->GetInstanceID());
        forced = true;
    }
    const Vector3f angles = QuaternionToEuler(cameraRotation, kRotationOrderZXY);
    bool switched = forced;
    if (!forced)
    {
        // The comparison is with the angles of the last redraw, not of the last update, so a slow
        // turn adds up until it passes the threshold. Roll is not compared.
        const bool surfaced = GetCurrentTexture()->IsCreated();
        if (surfaced && std::isfinite(m_LastAngleX) && std::isfinite(m_LastAngleY) &&
            std::fabs(AngleDelta(angles.x, m_LastAngleX)) < kStillAngle &&
            std::fabs(AngleDelta(angles.y, m_LastAngleY)) < kStillAngle)
        {
            ++m_StableFrames;
            return false;
        }
        // A texture without a surface is redrawn in place, with neither a switch nor a reset of
        // the count; this is also the path of the first update.
        if (surfaced)
        {
            m_StableFrames = 0;
            switched = m_UsingB;
            if (m_UsingB)
            {
                m_UsingB = false;
                m_Camera->SetTargetTexture(m_TextureA.Get()->GetInstanceID());
            }
        }
    }
    m_LastAngleX = angles.x;
    m_LastAngleY = angles.y;
    Transform& transform = m_CameraObject.Get()->GetTransform();
    // Roll is dropped, so the trees stand upright in the atlas however the viewing camera is
    // tilted.
    transform.SetRotation(EulerToQuaternion(Vector3f(angles.x, angles.y, 0.0f), kRotationOrderZXY));
    // Read once the new rotation is set and before RenderPrototype starts moving the camera from
    // tree to tree.
    m_CameraToWorld = m_Camera->GetCameraToWorldMatrix();
    Redraw();
    return switched;
}

void TreeImposterAtlas::Redraw()
{
    ++m_Redraws;
    RenderTexture* target = GetCurrentTexture();
    if (!target->IsCreated() && !target->Create())
        return;
    GfxDevice& device = GetGfxDevice();
    if (!device.IsInsideFrame())
        device.BeginFrame();
    CameraManager& cameras = GetCameraManager();
    // The imposter camera's passes replace the camera state in the shared context; the current
    // camera is noted here and set up again at the end.
    const InstanceID remembered = cameras.GetCurrentCameraID();
    ShaderPassContext& context = GetGlobalShaderPassContext();
    // RenderPrototype leaves the camera with its last rectangle and with clearing off, so both are
    // reset or the clear would miss the rest of the atlas.
    m_Camera->SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 1.0f, 1.0f));
    m_Camera->SetClearFlags(Camera::kClearSolidColor);
    m_Camera->SetupForExternalPass(context);
    m_Camera->ClearTarget(false);
    for (size_t i = 0; i < m_Rects.size(); ++i)
        RenderPrototype(m_Rects[i], i);
    cameras.SetCurrentCameraID(remembered);
    if (Camera* current = cameras.GetCurrentCamera())
        current->SetupForExternalPass(context);
}

void TreeImposterAtlas::RenderPrototype(const Rectf& rect, size_t index)
{
    const auto& records = m_Database.GetRuntimePrototypes();
    if (index >= records.size())
        return;
    const TreeDatabase::Prototype& record = records[index];
    // The mesh is looked up by ID on each redraw and its class checked before the cast, so one
    // that is gone or of another class skips the prototype and leaves its rectangle at the
    // background.
    Object* object = DereferenceInstanceID(record.mesh);
    Mesh* mesh = object != nullptr && IsDerivedFrom(*object, Mesh::kClassID) ? static_cast<Mesh*>(object) : nullptr;
    if (record.imposterMaterials.empty() || mesh == nullptr)
        return;
    Transform& transform = m_CameraObject.Get()->GetTransform();
    // Moves the camera back along its own view axis. In an orthographic view the distance does not
    // change the size; it only has to put the whole tree in front of the camera: height 10 and
    // width 6 give 32 units.
    const Vector3f back = RotateVectorByQuat(transform.GetRotation(),
                                             Vector3f(0.0f, 0.0f, -2.0f * (record.treeHeight + record.treeWidth)));
    transform.SetPosition(Vector3f(0.0f, record.treeVisibleHeight - record.treeHeight * 0.5f, 0.0f) + back);
    // The prototypes share one target, so a clear here could wipe those already drawn.
    m_Camera->SetClearFlags(Camera::kClearNothing);
    m_Camera->SetNormalizedViewportRect(rect);
    m_Camera->SetAspect(std::min(record.treeAspectRatio, 1.0f));
    // The orthographic size is half the view's height. A tree 15 wide and 10 high gets 7.5, and
    // with the aspect held at 1 a view of 15 by 15 that takes its full width.
    m_Camera->SetOrthographicSize(std::max(record.treeHeight, record.treeWidth) * 0.5f);
    ShaderPassContext& context = GetGlobalShaderPassContext();
    m_Camera->SetupForExternalPass(context);
    for (size_t i = 0; i < record.imposterMaterials.size(); ++i)
    {
        Mirel::Material* material = record.imposterMaterials[i].Get();
        // A missing material skips its slot without shifting the later ones, since the draw is
        // given the slot's own index.
        if (material == nullptr)
            continue;
        for (int32_t pass = 0; pass < material->GetPassCount(); ++pass)
        {
            if (const ShaderChannelBindings* bindings = material->SetPass(pass, context, 0))
                Graphics::DrawMeshNowWithMatrix(*bindings, *mesh, Vector3f(0.0f, 0.0f, 0.0f),
                                                Quaternionf(0.0f, 0.0f, 0.0f, 1.0f), int32_t(i));
        }
    }
}

void TreeImposterAtlas::GetSquash(float& oneMinusCosPitch, float& squash) const
{
    float pitch = m_LastAngleX * (180.0f / kPi);
    // Brings angles from the upper end of the circle to negative ones: 350 degrees becomes -10.
    if (pitch > 90.0f)
        pitch -= 360.0f;
    oneMinusCosPitch = 1.0f - std::cos(pitch * (kPi / 180.0f));
    const float g = std::fabs(pitch);
    float s = 0.0f;
    if (g >= 40.0f)
    {
        // A smooth step from 40 to 90 degrees, the same looking up or down: 65 gives t = 0.5 and s
        // = 0.5. At 45 s is only 0.028, so the floor of 0.1 holds until nearly 50, where s is
        // 0.104.
        const float t = std::clamp((g - 40.0f) / 50.0f, 0.0f, 1.0f);
        s = t * t * (3.0f - 2.0f * t);
    }
    squash = s > 0.1f ? s : 0.1f;
}
