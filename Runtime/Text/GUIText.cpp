/*
 * Draws a block of text over a camera and reports the same block as a screen rectangle for hit
 * tests. Both paths resolve a font, ask the text module for a laid-out mesh, turn its size and
 * anchor into an offset through GetBlockOffset, and place it from the game object's position.
 * Drawing builds a world matrix inside the camera's rectangle, while GetScreenRect does the same
 * sums by hand with the screen's size. A change to the placement in one therefore has to be made
 * in the other, in both the pixel-correct and the scaled branch.
 */
#include "Runtime/Text/GUIText.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Camera/Drawing/ImmediateMatrices.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/VertexData.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Camera/Drawing/ImmediateMeshDrawing.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Math/ColorUtility.h"
#include "Runtime/Math/MathTransfers.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Modules/ITextRendering.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextGeneratorCache.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Transform/Transform.h"

#include <cmath>

using Mirel::Material;
using TextRenderingPrivate::CachedTextMesh;
using TextRenderingPrivate::Font;
using TextRenderingPrivate::TextMeshRequest;

namespace
{
constexpr uint32_t kTextFieldFlags = 2048;
// These are the three channels the cached mesh is filled with: positions, colours and one set of
// texture coordinates.
constexpr uint32_t kTextChannels = kShaderChannelVertexMask | kShaderChannelColorMask | kShaderChannelTexCoord0Mask;

template <class T>
T* Resolve(InstanceID id)
{
    // Id 0 means nothing is assigned. The class is checked before the static_cast, so an id that
    // names another kind of object gives null.
    Object* object = id != 0 ? DereferenceInstanceID(id) : nullptr;
    return object != nullptr && IsDerivedFrom(*object, T::kClassID) ? static_cast<T*>(object) : nullptr;
}

float Round(float v)
{
    // Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2, where std::round would give
    // -3. The cache's GetBlockOffset rounds the same way.
    return std::floor(v + 0.5f);
}

// Puts the device's three matrices back when the draw ends, whichever way it ends.
class SavedMatrices
{
public:
    // The matrices are copied here, so the object has to be built before the first matrix change
    // of the draw.
    explicit SavedMatrices(GfxDevice& device)
        : m_Device(device), m_World(device.GetWorldMatrix()), m_View(device.GetViewMatrix()),
          m_Projection(device.GetProjectionMatrix())
    {
    }
    ~SavedMatrices()
    {
        m_Device.SetProjectionMatrix(m_Projection);
        m_Device.SetViewMatrix(m_View);
        m_Device.SetWorldMatrix(m_World);
    }
    // A copy would put the matrices back a second time, at the end of its own life.
    SavedMatrices(const SavedMatrices&) = delete;
    SavedMatrices& operator=(const SavedMatrices&) = delete;

private:
    GfxDevice& m_Device;
    Matrix4x4f m_World;
    Matrix4x4f m_View;
    Matrix4x4f m_Projection;
};

Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(x, y, z));
    return m;
}

Matrix4x4f Scaling(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetScale(Vector3f(x, y, z));
    return m;
}
} // namespace

void GUIText::ResetToDefaults()
{
    // Text, font, material, font size, style, colour and rich text are not touched at this level;
    // only the fields below are.
    Super::ResetToDefaults();
    m_Anchor = 0;
    m_Alignment = 0;
    m_PixelCorrect = true;
    m_LineSpacing = 1.0f;
    m_TabSize = 4.0f;
    m_PixelOffset = Vector2f(0.0f, 0.0f);
}

