/*
 * Records where a game object has been and draws the path as a fading camera-facing strip. After a
 * transform change, the scene membership update drops expired points, stores a new one if the
 * object has gone far enough and widens the bounds. The points form a ring ordered in time from
 * tail to head, an order that both expiry and strip building rely on. Drawing goes through the
 * shared strip code, which calls back to prepare visible trails and asks them for a block of
 * points. A trail can also have its game object destroyed once it has run out.
 */
#include "Runtime/Camera/Renderers/TrailRenderer.h"

#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/ColorUtility.h"
#include "Runtime/Math/MathTransfers.h"
#include "Runtime/Misc/DelayedCallManager.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr uint32_t kTrailFieldFlags = 2048;
constexpr ColorRGBA32 kOpaqueWhite(255, 255, 255, 255);

// The five colours stored as "m_Color[0]" ... "m_Color[4]".
struct StoredTrailColors
{
    // Points at the renderer's own array, so reading stores straight into it.
    ColorRGBA32* colors;

    static const char* GetTypeString() { return "Gradient"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[5] = {"m_Color[0]", "m_Color[1]", "m_Color[2]", "m_Color[3]", "m_Color[4]"};
        for (int i = 0; i < 5; ++i)
            transfer.Transfer(colors[i], kNames[i]);
    }
};

// The type is checked before the cast; the shared strip code skips renderers that give null.
StripRenderer* TrailOf(BaseRenderer* renderer)
{
    return renderer->GetRendererType() == kRendererTrail ? static_cast<TrailRenderer*>(renderer) : nullptr;
}

// Registered under this class's ID, which is what the unchecked cast relies on.
void OnTrailTransformChanged(Object& receiver, int32_t, MessagePayload&)
{
    auto& trail = static_cast<TrailRenderer&>(receiver);
    trail.MarkTransformDirty();
    trail.SetMoved();
}

void DestroyTrailObject(Object* object, void*)
{
    if (object != nullptr)
        DestroyObjectHighLevel(object, false);
}

// Without a time manager the time stands still at 0, so points do not age.
float CurrentGameTime()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? float(time->GetCurTime()) : 0.0f;
}
} // namespace

TrailRenderer::TrailRenderer(MemoryLabel label) : Renderer(label, kRendererTrail), m_Points(label)
{
}

TrailRenderer::~TrailRenderer() = default;

template <class TransferFunction>
void TrailRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Time, "m_Time", kTrailFieldFlags);
    transfer.Transfer(m_Parameters.startWidth, "m_StartWidth", kTrailFieldFlags);
    transfer.Transfer(m_Parameters.endWidth, "m_EndWidth", kTrailFieldFlags);
    StoredTrailColors colors{m_Colors};
    transfer.Transfer(colors, "m_Colors", kTrailFieldFlags);
    transfer.Transfer(m_MinVertexDistance, "m_MinVertexDistance");
    transfer.Transfer(m_Autodestruct, "m_Autodestruct");
    if constexpr (TransferFunction::IsReading())
    {
        // The flag matters only for self-destruction. Clearing it here means that turning the
        // option on later waits for a trail to be shown anew.
        if (!m_Autodestruct)
            m_HasShownTrail = false;
    }
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(TrailRenderer)

void TrailRenderer::InitializeClass()
{
    // RenderStrip invokes this list by renderer type; without the entry, drawing a trail would not
    // build its geometry.
    GetGlobalCallbacks().visibleRenderers[kRendererTrail].Register(&TrailRenderer::PrepareForCamera);
    if (GetMessageHandler() != nullptr)
        RegisterClassMessageHandler(kClassID, kOnTransformChanged, &OnTrailTransformChanged, kMessageParamInt);
}

void TrailRenderer::CleanupClass()
{
    GetGlobalCallbacks().visibleRenderers[kRendererTrail].Unregister(&TrailRenderer::PrepareForCamera);
}

void TrailRenderer::PrepareForCamera(BaseRenderer* const* renderers, uint32_t count, Camera& camera)
{
    PrepareStripsForCamera(renderers, count, camera, &TrailOf);
}

