#pragma once

#include "Platform/ScriptRuntime/ManagedArray.h"
#include "ScriptAPI/Canvas/ICanvasRaycastFilter.h"
#include "ScriptAPI/Core/ISerializationCallbackReceiver.h"
#include "ScriptAPI/Core/Attributes/ScriptAttributes.h"
#include "ScriptAPI/Graphics/Sprite.h"
#include "ScriptAPI/Math/Rect.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Math/Vector3.h"
#include "ScriptAPI/Math/Vector4.h"
#include "ScriptAPI/UI/Layout/LayoutInterfaces.h"
#include "ScriptAPI/UI/Masks/MaskAwareGraphic.h"

#include <cstdint>

// MirelEngine.UI.Image: the canvas UI's sprite graphic. It draws the active sprite (the override
// sprite when one is set and alive, else the assigned one) on its rect in one of four ways: one
// quad, nine slices from the sprite's border, tiles, or one quad cut by a fill. It reports layout
// sizes from the sprite, can size its rect to the sprite, and can refuse raycast hits on texels
// below an alpha threshold. A sprite of zero size draws like no sprite (the graphic's default
// quad); a tiled mesh stops before the vertex count a UI mesh may not reach, and says so once per
// image. The scratch corner arrays are shared by all images: main thread only.
namespace MirelEngine::UI
{

enum class ImageType : int32_t
{
    Simple = 0,
    Sliced = 1,
    Tiled = 2,
    Filled = 3,
};
MIREL_ENUM(ImageType, "MirelEngine.UI", "ImageType")
MIREL_ENUM_VALUES(ImageType, {"Simple", ImageType::Simple}, {"Sliced", ImageType::Sliced},
                  {"Tiled", ImageType::Tiled}, {"Filled", ImageType::Filled})

// Origins: Horizontal 0 left, 1 right; Vertical 0 bottom, 1 top; Radial90 the pivot corner
// (0 bottom-left, 1 top-left, 2 top-right, 3 bottom-right); Radial180 the pivot edge (0 bottom,
// 1 left, 2 top, 3 right); Radial360 the side the sweep starts from (0 bottom, 1 right, 2 top,
// 3 left).
enum class FillMethod : int32_t
{
    Horizontal = 0,
    Vertical = 1,
    Radial90 = 2,
    Radial180 = 3,
    Radial360 = 4,
};
MIREL_ENUM(FillMethod, "MirelEngine.UI", "FillMethod")
MIREL_ENUM_VALUES(FillMethod, {"Horizontal", FillMethod::Horizontal}, {"Vertical", FillMethod::Vertical},
                  {"Radial90", FillMethod::Radial90}, {"Radial180", FillMethod::Radial180},
                  {"Radial360", FillMethod::Radial360})

class Image : public MaskAwareGraphic,
              public ISerializationCallbackReceiver,
              public ILayoutInput,
              public ICanvasRaycastFilter
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(Image, MaskAwareGraphic, "MirelEngine.UI", "Image")
    MIREL_CLASS_ATTRIBUTE(ComponentMenu<"UI/Image">)
    MIREL_IMPLEMENTS(ISerializationCallbackReceiver)
    MIREL_IMPLEMENTS(ILayoutInput)
    MIREL_IMPLEMENTS(ICanvasRaycastFilter)
    using Vector2Array = Mirel::ScriptRuntime::ManagedArray<Vector2>;
    using Vector3Array = Mirel::ScriptRuntime::ManagedArray<Vector3>;
    Image();

    // A UI mesh holds fewer vertices than this (the mesh builder refuses more).
    static constexpr int32_t kVertexLimit = 65000;

    // --- Stored ---
    MIREL_FIELD_F(Ref<Sprite>, m_Sprite, Mirel::ScriptRuntime::kFieldPrivate, SerializeField);
    // Not stored: the run-time swap that selectables make.
    MIREL_FIELD_F(Ref<Sprite>, m_OverrideSprite, Mirel::ScriptRuntime::kFieldPrivate,
                  System::NonSerializedAttribute);
    MIREL_FIELD_F(ImageType, m_Type, Mirel::ScriptRuntime::kFieldPrivate, SerializeField) = ImageType::Simple;
    MIREL_FIELD_F(bool, m_PreserveAspect, Mirel::ScriptRuntime::kFieldPrivate, SerializeField) = false;
    MIREL_FIELD_F(bool, m_FillCenter, Mirel::ScriptRuntime::kFieldPrivate, SerializeField) = true;
    MIREL_FIELD_F(FillMethod, m_FillMethod, Mirel::ScriptRuntime::kFieldPrivate, SerializeField) =
        FillMethod::Radial360;
    MIREL_FIELD_F(float, m_FillAmount, Mirel::ScriptRuntime::kFieldPrivate, SerializeField) = 1.0f;
    MIREL_FIELD_F(bool, m_FillClockwise, Mirel::ScriptRuntime::kFieldPrivate, SerializeField) = true;
    MIREL_FIELD_F(int32_t, m_FillOrigin, Mirel::ScriptRuntime::kFieldPrivate, SerializeField) = 0;
    MIREL_FIELD_F(float, m_AlphaHitThreshold, Mirel::ScriptRuntime::kFieldPrivate, SerializeField) = 1.0f;

