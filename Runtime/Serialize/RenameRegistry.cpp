/*
 * Keeps one sorted, duplicate-free array of renames and answers lookups by binary search. The
 * module's start-up callback creates the global set and fills it from the table below; classes
 * then add their own through RegisterFieldRename, which goes through the same Add. A reader takes
 * the set, finds the range for a type and current field name, and tests a stored name against that
 * range. Adding can move entries, so a range must not be kept across an Add.
 */
#include "Runtime/Serialize/RenameRegistry.h"

#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Core/Initialization/RuntimeCallbackRegistry.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <algorithm>
#include <cstring>

namespace
{
// The old name comes last in the order, so the old names of one field sit side by side.
int CompareEntries(const FieldRenames::Entry& a, const FieldRenames::Entry& b)
{
    if (int c = std::strcmp(a.typeName, b.typeName))
        return c;
    if (int c = std::strcmp(a.newName, b.newName))
        return c;
    return std::strcmp(a.oldName, b.oldName);
}

// Compares the leading two parts of the CompareEntries order. The two must stay in step, or the
// searches in Find run over an array that is not partitioned for them.
int CompareKey(const FieldRenames::Entry& entry, const char* typeName, const char* newName)
{
    if (int c = std::strcmp(entry.typeName, typeName))
        return c;
    return std::strcmp(entry.newName, newName);
}

FieldRenames* g_FieldRenames = nullptr;

// The renames of the engine's own classes. They are listed here, in one place, rather than in
// each class's registration, so that every reader finds them whichever classes are linked in.
struct BuiltinRename
{
    const char* typeName;
    const char* oldName;
    const char* newName;
};
// Row order does not matter, since Add sorts: m_LayerCount is listed before m_LayerArray but ends
// up after it.
constexpr BuiltinRename kBuiltinRenames[] = {
    {"AnimationClip", "m_UseCompression", "m_Compressed"},
    {"AnimationClip", "m_MuscleClipInfo", "m_AnimationClipSettings"},
    {"AvatarConstant", "m_Skeleton", "m_AvatarSkeleton"},
    {"AvatarConstant", "m_SkeletonPose", "m_AvatarSkeletonPose"},
    {"ControllerConstant", "m_HumanLayerCount", "m_LayerCount"},
    {"ControllerConstant", "m_HumanLayerArray", "m_LayerArray"},
    {"StateConstant", "m_ID", "m_PathID"},
    {"SkinnedMeshRenderer", "m_LodMesh", "m_Mesh"},
    {"SkinnedMeshRenderer", "m_Animation", "m_DisableAnimationWhenOffscreen"},
    {"CharacterInfo", "width", "advance"},
    {"MeshFilter", "m_LodMesh", "m_Mesh"},
    {"LineRenderer", "m_WorldSpace", "m_UseWorldSpace"},
    {"RectTransform", "m_Position", "m_AnchoredPosition"},
    {"GUISkin", "customStyles", "m_CustomStyles"},
    {"Animation", "m_PlayFixedFrameRate", "m_AnimatePhysics"},
    {"Animation", "m_AnimateIfVisible", "m_AnimateOnlyIfVisible"},
    {"MonoBehaviour", "m_EditorClassIdentifier", "m_ScriptingClassIdentifier"},
    {"PhysicMaterial", "bouncyness", "bounciness"},
    {"Projector", "m_IsOrthoGraphic", "m_Orthographic"},
    {"Projector", "m_OrthoGraphicSize", "m_OrthographicSize"},
    {"Camera", "is ortho graphic", "orthographic"},
    {"Light", "m_IndirectIntensity", "m_BounceIntensity"},
    {"Physics2DSettings", "m_DeleteStopsCallbacks", "m_ChangeStopsCallbacks"},
    {"PhysicsManager", "m_BounceTreshold", "m_BounceThreshold"},
    {"PlayerSettings", "defaultWebScreenWidth", "defaultScreenWidthWeb"},
    {"PlayerSettings", "defaultWebScreenHeight", "defaultScreenHeightWeb"},
    {"PlayerSettings", "iPhoneBundleIdentifier", "bundleIdentifier"},
    {"PlayerSettings", "iPhoneBundleVersion", "bundleVersion"},
    {"PlayerSettings", "enableHWStatistics", "submitAnalytics"},
    {"RenderSettings", "m_Ambient", "m_AmbientLight"},
    {"RenderSettings", "m_AmbientSkyboxAmount", "m_AmbientIntensity"},
};

void CreateFieldRenames(void*)
{
    // A repeated call keeps the existing set along with whatever classes have added to it.
    if (g_FieldRenames != nullptr)
        return;
    g_FieldRenames = MIREL_NEW(FieldRenames, kMemSerialization, kMemSerialization);
    for (const BuiltinRename& rename : kBuiltinRenames)
        g_FieldRenames->Add(rename.typeName, rename.oldName, rename.newName);
}

void DestroyFieldRenames(void*)
{
    MIREL_DELETE(g_FieldRenames, kMemSerialization);
    // Lookups see null again, and a later start-up builds a fresh set.
    g_FieldRenames = nullptr;
}
} // namespace

