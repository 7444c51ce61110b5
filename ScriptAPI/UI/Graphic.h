#pragma once

#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "ScriptAPI/Canvas/Canvas.h"
#include "ScriptAPI/Canvas/CanvasRenderer.h"
#include "ScriptAPI/Core/RectTransform.h"
#include "ScriptAPI/Core/Attributes/ScriptAttributes.h"
#include "ScriptAPI/Graphics/Material.h"
#include "ScriptAPI/Graphics/Mesh.h"
#include "ScriptAPI/Graphics/Texture.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Math/Rect.h"
#include "ScriptAPI/UI/CanvasElement.h"
#include "ScriptAPI/UI/CanvasUpdateRegistry.h"
#include "ScriptAPI/UI/ColorTween.h"
#include "ScriptAPI/UI/TweenRunner.h"
#include "ScriptAPI/UI/UIBehaviour.h"
#include "ScriptAPI/UI/VertexHelper.h"

// MirelEngine.UI.Graphic: the base of everything the canvas UI draws. A graphic owns the link
// between its element and the canvas renderer on the same object: property changes only mark its
// mesh or material out of date and queue it with the canvas update registry, whose render stage
// rebuilds it (through the mesh and material modifiers on the object) and uploads the result. It
// also answers the raycast test and cross-fades the renderer's colour. One mesh builder and one
// work mesh serve every graphic, so graphics are rebuilt one after another on the main thread only.
namespace MirelEngine::UI
{

class Graphic : public UIBehaviour, public ICanvasElement
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(Graphic, UIBehaviour, "MirelEngine.UI", "Graphic")
    MIREL_IMPLEMENTS(ICanvasElement)
    using Callback = Mirel::ScriptRuntime::Delegate<void()>;
    using ColorTweenRunner = TweenRunner<ColorTween>;
    Graphic();

    // --- Stored ---
    MIREL_FIELD_F(Ref<Material>, m_Material, Mirel::ScriptRuntime::kFieldFamily, SerializeField);
    MIREL_FIELD_F(Color, m_Color, Mirel::ScriptRuntime::kFieldPrivate, SerializeField);
    MIREL_FIELD_F(bool, m_RaycastTarget, Mirel::ScriptRuntime::kFieldPrivate, SerializeField) = true;

    // --- Caches and state ---
    MIREL_FIELD_F(Ref<RectTransform>, m_RectTransform, Mirel::ScriptRuntime::kFieldPrivate,
                  System::NonSerializedAttribute);
    MIREL_FIELD_F(Ref<CanvasRenderer>, m_CanvasRenderer, Mirel::ScriptRuntime::kFieldPrivate,
                  System::NonSerializedAttribute);
    MIREL_FIELD_F(Ref<Canvas>, m_Canvas, Mirel::ScriptRuntime::kFieldPrivate, System::NonSerializedAttribute);
    MIREL_FIELD_F(bool, m_VertsDirty, Mirel::ScriptRuntime::kFieldPrivate, System::NonSerializedAttribute) = false;
    MIREL_FIELD_F(bool, m_MaterialDirty, Mirel::ScriptRuntime::kFieldPrivate, System::NonSerializedAttribute) = false;
    MIREL_FIELD_F(Ref<Callback>, m_OnDirtyLayoutCallback, Mirel::ScriptRuntime::kFieldFamily,
                  System::NonSerializedAttribute);
    MIREL_FIELD_F(Ref<Callback>, m_OnDirtyVertsCallback, Mirel::ScriptRuntime::kFieldFamily,
                  System::NonSerializedAttribute);
    MIREL_FIELD_F(Ref<Callback>, m_OnDirtyMaterialCallback, Mirel::ScriptRuntime::kFieldFamily,
                  System::NonSerializedAttribute);
    MIREL_FIELD_F(Ref<ColorTweenRunner>, m_ColorTweenRunner, Mirel::ScriptRuntime::kFieldPrivate,
                  System::NonSerializedAttribute);
    MIREL_FIELD_F(bool, m_UseLegacyMeshGeneration, Mirel::ScriptRuntime::kFieldPrivate,
                  System::NonSerializedAttribute) = true;