    // --- State ---
    // Set once this image's tiles were cut short at the vertex limit and that was logged.
    MIREL_FIELD_F(bool, m_TileLimitLogged, Mirel::ScriptRuntime::kFieldPrivate, System::NonSerializedAttribute) =
        false;

    // --- Shared by every image (main thread only) ---
    MIREL_STATIC_FIELD_F(Ref<Vector2Array>, s_SliceVerts, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<Vector2Array>, s_SliceUVs, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<Vector3Array>, s_FillVerts, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<Vector3Array>, s_FillUVs, Mirel::ScriptRuntime::kFieldPrivate);

    // --- Properties: a setter given the stored value changes and marks nothing ---
    Ref<Sprite> get_sprite() { return m_Sprite; }
    void set_sprite(Ref<Sprite> value);
    // The active sprite: the override when it is alive, else the assigned sprite.
    Ref<Sprite> get_overrideSprite();
    void set_overrideSprite(Ref<Sprite> value);
    ImageType get_type() { return m_Type; }
    void set_type(ImageType value);
    bool get_preserveAspect() { return m_PreserveAspect; }
    void set_preserveAspect(bool value);
    bool get_fillCenter() { return m_FillCenter; }
    void set_fillCenter(bool value);
    FillMethod get_fillMethod() { return m_FillMethod; }
    // A different method also puts the origin back to 0.
    void set_fillMethod(FillMethod value);
    float get_fillAmount() { return m_FillAmount; }
    // Clamped to 0..1.
    void set_fillAmount(float value);
    bool get_fillClockwise() { return m_FillClockwise; }
    void set_fillClockwise(bool value);
    int32_t get_fillOrigin() { return m_FillOrigin; }
    // Not range-checked.
    void set_fillOrigin(int32_t value);
    float get_alphaHitThreshold() { return m_AlphaHitThreshold; }
    void set_alphaHitThreshold(float value) { m_AlphaHitThreshold = value; }
    bool get_hasBorder();
    // The assigned sprite's pixels per unit (100 without one) over the canvas's reference pixels
    // per unit (100 without a canvas).
    float get_pixelsPerUnit();
    Ref<Texture> get_mainTexture() override;
    MIREL_METHOD(get_sprite)
    MIREL_METHOD(set_sprite)
    MIREL_METHOD(get_overrideSprite)
    MIREL_METHOD(set_overrideSprite)
    MIREL_METHOD(get_type)
    MIREL_METHOD(set_type)
    MIREL_METHOD(get_preserveAspect)
    MIREL_METHOD(set_preserveAspect)
    MIREL_METHOD(get_fillCenter)
    MIREL_METHOD(set_fillCenter)
    MIREL_METHOD(get_fillMethod)
    MIREL_METHOD(set_fillMethod)
    MIREL_METHOD(get_fillAmount)
    MIREL_METHOD(set_fillAmount)
    MIREL_METHOD(get_fillClockwise)
    MIREL_METHOD(set_fillClockwise)
    MIREL_METHOD(get_fillOrigin)
    MIREL_METHOD(set_fillOrigin)
    MIREL_METHOD(get_alphaHitThreshold)
    MIREL_METHOD(set_alphaHitThreshold)
    MIREL_METHOD(get_hasBorder)
    MIREL_METHOD(get_pixelsPerUnit)
    MIREL_METHOD(get_mainTexture)

    // --- Serialization ---
    void OnBeforeSerialize() override {}
    void OnAfterDeserialize() override { ApplyAfterLoad(); }
    // Brings a loaded origin into its method's range and the amount into 0..1; marks nothing.
    void ApplyAfterLoad();
    MIREL_METHOD(OnBeforeSerialize)
    MIREL_METHOD(OnAfterDeserialize)
    MIREL_METHOD(ApplyAfterLoad)

