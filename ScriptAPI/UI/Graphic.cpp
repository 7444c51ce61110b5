/*
 * Base behaviour of a visible UI element: it produces a mesh, a material and a texture and hands
 * them to its canvas renderer. Changes only set dirty flags and register the element with the
 * canvas update registry; Rebuild later does the marked work in the pre-render stage. The enable,
 * disable and hierarchy messages keep the cached canvas and the graphic registry in step. Mesh
 * building goes through one shared vertex helper and one shared mesh, so each graphic must hand
 * its result over before the next one starts.
 */
#include "ScriptAPI/UI/Graphic.h"

#include "ScriptAPI/Canvas/CanvasGroup.h"
#include "ScriptAPI/Canvas/ICanvasRaycastFilter.h"
#include "ScriptAPI/Canvas/RectTransformUtility.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/Texture2D.h"
#include "ScriptAPI/UI/GraphicModifiers.h"
#include "ScriptAPI/UI/GraphicRegistry.h"
#include "ScriptAPI/UI/Layout/LayoutRebuildEntry.h"
#include "ScriptAPI/UI/ListPool.h"

namespace MirelEngine::UI
{
namespace
{
template <class T>
using List = System::Collections::Generic::List<T>;
using ComponentList = List<Ref<Component>>;
using CanvasList = List<Ref<Canvas>>;
} // namespace

// A new graphic is opaque white, has a tween runner bound to itself for the cross-fades, and
// builds its mesh by the legacy route until that flag is cleared.
Graphic::Graphic()
{
    m_Color = Color{1.0f, 1.0f, 1.0f, 1.0f};
    if (m_ColorTweenRunner.IsNull())
    {
        m_ColorTweenRunner = Mirel::ScriptRuntime::New<ColorTweenRunner>();
        m_ColorTweenRunner->Init(this);
    }
    m_UseLegacyMeshGeneration = true;
}

// --- Properties ---

Ref<Material> Graphic::get_defaultGraphicMaterial()
{
    // Fetched on first use and then reused; a cached material that compares equal to null is
    // fetched again.
    if (s_DefaultUI == nullptr)
        s_DefaultUI = Canvas::GetDefaultCanvasMaterial();
    return s_DefaultUI;
}

void Graphic::set_color(Color value)
{
    // Setting the same colour costs nothing. The colour is baked into the vertices, so a change
    // marks the mesh and not the material.
    if (m_Color.r == value.r && m_Color.g == value.g && m_Color.b == value.b && m_Color.a == value.a)
        return;
    m_Color = value;
    SetVerticesDirty();
}

Ref<RectTransform> Graphic::get_rectTransform()
{
    // Refilled only while it holds nothing at all: a destroyed transform stays cached.
    if (m_RectTransform.IsNull())
        m_RectTransform = GetComponent<RectTransform>();
    return m_RectTransform;
}

Ref<Canvas> Graphic::get_canvas()
{
    // Looked up again as long as none is cached, so the result can still be null when no enabled
    // canvas is found above.
    if (m_Canvas == nullptr)
        CacheCanvas();
    return m_Canvas;
}

Ref<CanvasRenderer> Graphic::get_canvasRenderer()
{
    if (m_CanvasRenderer == nullptr)
        m_CanvasRenderer = GetComponent<CanvasRenderer>();
    return m_CanvasRenderer;
}

Ref<Material> Graphic::get_material()
{
    // Falls back to the default when no material is set, so setting null means going back to the
    // default.
    return m_Material != nullptr ? m_Material : get_defaultMaterial();
}

void Graphic::set_material(Ref<Material> value)
{
    if (m_Material == value)
        return;
    m_Material = value;
    SetMaterialDirty();
}

// Passes the material through every modifier on this object, each one receiving the result of the
// one before. With modifiers A and B the result is B(A(material)), so component order matters. The
// material property itself stays unchanged.
Ref<Material> Graphic::get_materialForRendering()
{
    PooledList<Ref<Component>> components;
    GetComponents(Mirel::ScriptRuntime::TypeOf<IMaterialModifier>(), components.Get());
    Ref<Material> current = get_material();
    for (int32_t i = 0; i < components->Count(); ++i)
    {
        Ref<IMaterialModifier> modifier = Mirel::ScriptRuntime::RefCast<IMaterialModifier>((*components.Get())[i]);
        if (!modifier.IsNull())
            current = modifier->ModifyMaterial(current);
    }
    return current;
}

// --- Dirty marking ---

void Graphic::SetAllDirty()
{
    SetLayoutDirty();
    SetVerticesDirty();
    SetMaterialDirty();
}

void Graphic::SetLayoutDirty()
{
    // Marks on an inactive graphic are dropped, here and in the two methods below; OnEnable marks
    // everything again, so no change is lost.
    if (!IsActive())
        return;
    LayoutRebuildEntry::RequestLayout(get_rectTransform());
    if (!m_OnDirtyLayoutCallback.IsNull())
        m_OnDirtyLayoutCallback->Invoke();
}

void Graphic::SetVerticesDirty()
{
    if (!IsActive())
        return;
    // The flag tells Rebuild what to do, while the registration makes sure that Rebuild is called;
    // one without the other has no effect.
    m_VertsDirty = true;
    CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(Ref<ICanvasElement>(this));
    if (!m_OnDirtyVertsCallback.IsNull())
        m_OnDirtyVertsCallback->Invoke();
}

void Graphic::SetMaterialDirty()
{
    if (!IsActive())
        return;
    m_MaterialDirty = true;
    CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(Ref<ICanvasElement>(this));
    if (!m_OnDirtyMaterialCallback.IsNull())
        m_OnDirtyMaterialCallback->Invoke();
}

// --- Rebuilding ---

void Graphic::Rebuild(CanvasUpdate update)
{
    // A culled graphic returns with its flags still set, so the work is done by a later rebuild
    // once it is no longer culled.
    if (get_canvasRenderer()->get_cull())
        return;
    if (update != CanvasUpdate::PreRender)
        return;
    if (m_VertsDirty)
    {
        // The flag falls after the work, so a vertices mark set from inside UpdateGeometry is
        // cleared as well.
        UpdateGeometry();
        m_VertsDirty = false;
    }
    if (m_MaterialDirty)
    {
        UpdateMaterial();
        m_MaterialDirty = false;
    }
}

void Graphic::UpdateMaterial()
{
    if (!IsActive())
        return;
    // The slot count is set before slot 0 is filled. The material is the modified one, while the
    // texture comes directly from the graphic.
    Ref<CanvasRenderer> renderer = get_canvasRenderer();
    renderer->set_materialCount(1);
    renderer->SetMaterial(get_materialForRendering(), 0);
    renderer->SetTexture(get_mainTexture());
}

void Graphic::UpdateGeometry()
{
    if (m_UseLegacyMeshGeneration)
        DoLegacyMeshGeneration();
    else
        DoMeshGeneration();
}

namespace
{
// Rejects a missing or negative-sized rectangle. Zero passes: a width of 0 still populates the
// mesh, a width of -5 leaves it empty.
bool RectIsUsable(const Ref<RectTransform>& rect)
{
    if (rect == nullptr)
        return false;
    const Rect r = rect->get_rect();
    return r.RectGetWidth() >= 0.0f && r.RectGetHeight() >= 0.0f;
}
} // namespace

// The helper keeps the vertices of whichever graphic used it last, so each user has to clear it
// before adding its own.
Ref<VertexHelper> Graphic::SharedVertexHelper()
{
    if (s_VertexHelper.IsNull())
        s_VertexHelper = Mirel::ScriptRuntime::New<VertexHelper>();
    return s_VertexHelper;
}

// The vertices stay in the helper while the modifiers change them in component order; the mesh is
// filled once at the end. Modifiers run even when the rectangle was unusable and the helper is
// empty.
void Graphic::DoMeshGeneration()
{
    Ref<VertexHelper> vh = SharedVertexHelper();
    if (RectIsUsable(get_rectTransform()))
        OnPopulateMesh(vh);
    else
        vh->Clear();

    {
        PooledList<Ref<Component>> components;
        GetComponents(Mirel::ScriptRuntime::TypeOf<IMeshModifier>(), components.Get());
        for (int32_t i = 0; i < components->Count(); ++i)
        {
            Ref<IMeshModifier> modifier = Mirel::ScriptRuntime::RefCast<IMeshModifier>((*components.Get())[i]);
            if (!modifier.IsNull())
                modifier->ModifyMesh(vh);
        }
    }

    Ref<Mesh> mesh = get_workerMesh();
    vh->FillMesh(mesh);
    get_canvasRenderer()->SetMesh(mesh);
}

// Here the mesh is filled first and each modifier edits the mesh itself, which is why the Mesh
// overloads of OnPopulateMesh and ModifyMesh are used.
void Graphic::DoLegacyMeshGeneration()
{
    Ref<Mesh> mesh = get_workerMesh();
    if (RectIsUsable(get_rectTransform()))
        OnPopulateMesh(mesh);
    else
        mesh->Clear();

    {
        PooledList<Ref<Component>> components;
        GetComponents(Mirel::ScriptRuntime::TypeOf<IMeshModifier>(), components.Get());
        for (int32_t i = 0; i < components->Count(); ++i)
        {
            Ref<IMeshModifier> modifier = Mirel::ScriptRuntime::RefCast<IMeshModifier>((*components.Get())[i]);
            if (!modifier.IsNull())
                modifier->ModifyMesh(mesh);
        }
    }

    get_canvasRenderer()->SetMesh(mesh);
}

Ref<Mesh> Graphic::get_workerMesh()
{
    // Created on first use, and again if the old one has been destroyed. The hide flags keep it
    // out of saved scenes and stop it from being unloaded as unused.
    if (s_Mesh == nullptr)
    {
        s_Mesh = Mirel::ScriptRuntime::New<Mesh>();
        s_Mesh->set_name(System::String::New("Shared UI Mesh"));
        s_Mesh->set_hideFlags(HideFlags::HideAndDontSave);
    }
    return s_Mesh;
}

// Leads the legacy route to the helper overload, so a subclass that overrides only that one is
// drawn by both routes.
void Graphic::OnPopulateMesh(Ref<Mesh> m)
{
    Ref<VertexHelper> vh = SharedVertexHelper();
    OnPopulateMesh(vh);
    vh->FillMesh(m);
}

// Builds one quad over the whole rectangle, with the texture stretched from 0 to 1 on both axes. A
// rectangle at (-50, -20) sized 100 by 40 gives corners (-50, -20), (-50, 20), (50, 20) and (50,
// -20), in that order from the lower left. The two triangles share the diagonal between corners 0
// and 2.
void Graphic::OnPopulateMesh(Ref<VertexHelper> vh)
{
    const Rect r = GetPixelAdjustedRect();
    const float x0 = r.RectGetX();
    const float y0 = r.RectGetY();
    const float x1 = r.RectGetX() + r.RectGetWidth();
    const float y1 = r.RectGetY() + r.RectGetHeight();
    const Color32 c = ColorToColor32(m_Color);
    vh->Clear();
    vh->AddVert(Vector3{x0, y0, 0.0f}, c, Vector2{0.0f, 0.0f});
    vh->AddVert(Vector3{x0, y1, 0.0f}, c, Vector2{0.0f, 1.0f});
    vh->AddVert(Vector3{x1, y1, 0.0f}, c, Vector2{1.0f, 1.0f});
    vh->AddVert(Vector3{x1, y0, 0.0f}, c, Vector2{1.0f, 0.0f});
    vh->AddTriangle(0, 1, 2);
    vh->AddTriangle(2, 3, 0);
}

Vector2 Graphic::PixelAdjustPoint(Vector2 point)
{
    // Without a canvas, or on one that is not pixel perfect, the point comes back unchanged.
    Ref<Canvas> canvas = get_canvas();
    if (canvas == nullptr || !canvas->get_pixelPerfect())
        return point;
    return RectTransformUtility::PixelAdjustPoint(point, get_transform(), canvas);
}

Rect Graphic::GetPixelAdjustedRect()
{
    // Follows the same rule as PixelAdjustPoint, with the plain rectangle as the fallback.
    Ref<Canvas> canvas = get_canvas();
    if (canvas == nullptr || !canvas->get_pixelPerfect())
        return get_rectTransform()->get_rect();
    return RectTransformUtility::PixelAdjustRect(get_rectTransform(), canvas);
}

// --- Raycast ---

bool Graphic::Raycast(Vector2 sp, Ref<Camera> eventCamera)
{
    // Walks from this object up through its parents and asks every raycast filter that applies.
    // One refusal rejects the hit; reaching the end of the walk accepts it.
    if (!get_isActiveAndEnabled())
        return false;
    PooledList<Ref<Component>> components;
    bool ignoreParentGroups = false;
    Ref<Transform> t = get_transform();
    while (t != nullptr)
    {
        t->GetComponents<Component>(components.Get());
        bool continueTraversal = true;
        for (int32_t i = 0; i < components->Count(); ++i)
        {
            Ref<Component> component = (*components.Get())[i];
            Ref<Canvas> canvas = Mirel::ScriptRuntime::RefCast<Canvas>(component);
            // A canvas with its own sorting ends the walk at this transform. The remaining
            // components here are still asked; only the parents are left out.
            if (canvas != nullptr && canvas->get_overrideSorting())
                continueTraversal = false;
            Ref<ICanvasRaycastFilter> filter = Mirel::ScriptRuntime::RefCast<ICanvasRaycastFilter>(component);
            if (filter.IsNull())
                continue;
            Ref<CanvasGroup> group = Mirel::ScriptRuntime::RefCast<CanvasGroup>(component);
            if (!group.IsNull())
            {
                // Once a group has said to ignore its parents, later groups are skipped, so a
                // parent group that would refuse the hit no longer counts. Filters that are not
                // groups are still asked.
                if (ignoreParentGroups)
                    continue;
                if (!filter->IsRaycastLocationValid(sp, eventCamera))
                    return false;
                // Read only after the group itself has accepted the point: its own refusal holds
                // whatever this setting says.
                ignoreParentGroups = group->get_ignoreParentGroups();
                continue;
            }
            if (!filter->IsRaycastLocationValid(sp, eventCamera))
                return false;
        }
        t = continueTraversal ? t->get_parent() : nullptr;
    }
    return true;
}

// --- Cross-fades ---

void Graphic::CrossFadeColor(Color targetColor, float duration, bool ignoreTimeScale, bool useAlpha)
{
    CrossFadeColor(targetColor, duration, ignoreTimeScale, useAlpha, true);
}

void Graphic::CrossFadeColor(Color targetColor, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB)
{
    Ref<CanvasRenderer> renderer = get_canvasRenderer();
    // With neither colour nor alpha to change there is nothing to fade.
    if (renderer == nullptr || (!useRGB && !useAlpha))
        return;
    // The fade starts from the renderer's present colour, not from m_Color, so a new fade picks up
    // where an interrupted one stood. All four channels are compared, even when only some of them
    // are to be faded.
    const Color current = renderer->GetColor();
    if (current.r == targetColor.r && current.g == targetColor.g && current.b == targetColor.b &&
        current.a == targetColor.a)
        return;
    // Both flags give All, colour alone gives RGB, and what remains is Alpha, because the case
    // with neither flag has already returned.
    const ColorTweenMode mode = useRGB && useAlpha ? ColorTweenMode::All
                                : useRGB           ? ColorTweenMode::RGB
                                                   : ColorTweenMode::Alpha;
    ColorTween tween{};
    tween.set_duration(duration);
    tween.set_startColor(current);
    tween.set_targetColor(targetColor);
    // Each step sets the renderer's colour; m_Color is not written and no vertices are marked
    // dirty.
    tween.AddOnChangedCallback(ColorTweenCallback::Action::Bind<&CanvasRenderer::SetColor>(renderer));
    tween.set_ignoreTimeScale(ignoreTimeScale);
    tween.set_tweenMode(mode);
    m_ColorTweenRunner->StartTween(tween);
}

void Graphic::CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale)
{
    // Only the alpha of this colour matters: the flags select the Alpha mode, so its other
    // channels serve just to fill the argument.
    CrossFadeColor(CreateColorFromAlpha(alpha), duration, ignoreTimeScale, true, false);
}