    // --- Shared by every graphic ---
    MIREL_STATIC_FIELD_F(Ref<Material>, s_DefaultUI, Mirel::ScriptRuntime::kFieldFamily);
    MIREL_STATIC_FIELD_F(Ref<Texture>, s_WhiteTexture, Mirel::ScriptRuntime::kFieldFamily);
    MIREL_STATIC_FIELD_F(Ref<Mesh>, s_Mesh, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<VertexHelper>, s_VertexHelper, Mirel::ScriptRuntime::kFieldPrivate);

    // --- Properties ---
    static Ref<Material> get_defaultGraphicMaterial();
    Color get_color() { return m_Color; }
    // An equal colour (all four floats exactly) changes and marks nothing.
    void set_color(Color value);
    bool get_raycastTarget() { return m_RaycastTarget; }
    void set_raycastTarget(bool value) { m_RaycastTarget = value; }
    bool get_useLegacyMeshGeneration() { return m_UseLegacyMeshGeneration; }
    void set_useLegacyMeshGeneration(bool value) { m_UseLegacyMeshGeneration = value; }
    // The renderer's place in its canvas's drawing order.
    int32_t get_depth() { return get_canvasRenderer()->get_absoluteDepth(); }
    Ref<RectTransform> get_rectTransform();
    Ref<Canvas> get_canvas();
    Ref<CanvasRenderer> get_canvasRenderer();
    virtual Ref<Material> get_defaultMaterial() { return get_defaultGraphicMaterial(); }
    virtual Ref<Material> get_material();
    virtual void set_material(Ref<Material> value);
    // The material after every material modifier on the object had its say.
    virtual Ref<Material> get_materialForRendering();
    virtual Ref<Texture> get_mainTexture() { return s_WhiteTexture; }
    MIREL_METHOD(get_defaultGraphicMaterial)
    MIREL_METHOD(get_color)
    MIREL_METHOD(set_color)
    MIREL_METHOD(get_raycastTarget)
    MIREL_METHOD(set_raycastTarget)
    MIREL_METHOD(get_useLegacyMeshGeneration)
    MIREL_METHOD(set_useLegacyMeshGeneration)
    MIREL_METHOD(get_depth)
    MIREL_METHOD(get_rectTransform)
    MIREL_METHOD(get_canvas)
    MIREL_METHOD(get_canvasRenderer)
    MIREL_METHOD(get_defaultMaterial)
    MIREL_METHOD(get_material)
    MIREL_METHOD(set_material)
    MIREL_METHOD(get_materialForRendering)
    MIREL_METHOD(get_mainTexture)

    // --- Dirty marking: only while active; each queues the graphic for the next pass ---
    virtual void SetAllDirty();
    virtual void SetLayoutDirty();
    virtual void SetVerticesDirty();
    virtual void SetMaterialDirty();
    MIREL_METHOD(SetAllDirty)
    MIREL_METHOD(SetLayoutDirty)
    MIREL_METHOD(SetVerticesDirty)
    MIREL_METHOD(SetMaterialDirty)

    // --- The canvas element ---
    // Only the pre-render stage does work, and nothing while the renderer is culled. A flag is
    // cleared only after its update returned.
    void Rebuild(CanvasUpdate update) override;
    void LayoutComplete() override {}
    void GraphicUpdateComplete() override {}
    Ref<Transform> get_transform() override { return Component::get_transform(); }
    bool IsDestroyed() override { return UIBehaviour::IsDestroyed(); }
    MIREL_METHOD(Rebuild)
    MIREL_METHOD(LayoutComplete)
    MIREL_METHOD(GraphicUpdateComplete)

