/*
 * Draws sprites in two ways: one renderer at a time in its own space, or many renderers merged
 * into one draw call in world space with geometry jobs writing the vertices. The sprite is looked
 * up again from its stored reference on every use, so a destroyed sprite simply shows nothing.
 * When a sprite is set or an object has loaded, the transform data is marked changed and the
 * texture values go into the property sheet that the draws later hand to the device. One channel
 * mask, derived from the pass, decides the vertex stride, the format and the data written, so all
 * three must come from the same mask. The class set-up installs the scene-load callback, the
 * sprite query and the animation binding, and the clean-up drops the state kept here.
 */
#include "Runtime/Sprites/SpriteRenderer.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Messages/EventManager.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Filters/Mesh/VertexFormat.h"
#include "Runtime/Filters/Mesh/VertexTransform.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderChannelBindings.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ShaderPropertySheet.h"
#include "Runtime/Math/MathTransfers.h"
#include "Runtime/MeshBatch/MeshBatch.h"
#include "Runtime/Misc/BuiltinResources.h"
#include "Runtime/Misc/ColorSpace.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Sprites/Sprite.h"
#include "Runtime/Textures/Texture2D.h"

#include <cmath>
#include <cstring>
#include <new>

using Mirel::Material;

namespace
{
// One bit per shader channel, in the same numbering as ShaderChannelBindings::channelMask, so a
// pass's mask can be combined with these directly.
constexpr uint32_t kPosition = 1u << kShaderChannelVertex;
constexpr uint32_t kNormal = 1u << kShaderChannelNormal;
constexpr uint32_t kColor = 1u << kShaderChannelColor;
constexpr uint32_t kUV0 = 1u << kShaderChannelTexCoord0;
constexpr uint32_t kTangent = 1u << kShaderChannelTangent;
constexpr const char kExternalAlphaKeyword[] = "ETC1_EXTERNAL_ALPHA";
// The local bounds of a renderer whose sprite does not resolve.
constexpr AABB kZeroBounds(Vector3f(0, 0, 0), Vector3f(0, 0, 0));

// A cached pointer that this class does not own. The instance ID beside it lets
// GetDefaultSpriteMaterial find out that the object is gone without touching its memory, so the
// two must be set and cleared together.
Material* s_DefaultMaterial = nullptr;
InstanceID s_DefaultMaterialID = 0;
SpriteRendererAnimationBinding* s_Binding = nullptr;

struct SpritePropertyIds
{
    int32_t mainTex = GetPropertyID("_MainTex");
    int32_t alphaTex = GetPropertyID("_AlphaTex");
    int32_t mainTexTexelSize = GetPropertyID("_MainTex_TexelSize");
};

// The names are looked up once, on the first call, and InitializeClass makes that call. Later
// users only read the IDs.
const SpritePropertyIds& PropertyIds()
{
    static const SpritePropertyIds ids;
    return ids;
}

// One format per mask a sprite draw can have: plain, with the normal, with normal and tangent.
VertexFormat* GetSpriteVertexFormat(uint32_t mask)
{
    static VertexFormatHolder s_Holders[3] = {
        {kPosition | kColor | kUV0},
        {kPosition | kNormal | kColor | kUV0},
        {kPosition | kNormal | kColor | kUV0 | kTangent},
    };
    // The tangent bit is tested first because that format also has the normal. A mask from
    // GetSpriteChannelMask never has the tangent bit alone, so the three formats cover every mask
    // it returns.
    const int index = (mask & kTangent) != 0 ? 2 : (mask & kNormal) != 0 ? 1 : 0;
    return GetCachedVertexFormat(s_Holders[index]);
}

VertexDeclaration* GetSpriteVertexDeclaration(uint32_t mask)
{
    VertexFormat* format = GetSpriteVertexFormat(mask);
    return format != nullptr ? format->GetVertexDeclaration(mask, nullptr) : nullptr;
}

// The sRGB curve for one channel: linear near zero, a power of 2.4 up to one, and a plain power of
// 2.2 above one for brighter tints. For example 0.5 gives ((0.5 + 0.055) / 1.055)^2.4, about
// 0.214, and 2.0 gives about 4.59. Negative values take the linear part, so pow never sees them;
// NaN fails every comparison and comes out of the last line as NaN.
float GammaToLinearChannel(float c)
{
    if (c <= 0.04045f)
        return c / 12.92f;
    if (c < 1.0f)
        return std::pow((c + 0.055f) / 1.055f, 2.4f);
    // Exactly one is returned as it is, so full white stays full white without rounding from pow.
    if (c == 1.0f)
        return 1.0f;
    return std::pow(c, 2.2f);
}

bool IsLinearColorSpace()
{
    return GetActiveColorSpace() == 1;
}

void LoadDefaultMaterialAfterSceneLoad(int32_t, InitializeAfterLoadQueue&, int32_t)
{
    SpriteRenderer::LoadDefaultSpriteMaterial();
}

Sprite* SpriteOfRenderer(const Component& component)
{
    // The rect transform's query may pass any component, so the class is checked before the cast.
    // Only this exact class passes.
    if (component.GetClassID() != SpriteRenderer::kClassID)
        return nullptr;
    return static_cast<const SpriteRenderer&>(component).GetResolvedSprite();
}

Material* ResolveMaterial(PPtr<Material> reference)
{
    // Gives null for an empty reference, a dead object or an object of another type. Classes
    // derived from Material are accepted, unlike in GetResolvedSprite, which wants the exact
    // class.
    Object* object = reference.IsNull() ? nullptr : DereferenceInstanceID(reference.GetInstanceID());
    return object != nullptr && IsDerivedFrom(*object, Material::kClassID) ? static_cast<Material*>(object) : nullptr;
}

SpriteRenderer& Target(const BoundProperty& bound)
{
    // The cast is unchecked: the bound property must come from BindValue with a SpriteRenderer as
    // its target.
    return *static_cast<SpriteRenderer*>(bound.targetObject);
}

// The geometry-job records of one draw call: they stay where they are until the call's fence is
// synced, so the array never grows past its reservation.
struct SpriteFillJobs
{
    GeometryJobData jobs[kSpriteBatchMaxJobs];
    // Output i belongs to job i, which points at it, so this array must stay in place for as long
    // as the jobs do.
    GeometryJobOutput outputs[kSpriteBatchMaxJobs];
    int32_t count = 0;
};
} // namespace

