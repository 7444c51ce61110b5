/*
 * Connects the managed UI classes to the native canvas, canvas group and canvas renderer, and
 * implements the vertex-stream and rect-transform helpers scripts call. Most functions resolve
 * self with Self and forward one value. The stream calls wrap each managed list in a ValueList,
 * which checks it first and then gives direct access to its item array, so all lists are checked
 * before one is resized. The pixel-adjust calls share PixelSnap, whose Prepare must return true
 * before Snap is used. RegisterCanvasBindings makes the functions available to scripts by name.
 */
#include "Runtime/Mono/InternalCalls/Canvas/CanvasBindings.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Geometry/RaycastHit.h"
#include "Runtime/Graphics/Intersection.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingValueTypes.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/UIVertexStreams.h"

#include <algorithm>
#include <cmath>

namespace
{
// Resolves the object a call is made on. Callers use the result without a null test, so this fits
// self only; arguments that may be null go through ScriptingObjectToNativeOrNull instead.
template <class T>
T* Self(ManagedObject* self)
{
    return ScriptingObjectToNative<T>(&self);
}

// --- Canvas ---

using UI::Canvas;

// The mode goes to scripts as its plain number, so renumbering the native values would change what
// scripts read.
int32_t Canvas_get_renderMode(ManagedObject* self)
{
    return Self<Canvas>(self)->GetRenderMode();
}

// Flags cross the boundary as int32_t and not as C++ bool, so each one passes through
// BoolToScriptingBool on the way out and ScriptingBoolToBool on the way in.
int32_t Canvas_get_isRootCanvas(ManagedObject* self)
{
    return BoolToScriptingBool(Self<Canvas>(self)->IsRootCanvas());
}

ManagedObject* Canvas_get_worldCamera(ManagedObject* self)
{
    return ObjectToScriptingObject(Self<Canvas>(self)->GetCamera());
}

float Canvas_get_scaleFactor(ManagedObject* self)
{
    return Self<Canvas>(self)->GetScaleFactor();
}

// The value is not range-checked here. A factor of zero matters later: PixelSnap divides by the
// scale factor and refuses to snap when it is zero.
void Canvas_set_scaleFactor(ManagedObject* self, float value)
{
    Self<Canvas>(self)->SetScaleFactor(value);
}

float Canvas_get_referencePixelsPerUnit(ManagedObject* self)
{
    return Self<Canvas>(self)->GetReferencePixelsPerUnit();
}

void Canvas_set_referencePixelsPerUnit(ManagedObject* self, float value)
{
    Self<Canvas>(self)->SetReferencePixelsPerUnit(value);
}

int32_t Canvas_get_pixelPerfect(ManagedObject* self)
{
    return BoolToScriptingBool(Self<Canvas>(self)->GetPixelPerfect());
}

int32_t Canvas_get_renderOrder(ManagedObject* self)
{
    return Self<Canvas>(self)->GetRenderOrder();
}

int32_t Canvas_get_overrideSorting(ManagedObject* self)
{
    return BoolToScriptingBool(Self<Canvas>(self)->GetOverrideSorting());
}

void Canvas_set_overrideSorting(ManagedObject* self, int32_t value)
{
    Self<Canvas>(self)->SetOverrideSorting(ScriptingBoolToBool(value));
}

int32_t Canvas_get_sortingOrder(ManagedObject* self)
{
    return Self<Canvas>(self)->GetSortingOrder();
}

void Canvas_set_sortingOrder(ManagedObject* self, int32_t value)
{
    Self<Canvas>(self)->SetSortingOrder(value);
}

int32_t Canvas_get_sortingLayerID(ManagedObject* self)
{
    return Self<Canvas>(self)->GetSortingLayerID();
}

void Canvas_set_sortingLayerID(ManagedObject* self, int32_t value)
{
    Self<Canvas>(self)->SetSortingLayerID(value);
}

ManagedObject* Canvas_get_rootCanvas(ManagedObject* self)
{
    // GetRootCanvas returns a reference, so its address is taken for the conversion and there is
    // no null case to handle.
    return ObjectToScriptingObject(&Self<Canvas>(self)->GetRootCanvas());
}

// A static call: it takes no self, and the material it returns does not depend on any one canvas.
ManagedObject* Canvas_GetDefaultCanvasMaterial()
{
    return ObjectToScriptingObject(UI::GetDefaultCanvasMaterial());
}

// --- CanvasGroup ---

using UI::CanvasGroup;

float CanvasGroup_get_alpha(ManagedObject* self)
{
    return Self<CanvasGroup>(self)->GetAlpha();
}

void CanvasGroup_set_alpha(ManagedObject* self, float value)
{
    Self<CanvasGroup>(self)->SetAlpha(value);
}

int32_t CanvasGroup_get_interactable(ManagedObject* self)
{
    return BoolToScriptingBool(Self<CanvasGroup>(self)->GetInteractable());
}

void CanvasGroup_set_interactable(ManagedObject* self, int32_t value)
{
    Self<CanvasGroup>(self)->SetInteractable(ScriptingBoolToBool(value));
}

int32_t CanvasGroup_get_blocksRaycasts(ManagedObject* self)
{
    return BoolToScriptingBool(Self<CanvasGroup>(self)->GetBlocksRaycasts());
}

int32_t CanvasGroup_get_ignoreParentGroups(ManagedObject* self)
{
    return BoolToScriptingBool(Self<CanvasGroup>(self)->GetIgnoreParentGroups());
}

// --- CanvasRenderer ---

using UI::CanvasRenderer;

// The colour arrives by pointer and is read during the call; the getter below fills the caller's
// struct in the same manner.
void CanvasRenderer_INTERNAL_CALL_SetColor(ManagedObject* self, const ColorRGBAf* color)
{
    Self<CanvasRenderer>(self)->SetColor(*color);
}

void CanvasRenderer_INTERNAL_CALL_GetColor(ManagedObject* self, ColorRGBAf* color)
{
    *color = Self<CanvasRenderer>(self)->GetColor();
}

void CanvasRenderer_INTERNAL_CALL_EnableRectClipping(ManagedObject* self, const Rectf* rect)
{
    Self<CanvasRenderer>(self)->EnableRectClipping(*rect);
}

void CanvasRenderer_DisableRectClipping(ManagedObject* self)
{
    Self<CanvasRenderer>(self)->DisableRectClipping();
}

void CanvasRenderer_set_hasPopInstruction(ManagedObject* self, int32_t value)
{
    Self<CanvasRenderer>(self)->SetHasPopInstruction(ScriptingBoolToBool(value));
}

int32_t CanvasRenderer_get_materialCount(ManagedObject* self)
{
    return Self<CanvasRenderer>(self)->GetMaterialCount();
}

// Neither this count nor the indices given to SetMaterial are checked in the binding; they reach
// the renderer as the script passed them. The pop materials have their own count and their own
// setter.
void CanvasRenderer_set_materialCount(ManagedObject* self, int32_t value)
{
    Self<CanvasRenderer>(self)->SetMaterialCount(value);
}

void CanvasRenderer_SetMaterial(ManagedObject* self, ManagedObject* material, int32_t index)
{
    // Resolving self in its own statement fixes the order: the renderer is converted before the
    // material is looked at. The other setters that take an object do the same.
    CanvasRenderer* renderer = Self<CanvasRenderer>(self);
    // A null material is a valid argument here and is handed on as a null pointer, unlike a null
    // self.
    renderer->SetMaterial(ScriptingObjectToNativeOrNull<Mirel::Material>(material), index);
}

void CanvasRenderer_set_popMaterialCount(ManagedObject* self, int32_t value)
{
    Self<CanvasRenderer>(self)->SetPopMaterialCount(value);
}

void CanvasRenderer_SetPopMaterial(ManagedObject* self, ManagedObject* material, int32_t index)
{
    CanvasRenderer* renderer = Self<CanvasRenderer>(self);
    renderer->SetPopMaterial(ScriptingObjectToNativeOrNull<Mirel::Material>(material), index);
}

void CanvasRenderer_SetTexture(ManagedObject* self, ManagedObject* texture)
{
    CanvasRenderer* renderer = Self<CanvasRenderer>(self);
    renderer->SetTexture(ScriptingObjectToNativeOrNull<Texture>(texture));
}

// A null mesh is passed on as a null pointer, in the same way as a null texture or material.
void CanvasRenderer_SetMesh(ManagedObject* self, ManagedObject* mesh)
{
    CanvasRenderer* renderer = Self<CanvasRenderer>(self);
    renderer->SetMesh(ScriptingObjectToNativeOrNull<Mesh>(mesh));
}

void CanvasRenderer_Clear(ManagedObject* self)
{
    Self<CanvasRenderer>(self)->Clear();
}

int32_t CanvasRenderer_get_cull(ManagedObject* self)
{
    return BoolToScriptingBool(Self<CanvasRenderer>(self)->GetCull());
}

void CanvasRenderer_set_cull(ManagedObject* self, int32_t value)
{
    Self<CanvasRenderer>(self)->SetCull(ScriptingBoolToBool(value));
}

int32_t CanvasRenderer_get_absoluteDepth(ManagedObject* self)
{
    return Self<CanvasRenderer>(self)->GetAbsoluteDepth();
}

int32_t CanvasRenderer_get_hasMoved(ManagedObject* self)
{
    return BoolToScriptingBool(Self<CanvasRenderer>(self)->GetHasMoved());
}

// --- Vertex streams ---

// One managed growable list of values whose element size the caller expects: a null list or one
// of another element type raises ArgumentException before any list is touched.
class ValueList
{
public:
    ValueList(ManagedObject* list, int32_t elementSize) : m_Fields(nullptr), m_ElementSize(elementSize)
    {
        // The null test has to come first, because the next step reads the list's class. The
        // constructor relies on a raise not returning: what follows uses the values just tested.
        if (list == nullptr)
            RaiseArgumentException("The results list cannot be null");
        // The element type is taken from the declared type of the list's item array and not from
        // its contents, so an empty list can be checked too. A class without such a field leaves
        // the element class null and ends in the same exception as a wrong size.
        const FieldRecord* items = ScriptingListItemsField(ScriptingObjectGetClass(list));
        m_ElementClass = items != nullptr ? ScriptingTypeGetElementClass(ScriptingFieldGetType(items)) : nullptr;
        // The match is made on the size of one element, which is also the stride used for every
        // later access to the array.
        if (m_ElementClass == nullptr || ScriptingClassArrayElementSize(m_ElementClass) != elementSize)
            RaiseArgumentException("The list does not hold the element type the call takes.");
        // Set only after both checks, so a ValueList that finished construction always has its
        // fields and element class.
        m_Fields = GetScriptingListFields(list);
    }