    // --- Rebuilding ---
    virtual void UpdateMaterial();
    virtual void UpdateGeometry();
    static Ref<Mesh> get_workerMesh();
    static constexpr const char* kFillVerticesObsoleteNote = "Use OnPopulateMesh instead.";
    static constexpr const char* kPopulateMeshObsoleteNote = "Use OnPopulateMesh(VertexHelper vh) instead.";
    // Kept for old graphics (kFillVerticesObsoleteNote): empty.
    virtual void OnFillVertices(Ref<System::Collections::Generic::List<UIVertex>> vbo) { (void)vbo; }
    // Kept for old graphics (kPopulateMeshObsoleteNote): fills the shared builder and copies it into the mesh.
    virtual void OnPopulateMesh(Ref<Mesh> m);
    // The default quad over the pixel-adjusted rect in the graphic's colour; derived graphics
    // replace it.
    virtual void OnPopulateMesh(Ref<VertexHelper> vh);
    virtual void SetNativeSize() {}
    // False when a raycast filter on the way up to the first canvas that sorts on its own
    // refuses the point.
    virtual bool Raycast(Vector2 sp, Ref<Camera> eventCamera);
    Vector2 PixelAdjustPoint(Vector2 point);
    Rect GetPixelAdjustedRect();
    MIREL_METHOD(UpdateMaterial)
    MIREL_METHOD(UpdateGeometry)
    MIREL_METHOD(get_workerMesh)
    MIREL_METHOD(OnFillVertices)
    MIREL_METHOD_SIG(OnPopulateMesh, void (Graphic::*)(Ref<Mesh>))
    MIREL_METHOD_SIG(OnPopulateMesh, void (Graphic::*)(Ref<VertexHelper>))
    MIREL_METHOD(SetNativeSize)
    MIREL_METHOD(Raycast)
    MIREL_METHOD(PixelAdjustPoint)
    MIREL_METHOD(GetPixelAdjustedRect)

    // --- Colour cross-fades: the renderer's colour moves, m_Color stays ---
    void CrossFadeColor(Color targetColor, float duration, bool ignoreTimeScale, bool useAlpha);
    void CrossFadeColor(Color targetColor, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB);
    static Color CreateColorFromAlpha(float alpha) { return Color{0.0f, 0.0f, 0.0f, alpha}; }
    void CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale);
    MIREL_METHOD_SIG(CrossFadeColor, void (Graphic::*)(Color, float, bool, bool))
    MIREL_METHOD_SIG(CrossFadeColor, void (Graphic::*)(Color, float, bool, bool, bool))
    MIREL_METHOD(CreateColorFromAlpha)
    MIREL_METHOD(CrossFadeAlpha)

    // --- Listeners of the dirty marks ---
    void RegisterDirtyLayoutCallback(Ref<Callback> action);
    void UnregisterDirtyLayoutCallback(Ref<Callback> action);
    void RegisterDirtyVerticesCallback(Ref<Callback> action);
    void UnregisterDirtyVerticesCallback(Ref<Callback> action);
    void RegisterDirtyMaterialCallback(Ref<Callback> action);
    void UnregisterDirtyMaterialCallback(Ref<Callback> action);
    MIREL_METHOD(RegisterDirtyLayoutCallback)
    MIREL_METHOD(UnregisterDirtyLayoutCallback)
    MIREL_METHOD(RegisterDirtyVerticesCallback)
    MIREL_METHOD(UnregisterDirtyVerticesCallback)
    MIREL_METHOD(RegisterDirtyMaterialCallback)
    MIREL_METHOD(UnregisterDirtyMaterialCallback)

    // --- Engine messages ---
    void OnEnable() override;
    void OnDisable() override;
    void OnRectTransformDimensionsChange() override;
    void OnBeforeTransformParentChanged() override;
    void OnTransformParentChanged() override;
    void OnDidApplyAnimationProperties() override;
    void OnCanvasHierarchyChanged() override;

private:
    // The one builder every graphic fills, made on first use and kept for the process.
    static Ref<VertexHelper> SharedVertexHelper();
    void CacheCanvas();
    void DoMeshGeneration();
    void DoLegacyMeshGeneration();
};

} // namespace MirelEngine::UI