// --- Vertices ---

uint32_t GetSpriteChannelMask(uint32_t passChannels)
{
    // Position, colour and the first UV are written whatever the pass asks for; normal and tangent
    // only on request. A tangent without a normal is dropped, so a pass asking for the tangent
    // alone gets the plain layout. Every caller that needs a stride, a format or a fill must use
    // this result and not the raw pass mask.
    uint32_t mask = (passChannels & (kNormal | kTangent)) | kPosition | kColor | kUV0;
    if ((mask & kNormal) == 0)
        mask &= ~kTangent;
    return mask;
}

uint32_t GetSpriteVertexStride(uint32_t channelMask)
{
    // Must agree with what TransformSpriteVertices writes per vertex for the same mask, because
    // the buffer is sized with this stride.
    return CalculateVertexStride(channelMask, kDefaultChannelFormats);
}

ColorRGBA32 ConvertSpriteTint(const ColorRGBAf& tint, bool linearColorSpace)
{
    // Only the colour channels go through the curve; alpha is coverage and stays as stored in
    // either colour space.
    float r = tint.r, g = tint.g, b = tint.b;
    if (linearColorSpace)
    {
        r = GammaToLinearChannel(r);
        g = GammaToLinearChannel(g);
        b = GammaToLinearChannel(b);
    }
    // A stored tint may hold NaN, which no clamp orders: it is written as 0.
    const auto ordered = [](float c) { return std::isnan(c) ? 0.0f : c; };
    return ColorRGBAfToColorRGBA32(ordered(r), ordered(g), ordered(b), ordered(tint.a));
}

