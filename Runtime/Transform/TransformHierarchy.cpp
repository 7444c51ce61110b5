// Editing and searching the transform hierarchy: re-parenting, detaching, sibling order, paths,
// and the scene root lists that parentless transforms belong to.
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Transform/Transform.h"

#include <cstring>

namespace
{
constexpr ClassID kRectTransformClassID = 224;
// Find gives up above this nesting, which only a path that keeps going up and down again reaches.
constexpr int kMaxFindRecursion = 2000;

ISceneRootLists* s_SceneRootLists = nullptr;
// Shared by every Find call: the nesting of the current search.
int s_FindRecursion = 0;

// Removes the first entry that holds the transform, keeping the order of the others.
void EraseFirst(Transform::TransformList& list, const Transform* transform)
{
    for (size_t i = 0; i < list.size(); ++i)
    {
        if (list[i] != transform)
            continue;
        if (i + 1 != list.size())
            std::memmove(list.data() + i, list.data() + i + 1, (list.size() - i - 1) * sizeof(Transform*));
        list.pop_back();
        return;
    }
}

// A transform without a game object counts as nameless rather than as an error, so path searches
// pass it by and a calculated path gets an empty component.
const char* NameOf(const Transform& transform)
{
    const GameObject* gameObject = transform.GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->GetName() : "";
}

// The component is a slice of a longer path and does not end in a zero byte: for "Arm/Hand" the
// first call compares three characters. Testing the length first also keeps "Arm" from matching
// "Armour".
bool NameMatches(const char* name, const char* component, size_t length)
{
    return std::strlen(name) == length && std::memcmp(name, component, length) == 0;
}

// A null transform counts as not being destroyed, so SetParent can ask about a missing parent
// without a test of its own.
bool IsBeingDestroyed(const Transform* transform)
{
    const GameObject* gameObject = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
    return gameObject != nullptr && gameObject->IsDestroying();
}

bool IsBeingActivated(const Transform* transform)
{
    const GameObject* gameObject = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
    return gameObject != nullptr && gameObject->IsActivating();
}

// Ties the nesting count to the C++ scope, so that every return in Find lowers it again. A copy
// would lower it twice for one raise, hence the deleted copy operations.
struct FindRecursionScope
{
    FindRecursionScope() { ++s_FindRecursion; }
    ~FindRecursionScope() { --s_FindRecursion; }
    FindRecursionScope(const FindRecursionScope&) = delete;
    FindRecursionScope& operator=(const FindRecursionScope&) = delete;
};
}

ISceneRootLists* GetSceneRootLists()
{
    return s_SceneRootLists;
}

void SetSceneRootLists(ISceneRootLists* lists)
{
    // Only the pointer is kept, so the object has to outlive its installation.
    s_SceneRootLists = lists;
}

void Transform::LeaveSceneRootList()
{
    // Both neighbours are used without a null test, so a linked node must have one on each side.
    // Clearing next is what makes IsLinked false, which turns a second call into a no-op.
    if (!m_RootNode.IsLinked())
        return;
    m_RootNode.previous->next = m_RootNode.next;
    m_RootNode.next->previous = m_RootNode.previous;
    m_RootNode.next = nullptr;
    m_RootNode.previous = nullptr;
    m_Scene = nullptr;
}

void Transform::JoinSceneRootList(SceneRecord* scene)
{
    // m_Father has to be cleared before this call, as SetParent does; otherwise the transform
    // still counts as a child and joins nothing.
    if (scene == nullptr || s_SceneRootLists == nullptr || m_Father != nullptr || IsPersistent())
        return;
    s_SceneRootLists->AddRootTransform(*scene, *this);
}