// --- Dirty listeners ---

namespace
{
using Callback = Graphic::Callback;
// Combining yields a new delegate and leaves the old one as it was, so the result must be stored
// back. A null field is a valid start.
void Combine(Ref<Callback>& field, const Ref<Callback>& action)
{
    field = Callback::Combine(field.Get(), action.Get());
}
// Removing the last listener leaves the field null, hence the null tests before the callbacks are
// invoked. Removing an action that was not registered changes nothing.
void Take(Ref<Callback>& field, const Ref<Callback>& action)
{
    field = Callback::Remove(field.Get(), action.Get());
}
} // namespace

void Graphic::RegisterDirtyLayoutCallback(Ref<Callback> action)
{
    Combine(m_OnDirtyLayoutCallback, action);
}
void Graphic::UnregisterDirtyLayoutCallback(Ref<Callback> action)
{
    Take(m_OnDirtyLayoutCallback, action);
}
void Graphic::RegisterDirtyVerticesCallback(Ref<Callback> action)
{
    Combine(m_OnDirtyVertsCallback, action);
}
void Graphic::UnregisterDirtyVerticesCallback(Ref<Callback> action)
{
    Take(m_OnDirtyVertsCallback, action);
}
void Graphic::RegisterDirtyMaterialCallback(Ref<Callback> action)
{
    Combine(m_OnDirtyMaterialCallback, action);
}
void Graphic::UnregisterDirtyMaterialCallback(Ref<Callback> action)
{
    Take(m_OnDirtyMaterialCallback, action);
}

