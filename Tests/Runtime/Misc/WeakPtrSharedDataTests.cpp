#include "Runtime/Misc/WeakPtrSharedData.h"

#include <gtest/gtest.h>

namespace
{
struct Target
{
    int value = 7;
};

// Counts destructions so the test sees exactly when the last release frees the block.
class CountedSharedData : public TypedWeakPtrSharedData<Target>
{
public:
    CountedSharedData(MemoryLabel label, Target* target, int& destroyed)
        : TypedWeakPtrSharedData<Target>(label, target), m_Destroyed(destroyed)
    {
    }

protected:
    ~CountedSharedData() override { ++m_Destroyed; }

private:
    int& m_Destroyed;
};
} // namespace

TEST(WeakPtrSharedData, LastReleaseDestroysTheBlockAfterTheOwnerCleared)
{
    Target target;
    int destroyed = 0;
    auto* shared = MIREL_NEW(CountedSharedData, kMemAudio, kMemAudio, &target, destroyed);
    EXPECT_EQ(shared->GetRefCount(), 1);
    EXPECT_EQ(shared->GetMemoryLabel(), kMemAudio);

    // A weak pointer takes its reference and reads through the block.
    shared->AddRef();
    EXPECT_EQ(shared->GetTarget()->value, 7);

    // The owner's target dies: the pointer is cleared and the owner lets go.
    shared->ClearTarget();
    shared->Release();
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(shared->GetTarget(), nullptr);

    shared->Release();
    EXPECT_EQ(destroyed, 1);
}