    // --- Drawing ---
    // Sizes the rect to the active sprite (upper anchor on the lower one); nothing without one.
    void SetNativeSize() override;
    void OnPopulateMesh(Ref<VertexHelper> vh) override;
    MIREL_METHOD(SetNativeSize)
    MIREL_METHOD_SIG(OnPopulateMesh, void (Image::*)(Ref<VertexHelper>))

    // The rect less the sprite's transparent padding, narrowed to the sprite's proportions when asked:
    // (xMin, yMin, xMax, yMax).
    Vector4 ComputeDrawingRect(bool preserveAspect);
    void BuildSimpleMesh(Ref<VertexHelper> vh, bool preserveAspect);
    void BuildSlicedMesh(Ref<VertexHelper> vh);
    void BuildTiledMesh(Ref<VertexHelper> vh);
    void BuildFilledMesh(Ref<VertexHelper> vh, bool preserveAspect);
    MIREL_METHOD(ComputeDrawingRect)
    MIREL_METHOD(BuildSimpleMesh)
    MIREL_METHOD(BuildSlicedMesh)
    MIREL_METHOD(BuildTiledMesh)
    MIREL_METHOD(BuildFilledMesh)

    // Four vertices (lower-left, upper-left, upper-right, lower-right) and two triangles.
    static void AddQuadFromCorners(Ref<VertexHelper> vh, Vector2 posMin, Vector2 posMax, Color32 color, Vector2 uvMin,
                                   Vector2 uvMax);
    static void AddQuadFromArrays(Ref<VertexHelper> vh, Ref<Vector3Array> positions, Color32 color,
                                  Ref<Vector3Array> uvs);
    // Scales both borders of an axis by size / (low + high) when the rect is smaller than their sum
    // (border: left, bottom, right, top).
    static Vector4 FitBordersToRect(Vector4 border, Rect rect);
    // Cuts the quad (positions and texture coordinates alike) to a pie of the fill about its
    // corner; false when nothing of it is left to draw.
    static bool CutRadial(Ref<Vector3Array> positions, Ref<Vector3Array> uvs, float fill, bool invert, int32_t corner);
    static void CutCorner(Ref<Vector3Array> corners, float cos, float sin, bool invert, int32_t corner);
    MIREL_METHOD(AddQuadFromCorners)
    MIREL_METHOD(AddQuadFromArrays)
    MIREL_METHOD(FitBordersToRect)
    MIREL_METHOD(CutRadial)
    MIREL_METHOD(CutCorner)

    // --- Layout input: sizes from the active sprite in canvas units ---
    void ComputeInputHorizontal() override {}
    void ComputeInputVertical() override {}
    float get_minWidth() override { return 0.0f; }
    float get_preferredWidth() override;
    float get_flexibleWidth() override { return -1.0f; }
    float get_minHeight() override { return 0.0f; }
    float get_preferredHeight() override;
    float get_flexibleHeight() override { return -1.0f; }
    int32_t get_layoutPriority() override { return 0; }
    MIREL_METHOD(ComputeInputHorizontal)
    MIREL_METHOD(ComputeInputVertical)
    MIREL_METHOD(get_minWidth)
    MIREL_METHOD(get_preferredWidth)
    MIREL_METHOD(get_flexibleWidth)
    MIREL_METHOD(get_minHeight)
    MIREL_METHOD(get_preferredHeight)
    MIREL_METHOD(get_flexibleHeight)
    MIREL_METHOD(get_layoutPriority)

    // --- Alpha hit test ---
    // True unless the threshold is below 1 and the sprite's texel under the point is more
    // transparent than it; a texture whose pixels cannot be read is logged and counts as a hit.
    bool IsRaycastLocationValid(Vector2 screenPoint, Ref<Camera> eventCamera) override;
    // A point measured from the rect's lower-left corner, in the assigned sprite's pixels.
    Vector2 MapToSpriteSpace(Vector2 local, Rect rect);
    MIREL_METHOD(IsRaycastLocationValid)
    MIREL_METHOD(MapToSpriteSpace)

private:
    // The active sprite when it has a size to draw (its rect rounds to at least one pixel each
    // way), else null.
    Ref<Sprite> DrawableSprite();
    float PreferredSize(int32_t axis);
    static void MakeScratchArrays();
};

} // namespace MirelEngine::UI
