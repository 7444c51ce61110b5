// Reads the input as the stored data of a legacy Animation component in the kind its first byte
// picks (native, byte-swapped, converting through the component's own type tree, or through the
// older layout whose "m_AnimatePhysics" was "m_PlayFixedFrameRate"); what was read must write and
// read back to the same bytes, a culling type of 2 or 3 must have become 1, and playing, updating
// and sampling the clips it names (one legacy clip exists) must hold.
#include "Fuzz/FuzzStoredRead.h"
#include "Fuzz/FuzzTarget.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"

#include <cstdint>
#include <cstring>

namespace
{
constexpr InstanceID kClipID = 2;

fuzz::StoredObjectReader<Animation>* s_Reader = nullptr;

void Rename(TypeTree& tree, const char* from, const char* to)
{
    for (size_t i = 0; i < tree.GetNodeCount(); ++i)
    {
        const TypeTreeIterator node(&tree, i);
        if (std::strcmp(node.GetName(), from) == 0)
        {
            tree.SetName(node, to);
            return;
        }
    }
    fuzz::Require(false);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    fuzz::StartEngineClasses();
    auto* clip = static_cast<AnimationClip*>(ProduceObject(AnimationClip::kClassID, kClipID, kMemBaseObject, kCreateObjectDefault));
    fuzz::Require(clip != nullptr);
    clip->SetName("clip");
    clip->SetLegacy(true);
    Vector3Curve curve;
    curve.curve.AddKey(AnimationCurveVec3::Keyframe(0.0f, Vector3f(0.0f, 0.0f, 0.0f)));
    curve.curve.AddKey(AnimationCurveVec3::Keyframe(1.0f, Vector3f(1.0f, 0.0f, 0.0f)));
    clip->GetPositionCurves().push_back(curve);
    clip->InitializeAfterLoad(0);
    s_Reader = new fuzz::StoredObjectReader<Animation>();
    TypeTree older = s_Reader->BuildOwnTree();
    Rename(older, "m_AnimatePhysics", "m_PlayFixedFrameRate");
    s_Reader->SetOlderTree(older);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Animation* animation = s_Reader->Read(data, size);
    if (animation == nullptr)
        return 0;
    s_Reader->RequireRewritesSame();
    fuzz::Require(animation->GetCullingType() != 2 && animation->GetCullingType() != 3);
    animation->PlayDefaultAnimation(Animation::kStopAllLayers);
    fuzz::Require(animation->GetStateCount() <= animation->GetClips().size());
    animation->UpdateAnimation(0.5);
    animation->Sample();
    animation->Stop();
    return 0;
}