void WriteSpriteVertices(uint8_t*& vertexDestination, uint16_t*& indexDestination, uint32_t channelMask,
                         const Matrix4x4f& matrix, const void* vertices, uint32_t vertexCount,
                         const uint16_t* indices, uint32_t indexCount, ColorRGBA32 color, uint32_t indexBase)
{
    // Both destinations are references and are moved past the written data, so the next sprite can
    // be appended by calling again with the same variables. The source must be an array of
    // SpriteVertex, since its byte size is worked out from that type.
    const bool normals = (channelMask & kNormal) != 0;
    const bool tangents = normals && (channelMask & kTangent) != 0;
    vertexDestination += TransformSpriteVertices(vertexDestination, matrix, size_t(vertexCount) * sizeof(SpriteVertex),
                                                 vertices, color.GetUInt32(), normals, tangents);
    // Indices are stored relative to their own mesh and moved to where its vertices lie in the
    // draw. With an indexBase of 4, the triangle 0, 1, 2 becomes 4, 5, 6. The sum is cut to 16
    // bits, so the caller must keep indexBase plus the vertex count within 65536 or indices wrap
    // to wrong vertices.
    const uint16_t base = uint16_t(indexBase);
    for (uint32_t i = 0; i < indexCount; ++i)
        indexDestination[i] = uint16_t(indices[i] + base);
    indexDestination += indexCount;
}

// --- Batches ---

void FillSpriteVerticesJob(GeometryJobData* job)
{
    // The job owns its chunk and deletes it at the end, so it must run exactly once for each
    // chunk, even if there is no output to fill. It may run on a job thread and uses only what the
    // chunk carries; that is why the tint, the matrix and the colour space were copied there
    // beforehand.
    auto* chunk = static_cast<SpriteBatchChunk*>(job->userData);
    const GeometryJobOutput* output = job->output;
    const bool write = output != nullptr && output->vertices != nullptr && output->indices != nullptr;
    auto* vertices = write ? static_cast<uint8_t*>(output->vertices) : nullptr;
    uint16_t* indices = write ? output->indices : nullptr;
    // Starts at the number of vertices in the earlier chunks of the same draw and grows with each
    // mesh written, which lets the jobs fill their parts independently of each other.
    uint32_t indexBase = chunk->baseVertex;
    // Each entry's mesh is given back once written, or at once when there is nowhere to write.
    for (uint32_t i = 0; i < chunk->count; ++i)
    {
        const SpriteBatchEntry& entry = chunk->entries[i];
        SharedSpriteRenderData& data = *entry.data;
        if (write)
        {
            const uint32_t vertexCount = uint32_t(data.vertices.size());
            WriteSpriteVertices(vertices, indices, entry.channelMask, entry.matrix, data.vertices.data(), vertexCount,
                                data.indices.data(), uint32_t(data.indices.size()),
                                ConvertSpriteTint(entry.tint, chunk->linearColorSpace), indexBase);
            indexBase += vertexCount;
        }
        if (entry.releases)
            data.Release();
    }
    MIREL_DELETE(chunk, kMemTempJobAlloc);
}

// --- The component ---

SpriteRenderer::SpriteRenderer(MemoryLabel label) : Renderer(label, kRendererSprite)
{
    m_CastShadows = kShadowCastingOff;
    m_ReceiveShadows = false;
    m_ReflectionProbeUsage = 0;
    m_LightProbeUsage = 0;
}

SpriteRenderer::~SpriteRenderer() = default;

template <class TransferFunction>
void SpriteRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Sprite, "m_Sprite");
    // Wraps the address of m_Color, so a read through the wrapper lands directly in the member.
    StoredColorRGBAf color {&m_Color};
    transfer.Transfer(color, "m_Color");
    transfer.Align();
    transfer.Transfer(m_FlipX, "m_FlipX");
    transfer.Transfer(m_FlipY, "m_FlipY");
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(SpriteRenderer)