void TrailRenderer::ResetToDefaults()
{
    Super::ResetToDefaults();
    for (int i = 0; i < 4; ++i)
        m_Colors[i] = kOpaqueWhite;
    // The oldest end is transparent, so the last quarter of the trail fades out.
    m_Colors[4] = ColorRGBA32(255, 255, 255, 0);
    m_Time = 5.0f;
    m_MinVertexDistance = 0.1f;
    // Makes the next UpdateTrail store a first point even if the object has not moved.
    m_WasMoved = true;
    // An empty ring goes with zero indices and a zero count; AddPoint takes that state as full and
    // grows it.
    m_Points = dynamic_array<TrailPoint>(m_Points.get_memory_label());
    m_Head = m_Tail = m_PointCount = 0;
}

void TrailRenderer::UpdateTransformInfo()
{
    const GameObject* gameObject = GetGameObjectPtr();
    const Transform* transform = gameObject != nullptr ? gameObject->GetTransformPtr() : nullptr;
    if (transform != nullptr)
        m_TransformInfo.transformType = int32_t(transform->GetCachedWorldMatrix(m_TransformInfo.worldMatrix));
    else
    {
        m_TransformInfo.worldMatrix = Matrix4x4f::Identity();
        m_TransformInfo.transformType = 0;
    }
    // The stored corners are already in world space, so the local box is derived from the world
    // box here. Corners (0, 0, 0) and (4, 2, 0) give centre (2, 1, 0) and extent (2, 1, 0).
    const AABB world((m_BoundsMin + m_BoundsMax) * 0.5f, (m_BoundsMax - m_BoundsMin) * 0.5f);
    m_TransformInfo.worldAABB = world;
    m_TransformInfo.localAABB =
        transform != nullptr ? UntransformAABBByPose(world, transform->GetPosition(), transform->GetRotation()) : world;
}

void TrailRenderer::AddPoint(const Vector3f& position, float now)
{
    const int32_t length = int32_t(m_Points.size());
    // Covers the empty ring too, where the loop does not run and nothing is taken modulo 0. With 3
    // slots, tail 1 and head 0, the order 1, 2, 0 becomes 0, 1, 2 and the new point goes to slot
    // 3.
    if (m_PointCount == length)
    {
        // A full ring (or none yet) grows by one, its points re-ordered oldest first.
        dynamic_array<TrailPoint> ordered(kMemTempAlloc);
        ordered.resize_uninitialized(size_t(m_PointCount));
        for (int32_t i = 0; i < m_PointCount; ++i)
            ordered[size_t(i)] = m_Points[size_t((m_Tail + i) % length)];
        m_Points.push_back(TrailPoint{});
        if (m_PointCount != 0)
            std::memcpy(m_Points.data(), ordered.data(), size_t(m_PointCount) * sizeof(TrailPoint));
        m_Tail = 0;
        m_Head = m_PointCount;
    }
    else
    {
        // There is a free slot after the head. This also holds once all points have expired,
        // because the tail has then moved to just past the head.
        m_Head = (m_Head + 1) % length;
    }
    ++m_PointCount;
    m_Points[size_t(m_Head)] = TrailPoint{position, now};
}

void TrailRenderer::UpdateSceneMembership()
{
    Super::UpdateSceneMembership();
    UpdateTrail(CurrentGameTime());
}