bool GUIText::ResolveFontAndMaterial(Font*& font, Material*& material) const
{
    font = Resolve<Font>(m_Font.GetInstanceID());
    material = Resolve<Material>(m_Material.GetInstanceID());
    // The element's own material wins even when its font is missing; the font's material is looked
    // at only without one.
    if (material == nullptr && font != nullptr)
        material = Resolve<Material>(font->GetDefaultMaterial().GetInstanceID());
    if (font != nullptr && material != nullptr)
        return true;
    // Reached when either half is missing, so an element with a working font but no material needs
    // the built-in font too, for its material. On a false return the references may hold one
    // usable half and one null.
    Font* builtin = TextRenderingPrivate::GetBuiltinTextFont();
    if (builtin == nullptr)
    {
        LogMessage("Couldn't load default font!", 0, "", 0, kLogError, GetInstanceID(), 0, 0);
        return false;
    }
    if (font == nullptr)
        font = builtin;
    if (material == nullptr)
        material = Resolve<Material>(builtin->GetDefaultMaterial().GetInstanceID());
    if (material == nullptr)
    {
        LogMessage("Couldn't load default font material!", 0, "", 0, kLogError, GetInstanceID(), 0, 0);
        return false;
    }
    return true;
}

CachedTextMesh* GUIText::GetCachedMesh(Font& font) const
{
    TextRendering::ITextRendering* module = GetTextRenderingModule();
    if (module == nullptr)
        return nullptr;
    TextMeshRequest request;
    request.text = Utf8ToUtf16(m_Text);
    request.font = &font;
    request.anchor = m_Anchor;
    request.alignment = m_Alignment;
    request.richText = m_RichText;
    request.pixelCorrect = m_PixelCorrect;
    request.color = m_Color;
    request.fontSize = m_FontSize;
    request.wrapWidth = 0.0f;
    request.tabSize = m_TabSize;
    request.lineSpacing = m_LineSpacing;
    // The font's own pixel scale stays out of the layout; the scaled branches of RenderGUIElement
    // and GetScreenRect multiply it in later.
    request.pixelScale = 1.0f;
    request.fontStyle = m_FontStyle;
    return module->GetTextMeshGenerator(request);
}

Vector2f GUIText::GetBlockOffset(const CachedTextMesh& entry) const
{
    const float d = entry.bounds.width;
    const float e = entry.bounds.height;
    // The negative width and doubled height make the rectangle formula yield offsets from a point.
    // For a 100 x 20 block, column 1 gives -50 and column 2 gives -100; rows 0, 1 and 2 give 0,
    // (40 - 20) / 2 = 10 and 40 - 20 = 20, which the callers use to lift the block.
    return TextRenderingPrivate::TextGeneratorCache::GetBlockOffset(entry, Rectf(0.0f, 0.0f, -d, 2.0f * e));
}

void GUIText::RenderGUIElement(const Rectf& cameraRect)
{
    if (m_Text.empty() || !IsGfxDeviceCreated())
        return;
    Font* font = nullptr;
    Material* material = nullptr;
    if (!ResolveFontAndMaterial(font, material))
        return;
    CachedTextMesh* entry = GetCachedMesh(*font);
    if (entry == nullptr || entry->mesh == nullptr || entry->mesh->GetVertexCount() == 0)
        return;
    const float d = entry->bounds.width;
    Vector2f offset = GetBlockOffset(*entry);
    // The generator centred or right-aligned the lines around x = 0.
    if (m_Alignment == 1)
        offset.x += m_PixelCorrect ? Round(d * 0.5f) : d * 0.5f;
    else if (m_Alignment == 2)
        offset.x += d;

    GfxDevice& device = GetGfxDevice();
    SavedMatrices saved(device);
    const Transform& transform = GetGameObject().GetTransform();
    const Vector3f position = transform.GetPosition();
    Matrix4x4f world;
    if (m_PixelCorrect)
    {
        LoadPixelMatrix(Rectf(0.0f, 0.0f, cameraRect.width, cameraRect.height), device, true, false);
        // The position is a fraction of the camera's rectangle: 0.5 across 800 pixels with a pixel
        // offset of 10 gives 410. The pixel offset takes part only in this branch, not in the
        // scaled one.
        const float px = Round(position.x * cameraRect.width + m_PixelOffset.x);
        const float py = Round(position.y * cameraRect.height + m_PixelOffset.y);
        // Read from the right: the layout is moved by its offset, flipped because its y runs down,
        // then moved to the anchor point. With py 300 and offset.y 20, a layout y of 5 lands at
        // 300 - (5 - 20) = 315.
        world = Translation(px, py, 0.0f) * Scaling(1.0f, -1.0f, 1.0f) * Translation(offset.x, -offset.y, 0.0f);
    }
    else
    {
        Matrix4x4f projection;
        projection.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
        device.SetProjectionMatrix(projection);
        Matrix4x4f view;
        view.SetIdentity();
        device.SetViewMatrix(view);
        const Vector3f scale = transform.GetLossyScale();
        // The projection spans 0 to 1, so k turns layout units into fractions of the viewport.
        // GetScreenRect has to use the same factor.
        const float k = font->GetPixelScale() * 0.05f;
        const Vector3f s(scale.x * k, -scale.y * k, 1.0f);
        const Vector3f p(position.x + offset.x * s.x, position.y - offset.y * s.y, 0.0f);
        world = Translation(p.x, p.y, p.z) * Scaling(s.x, s.y, s.z);
    }
    device.SetWorldMatrix(world);
    for (int32_t pass = 0; pass < material->GetPassCount(); ++pass)
    {
        // A pass that yields no channel bindings is skipped, and the later ones are still tried.
        const ShaderChannelBindings* channels = material->SetPass(pass, GetGlobalShaderPassContext(), 0);
        if (channels != nullptr)
            DrawMeshForGUI(*channels, *entry->mesh, kTextChannels);
    }
}