void SpriteRenderer::InitializeClass()
{
    (void)PropertyIds();
    // LoadDefaultSpriteMaterial gives up while the built-in resources are not registered. Hooked
    // to scene loading, it is tried again after each load until it succeeds.
    GetGlobalCallbacks().sceneObjectsLoaded.Register(&LoadDefaultMaterialAfterSceneLoad);
    SetSpriteOfRendererFunction(&SpriteOfRenderer);
    IAnimation* animation = GetAnimationModule();
    // Without an animation module there is nothing to bind to. The null test on s_Binding keeps a
    // repeated call from creating a second binding and losing the first.
    if (animation != nullptr && s_Binding == nullptr)
    {
        s_Binding = MIREL_NEW(SpriteRendererAnimationBinding, kMemAnimation);
        animation->RegisterBinding(kClassID, kSpriteRendererBindingIndex, s_Binding);
    }
}

void SpriteRenderer::CleanupClass()
{
    if (s_Binding != nullptr)
        MIREL_DELETE(s_Binding, kMemAnimation);
    s_Binding = nullptr;
    SetSpriteOfRendererFunction(nullptr);
    GetGlobalCallbacks().sceneObjectsLoaded.Unregister(&LoadDefaultMaterialAfterSceneLoad);
    // Only the cache is cleared here; the material is not destroyed, as it belongs to the built-in
    // resources.
    s_DefaultMaterial = nullptr;
    s_DefaultMaterialID = 0;
}

Material* SpriteRenderer::GetDefaultSpriteMaterial()
{
    // Whoever destroys every object may take the material too.
    if (s_DefaultMaterial != nullptr && DereferenceInstanceID(s_DefaultMaterialID) != s_DefaultMaterial)
    {
        s_DefaultMaterial = nullptr;
        s_DefaultMaterialID = 0;
    }
    return s_DefaultMaterial;
}

void SpriteRenderer::LoadDefaultSpriteMaterial()
{
    // Asking through the getter also drops a stale cache, so a destroyed material is loaded anew
    // and a live one is kept.
    if (GetDefaultSpriteMaterial() != nullptr)
        return;
    BuiltinResources& builtins = GetResourceManagerBuiltins();
    if (!builtins.IsRegistered())
        return;
    s_DefaultMaterial = builtins.GetBuiltinResource<Material>("Sprites-Default.mat");
    s_DefaultMaterialID = s_DefaultMaterial != nullptr ? s_DefaultMaterial->GetInstanceID() : 0;
}

void SpriteRenderer::InitializeAfterLoad(int awakeMode)
{
    Super::InitializeAfterLoad(awakeMode);
    // The bounds depend on the sprite and the flips just read, so the transform data must be
    // worked out again; the texture values follow from the same sprite.
    TransformChanged();
    UpdateSpriteProperties();
}

void SpriteRenderer::Reset()
{
    Super::Reset();
    // Render accepts a single material slot, so the list is set to one. If the default material is
    // not loaded yet, the slot gets the null reference.
    SetMaterialCount(1);
    Material* material = GetDefaultSpriteMaterial();
    SetMaterialAt(PPtr<Material>(material != nullptr ? material->GetInstanceID() : 0), 0);
}

Sprite* SpriteRenderer::GetResolvedSprite() const
{
    if (m_Sprite.IsNull())
        return nullptr;
    // Looked up on every call and not cached, so the result must not be kept across anything that
    // may destroy objects. The exact class comparison makes the cast valid.
    Object* object = DereferenceInstanceID(m_Sprite.GetInstanceID());
    if (object == nullptr || object->GetClassID() != Sprite::kClassID)
        return nullptr;
    return static_cast<Sprite*>(object);
}

void SpriteRenderer::SetSprite(PPtr<Sprite> sprite)
{
    // References are compared, not sprite contents: setting the same sprite again after changing
    // its texture or mesh refreshes nothing here.
    if (sprite == m_Sprite)
        return;
    m_Sprite = sprite;
    TransformChanged();
    UpdateSpriteProperties();
}