    // The elements the list holds: its size, never past its item array.
    int32_t Count() const { return std::clamp(m_Fields->count, 0, GetScriptingArrayLength(m_Fields->items)); }
    // Returns null for an empty list, since there is no element 0 to point at; callers pair the
    // pointer with Count. A pointer taken before a Resize that replaces the array still refers to
    // the old array.
    template <class T>
    T* Data() const
    {
        return Count() > 0 ? static_cast<T*>(ScriptingArrayElementPtr(m_Fields->items, 0, m_ElementSize)) : nullptr;
    }
    // Makes the list count elements long (a new item array of exactly count when it is shorter)
    // and returns them; the version goes up.
    template <class T>
    T* Resize(int32_t count)
    {
        // Old elements are not copied into a new array, so the caller has to write all count
        // elements. With room for 8 and a count of 5 the array is kept and its last 3 slots stay
        // as they were; with room for 4 a new array of exactly 5 is made.
        if (GetScriptingArrayLength(m_Fields->items) < count)
            m_Fields->items = ScriptingArrayNew(m_ElementClass, m_ElementSize, count);
        m_Fields->count = count;
        // As in the .NET List, a raised version tells a running enumeration that the list changed
        // beneath it. It goes up even when the count stays the same, because the contents are
        // about to be rewritten.
        ++m_Fields->version;
        return count > 0 ? static_cast<T*>(ScriptingArrayElementPtr(m_Fields->items, 0, m_ElementSize)) : nullptr;
    }

private:
    // Points at the managed list's own fields, so writing count, items or version here changes the
    // list the script holds.
    ScriptingListFields* m_Fields;
    // Kept from the check so that Resize can create an array of the same element type.
    RuntimeClass* m_ElementClass = nullptr;
    int32_t m_ElementSize;
};

// The six per-channel lists of a vertex stream, checked together. Members are constructed in
// declaration order, so when several lists are bad the first one declared is the one that raises,
// and none has been resized by then.
struct ChannelLists
{
    ValueList positions;
    ValueList colors;
    ValueList uv0;
    ValueList uv1;
    ValueList normals;
    ValueList tangents;