Rectf GUIText::GetScreenRect(const Rectf& cameraRect)
{
    if (m_Text.empty())
        return Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    Font* font = Resolve<Font>(m_Font.GetInstanceID());
    if (font == nullptr)
        font = TextRenderingPrivate::GetBuiltinTextFont();
    if (font == nullptr)
        return Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    const CachedTextMesh* entry = GetCachedMesh(*font);
    if (entry == nullptr)
        return Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    const ScreenManager* screen = GetScreenManager();
    const float W = screen != nullptr ? float(screen->GetWidth()) : cameraRect.width;
    const float H = screen != nullptr ? float(screen->GetHeight()) : cameraRect.height;
    const float d = entry->bounds.width;
    const float e = entry->bounds.height;
    const Vector2f offset = GetBlockOffset(*entry);
    const Transform& transform = GetGameObject().GetTransform();
    const Vector3f position = transform.GetPosition();
    if (m_PixelCorrect)
    {
        const float px = Round(W * position.x + m_PixelOffset.x);
        const float py = Round(H * position.y + m_PixelOffset.y);
        // No alignment shift is added here: it only undoes how the lines sit around x = 0 in the
        // mesh, while offset.x is already the block's left edge. With y up, the height comes off
        // the top edge to give the bottom one.
        return Rectf(px + offset.x, py + offset.y - e, d, e);
    }
    const Vector3f scale = transform.GetLossyScale();
    const float k = font->GetPixelScale() * 0.05f;
    const float x = W * (position.x + offset.x * scale.x * k);
    const float width = W * d * scale.x * k;
    const float top = H * (position.y + offset.y * scale.y * k);
    float height = H * e * scale.y * k;
    float y = top - height;
    // A negative vertical scale gives a negative height. With top 100 and height -20, y is first
    // 120, then 100, and the height becomes 20.
    if (height < 0.0f)
    {
        y += height;
        height = -height;
    }
    return Rectf(x, y, width, height);
}

template <class TransferFunction>
void GUIText::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Text, "m_Text", kTextFieldFlags);
    transfer.Transfer(m_Anchor, "m_Anchor", kTextFieldFlags);
    transfer.Transfer(m_Alignment, "m_Alignment", kTextFieldFlags);
    // The wrapper points at m_PixelOffset, so a value read through it lands in the member itself.
    StoredVector2f<> offset{&m_PixelOffset};
    transfer.Transfer(offset, "m_PixelOffset");
    TRANSFER(m_LineSpacing);
    TRANSFER(m_TabSize);
    TRANSFER(m_Font);
    TRANSFER(m_Material);
    TRANSFER(m_FontSize);
    TRANSFER(m_FontStyle);
    TRANSFER(m_Color);
    TRANSFER(m_PixelCorrect);
    TRANSFER(m_RichText);
    transfer.Align();
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(GUIText)
