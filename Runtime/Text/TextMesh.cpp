/*
 * Turns a component's text into a mesh of its own and hands that mesh to the mesh renderer on the
 * same game object. Rebuild does the work: it requests a shared laid-out mesh, copies it, and
 * scales, flips and shifts the copy into local units according to character size and anchor.
 * SetupRenderer connects the mesh and supplies the font's material where the renderer has none.
 * The mesh is held by instance id and made on demand by GetMesh, so it can vanish between calls
 * and be replaced.
 */
#include "Runtime/Text/TextMesh.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Filters/Mesh/VertexData.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Math/ColorUtility.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Modules/ITextRendering.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextGeneratorCache.h"
#include "Runtime/Text/TextMeshGenerator.h"

#include <cmath>
#include <vector>

using TextRenderingPrivate::CachedTextMesh;
using TextRenderingPrivate::Font;
using TextRenderingPrivate::TextMeshRequest;

namespace
{
constexpr uint32_t kHideAndDontSave = 61;

MeshRenderer* FindMeshRenderer(const Component& component)
{
    // Null without a game object or without a mesh renderer on it; each caller has to allow for
    // that, since the text can exist before its renderer.
    const GameObject* gameObject = component.GetGameObjectPtr();
    Component* renderer = gameObject != nullptr ? gameObject->QueryComponentByClassId(MeshRenderer::kClassID) : nullptr;
    return static_cast<MeshRenderer*>(renderer);
}

bool IsActive(const Component& component)
{
    GameObject* gameObject = component.GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsActiveInHierarchy();
}

void OnDidAddComponent(Object& receiver, int32_t, MessagePayload&)
{
    // The handler is registered for this class id alone, which is what makes the cast valid.
    static_cast<TextMesh&>(receiver).SetupRenderer();
}

// Positions through the whole matrix; the box's centre likewise, its extents through the absolute
// values of the 3 x 3 part.
AABB TransformBounds(const Matrix4x4f& m, const Rectf& b, float z)
{
    const Vector3f centre = m.MultiplyPoint3(Vector3f(b.x + b.width * 0.5f, b.y + b.height * 0.5f, z));
    const Vector3f half(std::fabs(b.width) * 0.5f, std::fabs(b.height) * 0.5f, 0.0f);
    Vector3f extent;
    // The absolute values matter because Rebuild's matrix flips y. With a scale of 0.5 and half
    // sizes 50 and 10 the extents are 25 and 5; the signed entry would give -5.
    for (int r = 0; r < 3; ++r)
        extent[r] = std::fabs(m.Get(r, 0)) * half.x + std::fabs(m.Get(r, 1)) * half.y + std::fabs(m.Get(r, 2)) * half.z;
    return AABB(centre, extent);
}
} // namespace

void TextMesh::InitializeClass()
{
    if (GetMessageHandler() != nullptr)
        RegisterClassMessageHandler(kClassID, kOnDidAddComponent, &OnDidAddComponent, 0);
}

void TextMesh::ResetToDefaults()
{
    // Text, font, font size, style, colour and rich text are not touched at this level.
    Super::ResetToDefaults();
    m_OffsetZ = 0.0f;
    m_CharacterSize = 1.0f;
    m_Anchor = 0;
    m_Alignment = 0;
    m_LineSpacing = 1.0f;
    m_TabSize = 4.0f;
}

void TextMesh::CleanupBeforeDestroy()
{
    // GetMesh would create a mesh just to destroy it, hence the lookup that never creates one.
    // This component made the mesh, so it also destroys it.
    if (Mesh* mesh = GetMeshIfMade())
        DestroySingleObject(mesh);
    m_Mesh = 0;
    Super::CleanupBeforeDestroy();
}

void TextMesh::InitializeAfterLoad(int awakeMode)
{
    Super::InitializeAfterLoad(awakeMode);
    // An inactive component gets no mesh here. SetText, SetFont and RebuildAll do not make this
    // test, so they build one even then.
    if (IsActive(*this))
    {
        SetupRenderer();
        Rebuild();
    }
}

void TextMesh::SetText(const std::string& text)
{
    // Equal text returns early, as a rebuild lays out the text and copies the whole mesh.
    if (text == m_Text)
        return;
    m_Text = text;
    Rebuild();
}