void SpriteRenderer::UpdateLocalBounds()
{
    const Sprite* sprite = GetResolvedSprite();
    // The flips are passed on because a pivot away from the centre makes the mirrored box lie
    // elsewhere. The offset is zero, as the mesh positions already include the pivot.
    m_TransformInfo.localAABB = sprite != nullptr ? sprite->GetBounds(Vector2f(0.0f, 0.0f), m_FlipX, m_FlipY) : kZeroBounds;
}

void SpriteRenderer::UpdateTransformInfo()
{
    Renderer::UpdateTransformInfo();
    // Replaces the low three bits with 2 and keeps the rest: a value of 13 (binary 1101) becomes
    // 10 (binary 1010).
    m_TransformInfo.transformType = (m_TransformInfo.transformType & ~7) | 2;
    // Comes after the base class call, which must have brought the world matrix up to date first.
    m_TransformInfo.worldAABB = TransformAABBByCorners(m_TransformInfo.localAABB, m_TransformInfo.worldMatrix);
}

SharedSpriteRenderData* SpriteRenderer::AcquireRenderData() const
{
    const Sprite* sprite = GetResolvedSprite();
    if (sprite == nullptr)
        return nullptr;
    // The mesh is checked before a reference is taken, so a null result leaves nothing to release.
    // Any other result carries one reference that the caller must give back.
    const SharedSpriteRenderData& data = sprite->GetSharedData();
    if (data.vertices.empty() || data.indices.empty())
        return nullptr;
    return sprite->AcquireSharedData();
}