    ChannelLists(ManagedObject* p, ManagedObject* c, ManagedObject* u0, ManagedObject* u1, ManagedObject* n,
                 ManagedObject* t)
        : positions(p, sizeof(Vector3f)), colors(c, sizeof(ColorRGBA32)), uv0(u0, sizeof(Vector2f)),
          uv1(u1, sizeof(Vector2f)), normals(n, sizeof(Vector3f)), tangents(t, sizeof(UI::UITangent))
    {
    }
};

// Takes interleaved vertices apart into one list per channel. Each channel list ends up exactly as
// long as the vertex list, and whatever it held before is replaced.
void CanvasRenderer_SplitUIVertexStreamsInternal(ManagedObject* vertices, ManagedObject* positions,
                                                 ManagedObject* colors, ManagedObject* uv0, ManagedObject* uv1,
                                                 ManagedObject* normals, ManagedObject* tangents)
{
    ValueList source(vertices, sizeof(UI::UIVertex));
    ChannelLists lists(positions, colors, uv0, uv1, normals, tangents);
    // Read once and used for every list, so all channels get the same length.
    const int32_t count = source.Count();
    // Only the pointers are filled in, because the length is handed to SplitUIVertices separately.
    // With no vertices every pointer is null and the count is 0.
    UI::UIVertexChannels out;
    out.positions = lists.positions.Resize<Vector3f>(count);
    out.colors = lists.colors.Resize<ColorRGBA32>(count);
    out.uv0 = lists.uv0.Resize<Vector2f>(count);
    out.uv1 = lists.uv1.Resize<Vector2f>(count);
    out.normals = lists.normals.Resize<Vector3f>(count);
    out.tangents = lists.tangents.Resize<UI::UITangent>(count);
    UI::SplitUIVertices(source.Data<UI::UIVertex>(), count, out);
}

// Writes the index list that goes with split streams: vertex i is element i of each channel, so 3
// vertices give 0, 1, 2. The vertices are used only for their number.
void CanvasRenderer_SplitIndiciesStreamsInternal(ManagedObject* vertices, ManagedObject* indices)
{
    ValueList source(vertices, sizeof(UI::UIVertex));
    ValueList target(indices, sizeof(int32_t));
    const int32_t count = source.Count();
    int32_t* out = target.Resize<int32_t>(count);
    for (int32_t i = 0; i < count; ++i)
        out[i] = i;
}

// Every index must name an element of every channel list: an index past them raises
// IndexOutOfRangeException before anything is written.
void CanvasRenderer_CreateUIVertexStreamInternal(ManagedObject* vertices, ManagedObject* positions,
                                                 ManagedObject* colors, ManagedObject* uv0, ManagedObject* uv1,
                                                 ManagedObject* normals, ManagedObject* tangents,
                                                 ManagedObject* indices)
{
    // Builds one output vertex per index, not per channel element: 4 channel elements with the
    // indices 0, 1, 2, 2, 3, 0 give 6 vertices. All eight lists are checked before the work
    // starts.
    ValueList target(vertices, sizeof(UI::UIVertex));
    ChannelLists lists(positions, colors, uv0, uv1, normals, tangents);
    ValueList indexList(indices, sizeof(int32_t));
    // Unlike the split, each channel carries its own count here, since the script may pass lists
    // of different lengths and the index check needs them all.
    UI::UIVertexChannels in;
    in.positions = lists.positions.Data<Vector3f>();
    in.positionCount = lists.positions.Count();
    in.colors = lists.colors.Data<ColorRGBA32>();
    in.colorCount = lists.colors.Count();
    in.uv0 = lists.uv0.Data<Vector2f>();
    in.uv0Count = lists.uv0.Count();
    in.uv1 = lists.uv1.Data<Vector2f>();
    in.uv1Count = lists.uv1.Count();
    in.normals = lists.normals.Data<Vector3f>();
    in.normalCount = lists.normals.Count();
    in.tangents = lists.tangents.Data<UI::UITangent>();
    in.tangentCount = lists.tangents.Count();
    const int32_t count = indexList.Count();
    const int32_t* order = indexList.Data<int32_t>();
    // The result is a position in the index list, not the index stored there, and is negative when
    // every index fits; the message therefore reports both order[bad] and bad.
    const int32_t bad = UI::FindUIVertexIndexOutOfRange(in, order, count);
    if (bad >= 0)
        RaiseIndexOutOfRangeException("Index %d at position %d is past the %d vertices of the streams.", order[bad], bad,
                                      in.CommonCount());
    // The target is resized only here, after the index check, so a bad index leaves the script's
    // vertex list as it was.
    UI::AssembleUIVertices(in, order, count, target.Resize<UI::UIVertex>(count));
}
// --- Rect transform utility ---

// The point through the matrix with the projective divide; all zero when w is (nearly) zero.
Vector3f ProjectPoint(const Matrix4x4f& m, const Vector3f& p)
{
    // The product before the divide; w is worked out separately from the same point.
    const Vector3f q = m.MultiplyPoint3(p);
    // The matrix is stored by columns, so elements 3, 7, 11 and 15 form its bottom row. For a
    // plain move, turn or scale that row is 0, 0, 0, 1, which makes w 1 and leaves q unchanged.
    const float w = m.m_Data[3] * p.x + m.m_Data[7] * p.y + m.m_Data[11] * p.z + m.m_Data[15];
    if (std::fabs(w) <= 1e-7f)
        return Vector3f(0.0f, 0.0f, 0.0f);
    return q / w;
}

// The smallest distance from the point to the segment (a point beyond an end measures to it).
float DistanceToSegment(const Vector2f& p, const Vector2f& a, const Vector2f& b)
{
    const Vector2f ab(b.x - a.x, b.y - a.y);
    const float lengthSquared = ab.x * ab.x + ab.y * ab.y;
    // t is how far along the segment the point projects, 0 at a and 1 at b. A segment of zero
    // length has no direction, so t stays 0 and the distance is measured to a.
    float t = lengthSquared > 0.0f ? ((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / lengthSquared : 0.0f;
    // Keeps the nearest spot on the segment. From (0, 0) to (10, 0), the point (13, 4) gives t =
    // 1.3, clamped to 1, and so a distance of 5 to the end.
    t = std::clamp(t, 0.0f, 1.0f);
    const float dx = p.x - (a.x + ab.x * t);
    const float dy = p.y - (a.y + ab.y * t);
    return std::sqrt(dx * dx + dy * dy);
}

// Whether the screen point lies on the rect transform's rectangle: through the camera's ray
// against its two triangles, or without a camera inside (even-odd) or exactly on an edge of its
// world corners' xy.
int32_t RectTransformUtility_INTERNAL_CALL_RectangleContainsScreenPoint(ManagedObject* rectTransform,
                                                                       const Vector2f* screenPoint, ManagedObject* camera)
{
    // A null transform is an ordinary miss and answers false without an exception.
    auto* rect = ScriptingObjectToNativeOrNull<UI::RectTransform>(rectTransform);
    if (rect == nullptr)
        return BoolToScriptingBool(false);
    const Rectf r = rect->GetRect();
    const Matrix4x4f toWorld = rect->GetLocalToWorldMatrix();
    // The corners go round the outline, not row by row. Both the two triangles and the edge loop
    // below depend on this order.
    const Vector3f corners[4] = {toWorld.MultiplyPoint3(Vector3f(r.x, r.y, 0.0f)),
                                 toWorld.MultiplyPoint3(Vector3f(r.x, r.y + r.height, 0.0f)),
                                 toWorld.MultiplyPoint3(Vector3f(r.x + r.width, r.y + r.height, 0.0f)),
                                 toWorld.MultiplyPoint3(Vector3f(r.x + r.width, r.y, 0.0f))};
    // With a camera the test happens in world space and takes depth and tilt into account; without
    // one the world xy is compared directly with the screen point and z is ignored.
    if (Camera* eye = ScriptingObjectToNativeOrNull<Camera>(camera))
    {
        const Ray ray = eye->ScreenPointToRay(*screenPoint);
        // The two triangles share the diagonal from corner 0 to corner 2 and together cover the
        // rectangle.
        return BoolToScriptingBool(IntersectRayTriangle(ray, corners[0], corners[1], corners[2]) ||
                                   IntersectRayTriangle(ray, corners[0], corners[2], corners[3]));
    }
    const Vector2f p = *screenPoint;
    bool inside = false;
    float nearest = INFINITY;
    // j trails i by one and starts at 3, so the four passes include the closing edge between the
    // last corner and the first.
    for (int32_t i = 0, j = 3; i < 4; j = i++)
    {
        const Vector2f a(corners[i].x, corners[i].y);
        const Vector2f b(corners[j].x, corners[j].y);
        // An edge counts when its ends lie on different sides of the point's height and it crosses
        // that height to the right of the point. The first half also ensures that b.y - a.y is not
        // zero. For a square from (0, 0) to (10, 10) and the point (5, 5), only the edge at x = 10
        // counts, one flip, so the point is inside.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
        // The crossing test is strict about x, so on the same square (10, 5) gets no flip; its
        // distance of 0 to the right edge is what makes it count as contained.
        nearest = std::min(nearest, DistanceToSegment(p, a, b));
    }
    return BoolToScriptingBool(inside || nearest == 0.0f);
}

// What pixel snapping of an element needs of its canvas: the root scale factor, the canvas's rect
// transform and the element-to-canvas matrix with its inverse, and the residue the element's
// ancestors below the canvas leave when their positions are rounded to pixels.
struct PixelSnap
{
    // Canvas pixels per canvas unit. Prepare never returns true with a zero here, since both the
    // residue and Snap divide by it.
    float scale = 0.0f;
    Rectf canvasRect;
    Matrix4x4f toCanvas;
    Matrix4x4f fromCanvas;
    // Held in canvas units, not pixels; the callers add it to a point before snapping.
    Vector2f residue;

    // False when there is nothing to snap to: no element or canvas, a world-space canvas, a zero
    // scale factor or a canvas without a rect transform.
    bool Prepare(Transform* element, UI::Canvas* canvas)
    {
        // A false return can leave the members partly filled, so callers must not go on to Snap.
        if (element == nullptr || canvas == nullptr || canvas->GetRenderMode() == UI::Canvas::kWorldSpace)
            return false;
        scale = canvas->GetScaleFactor();
        auto* canvasTransform = canvas->GetGameObject().QueryComponent<UI::RectTransform>();
        if (scale == 0.0f || canvasTransform == nullptr)
            return false;
        canvasRect = canvasTransform->GetRect();
        // Read from right to left: element space to world, then world to the canvas's local space.
        toCanvas = canvasTransform->GetWorldToLocalMatrix() * element->GetLocalToWorldMatrix();
        Matrix4x4f::Invert(toCanvas, fromCanvas);
        float x = 0.0f;
        float y = 0.0f;
        // Starts at the parent, so the element's own position is not counted, and stops before the
        // canvas. If the canvas is not an ancestor, the walk ends at the top of the hierarchy.
        for (Transform* t = element->GetParent(); t != nullptr && t != canvasTransform; t = t->GetParent())
        {
            const Vector3f p = t->GetLocalPosition();
            // Adds the signed distance from this ancestor's position to a whole pixel. At scale 2
            // a local x of 10.3 is 20.6 pixels, rounds to 21 and adds 0.4. Using 0.4999 sends
            // exact halves down, whereas Snap sends them up.
            x += std::floor(p.x * scale + 0.4999f) - p.x * scale;
            y += std::floor(p.y * scale + 0.4999f) - p.y * scale;
        }
        // Turns the summed pixels back into canvas units: 0.4 pixels at scale 2 become 0.2.
        residue = Vector2f(x / scale, y / scale);
        return true;
    }

    // The element-space point moved to the canvas's nearest pixel, in element space.
    Vector2f Snap(float x, float y) const
    {
        // z is taken as 0, the plane of the element's rectangle.
        const Vector3f q = ProjectPoint(toCanvas, Vector3f(x, y, 0.0f));
        // The rect's offset is taken out before rounding and put back after it. With an offset of
        // -400, scale 2 and q.x = 10.3, the floor of 421.1 is 421, which returns to pixel 21 and
        // so to 10.5 units.
        const float sx = (canvasRect.x + std::floor(scale * q.x - canvasRect.x + 0.5f)) / scale;
        const float sy = (canvasRect.y + std::floor(scale * q.y - canvasRect.y + 0.5f)) / scale;
        // The depth found on the way in is reused, so only x and y in canvas space are moved
        // before the point returns to element space.
        const Vector3f back = ProjectPoint(fromCanvas, Vector3f(sx, sy, q.z));
        return Vector2f(back.x, back.y);
    }
};

void RectTransformUtility_INTERNAL_CALL_PixelAdjustPoint(const Vector2f* point, ManagedObject* elementTransform,
                                                         ManagedObject* canvas, Vector2f* result)
{
    // When there is nothing to snap to, the script gets its own point back unchanged.
    PixelSnap snap;
    if (!snap.Prepare(ScriptingObjectToNativeOrNull<Transform>(elementTransform),
                      ScriptingObjectToNativeOrNull<UI::Canvas>(canvas)))
    {
        *result = *point;
        return;
    }
    *result = snap.Snap(point->x + snap.residue.x, point->y + snap.residue.y);
}

void RectTransformUtility_INTERNAL_CALL_PixelAdjustRect(ManagedObject* rectTransform, ManagedObject* canvas,
                                                        Rectf* result)
{
    // Without a rect transform there is no rectangle to fall back on, so the result is all zero;
    // when only the snapping is impossible, the unsnapped rectangle is returned below.
    auto* rect = ScriptingObjectToNativeOrNull<UI::RectTransform>(rectTransform);
    if (rect == nullptr)
    {
        *result = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
        return;
    }
    const Rectf r = rect->GetRect();
    PixelSnap snap;
    if (!snap.Prepare(rect, ScriptingObjectToNativeOrNull<UI::Canvas>(canvas)))
    {
        *result = r;
        return;
    }
    // The whole rectangle is shifted by the ancestors' residue first, so its edges are rounded
    // from the shifted place.
    const float x = r.x + snap.residue.x;
    const float y = r.y + snap.residue.y;
    // Each edge is snapped at its midpoint, and just the coordinate across that edge is used. The
    // size then follows from the snapped edges: at scale 1 with no offsets, an x of 0.4 and a
    // width of 10.2 give edges at 0 and 11, so the width becomes 11.
    const Vector2f left = snap.Snap(x, y + r.height / 2.0f);
    const Vector2f bottom = snap.Snap(x + r.width / 2.0f, y);
    const Vector2f right = snap.Snap(x + r.width, y + r.height / 2.0f);
    const Vector2f top = snap.Snap(x + r.width / 2.0f, y + r.height);
    *result = Rectf(left.x, bottom.y, right.x - left.x, top.y - bottom.y);
}
} // namespace

void RegisterCanvasBindings()
{
    // The strings have to match the managed declarations letter for letter, including the spelling
    // of names such as SplitIndiciesStreamsInternal.
    RegisterInternalCall("MirelEngine.Canvas::get_renderMode", &Canvas_get_renderMode);
    RegisterInternalCall("MirelEngine.Canvas::get_isRootCanvas", &Canvas_get_isRootCanvas);
    RegisterInternalCall("MirelEngine.Canvas::get_worldCamera", &Canvas_get_worldCamera);
    RegisterInternalCall("MirelEngine.Canvas::get_scaleFactor", &Canvas_get_scaleFactor);
    RegisterInternalCall("MirelEngine.Canvas::set_scaleFactor", &Canvas_set_scaleFactor);
    RegisterInternalCall("MirelEngine.Canvas::get_referencePixelsPerUnit", &Canvas_get_referencePixelsPerUnit);
    RegisterInternalCall("MirelEngine.Canvas::set_referencePixelsPerUnit", &Canvas_set_referencePixelsPerUnit);
    RegisterInternalCall("MirelEngine.Canvas::get_pixelPerfect", &Canvas_get_pixelPerfect);
    RegisterInternalCall("MirelEngine.Canvas::get_renderOrder", &Canvas_get_renderOrder);
    RegisterInternalCall("MirelEngine.Canvas::get_overrideSorting", &Canvas_get_overrideSorting);
    RegisterInternalCall("MirelEngine.Canvas::set_overrideSorting", &Canvas_set_overrideSorting);
    RegisterInternalCall("MirelEngine.Canvas::get_sortingOrder", &Canvas_get_sortingOrder);
    RegisterInternalCall("MirelEngine.Canvas::set_sortingOrder", &Canvas_set_sortingOrder);
    RegisterInternalCall("MirelEngine.Canvas::get_sortingLayerID", &Canvas_get_sortingLayerID);
    RegisterInternalCall("MirelEngine.Canvas::set_sortingLayerID", &Canvas_set_sortingLayerID);
    RegisterInternalCall("MirelEngine.Canvas::get_rootCanvas", &Canvas_get_rootCanvas);
    RegisterInternalCall("MirelEngine.Canvas::GetDefaultCanvasMaterial", &Canvas_GetDefaultCanvasMaterial);

    RegisterInternalCall("MirelEngine.CanvasGroup::get_alpha", &CanvasGroup_get_alpha);
    RegisterInternalCall("MirelEngine.CanvasGroup::set_alpha", &CanvasGroup_set_alpha);
    RegisterInternalCall("MirelEngine.CanvasGroup::get_interactable", &CanvasGroup_get_interactable);
    RegisterInternalCall("MirelEngine.CanvasGroup::set_interactable", &CanvasGroup_set_interactable);
    RegisterInternalCall("MirelEngine.CanvasGroup::get_blocksRaycasts", &CanvasGroup_get_blocksRaycasts);
    RegisterInternalCall("MirelEngine.CanvasGroup::get_ignoreParentGroups", &CanvasGroup_get_ignoreParentGroups);

    // As the colour and rect calls take pointers to native structs, they are registered through
    // ScriptingNative; calls with only objects and scalars are not.
    RegisterInternalCall("MirelEngine.CanvasRenderer::INTERNAL_CALL_SetColor",
                         ScriptingNative<&CanvasRenderer_INTERNAL_CALL_SetColor>);
    RegisterInternalCall("MirelEngine.CanvasRenderer::INTERNAL_CALL_GetColor",
                         ScriptingNative<&CanvasRenderer_INTERNAL_CALL_GetColor>);
    RegisterInternalCall("MirelEngine.CanvasRenderer::INTERNAL_CALL_EnableRectClipping",
                         ScriptingNative<&CanvasRenderer_INTERNAL_CALL_EnableRectClipping>);
    RegisterInternalCall("MirelEngine.CanvasRenderer::DisableRectClipping", &CanvasRenderer_DisableRectClipping);
    RegisterInternalCall("MirelEngine.CanvasRenderer::set_hasPopInstruction", &CanvasRenderer_set_hasPopInstruction);
    RegisterInternalCall("MirelEngine.CanvasRenderer::get_materialCount", &CanvasRenderer_get_materialCount);
    RegisterInternalCall("MirelEngine.CanvasRenderer::set_materialCount", &CanvasRenderer_set_materialCount);
    RegisterInternalCall("MirelEngine.CanvasRenderer::SetMaterial", &CanvasRenderer_SetMaterial);
    RegisterInternalCall("MirelEngine.CanvasRenderer::set_popMaterialCount", &CanvasRenderer_set_popMaterialCount);
    RegisterInternalCall("MirelEngine.CanvasRenderer::SetPopMaterial", &CanvasRenderer_SetPopMaterial);
    RegisterInternalCall("MirelEngine.CanvasRenderer::SetTexture", &CanvasRenderer_SetTexture);
    RegisterInternalCall("MirelEngine.CanvasRenderer::SetMesh", &CanvasRenderer_SetMesh);
    RegisterInternalCall("MirelEngine.CanvasRenderer::Clear", &CanvasRenderer_Clear);
    RegisterInternalCall("MirelEngine.CanvasRenderer::get_cull", &CanvasRenderer_get_cull);
    RegisterInternalCall("MirelEngine.CanvasRenderer::set_cull", &CanvasRenderer_set_cull);
    RegisterInternalCall("MirelEngine.CanvasRenderer::get_absoluteDepth", &CanvasRenderer_get_absoluteDepth);
    RegisterInternalCall("MirelEngine.CanvasRenderer::get_hasMoved", &CanvasRenderer_get_hasMoved);
    RegisterInternalCall("MirelEngine.CanvasRenderer::SplitUIVertexStreamsInternal",
                         &CanvasRenderer_SplitUIVertexStreamsInternal);
    RegisterInternalCall("MirelEngine.CanvasRenderer::SplitIndiciesStreamsInternal",
                         &CanvasRenderer_SplitIndiciesStreamsInternal);
    RegisterInternalCall("MirelEngine.CanvasRenderer::CreateUIVertexStreamInternal",
                         &CanvasRenderer_CreateUIVertexStreamInternal);
    // These helpers are static, so their first parameter is an ordinary argument that may be null
    // and not a self.
    RegisterInternalCall("MirelEngine.RectTransformUtility::INTERNAL_CALL_RectangleContainsScreenPoint",
                         ScriptingNative<&RectTransformUtility_INTERNAL_CALL_RectangleContainsScreenPoint>);
    RegisterInternalCall("MirelEngine.RectTransformUtility::INTERNAL_CALL_PixelAdjustPoint",
                         ScriptingNative<&RectTransformUtility_INTERNAL_CALL_PixelAdjustPoint>);
    RegisterInternalCall("MirelEngine.RectTransformUtility::INTERNAL_CALL_PixelAdjustRect",
                         ScriptingNative<&RectTransformUtility_INTERNAL_CALL_PixelAdjustRect>);
}
