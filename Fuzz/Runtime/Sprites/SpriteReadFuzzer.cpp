// The first byte chooses what is read and how: bits 0-1 the read kind (natively, byte-swapped,
// converting through the class's own tree, or converting through the tree of its first stored
// form; a class without an older form reads kind 3 as kind 2), bits 2-7 the class, among the
// entries of kTargets (modulo their count). The rest is the stored data of one object.
//
// Sprite: every index names a vertex after the read, the read rewrites the same bytes, and with a
// texture of known size the texture coordinates are computed in every packing rotation, forced,
// and the bounds taken with every flip. Nothing is read outside the arrays (the sanitizers see to
// that); where every stored float is zero or between 1e-6 and 1e6 in size, no result is NaN or
// infinite.
#include "Fuzz/FuzzStoredRead.h"
#include "Runtime/Image/ImageSize.h"
#include "Runtime/Math/MathTransfers.h"
#include "Runtime/Sprites/Sprite.h"
#include "Runtime/Textures/Texture2D.h"

#include <cmath>
#include <cstdint>
#include <iterator>

namespace stored
{
// A vertex of the first stored form, which also held the texture coordinate.
struct SpriteVertexV1
{
    Vector3f pos;
    Vector2f uv;

    static const char* GetTypeString() { return "SpriteVertex"; }
    static constexpr size_t kMinimumStoredSize = 20;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(pos, "pos");
        StoredVector2f<kStoredFloatRunMetaFlag> storedUV{&uv};
        transfer.Transfer(storedUV, "uv");
    }
};

struct SpriteRenderDataV1
{
    PPtr<Texture2D> texture;
    PPtr<Texture2D> alphaTexture;
    dynamic_array<SpriteVertexV1> vertices;
    dynamic_array<uint16_t> indices;
    Rectf textureRect;
    Vector2f textureRectOffset;
    uint32_t settingsRaw = 0;

    static const char* GetTypeString() { return "SpriteRenderData"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(texture, "texture");
        transfer.Transfer(alphaTexture, "alphaTexture");
        transfer.Transfer(vertices, "vertices");
        transfer.Transfer(indices, "indices");
        transfer.Align();
        StoredRectf storedRect{&textureRect};
        transfer.Transfer(storedRect, "textureRect");
        transfer.Transfer(textureRectOffset, "textureRectOffset");
        transfer.Transfer(settingsRaw, "settingsRaw");
    }
};

// The sprite of the first form, for its tree only.
class Sprite : public NamedObject
{
    MIREL_DECLARE_OBJECT_CLASS(Sprite, NamedObject, 213)

public:
    explicit Sprite(MemoryLabel label) : NamedObject(label) {}
    Rectf rect;
    Vector2f offset;
    float pixelsToUnits = 100.0f;
    SpriteRenderDataV1 rd;
};

template <class TransferFunction>
void Sprite::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    StoredRectf storedRect{&rect};
    transfer.Transfer(storedRect, "m_Rect");
    transfer.Transfer(offset, "m_Offset");
    transfer.Transfer(pixelsToUnits, "m_PixelsToUnits");
    transfer.Transfer(rd, "m_RD");
    transfer.Align();
}
MIREL_IMPLEMENT_OBJECT_TRANSFERS(Sprite)
} // namespace stored