void SpriteRenderer::UpdateSpriteProperties()
{
    // With no live sprite the property sheet and the material keywords stay as they were;
    // AcquireRenderData returns null then, so nothing is drawn with them.
    const Sprite* sprite = GetResolvedSprite();
    if (sprite == nullptr)
        return;
    const SpritePropertyIds& ids = PropertyIds();
    ShaderPropertySheet& sheet = *GetWritablePropertySheet();
    // Room for the values set below: main texture, its size vector and the alpha texture.
    sheet.Reserve(3);
    const Texture2D* texture = sprite->GetTexture();
    sheet.SetTextureId(ids.mainTex, texture != nullptr ? texture->GetTextureID() : TextureId(0), 2);
    // Stays all zero without a texture. Otherwise the last two components are the size in texels,
    // so a 256 by 128 texture gives 256 and 128 there.
    float texelSize[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (texture != nullptr)
    {
        texelSize[0] = texture->GetTexelSizeX();
        texelSize[1] = texture->GetTexelSizeY();
        texelSize[2] = float(texture->GetWidth());
        texelSize[3] = float(texture->GetHeight());
    }
    sheet.SetVector(ids.mainTexTexelSize, texelSize, false);
    const Texture2D* alpha = sprite->GetAlphaTexture();
    if (alpha != nullptr)
        sheet.SetTextureId(ids.alphaTex, alpha->GetTextureID(), 2);
    // Has to follow the last change to the sheet, or the hash would describe older values.
    sheet.ComputeHash();
    for (int32_t i = 0; i < GetMaterialCount(); ++i)
    {
        Material* material = ResolveMaterial(GetMaterial(i));
        if (material == nullptr)
            continue;
        // The keyword is switched off as well as on, because the previous sprite may have had an
        // alpha texture and this one may not. Empty or dead material slots were passed over above.
        if (alpha != nullptr)
            material->EnableKeyword(kExternalAlphaKeyword);
        else
            material->DisableKeyword(kExternalAlphaKeyword);
    }
}

Matrix4x4f SpriteRenderer::GetMirrorMatrix() const
{
    // Scales x or y by -1 around the sprite's pivot. With m_FlipX a vertex at (2, 1) goes to (-2,
    // 1).
    Matrix4x4f mirror = Matrix4x4f::Identity();
    if (m_FlipX)
        mirror.Get(0, 0) = -1.0f;
    if (m_FlipY)
        mirror.Get(1, 1) = -1.0f;
    return mirror;
}

void SpriteRenderer::Render(int32_t subsetIndex, const ShaderChannelBindings& bindings)
{
    if (subsetIndex >= 1)
    {
        MIREL_LOG_WARNING("%s has more than 1 material attached to its SpriteRenderer. Use Debug Inspector to reset "
                          "the SpriteRenderer's material list.",
                          GetName());
        return;
    }
    // From here on one mesh reference is held, and each way out below has to release it.
    SharedSpriteRenderData* data = AcquireRenderData();
    if (data == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    // The pass's mask is narrowed once, and the stride, the vertex writer and the declaration all
    // use the result.
    const uint32_t mask = GetSpriteChannelMask(bindings.channelMask);
    const uint32_t stride = GetSpriteVertexStride(mask);
    const uint32_t vertexCount = uint32_t(data->vertices.size());
    const uint32_t indexCount = uint32_t(data->indices.size());
    DynamicVBO* vbo = device.GetDynamicVBO();
    DynamicVBOChunkHandle chunk;
    if (vbo == nullptr || !vbo->GetChunk(stride, vertexCount, indexCount, kPrimitiveTriangles, chunk))
    {
        data->Release();
        return;
    }
    auto* vertices = static_cast<uint8_t*>(chunk.vertices);
    uint16_t* indices = chunk.indices;
    // Vertices stay in the sprite's local space with only the mirroring applied, so the caller
    // must have set this renderer's world matrix on the device. The mesh starts at vertex 0 of its
    // own chunk, hence the index base of 0.
    WriteSpriteVertices(vertices, indices, mask, GetMirrorMatrix(), data->vertices.data(), vertexCount,
                        data->indices.data(), indexCount, ConvertSpriteTint(m_Color, IsLinearColorSpace()), 0);
    // The written counts are handed over before the draw; the pointers into the chunk must not be
    // used after this.
    vbo->ReleaseChunk(chunk, vertexCount, indexCount);
    if (GetCustomProperties() != nullptr)
        device.SetShaderProperties(*GetCustomProperties());
    vbo->DrawChunk(chunk, bindings, mask, GetSpriteVertexDeclaration(mask), nullptr, 0);
    data->Release();
}

void SpriteRenderer::RenderMultiple(const BatchList& list, const ShaderChannelBindings& bindings)
{
    if (list.items == nullptr || list.count == 0)
        return;
    GfxDevice& device = GetGfxDevice();
    // The jobs write positions already in world space, so the device must not transform them
    // again.
    device.SetWorldMatrix(Matrix4x4f::Identity());
    const uint32_t mask = GetSpriteChannelMask(bindings.channelMask);
    const uint32_t stride = GetSpriteVertexStride(mask);
    VertexDeclaration* declaration = GetSpriteVertexDeclaration(mask);
    const bool linear = IsLinearColorSpace();
    auto* first = static_cast<SpriteRenderer*>(list.items[0].otherRenderer);
    SpriteFillJobs fill;

    uint32_t next = 0;
    // Each pass of this loop collects sprites for at most one draw call. The position in the list
    // carries over, so the next pass goes on where this one stopped.
    while (next < list.count)
    {
        // A fresh fence for each draw, shared by all its jobs. Every path below syncs it once.
        const GeometryJobFence fence = device.AllocateGeometryJobFence();
        uint32_t vertexTotal = 0, indexTotal = 0;
        fill.count = 0;
        SpriteBatchChunk* chunk = nullptr;
        uint32_t chunkVertices = 0, chunkIndices = 0;
        // Turns the open chunk into a job record and hands the chunk over to that job, which
        // deletes it. Setting the pointer to null makes the next sprite open a new chunk.
        auto closeChunk = [&] {
            GeometryJobData& job = fill.jobs[fill.count];
            job = GeometryJobData();
            job.fence = fence;
            job.output = &fill.outputs[fill.count];
            job.userData = chunk;
            job.vertexStride = stride;
            job.vertexCount = chunkVertices;
            job.indexCount = chunkIndices;
            ++fill.count;
            chunk = nullptr;
        };
        int32_t jobsOpened = 0;
        for (; next < list.count; ++next)
        {
            const BatchInstance& item = list.items[next];
            auto* renderer = static_cast<SpriteRenderer*>(item.otherRenderer);
            // Items without a live sprite or with an empty mesh are passed over and take no room
            // in the draw.
            const Sprite* sprite = renderer != nullptr ? renderer->GetResolvedSprite() : nullptr;
            if (sprite == nullptr)
                continue;
            // Looked at before a reference is taken: one may not be needed (see below).
            const SharedSpriteRenderData& shown = sprite->GetSharedData();
            if (shown.vertices.empty() || shown.indices.empty())
                continue;
            const uint32_t vertexCount = uint32_t(shown.vertices.size());
            const uint32_t indexCount = uint32_t(shown.indices.size());
            // Reaching the limit exactly already counts as too many. The test comes before
            // anything is appended, so a sprite is never split between two draws.
            if (vertexTotal + vertexCount >= kSpriteBatchMaxVertices)
            {
                // The item is not stepped over here: the next pass meets it again with an empty
                // total. What was collected before it is drawn first, which keeps the list's
                // order.
                if (vertexTotal != 0)
                    break;
                // It would never fit a draw call of its own: drawn alone, in its own space.
                device.SetWorldMatrixAndType(item.worldMatrix, int32_t(item.transformType));
                renderer->Render(int32_t(item.subMeshIndex), bindings);
                // Render needed the item's own matrix on the device; the batches that follow need
                // the identity again.
                device.SetWorldMatrix(Matrix4x4f::Identity());
                continue;
            }
            if (chunk == nullptr)
            {
                // A chunk for every 64 sprites: its entries are made as they are appended.
                chunk = new (MallocWithLabel(sizeof(SpriteBatchChunk), kMemTempJobAlloc, 16, __FILE__, __LINE__))
                    SpriteBatchChunk;
                // With 64 sprites of 4 vertices in the first chunk, the second starts at 256.
                // Index 2 of its first sprite is then written as 258, and index 2 of its second
                // sprite as 262.
                chunk->baseVertex = vertexTotal;
                chunk->count = 0;
                chunk->linearColorSpace = linear;
                chunk->heldCount = 0;
                chunkVertices = chunkIndices = 0;
                ++jobsOpened;
            }
            // A mesh the chunk already holds a reference of stays alive until its job is done: the
            // entry needs none of its own, and no count is touched.
            bool releases = true;
            for (uint32_t k = 0; k < chunk->heldCount; ++k)
                releases = releases && chunk->held[k] != &shown;
            SharedSpriteRenderData* data = const_cast<SharedSpriteRenderData*>(&shown);
            if (releases)
            {
                data = sprite->AcquireSharedData();
                if (chunk->heldCount < SpriteBatchChunk::kHeldMeshes)
                    chunk->held[chunk->heldCount++] = data;
            }
            SpriteBatchEntry& entry = *new (&chunk->entries[chunk->count++])
                SpriteBatchEntry {data, renderer->m_Color, mask, releases, item.worldMatrix};
            if (renderer->m_FlipX || renderer->m_FlipY)
            {
                Matrix4x4f scale = Matrix4x4f::Identity();
                scale.Get(0, 0) = renderer->m_FlipX ? -1.0f : 1.0f;
                scale.Get(1, 1) = renderer->m_FlipY ? -1.0f : 1.0f;
                // The mirror stands on the right, so it acts in the sprite's space before the
                // world matrix. With a world move of 5 along x, a flipped vertex at x = 1 goes to
                // -1 and then to 4; in the other order it would land at -6.
                entry.matrix = item.worldMatrix * scale;
            }
            chunkVertices += vertexCount;
            chunkIndices += indexCount;
            if (chunk->count == kSpriteBatchChunkEntries)
                closeChunk();
            vertexTotal += vertexCount;
            indexTotal += indexCount;
            if (jobsOpened == int32_t(kSpriteBatchMaxJobs))
            {
                // This break skips the loop's own increment, and the item has already been
                // appended. Without the step it would be drawn a second time by the next pass.
                ++next;
                break;
            }
        }
        // The last chunk is usually not full, so it was not closed inside the loop.
        if (chunk != nullptr && chunk->count != 0)
            closeChunk();
        if (fill.count == 0)
        {
            // No job took the fence; syncing it gives it back.
            device.SyncGeometryJob(fence);
            continue;
        }
        DynamicVBOChunkHandle handle;
        device.ScheduleDynamicVBOGeometryJobs(&FillSpriteVerticesJob, fill.jobs, fill.count, kPrimitiveTriangles,
                                              &handle);
        // The wait is needed twice over: the draw reads what the jobs write, and the job records
        // in fill are reused by the next pass.
        device.SyncGeometryJob(fence);
        // No buffer was obtained, so this group is not drawn; the loop goes on with the items
        // after it.
        if (handle.vertices == nullptr || handle.indices == nullptr)
            continue;
        // One set of properties serves the whole draw, taken from the first item of the list.
        // Renderers must therefore only be batched together when their properties agree.
        if (first != nullptr && first->GetCustomProperties() != nullptr)
            device.SetShaderProperties(*first->GetCustomProperties());
        DynamicVBO* vbo = device.GetDynamicVBO();
        if (vbo == nullptr)
            continue;
        DynamicVBOChunkRange range;
        // A single range over everything collected is enough, because the indices already include
        // each sprite's place in the vertex buffer.
        range.stride = stride;
        range.firstVertex = 0;
        range.vertexCount = vertexTotal;
        range.firstIndex = 0;
        range.indexCount = indexTotal;
        vbo->DrawChunk(handle, bindings, mask, declaration, &range, 1);
    }
}

// --- Animation binding ---

float SpriteRendererAnimationBinding::GetFloatValue(const BoundProperty&) const
{
    // Float curves have no meaning here: GenerateBinding accepts only the sprite reference, so
    // this returns a fixed value and the float setter does nothing.
    return 0.0f;
}

void SpriteRendererAnimationBinding::SetFloatValue(const BoundProperty&, float) const {}

void SpriteRendererAnimationBinding::SetPPtrValue(const BoundProperty& bound, int32_t instanceID) const
{
    // Goes through SetSprite, so an animated change also refreshes the bounds and texture values,
    // and a key repeating the current sprite costs only a comparison.
    Target(bound).SetSprite(PPtr<Sprite>(instanceID));
}

int32_t SpriteRendererAnimationBinding::GetPPtrValue(const BoundProperty& bound) const
{
    return Target(bound).GetSprite().GetInstanceID();
}

bool SpriteRendererAnimationBinding::GenerateBinding(const char* attribute, bool pptrCurve,
                                                     GenericBinding& outBinding) const
{
    // Only a reference curve on exactly "m_Sprite" is taken. False leaves outBinding untouched.
    if (!pptrCurve || attribute == nullptr || std::strcmp(attribute, "m_Sprite") != 0)
        return false;
    outBinding.attribute = 0;
    return true;
}

int32_t SpriteRendererAnimationBinding::BindValue(Object& target, const GenericBinding& binding,
                                                  BoundProperty& outBound) const
{
    // Keeps a bare pointer to the target, which must outlive the bound property. The returned
    // class ID tells the caller that the bound value refers to a Sprite.
    outBound.targetObject = &target;
    outBound.attribute = binding.attribute;
    return Sprite::kClassID;
}

const SpriteRendererAnimationBinding* GetSpriteRendererAnimationBinding()
{
    // Null before InitializeClass, after CleanupClass, and when there was no animation module at
    // set-up.
    return s_Binding;
}