void TrailRenderer::UpdateTrail(float now)
{
    const int32_t length = int32_t(m_Points.size());
    // Stops at the first point still alive, which is enough because times rise from tail to head.
    // With m_Time 5 a point stored at 10 stays at 15 and goes just after.
    while (m_PointCount > 0 && now > m_Points[size_t(m_Tail)].time + m_Time)
    {
        m_Tail = (m_Tail + 1) % length;
        --m_PointCount;
    }
    if (m_WasMoved)
    {
        const GameObject* gameObject = GetGameObjectPtr();
        const Transform* transform = gameObject != nullptr ? gameObject->GetTransformPtr() : nullptr;
        const Vector3f p = transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
        // The count is tested first because an empty ring has no head to read. Distance is
        // measured from the last stored point, so slow movement adds up: with a minimum of 0.1,
        // steps of 0.04 store a point on the third.
        if (m_PointCount == 0 ||
            SqrMagnitude(p - m_Points[size_t(m_Head)].position) > m_MinVertexDistance * m_MinVertexDistance)
            AddPoint(p, now);
        // At least one point exists by now, so the head is valid.
        const Vector3f q = m_Points[size_t(m_Head)].position;
        const float h = std::max(m_Parameters.startWidth, m_Parameters.endWidth) * 0.5f;
        // The box is extended, not recomputed, and still covers points that have expired. Widths 1
        // and 0.4 give h = 0.5, so a point at x = 2 covers 1.5 to 2.5.
        m_BoundsMin = Vector3f(std::min(m_BoundsMin.x, q.x - h), std::min(m_BoundsMin.y, q.y - h),
                               std::min(m_BoundsMin.z, q.z - h));
        m_BoundsMax = Vector3f(std::max(m_BoundsMax.x, q.x + h), std::max(m_BoundsMax.y, q.y + h),
                               std::max(m_BoundsMax.z, q.z + h));
        TransformChanged();
    }
    // A fresh trail also has fewer than two points, so m_HasShownTrail is needed to tell it from
    // one that has run out.
    if (m_PointCount > 1)
        m_HasShownTrail = true;
    else if (m_Autodestruct && m_HasShownTrail && IsPlayModeActive())
    {
        // Destruction is scheduled, not done here, because this method goes on to use the
        // renderer.
        GameObject* gameObject = GetGameObjectPtr();
        if (gameObject != nullptr)
            if (DelayedCallManager* delayed = GetDelayedCallManagerPtr())
                delayed->Schedule(&DestroyTrailObject, gameObject->GetInstanceID(), nullptr, nullptr,
                                  DelayedCallMode::FixedStep | DelayedCallMode::Frame | DelayedCallMode::FrameStart,
                                  -100.0f, 0.0f);
    }
    SetInScene(true);
    // Cleared even if the move was too short to store a point; the next transform change sets off
    // another check.
    m_WasMoved = false;
}

StripJobBlock* TrailRenderer::MakeStripBlock()
{
    if (m_PointCount < 2)
        return nullptr;
    // One more than stored: the strip starts at the object's current position, which closes the
    // gap to the last stored point.
    const uint32_t count = uint32_t(m_PointCount) + 1;
    StripJobBlock* block = AllocateStripJobBlock(count);
    const GameObject* gameObject = GetGameObjectPtr();
    const Transform* transform = gameObject != nullptr ? gameObject->GetTransformPtr() : nullptr;
    block->points[0] = transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
    const int32_t length = int32_t(m_Points.size());
    // Goes from newest to oldest, so the start width and first colour lie at the object. The extra
    // + length handles a negative remainder: head 1, i = 3 and length 4 give -2, then 2.
    for (int32_t i = 0; i < m_PointCount; ++i)
        block->points[i + 1] = m_Points[size_t(((m_Head - i) % length + length) % length)].position;
    for (int i = 0; i < 5; ++i)
        block->params.gradient[i] = m_Colors[i].GetUInt32();
    // The points are in world space already, so transformPoints keeps its false.
    block->params.useGradient = true;
    block->params.startWidth = m_Parameters.startWidth;
    block->params.endWidth = m_Parameters.endWidth;
    return block;
}

void TrailRenderer::Render(int32_t, const ShaderChannelBindings& bindings)
{
    // Passed twice, once as the renderer and once as its strip side; preparation for the current
    // camera happens inside.
    RenderStrip(*this, *this, bindings);
}

void TrailRenderer::RenderMultiple(const BatchList& list, const ShaderChannelBindings& bindings)
{
    RenderStripBatch(list, bindings, &TrailOf);
}

float TrailRenderer_get_time(const TrailRenderer& self)
{
    return self.GetTime();
}
// The value is handed on as given, with no clamping at this level; the width setters below do the
// same.
void TrailRenderer_set_time(TrailRenderer& self, float value)
{
    self.SetTime(value);
}
float TrailRenderer_get_startWidth(const TrailRenderer& self)
{
    return self.GetStartWidth();
}
void TrailRenderer_set_startWidth(TrailRenderer& self, float value)
{
    self.SetStartWidth(value);
}
float TrailRenderer_get_endWidth(const TrailRenderer& self)
{
    return self.GetEndWidth();
}
void TrailRenderer_set_endWidth(TrailRenderer& self, float value)
{
    self.SetEndWidth(value);
}