bool Transform::SetParent(Transform* newParent, uint32_t options)
{
    Transform* const oldParent = m_Father;
    // Naming the present parent succeeds without any message and does not move the transform to
    // the end of the children. It also means that at least one of the two parents is non-null
    // below.
    if (newParent == oldParent)
        return true;
    if (IsBeingDestroyed(this) || IsBeingDestroyed(newParent))
        return false;
    if (IsBeingActivated(oldParent) || IsBeingActivated(newParent))
    {
        LogMessage("Cannot change GameObject hierarchy while activating or deactivating the parent.", 0, __FILE__,
                   __LINE__, kLogError, GetInstanceID(), 0, 0);
        return false;
    }
    // Climbs from the new parent to its root. Meeting this transform on the way means the link
    // would close a ring, and walks towards the root such as GetDepth would never end.
    for (const Transform* t = newParent; t != nullptr; t = t->m_Father)
    {
        if (t == this)
            return false;
    }

    // Sent after the last refusal and before the first change, so receivers still find the old
    // parent and hear nothing about a move that is turned down.
    SendBeforeParentChangedToHierarchy();

    const bool keepWorld = (options & kWorldPositionStays) != 0;
    const bool isRect = GetClassID() == kRectTransformClassID;
    Vector3f worldPosition;
    Quaternionf worldRotation;
    Matrix3x3f worldRotationAndScale;
    KeptRect keptRect;
    if (keepWorld)
    {
        // The world values depend on the chain of parents, so they are taken while m_Father still
        // names the old one.
        GetPositionAndRotation(worldPosition, worldRotation);
        worldRotationAndScale = GetWorldRotationAndScale();
        if (isRect)
            RememberRect(keptRect);
    }

    if (oldParent != nullptr)
        EraseFirst(oldParent->m_Children, this);
    if (newParent != nullptr)
        newParent->m_Children.push_back(this);
    m_Father = newParent;
    GameObject::NoteActivityInputsChanged();

    // With the local values kept, a new parent can change the whole world pose, so the mask is
    // 0x20 | 0x0B = 0x2B. When the world pose is kept, only the parent bit 0x20 remains.
    uint32_t mask = kParentChanged | kTRSChanged;
    if (keepWorld)
    {
        // Position and rotation go first, because the scale step measures the world matrix under
        // the new parent with the new local rotation.
        SetPositionAndRotationNoNotify(worldPosition, worldRotation);
        SetWorldScaleKeepingMatrix(worldRotationAndScale);
        if (isRect)
            RestoreRect(keptRect);
        mask = kParentChanged;
    }

    // A transform that is not yet attached has nobody to tell.
    if (IsAttached())
        SendTransformChanged(mask);
    // Both parents hear of the change only when the lists and m_Father agree again, so a handler
    // that walks the children sees the finished move.
    if (oldParent != nullptr)
        oldParent->SendMessageToGameObject(kOnTransformChildrenChanged);
    if (newParent != nullptr)
        newParent->SendMessageToGameObject(kOnTransformChildrenChanged);

    // The two parents differ here, so at most one of these steps applies: a former root leaves its
    // list, or a new root joins that of the active scene.
    if (oldParent == nullptr)
        LeaveSceneRootList();
    if (newParent == nullptr && s_SceneRootLists != nullptr)
        JoinSceneRootList(s_SceneRootLists->GetActiveScene());

    // Cached world matrices are built along the chain of ancestors, which is now another one.
    InvalidateHierarchy();
    return true;
}

void Transform::SetWorldScaleKeepingMatrix(const Matrix3x3f& worldRotationAndScale)
{
    // With a local scale of one, the world matrix below holds just the parents' part and this
    // rotation. Multiplying its inverse by the remembered matrix leaves the scale wanted here:
    // with no rotation, a parent scale of 2 and a remembered diagonal of 6 give 0.5 * 6 = 3.
    // Elements 0, 4 and 8 are the diagonal; shear off it cannot be held in a scale and is dropped.
    m_LocalScale = Vector3f::one();
    Matrix3x3f inverse = GetWorldRotationAndScale();
    // A flattened parent has no inverse; the zero matrix then flattens the scale as well.
    inverse.Invert();
    const Matrix3x3f local = inverse * worldRotationAndScale;
    m_LocalScale = Vector3f(local[0], local[4], local[8]);
    UpdateTransformType();
}

void Transform::RemoveFromParent(bool notify)
{
    Transform* const parent = m_Father;
    if (parent == nullptr)
        return;
    const bool tell = notify && IsAttached();
    if (tell)
        SendBeforeParentChangedToHierarchy();
    // Since m_Father stays set, GetParent still answers afterwards, while IndexOfChild returns -1
    // and SetSiblingIndex does nothing.
    EraseFirst(parent->m_Children, this);
    GameObject::NoteActivityInputsChanged();
    if (tell)
    {
        SendTransformChanged(kParentChanged);
        parent->SendMessageToGameObject(kOnTransformChildrenChanged);
    }
}

void Transform::SetSiblingIndex(int index, bool notify)
{
    if (m_Father == nullptr)
        return;
    TransformList& siblings = m_Father->m_Children;
    const size_t count = siblings.size();
    // The cast turns -1 into 4294967295, which fails the range test before the list is read. Only
    // an exact index ends here: -1 on a child that is already last goes on and still notifies.
    if (size_t(uint32_t(index)) < count && siblings[size_t(index)] == this)
        return;
    const int current = m_Father->IndexOfChild(this);
    // A transform its parent no longer lists (detached for destruction) has no place to move.
    if (current < 0)
        return;
    // Sign-extended to 64 bits and compared unsigned: every negative index counts as past the end.
    const size_t target = uint64_t(int64_t(index)) > uint64_t(count - 1) ? count - 1 : size_t(index);

    // Closes the gap, then opens one at the target, so the index means the place after the move.
    // Moving A to 2 in [A, B, C, D] gives [B, C, D, D] after the first move; the second keeps D at
    // the end, and writing A yields [B, C, A, D].
    std::memmove(siblings.data() + current, siblings.data() + current + 1,
                 (count - size_t(current) - 1) * sizeof(Transform*));
    std::memmove(siblings.data() + target + 1, siblings.data() + target, (count - target - 1) * sizeof(Transform*));
    siblings[target] = this;

    if (notify && IsAttached())
        SendTransformChanged(kSiblingOrderChanged);
}

