// Reads the input, cut into four equal parts, as the stored data of four transforms with the fixed
// ids 2, 4, 6 and 8 (so that stored references can name each other, themselves included), in native
// and in byte-swapped order, then repairs them the way loading does. Afterwards every value is
// finite, every walk towards the root ends, and every child list holds each child once, each
// naming its parent.
#include "Fuzz/FuzzTarget.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
constexpr int kPoolSize = 4;
Transform* s_Pool[kPoolSize] = {};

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
    int depth = 0;
    for (const Transform* a = t.GetParent(); a != nullptr; a = a->GetParent())
        fuzz::Require(++depth < kPoolSize);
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

    for (Transform* t : s_Pool)
    {
        t->GetChildrenInternal().clear();
        t->SetParentInternal(nullptr);
        t->SetGameObjectInternal(nullptr);
        t->ResetToDefaults();
    }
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
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ReadAndRepair<false>(data, size);
    ReadAndRepair<true>(data, size);
    return 0;
}
