/*
 * Holds the shared type and field names in one constant block and finds an entry by its text. At
 * start-up BuildIndex walks the block and files a pointer to each entry in a bucket chosen by its
 * hash; FreeIndex drops the buckets again. FindCommonString answers pointers into the block
 * directly, then searches one bucket, or walks the block while no index exists. A match is a
 * pointer into the block on each of these paths, so callers must not free it.
 */
#include "Runtime/Serialize/CommonStrings.h"

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Initialization/RuntimeCallbackRegistry.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstring>

namespace
{
// Entries end in one zero each; the literal's own terminator is the block's extra zero.
const char kCommonStrings[kCommonStringsSize] =
    "AABB\0"
    "AnimationClip\0"
    "AnimationCurve\0"
    "AnimationState\0"
    "Array\0"
    "Base\0"
    "BitField\0"
    "bitset\0"
    "bool\0"
    "char\0"
    "ColorRGBA\0"
    "Component\0"
    "data\0"
    "deque\0"
    "double\0"
    "dynamic_array\0"
    "FastPropertyName\0"
    "first\0"
    "float\0"
    "Font\0"
    "GameObject\0"
    "Generic Mono\0"
    "GradientNEW\0"
    "GUID\0"
    "GUIStyle\0"
    "int\0"
    "list\0"
    "long long\0"
    "map\0"
    "Matrix4x4f\0"
    "MdFour\0"
    "MonoBehaviour\0"
    "MonoScript\0"
    "m_ByteSize\0"
    "m_Curve\0"
    "m_EditorClassIdentifier\0"
    "m_EditorHideFlags\0"
    "m_Enabled\0"
    "m_ExtensionPtr\0"
    "m_GameObject\0"
    "m_Index\0"
    "m_IsArray\0"
    "m_IsStatic\0"
    "m_MetaFlag\0"
    "m_Name\0"
    "m_ObjectHideFlags\0"
    "m_PrefabInternal\0"
    "m_PrefabParentObject\0"
    "m_Script\0"
    "m_StaticEditorFlags\0"
    "m_Type\0"
    "m_Version\0"
    "Object\0"
    "pair\0"
    "PPtr<Component>\0"
    "PPtr<GameObject>\0"
    "PPtr<Material>\0"
    "PPtr<MonoBehaviour>\0"
    "PPtr<MonoScript>\0"
    "PPtr<Object>\0"
    "PPtr<Prefab>\0"
    "PPtr<Sprite>\0"
    "PPtr<TextAsset>\0"
    "PPtr<Texture>\0"
    "PPtr<Texture2D>\0"
    "PPtr<Transform>\0"
    "Prefab\0"
    "Quaternionf\0"
    "Rectf\0"
    "RectInt\0"
    "RectOffset\0"
    "second\0"
    "set\0"
    "short\0"
    "size\0"
    "SInt16\0"
    "SInt32\0"
    "SInt64\0"
    "SInt8\0"
    "staticvector\0"
    "string\0"
    "TextAsset\0"
    "TextMesh\0"
    "Texture\0"
    "Texture2D\0"
    "Transform\0"
    "TypelessData\0"
    "UInt16\0"
    "UInt32\0"
    "UInt64\0"
    "UInt8\0"
    "unsigned int\0"
    "unsigned long long\0"
    "unsigned short\0"
    "vector\0"
    "Vector2f\0"
    "Vector3f\0"
    "Vector4f\0"
    "m_ScriptingClassIdentifier\0";

// The lookup by content: entries hashed into a few buckets, built at start-up and freed at
// shut-down. Outside that window lookups fall back to a walk over the block.
constexpr uint32_t kBucketCount = 19;

// The full hash is kept beside the text so that an entry with a different hash is rejected without
// a string compare. The text points into the block and is not owned.
struct IndexEntry
{
    uint32_t hash;
    const char* text;
};

struct CommonStringIndex
{
    // The buckets are default-constructed, so their label is set here, before BuildIndex adds the
    // first entry.
    CommonStringIndex()
    {
        for (dynamic_array<IndexEntry>& bucket : buckets)
            bucket.set_memory_label(kMemString);
    }

    dynamic_array<IndexEntry> buckets[kBucketCount];
};

CommonStringIndex* g_Index = nullptr;

// Shifts in four bits per character and folds the top four bits back into bits 4 to 7, so the
// result stays below 2^28. For "int" it goes 105, 1790, 28756, and 28756 % 19 selects bucket 9.
uint32_t ElfHash(const char* text)
{
    uint32_t h = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p)
    {
        h = (h << 4) + *p;
        const uint32_t g = h & 0xF0000000u;
        h ^= g >> 24;
        h &= ~g;
    }
    return h;
}

void BuildIndex(void*)
{
    if (g_Index != nullptr)
        return;
    g_Index = MIREL_NEW(CommonStringIndex, kMemString);
    // Each step skips the text and its zero; the walk ends at the extra zero after the last entry,
    // which reads as an empty string.
    for (const char* p = kCommonStrings; *p != 0; p += std::strlen(p) + 1)
    {
        const uint32_t hash = ElfHash(p);
        g_Index->buckets[hash % kBucketCount].push_back(IndexEntry{hash, p});
    }
}

void FreeIndex(void*)
{
    MIREL_DELETE(g_Index, kMemString);
    // Null sends later lookups to the walk and lets BuildIndex run again.
    g_Index = nullptr;
}
} // namespace

void RegisterCommonStringsModule(RuntimeCallbackRegistry& registry)
{
    registry.Register(&BuildIndex, &FreeIndex, 0, nullptr);
}

const char* GetCommonStringsBlock()
{
    return kCommonStrings;
}

const char* FindCommonString(const char* text)
{
    if (text == nullptr)
        return nullptr;
    // Only the address is tested, so a pointer into the middle of an entry also comes back
    // unchanged.
    if (IsCommonStringPointer(text))
        return text;
    if (g_Index != nullptr)
    {
        const uint32_t hash = ElfHash(text);
        for (const IndexEntry& entry : g_Index->buckets[hash % kBucketCount])
        {
            if (entry.hash == hash && std::strcmp(entry.text, text) == 0)
                return entry.text;
        }
        // The index holds every entry of the block, so a miss in the bucket is final.
        return nullptr;
    }
    for (const char* p = kCommonStrings; *p != 0; p += std::strlen(p) + 1)
    {
        if (std::strcmp(p, text) == 0)
            return p;
    }
    return nullptr;
}
