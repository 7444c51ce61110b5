/*
 * Scores each transform of a hierarchy against a skeleton and returns the best match. Collect
 * lists the transforms with parents ahead of their descendants, then FindAvatarRoot scores them in
 * that order, by recursive path matching or by the names of direct children. On a tie the earlier
 * transform wins.
 */
#include "Runtime/Animation/Avatars/AvatarRootSearch.h"

#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Hash.h"
#include "Runtime/Core/Containers/DynamicArray.h"

#include <cstring>

namespace animation
{
namespace
{
const char* NameOf(const Transform& transform)
{
    const GameObject* gameObject = transform.GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->GetName() : "";
}

uint32_t NameHash(const Transform& transform)
{
    const char* name = NameOf(transform);
    return CRC32Finish(CRC32Update(CRC32Init(), name, std::strlen(name)));
}

Transform* FindChildByPath(const Transform& transform, uint32_t state, uint32_t id, int32_t start, uint32_t& childState)
{
    const int32_t count = transform.GetChildrenCount();
    for (int32_t i = 0; i < count; ++i)
    {
        // Starting at the number of children already matched finds the next one at once when both
        // orders agree. With 3 children and a start of 2 the order is 2, 0, 1.
        Transform& child = transform.GetChild((start + i) % count);
        const uint32_t s = AppendPathHash(state, NameOf(child));
        if (CRC32Finish(s) == id)
        {
            childState = s;
            return &child;
        }
    }
    return nullptr;
}

uint32_t PathScore(const veltrin::Skeleton& skeleton, const Transform& transform, uint32_t node, uint32_t state)
{
    if (node >= skeleton.m_Count)
        return 0;
    uint32_t score = 0;
    int32_t found = 0;
    // Starting at node relies on the skeleton storing parents before their children.
    for (uint32_t j = node; j < skeleton.m_Count; ++j)
    {
        if (skeleton.m_Node[j].m_ParentId != int32_t(node))
            continue;
        uint32_t childState = 0;
        if (Transform* child = FindChildByPath(transform, state, skeleton.m_ID[j], found, childState))
        {
            // The child's hash state goes down with it, so deeper paths extend this one. A node
            // that is not found contributes nothing, and neither do its descendants.
            score += 1 + PathScore(skeleton, *child, j, childState);
            ++found;
        }
    }
    return score;
}

uint32_t NameScore(const veltrin::Skeleton& skeleton, const uint32_t* nameIDs, const Transform& transform)
{
    uint32_t score = 0;
    for (int32_t c = 0; c < transform.GetChildrenCount(); ++c)
    {
        const uint32_t hash = NameHash(transform.GetChild(c));
        for (uint32_t i = 0; i < skeleton.m_Count; ++i)
            score += nameIDs[i] == hash ? 1u : 0u;
    }
    return score;
}

void Collect(Transform& transform, dynamic_array<Transform*>& list)
{
    // Doubling needs a capacity above 0, which is why the caller reserves at least 1.
    if (list.size() == list.capacity())
        list.reserve(list.capacity() * 2);
    list.push_back(&transform);
    for (int32_t c = 0; c < transform.GetChildrenCount(); ++c)
        Collect(transform.GetChild(c), list);
}
}

uint32_t AppendPathHash(uint32_t parentState, const char* name)
{
    uint32_t state = parentState;
    // "Hips" from the empty state hashes as "Hips"; adding "Spine" to that gives "Hips/Spine",
    // with no leading slash.
    if (state != CRC32Init())
        state = CRC32Update(state, "/", 1);
    return CRC32Update(state, name, std::strlen(name));
}

Transform* FindAvatarRoot(const veltrin::Skeleton& skeleton, const uint32_t* nameIDs, Transform& root, bool matchByPath)
{
    if (!matchByPath && nameIDs == nullptr)
        return nullptr;
    dynamic_array<Transform*> list(kMemTempAlloc);
    list.reserve(skeleton.m_Count * 2 > 0 ? skeleton.m_Count * 2 : 1);
    Collect(root, list);
    const size_t n = list.size();
    Transform* best = nullptr;
    uint32_t bestScore = 0;
    for (size_t i = 0; i < n; ++i)
    {
        // Node 0 stands for the candidate itself with an empty path, so the candidate's own name
        // is not compared.
        const uint32_t score = matchByPath ? PathScore(skeleton, *list[i], 0, CRC32Init()) : NameScore(skeleton, nameIDs, *list[i]);
        if (score > bestScore)
        {
            best = list[i];
            bestScore = score;
        }
        // Descendants follow their ancestor in the list, so a later candidate has fewer than n - 1
        // - i transforms below it. With 10 transforms, a score of 6 ends the search at i = 3.
        if (bestScore >= n - 1 - i)
            break;
    }
    return best;
}
} // namespace animation
