// The first byte chooses the pool and the read; the rest, cut into four equal parts, is the stored
// data of four transforms, then they are repaired the way loading does. Stored references can name
// every transform of both pools (themselves included), so a parent chain may end in the other
// pool, whose transforms are at rest. Afterwards every value is finite, every walk towards the
// root ends, and every child list holds each child once, each naming its parent.
//
// Even first byte: plain transforms (ids 2, 4, 6, 8), read natively and byte-swapped.
// Odd first byte: rect transforms (ids 10, 12, 14, 16), read as bits 1-2 say: natively,
// byte-swapped, or converting through the tree of the current field names or of the old one
// ("m_Position"); their rectangles are computed afterwards.
#include "Fuzz/FuzzTarget.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace stored
{
// The rect transform's stored form from before the anchored position was renamed.
class RectTransform : public Transform
{
    MIREL_DECLARE_OBJECT_CLASS(RectTransform, Transform, 224)

public:
    explicit RectTransform(MemoryLabel label) : Transform(label) {}
    Vector2f values[5];
};

template <class TransferFunction>
void RectTransform::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(values[0], "m_AnchorMin");
    transfer.Transfer(values[1], "m_AnchorMax");
    transfer.Transfer(values[2], "m_Position");
    transfer.Transfer(values[3], "m_SizeDelta");
    transfer.Transfer(values[4], "m_Pivot");
}
MIREL_IMPLEMENT_OBJECT_TRANSFERS(RectTransform)
} // namespace stored

namespace
{
constexpr int kPoolSize = 4;
// The transforms stored references can name: both pools.
constexpr int kNamedTransforms = 2 * kPoolSize;
Transform* s_Pool[kPoolSize] = {};
UI::RectTransform* s_RectPool[kPoolSize] = {};
TypeTree* s_RectTree = nullptr;
TypeTree* s_OldRectTree = nullptr;

bool IsFinite(const float* values, int count)
{
    for (int i = 0; i < count; ++i)
    {
        if (!std::isfinite(values[i]))
            return false;
    }
    return true;
}

void CheckRepaired(Transform& t)
{
    fuzz::Require(IsFinite(&t.GetLocalRotation().x, 4) && IsFinite(&t.GetLocalPosition().x, 3) &&
                  IsFinite(&t.GetLocalScale().x, 3));
    // A chain without a loop visits each transform at most once.
    int depth = 0;
    for (const Transform* a = t.GetParent(); a != nullptr; a = a->GetParent())
        fuzz::Require(++depth < kNamedTransforms);
    const Transform::TransformList& children = t.GetChildrenInternal();
    for (const Transform* child : children)
    {
        fuzz::Require(child != nullptr && child->GetParent() == &t);
        fuzz::Require(std::count(children.begin(), children.end(), child) == 1);
    }
    if (const Transform* parent = t.GetParent())
        fuzz::Require(parent->IndexOfChild(&t) >= 0);
    // Ends now that the chain does.
    Matrix4x4f world;
    t.GetCachedWorldMatrix(world);
    (void)t.GetPosition();
}

void CheckRectRepaired(UI::RectTransform& t)
{
    CheckRepaired(t);
    fuzz::Require(IsFinite(&t.GetAnchorMin().x, 2) && IsFinite(&t.GetAnchorMax().x, 2) &&
                  IsFinite(&t.GetAnchoredPosition().x, 2) && IsFinite(&t.GetSizeDelta().x, 2) &&
                  IsFinite(&t.GetPivot().x, 2));
}

template <class T>
void ResetPool(T* const (&pool)[kPoolSize])
{
    for (T* t : pool)
    {
        t->GetChildrenInternal().clear();
        t->SetParentInternal(nullptr);
        t->SetGameObjectInternal(nullptr);
        t->ResetToDefaults();
    }
}

template <bool kSwap>
void ReadAndRepair(const uint8_t* data, size_t size)
{
    const size_t part = size / kPoolSize;
    for (int i = 0; i < kPoolSize; ++i)
    {
        fuzz::ReadStoredBinary<kSwap>(*s_Pool[i], fuzz::CopyInput(data + size_t(i) * part, part), kMemTransform);
        // Every child takes 12 stored bytes.
        fuzz::RequireFits(size_t(s_Pool[i]->GetChildrenCount()), 12, part);
    }
    for (Transform* t : s_Pool)
        t->CheckConsistency();
    for (Transform* t : s_Pool)
        CheckRepaired(*t);
    ResetPool(s_Pool);
}

void ReadAndRepairRects(int kind, const uint8_t* data, size_t size)
{
    const size_t part = size / kPoolSize;
    for (int i = 0; i < kPoolSize; ++i)
    {
        const dynamic_array<uint8_t> input = fuzz::CopyInput(data + size_t(i) * part, part);
        if (kind <= fuzz::kSwappedRead)
            fuzz::ReadStored(*s_RectPool[i], input, kind, *s_RectTree);
        else
            fuzz::ReadStored(*s_RectPool[i], input, fuzz::kConvertingRead, kind == 2 ? *s_RectTree : *s_OldRectTree);
        fuzz::RequireFits(size_t(s_RectPool[i]->GetChildrenCount()), 12, part);
    }
    for (UI::RectTransform* t : s_RectPool)
        t->CheckConsistency();
    for (UI::RectTransform* t : s_RectPool)
        CheckRectRepaired(*t);
    // The rectangles follow from the repaired values; parents are asked first, and every chain ends.
    for (UI::RectTransform* t : s_RectPool)
        t->UpdateRectTransformAndNotify();
    for (UI::RectTransform* t : s_RectPool)
        (void)t->GetRect();
    ResetPool(s_RectPool);
}

TypeTree* BuildTree(Object& object, size_t size)
{
    TypeTree* tree = new TypeTree;
    tree->Reset();
    TypeTreeBuildTransfer transfer(*tree, kNoTransferOptions, &object, size);
    object.TransferGenerateTypeTree(transfer);
    return tree;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    fuzz::StartEngineClasses();
    for (int i = 0; i < kPoolSize; ++i)
    {
        s_Pool[i] = static_cast<Transform*>(
            ProduceObject(Transform::kClassID, InstanceID(2 * (i + 1)), kMemTransform, kCreateObjectDefault));
        fuzz::Require(s_Pool[i] != nullptr);
        s_RectPool[i] = static_cast<UI::RectTransform*>(ProduceObject(UI::RectTransform::kClassID,
                                                                      InstanceID(2 * (i + 1 + kPoolSize)),
                                                                      kMemTransform, kCreateObjectDefault));
        fuzz::Require(s_RectPool[i] != nullptr);
    }
    s_RectTree = BuildTree(*s_RectPool[0], sizeof(UI::RectTransform));
    stored::RectTransform old(kMemTransform);
    s_OldRectTree = BuildTree(old, sizeof(old));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t selector = 0;
    if (!fuzz::TakeLeading(data, size, selector))
        return 0;
    if ((selector & 1) == 0)
    {
        ReadAndRepair<false>(data, size);
        ReadAndRepair<true>(data, size);
        return 0;
    }
    ReadAndRepairRects((selector >> 1) & 3, data, size);
    return 0;
}