void RegisterRenameRegistryModule(RuntimeCallbackRegistry& registry)
{
    // Order -1: the set exists before the classes' own registrations (order 0) add to it.
    registry.Register(&CreateFieldRenames, &DestroyFieldRenames, -1, nullptr);
}

void FieldRenames::Add(const char* typeName, const char* oldName, const char* newName)
{
    // Entry puts the new name before the old one, the reverse of the parameters.
    const Entry entry{typeName, newName, oldName};
    const Entry* begin = m_Entries.begin();
    const Entry* end = m_Entries.end();
    const Entry* at = std::lower_bound(begin, end, entry,
                                       [](const Entry& a, const Entry& b) { return CompareEntries(a, b) < 0; });
    // lower_bound gives the first entry not less than the new one, so an equal entry can only be
    // here.
    if (at != end && CompareEntries(*at, entry) == 0)
        return;
    // Taken as an index because push_back may move the storage and leave the pointers above
    // dangling.
    const size_t index = size_t(at - begin);
    m_Entries.push_back(entry);
    Entry* data = m_Entries.data();
    // The push only makes room; its copy in the last slot is overwritten by the shift. With 5
    // entries and index 2, the size is now 6 and 3 entries move from slots 2-4 to 3-5. At the old
    // end nothing moves.
    std::memmove(static_cast<void*>(data + index + 1), data + index, (m_Entries.size() - 1 - index) * sizeof(Entry));
    data[index] = entry;
}

FieldRenames::Range FieldRenames::Find(const char* typeName, const char* newName) const
{
    const Entry* begin = m_Entries.begin();
    const Entry* end = m_Entries.end();
    // Skips the entries below the key; when the key is absent, both searches stop at the same
    // place and the range is empty.
    const Entry* first = std::partition_point(
        begin, end, [&](const Entry& e) { return CompareKey(e, typeName, newName) < 0; });
    // Starting from first, the matching entries form an unbroken run, which is what
    // partition_point needs.
    const Entry* last = std::partition_point(
        first, end, [&](const Entry& e) { return CompareKey(e, typeName, newName) == 0; });
    return Range(first, last);
}

bool FieldRenames::Contains(const Range& range, const char* oldName)
{
    for (const Entry* entry = range.first; entry != range.second; ++entry)
    {
        // Compares text, not pointers, as the name read from a file has its own storage.
        if (std::strcmp(entry->oldName, oldName) == 0)
            return true;
    }
    return false;
}

const FieldRenames* GetFieldRenameRegistry()
{
    return g_FieldRenames;
}

void RegisterFieldRename(const char* typeName, const char* oldName, const char* newName)
{
    MIREL_ASSERT(g_FieldRenames != nullptr);
    // Without a set the rename is dropped, not kept for later.
    if (g_FieldRenames != nullptr)
        g_FieldRenames->Add(typeName, oldName, newName);
}
