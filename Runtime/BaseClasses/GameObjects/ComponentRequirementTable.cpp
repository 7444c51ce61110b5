/*
 * Expands short rule rows, written for base classes, into lists indexed directly by class id, so
 * that a lookup is one range check and one array access. The first lookup with a valid id builds
 * everything: AddRules asks the class registry for the derived classes of each row's classes and
 * AddSorted enters the row's other classes into their lists. Building before all classes are
 * registered would leave the late ones without rules until Cleanup and a rebuild. There is no
 * locking around the shared table pointer.
 */
#include "Runtime/BaseClasses/GameObjects/ComponentRequirementTable.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Initialization/RuntimeCallbackRegistry.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>

namespace
{
// Class ids the rules name.
enum : ClassID
{
    kTransform = 4,
    kParticleAnimator = 12,
    kCamera = 20,
    kMeshRenderer = 23,
    kRenderer = 25,
    kMeshFilter = 33,
    kSkybox = 45,
    kRigidbody2D = 50,
    kCollider2D = 53,
    kRigidbody = 54,
    kCollider = 56,
    kJoint = 57,
    kHingeJoint = 59,
    kMeshCollider = 64,
    kBoxCollider = 65,
    kAudioListener = 81,
    kAudioSource = 82,
    kGUILayer = 92,
    kTextMesh = 102,
    kLight = 108,
    kMonoBehaviour = 114,
    kFlareLayer = 124,
    kGUIElement = 133,
    kSphereCollider = 135,
    kCapsuleCollider = 136,
    kFixedJoint = 138,
    kSpringJoint = 145,
    kNetworkView = 148,
    kConfigurableJoint = 153,
    kParticleSystem = 198,
    kParticleSystemRenderer = 199,
    kSpriteRenderer = 212,
    kCanvas = 223,
    kRectTransform = 224,
};

struct Rule
{
    // An initializer_list merely refers to its elements; the rows are namespace-scope constants,
    // so the elements last as long as the rows.
    std::initializer_list<ClassID> classes;
    std::initializer_list<ClassID> others;
};

// Each row holds for the classes of its first column and everything derived from them.
const Rule kRequirements[] = {
    {{kRenderer, kMeshFilter, kParticleAnimator, kParticleSystem, kParticleSystemRenderer, kCamera, kLight,
      kSpriteRenderer, kRigidbody, kRigidbody2D, kCollider2D, kGUIElement, kAudioSource, kAudioListener, kTextMesh,
      kCollider},
     {kTransform}},
    {{kTextMesh}, {kMeshRenderer}},
    {{kJoint, kHingeJoint, kFixedJoint, kSpringJoint, kConfigurableJoint}, {kRigidbody}},
    {{kFlareLayer, kGUILayer}, {kCamera}},
    {{kCanvas}, {kRectTransform}},
};

// Conflicts are written in both directions, because a lookup reads just the list of the class
// asked about: kMeshFilter names kTextMesh, and kTextMesh names kMeshFilter. A new conflict needs
// both rows.
const Rule kConflicts[] = {
    {{kMeshFilter}, {kTextMesh, kSpriteRenderer}},
    {{kTextMesh}, {kMeshFilter}},
    {{kMeshRenderer}, {kSpriteRenderer}},
    {{kSpriteRenderer}, {kMeshFilter, kMeshRenderer}},
    {{kRigidbody, kCollider, kJoint}, {kRigidbody2D, kCollider2D}},
    {{kRigidbody2D, kCollider2D}, {kRigidbody, kCollider, kJoint}},
};

constexpr ClassID kMultipleAllowed[] = {kHingeJoint,   kFixedJoint,    kConfigurableJoint, kSpringJoint,
                                        kAudioSource,  kSkybox,        kMonoBehaviour,     kNetworkView,
                                        kBoxCollider,  kSphereCollider, kCapsuleCollider,  kMeshCollider};

struct Tables
{
    dynamic_array<ClassID> requirements[kClassIdCount];
    dynamic_array<ClassID> conflicts[kClassIdCount];
    bool multipleAllowed[kClassIdCount] = {};

    Tables()
    {
        for (dynamic_array<ClassID>& list : requirements)
            list.set_memory_label(kMemBaseObject);
        for (dynamic_array<ClassID>& list : conflicts)
            list.set_memory_label(kMemBaseObject);
    }
};

Tables* s_Tables = nullptr;
// Lookups return references, so an out-of-range id needs an empty list that outlives the call.
const dynamic_array<ClassID> s_Empty(kMemBaseObject);

// Keeps the list ascending and free of duplicates; a class can be reached through several bases of
// a row. Adding 12 to {4, 23} finds index 1, appends to get {4, 23, 12} and rotates the tail to
// {4, 12, 23}. The position is turned into an index first, because push_back may move the storage.
void AddSorted(dynamic_array<ClassID>& list, ClassID classID)
{
    ClassID* position = std::lower_bound(list.begin(), list.end(), classID);
    if (position != list.end() && *position == classID)
        return;
    const size_t index = size_t(position - list.begin());
    list.push_back(classID);
    std::rotate(list.begin() + index, list.end() - 1, list.end());
}

void AddRules(const Rule* rules, size_t count, dynamic_array<ClassID>* lists)
{
    dynamic_array<ClassID> derived(kMemTempAlloc);
    for (size_t r = 0; r < count; ++r)
    {
        for (ClassID base : rules[r].classes)
        {
            derived.clear();
            // Abstract classes included: a lookup may name an abstract class too.
            FindAllDerivedClasses(base, derived, false);
            for (ClassID classID : derived)
            {
                // The second column is entered as written, not expanded to derived classes.
                // Whoever compares a component with these lists has to test for derivation, as
                // GameObject::FindConflictingComponent does.
                for (ClassID other : rules[r].others)
                    AddSorted(lists[classID], other);
            }
        }
    }
}

Tables& GetTables()
{
    if (s_Tables != nullptr)
        return *s_Tables;
    s_Tables = MIREL_NEW(Tables, kMemBaseObject);
    AddRules(kRequirements, std::size(kRequirements), s_Tables->requirements);
    AddRules(kConflicts, std::size(kConflicts), s_Tables->conflicts);
    // Set for exactly the listed ids; unlike the rule rows, this list is not expanded to derived
    // classes.
    for (ClassID classID : kMultipleAllowed)
        s_Tables->multipleAllowed[classID] = true;
    return *s_Tables;
}

bool IsValidClassId(ClassID classID)
{
    return classID >= 0 && classID < kClassIdCount;
}

void CleanupTables(void*)
{
    ComponentRequirementTable::Cleanup();
}
}

void RegisterComponentRequirementTableModule(RuntimeCallbackRegistry& registry)
{
    registry.Register(nullptr, &CleanupTables, 0, nullptr);
}

namespace ComponentRequirementTable
{
const dynamic_array<ClassID>& GetRequirements(ClassID classID)
{
    return IsValidClassId(classID) ? GetTables().requirements[classID] : s_Empty;
}

const dynamic_array<ClassID>& GetConflicts(ClassID classID)
{
    return IsValidClassId(classID) ? GetTables().conflicts[classID] : s_Empty;
}

bool IsMultipleAllowed(ClassID classID)
{
    return IsValidClassId(classID) && GetTables().multipleAllowed[classID];
}

void Cleanup()
{
    // References returned by GetRequirements and GetConflicts point into these tables and must not
    // be used after this.
    MIREL_DELETE(s_Tables, kMemBaseObject);
    s_Tables = nullptr;
}
}