// --- Engine messages ---

void Graphic::CacheCanvas()
{
    // The search includes this object and covers active objects only.
    PooledList<Ref<Canvas>> canvases;
    get_gameObject()->GetComponentsInParent<Canvas>(false, canvases.Get());
    if (canvases->Count() == 0)
    {
        m_Canvas = nullptr;
        return;
    }
    // Takes the first enabled canvas. When canvases are found but none is enabled, the cached
    // value is left as it is; the two hierarchy handlers below set it to null beforehand.
    for (int32_t i = 0; i < canvases->Count(); ++i)
    {
        Ref<Canvas> canvas = (*canvases.Get())[i];
        if (canvas->get_isActiveAndEnabled())
        {
            m_Canvas = canvas;
            break;
        }
    }
}

void Graphic::OnEnable()
{
    // The canvas must be known before the graphic is registered under it. The full marking comes
    // last and makes up for changes made while inactive.
    CacheCanvas();
    GraphicRegistry::RegisterGraphicForCanvas(get_canvas(), this);
    if (s_WhiteTexture == nullptr)
        s_WhiteTexture = Texture2D::get_whiteTexture();
    SetAllDirty();
}

void Graphic::OnDisable()
{
    // Unregisters under the cached canvas, then leaves the rebuild queues so that a disabled
    // graphic is not rebuilt.
    GraphicRegistry::UnregisterGraphicForCanvas(get_canvas(), this);
    CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(Ref<ICanvasElement>(this));
    Ref<CanvasRenderer> renderer = get_canvasRenderer();
    if (renderer != nullptr)
        renderer->Clear();
    // Requested directly because SetLayoutDirty does nothing for an inactive graphic, yet the
    // layout must still close the gap.
    LayoutRebuildEntry::RequestLayout(get_rectTransform());
}