void TextMesh::SetFont(InstanceID font)
{
    if (font == m_Font.GetInstanceID())
        return;
    m_Font = PPtr<Font>(font);
    Rebuild();
}

Mesh* TextMesh::GetMeshIfMade() const
{
    Object* object = m_Mesh != 0 ? DereferenceInstanceID(m_Mesh) : nullptr;
    // Null when no mesh was made yet, when the id no longer resolves, or when it names something
    // other than a mesh. GetMesh answers each of these by making a new one.
    return object != nullptr && IsDerivedFrom(*object, Mesh::kClassID) ? static_cast<Mesh*>(object) : nullptr;
}

Mesh& TextMesh::GetMesh()
{
    if (Mesh* mesh = GetMeshIfMade())
        return *mesh;
    auto* mesh = static_cast<Mesh*>(ProduceObject(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    mesh->ResetToDefaults();
    mesh->InitializeAfterLoad(0);
    mesh->SetHideFlags(kHideAndDontSave);
    // Only the id is remembered, so each later use goes through the lookup again and notices a
    // mesh that has gone.
    m_Mesh = mesh->GetInstanceID();
    return *mesh;
}

Font* TextMesh::GetResolvedFont() const
{
    Object* object = m_Font.GetInstanceID() != 0 ? DereferenceInstanceID(m_Font.GetInstanceID()) : nullptr;
    // An unassigned, missing or wrongly typed reference falls through to the built-in font, which
    // can itself be null.
    if (object != nullptr && IsDerivedFrom(*object, Font::kClassID))
        return static_cast<Font*>(object);
    return TextRenderingPrivate::GetBuiltinTextFont();
}

void TextMesh::SetupRenderer()
{
    if (!IsActive(*this))
        return;
    MeshRenderer* renderer = FindMeshRenderer(*this);
    if (renderer == nullptr)
        return;
    // This comes before the material checks, so the renderer gets the mesh even when it has no
    // material slot.
    renderer->SetSharedMesh(PPtr<Mesh>(GetMesh().GetInstanceID()));
    if (renderer->GetMaterialCount() < 1)
        return;
    Object* slot = DereferenceInstanceID(renderer->GetMaterial(0).GetInstanceID());
    // A material already in the first slot is kept; the font's default goes in only when the slot
    // is empty or does not hold a material.
    if (slot != nullptr && IsDerivedFrom(*slot, Mirel::Material::kClassID))
        return;
    if (const Font* font = GetResolvedFont())
        renderer->SetMaterialAt(font->GetDefaultMaterial(), 0);
}

void TextMesh::Rebuild()
{
    // Taken before the font is known, so the mesh exists and can be emptied even when nothing can
    // be laid out.
    Mesh& mesh = GetMesh();
    ++m_RebuildCount;
    Font* font = GetResolvedFont();
    TextRendering::ITextRendering* module = GetTextRenderingModule();
    const CachedTextMesh* entry = nullptr;
    if (font != nullptr && module != nullptr)
    {
        TextMeshRequest request;
        request.text = Utf8ToUtf16(m_Text);
        request.font = font;
        request.anchor = m_Anchor;
        request.alignment = m_Alignment;
        request.richText = m_RichText;
        // The result is scaled into local units, where whole layout pixels mean nothing, so sizes
        // and offsets stay unrounded.
        request.pixelCorrect = false;
        request.color = m_Color;
        request.fontSize = m_FontSize;
        request.wrapWidth = 0.0f;
        request.tabSize = m_TabSize;
        request.lineSpacing = m_LineSpacing;
        request.pixelScale = 1.0f;
        request.fontStyle = m_FontStyle;
        entry = module->GetTextMeshGenerator(request);
    }
    // Cleared before the result is checked, so a failed layout shows nothing rather than the
    // previous text.
    mesh.Clear(false);
    if (entry == nullptr || entry->mesh == nullptr)
    {
        if (MeshRenderer* renderer = FindMeshRenderer(*this))
            renderer->SetSharedMesh(PPtr<Mesh>(mesh.GetInstanceID()));
        return;
    }

    const float d = entry->bounds.width;
    const float e = entry->bounds.height;
    // The same point-anchored rectangle as in GUIText::GetBlockOffset: a 100 x 20 block with
    // anchor 4 gets the offset (-50, 10).
    Vector2f offset = TextRenderingPrivate::TextGeneratorCache::GetBlockOffset(*entry, Rectf(0.0f, 0.0f, -d, 2.0f * e));
    // Centred lines lie around x = 0 and right-aligned ones end there, so the block is first moved
    // back to start at 0. In the example the offset becomes 0. The entry's alignment is used
    // because the cache has already replaced 3 by the anchor's column.
    if (entry->alignment == 1)
        offset.x += d * 0.5f;
    else if (entry->alignment == 2)
        offset.x += d;
    const float s = m_CharacterSize * font->GetPixelScale();
    Matrix4x4f translate;
    // The scale is applied first, so the offset has to be multiplied by s here. With s 0.1 and
    // offset.y 20, a layout y of 5 ends at 2 - 0.5 = 1.5. The z offset is not scaled.
    translate.SetTranslate(Vector3f(offset.x * s, offset.y * s, m_OffsetZ));
    Matrix4x4f scale;
    scale.SetScale(Vector3f(s, -s, s));
    const Matrix4x4f matrix = translate * scale;

    const Mesh& source = *entry->mesh;
    const uint32_t count = source.GetVertexCount();
    // The source mesh is shared by equal requests, so the transform is applied to copies and the
    // source stays as it was laid out.
    std::vector<Vector3f> positions(count);
    std::vector<ColorRGBA32> colors(count);
    std::vector<float> uv(size_t(count) * 2);
    source.GetVertices(positions.data());
    source.GetColors32(colors.data());
    source.GetUV(0, uv.data(), 2);
    for (Vector3f& p : positions)
        p = matrix.MultiplyPoint3(p);
    mesh.SetVertices(positions.data(), count);
    mesh.SetColors32(colors.data(), count);
    mesh.SetUV(0, uv.data(), count);
    const uint32_t subMeshes = source.GetSubMeshCount();
    mesh.SetSubMeshCount(subMeshes, false);
    dynamic_array<uint32_t> indices{kMemTempAlloc};
    for (uint32_t m = 0; m < subMeshes; ++m)
    {
        source.GetIndices(indices, m);
        // These indices are 32 bits wide, so the 16-bit flag that the cache passes must not be
        // given here.
        if (!indices.empty())
            mesh.SetTriangles(indices.data(), uint32_t(indices.size()), m, kPrimitiveTriangles, Mesh::kKeepBounds);
    }
    // kKeepBounds left the bounds alone, so they are set from the layout box, put through the same
    // matrix as the vertices.
    mesh.SetBounds(TransformBounds(matrix, entry->bounds, 0.0f));
    // GetMesh may have made a mesh with a new id, so the renderer is pointed at it on each
    // rebuild.
    if (MeshRenderer* renderer = FindMeshRenderer(*this))
        renderer->SetSharedMesh(PPtr<Mesh>(mesh.GetInstanceID()));
}

void TextMesh::RebuildAll()
{
    dynamic_array<Object*> meshes{kMemTempAlloc};
    // The components are collected before the first Rebuild, which can itself create objects.
    Object::FindObjectsOfType(kClassID, meshes, false);
    for (Object* object : meshes)
        static_cast<TextMesh*>(object)->Rebuild();
}

template <class TransferFunction>
void TextMesh::Transfer(TransferFunction& transfer)
{
    // The generated mesh and the rebuild count are not stored; InitializeAfterLoad builds the mesh
    // again from these fields.
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    TRANSFER(m_Text);
    TRANSFER(m_OffsetZ);
    TRANSFER(m_CharacterSize);
    TRANSFER(m_LineSpacing);
    TRANSFER(m_Anchor);
    TRANSFER(m_Alignment);
    TRANSFER(m_TabSize);
    TRANSFER(m_FontSize);
    TRANSFER(m_FontStyle);
    TRANSFER(m_RichText);
    // The one-byte flag before this would leave the following fields off their alignment in the
    // stream.
    transfer.Align();
    TRANSFER(m_Font);
    TRANSFER(m_Color);
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(TextMesh)