namespace
{
TypeTree* BuildTree(Object& object, size_t size)
{
    TypeTree* tree = new TypeTree;
    tree->Reset();
    TypeTreeBuildTransfer transfer(*tree, kNoTransferOptions, &object, size);
    object.TransferGenerateTypeTree(transfer);
    return tree;
}

bool IsTame(float value)
{
    return value == 0.0f || (std::isfinite(value) && std::fabs(value) >= 1e-6f && std::fabs(value) <= 1e6f);
}

bool AreTame(const float* values, int count)
{
    for (int i = 0; i < count; ++i)
    {
        if (!IsTame(values[i]))
            return false;
    }
    return true;
}

bool AreFinite(const float* values, int count)
{
    for (int i = 0; i < count; ++i)
    {
        if (!std::isfinite(values[i]))
            return false;
    }
    return true;
}

// One class of the target: its set-up and its read of one input in the given kind.
struct Target
{
    void (*initialize)();
    void (*read)(int kind, const dynamic_array<uint8_t>& input);
};

// --- Sprite ---
::Sprite* s_Sprite = nullptr;
::Sprite* s_Again = nullptr;
Texture2D* s_Texture = nullptr;
TypeTree* s_SpriteTree = nullptr;
TypeTree* s_FirstFormTree = nullptr;

::Sprite* ProduceSprite()
{
    Object* object = ProduceObject(::Sprite::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    fuzz::Require(object != nullptr);
    return static_cast<::Sprite*>(object);
}

void InitializeSprite()
{
    s_Sprite = ProduceSprite();
    s_Again = ProduceSprite();
    s_Texture = static_cast<Texture2D*>(ProduceObject(Texture2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    fuzz::Require(s_Texture != nullptr && s_Texture->Resize(16, 8, kTexFormatRGBA32, 0, 1, 1, nullptr));
    s_SpriteTree = BuildTree(*s_Sprite, sizeof(::Sprite));
    stored::Sprite firstForm(kMemBaseObject);
    s_FirstFormTree = BuildTree(firstForm, sizeof(firstForm));
}

bool HasTameValues(const ::Sprite& sprite)
{
    const SpriteRenderData& rd = sprite.GetRenderData();
    const float values[] = {sprite.GetRect().width, sprite.GetRect().height, sprite.GetOffset().x,
                            sprite.GetOffset().y,   sprite.GetBorder().x,    sprite.GetBorder().y,
                            sprite.GetBorder().z,   sprite.GetBorder().w,    sprite.GetPixelsToUnits(),
                            rd.textureRect.x,       rd.textureRect.y,        rd.textureRect.width,
                            rd.textureRect.height,  rd.textureRectOffset.x,  rd.textureRectOffset.y,
                            rd.uvTransform.x,       rd.uvTransform.y,        rd.uvTransform.z,
                            rd.uvTransform.w};
    if (!AreTame(values, int(std::size(values))))
        return false;
    for (const SpriteVertex& vertex : sprite.GetVertices())
    {
        if (!AreTame(&vertex.pos.x, 3))
            return false;
    }
    return true;
}

void ReadSprite(int kind, const dynamic_array<uint8_t>& input)
{
    // A fresh sprite each time: the defaults, an empty mesh, dirty UVs.
    DestroySingleObject(s_Sprite);
    s_Sprite = ProduceSprite();
    ::Sprite& sprite = *s_Sprite;
    if (kind == 3)
        fuzz::ReadStored(sprite, input, fuzz::kConvertingRead, *s_FirstFormTree);
    else
        fuzz::ReadStored(sprite, input, kind, *s_SpriteTree);

    const dynamic_array<SpriteVertex>& vertices = sprite.GetVertices();
    const dynamic_array<uint16_t>& indices = sprite.GetIndices();
    fuzz::RequireFits(vertices.size(), 12, input.size());
    fuzz::RequireFits(indices.size(), 2, input.size());
    for (uint16_t index : indices)
        fuzz::Require(index < vertices.size());

    // What was read writes the same bytes once read back.
    fuzz::RequireRewritesSame(sprite, *s_Again);

    const bool tame = HasTameValues(sprite);
    SpriteRenderData& rd = sprite.GetRenderDataForEditing();
    rd.texture = PPtr<Texture2D>(s_Texture->GetInstanceID());
    rd.alphaTexture = PPtr<Texture2D>();
    const uint32_t storedSettings = rd.settingsRaw;
    for (uint32_t rotation = 0; rotation <= 5; ++rotation)
    {
        rd.settingsRaw = (storedSettings & ~(0xFu << 2)) | rotation << 2;
        const Vector2f pivot = sprite.GetPivot();
        sprite.UpdateUVs(pivot, true);
        fuzz::Require(!sprite.IsUVDirty());
        if (tame)
        {
            fuzz::Require(AreFinite(&pivot.x, 2));
            // Unknown rotations keep what was there, which a first-form read may have stored.
            for (const SpriteVertex& vertex : sprite.GetVertices())
                fuzz::Require(rotation == 5 || AreFinite(&vertex.uv.x, 2));
        }
    }
    sprite.InitializeAfterLoad(0);
    for (int flips = 0; flips < 4; ++flips)
    {
        const AABB box = sprite.GetBounds(Vector2f(0.5f, -2.0f), (flips & 1) != 0, (flips & 2) != 0);
        if (tame)
            fuzz::Require(AreFinite(&box.m_Center.x, 3) && AreFinite(&box.m_Extent.x, 3) && box.m_Extent.x >= 0.0f &&
                          box.m_Extent.y >= 0.0f);
    }
    const Vector4f results[] = {SpriteDataUtility::GetOuterUV(sprite), SpriteDataUtility::GetInnerUV(sprite),
                                SpriteDataUtility::GetPadding(sprite)};
    const Vector2f minSize = SpriteDataUtility::GetMinSize(sprite);
    if (tame)
    {
        for (const Vector4f& result : results)
            fuzz::Require(AreFinite(&result.x, 4));
        fuzz::Require(AreFinite(&minSize.x, 2));
    }
}

// Each class this target reads; new ones are appended, so that the seeds keep their meaning.
const Target kTargets[] = {
    {&InitializeSprite, &ReadSprite},
};
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    fuzz::StartEngineClasses();
    for (const Target& target : kTargets)
        target.initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t selector = 0;
    if (!fuzz::TakeLeading(data, size, selector))
        return 0;
    const Target& target = kTargets[size_t(selector >> 2) % std::size(kTargets)];
    target.read(selector & 3, fuzz::CopyInput(data, size));
    return 0;
}