void Graphic::OnRectTransformDimensionsChange()
{
    if (!get_gameObject()->get_activeInHierarchy())
        return;
    SetVerticesDirty();
    // A size the layout stages set rebuilds the mesh alone.
    if (!CanvasUpdateRegistry::IsRebuildingLayout())
        SetLayoutDirty();
}

void Graphic::OnBeforeTransformParentChanged()
{
    // The old parent is still in place, so the cached canvas is the one the graphic was registered
    // under, and the layout request concerns the place it is leaving.
    GraphicRegistry::UnregisterGraphicForCanvas(get_canvas(), this);
    LayoutRebuildEntry::RequestLayout(get_rectTransform());
}

void Graphic::OnTransformParentChanged()
{
    // The cached canvas belongs to the old parent. An inactive graphic stops after dropping it and
    // finds its new one in OnEnable.
    m_Canvas = nullptr;
    if (!IsActive())
        return;
    CacheCanvas();
    GraphicRegistry::RegisterGraphicForCanvas(get_canvas(), this);
    SetAllDirty();
}

void Graphic::OnDidApplyAnimationProperties()
{
    // An animation may write fields without going through the setters, so what changed is unknown
    // and everything is marked.
    SetAllDirty();
}

void Graphic::OnCanvasHierarchyChanged()
{
    // Kept because the graphic is still registered under this canvas and has to be removed from
    // there.
    Ref<Canvas> previous = m_Canvas;
    m_Canvas = nullptr;
    if (!IsActive())
        return;
    CacheCanvas();
    // Registration moves only when the canvas really differs; the old entry goes before the new
    // one is made, so the graphic is not listed under both.
    if (previous != m_Canvas)
    {
        GraphicRegistry::UnregisterGraphicForCanvas(previous, this);
        if (IsActive())
            GraphicRegistry::RegisterGraphicForCanvas(get_canvas(), this);
    }
}

} // namespace MirelEngine::UI