int Transform::GetSiblingIndex() const
{
    if (m_Father == nullptr)
        return 0;
    const int index = m_Father->IndexOfChild(this);
    return index >= 0 ? index : m_Father->GetChildrenCount();
}

bool Transform::IsChildOf(const Transform& other) const
{
    for (const Transform* t = this; t != nullptr; t = t->m_Father)
    {
        if (t == &other)
            return true;
    }
    return false;
}

int Transform::GetDepth() const
{
    int depth = 0;
    for (const Transform* t = m_Father; t != nullptr; t = t->m_Father)
        ++depth;
    return depth;
}

Transform* Transform::Find(const char* path, bool onlyActive)
{
    const FindRecursionScope scope;
    if (s_FindRecursion > kMaxFindRecursion)
        return nullptr;
    // Reached for an empty path and also for the rest after a trailing slash, so "Arm/" finds Arm
    // itself.
    if (*path == '\0')
        return this;

    const char* const slash = std::strchr(path, '/');
    const size_t length = slash != nullptr ? size_t(slash - path) : std::strlen(path);
    if (length == 2 && path[0] == '.' && path[1] == '.')
    {
        if (slash == nullptr || m_Father == nullptr)
            return m_Father;
        return m_Father->Find(slash + 1, onlyActive);
    }
    // A doubled slash ends up here too: in "Arm//Hand" the rest after Arm is "/Hand", which is
    // looked up among the roots.
    if (path[0] == '/')
        return FindGameObjectTransformByPath(path);

    // Indexed, with the size re-read: activity checks may run activation code.
    for (size_t i = 0; i < m_Children.size(); ++i)
    {
        Transform* child = m_Children[i];
        if (onlyActive)
        {
            GameObject* gameObject = child->GetGameObjectPtr();
            if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
                continue;
        }
        if (!NameMatches(NameOf(*child), path, length))
            continue;
        if (slash == nullptr)
            return child;
        // A failed branch does not end the search. With two children named Arm of which only the
        // second has a Hand, "Arm/Hand" goes into the first, finds nothing and succeeds in the
        // second. The filter is off from here down, so deeper inactive objects match.
        if (Transform* found = child->Find(slash + 1, false))
            return found;
    }
    return nullptr;
}

Transform* FindGameObjectTransformByPath(const char* path)
{
    const bool rootsOnly = path[0] == '/';
    if (rootsOnly)
        ++path;
    // Unlike Find, an empty path, or "/" alone, names no object.
    if (*path == '\0')
        return nullptr;
    const GameObject::ActiveGameObjectLists* lists = GameObject::GetActiveGameObjectLists();
    if (lists == nullptr)
        return nullptr;

    const char* const slash = std::strchr(path, '/');
    const size_t length = slash != nullptr ? size_t(slash - path) : std::strlen(path);
    // Each list is a ring closed by its sentinel, so an empty one ends at once. Among equal names
    // the first whose remaining path also matches wins.
    for (const GameObject::ActiveListNode* sentinel : {&lists->tagged, &lists->untagged})
    {
        for (const GameObject::ActiveListNode* node = sentinel->next; node != sentinel; node = node->next)
        {
            const GameObject* gameObject = node->owner;
            if (!NameMatches(gameObject->GetName(), path, length))
                continue;
            Transform* transform = gameObject->GetTransformPtr();
            if (transform == nullptr || (rootsOnly && transform->GetParent() != nullptr))
                continue;
            if (slash == nullptr)
                return transform;
            if (Transform* found = transform->Find(slash + 1, true))
                return found;
        }
    }
    return nullptr;
}

core::string Transform::CalculateTransformPath(const Transform* ancestor) const
{
    // Collected from this transform upwards and then read backwards: Hand below Arm below Body,
    // with Body as ancestor, gives the chain [Hand, Arm] and the path "Arm/Hand". If the ancestor
    // is null or not on the chain, the path starts with the root's name.
    dynamic_array<const Transform*> chain(kMemTempAlloc);
    for (const Transform* t = this; t != nullptr && t != ancestor; t = t->m_Father)
        chain.push_back(t);
    core::string path;
    for (size_t i = chain.size(); i-- != 0;)
    {
        path.append(NameOf(*chain[i]));
        if (i != 0)
            path.append("/", 1);
    }
    return path;
}

void Transform::RemoveChild(Transform* child)
{
    // The child's m_Father is left as it is, so the caller has to set that link itself.
    EraseFirst(m_Children, child);
    GameObject::NoteActivityInputsChanged();
}

int Transform::IndexOfChild(const Transform* child) const
{
    for (size_t i = 0; i < m_Children.size(); ++i)
    {
        if (m_Children[i] == child)
            return int(i);
    }
    return -1;
}

void Transform::SendBeforeParentChangedToHierarchy()
{
    MessagePayload none;
    SendMessageToHierarchy(kOnBeforeTransformParentChanged, none);
}
