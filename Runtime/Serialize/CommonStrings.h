#pragma once

#include <cstddef>
#include <cstdint>

// The common-strings block of the type and field names that type trees share.

class RuntimeCallbackRegistry;

// The common-strings block: one read-only run of the type and field names that almost every type
// tree uses, shared by all trees. A tree refers to an entry by its offset with the top bit set
// instead of keeping the text, so those offsets are part of the stored format and never move.
// The block and its lookup index are read-only after start-up and may be used from any thread.

// Size of the block: every entry with its zero byte, then one extra zero.
constexpr size_t kCommonStringsSize = 1043;
constexpr int kCommonStringsCount = 99;
// Marks a string reference of a type tree as an offset into the common-strings block.
constexpr uint32_t kCommonStringFlag = 0x80000000u;

// Offsets of the entries. Spaces and angle brackets of the texts become underscores in the names.
enum CommonStringOffset : uint32_t
{
    kCommonString_AABB = 0,
    kCommonString_AnimationClip = 5,
    kCommonString_AnimationCurve = 19,
    kCommonString_AnimationState = 34,
    kCommonString_Array = 49,
    kCommonString_Base = 55,
    kCommonString_BitField = 60,
    kCommonString_bitset = 69,
    kCommonString_bool = 76,
    kCommonString_char = 81,
    kCommonString_ColorRGBA = 86,
    kCommonString_Component = 96,
    kCommonString_data = 106,
    kCommonString_deque = 111,
    kCommonString_double = 117,
    kCommonString_dynamic_array = 124,
    kCommonString_FastPropertyName = 138,
    kCommonString_first = 155,
    kCommonString_float = 161,
    kCommonString_Font = 167,
    kCommonString_GameObject = 172,
    kCommonString_Generic_Mono = 183,
    kCommonString_GradientNEW = 196,
    kCommonString_GUID = 208,
    kCommonString_GUIStyle = 213,
    kCommonString_int = 222,
    kCommonString_list = 226,
    kCommonString_long_long = 231,
    kCommonString_map = 241,
    kCommonString_Matrix4x4f = 245,
    kCommonString_MdFour = 256,
    kCommonString_MonoBehaviour = 263,
    kCommonString_MonoScript = 277,
    kCommonString_m_ByteSize = 288,
    kCommonString_m_Curve = 299,
    kCommonString_m_EditorClassIdentifier = 307,
    kCommonString_m_EditorHideFlags = 331,
    kCommonString_m_Enabled = 349,
    kCommonString_m_ExtensionPtr = 359,
    kCommonString_m_GameObject = 374,
    kCommonString_m_Index = 387,
    kCommonString_m_IsArray = 395,
    kCommonString_m_IsStatic = 405,
    kCommonString_m_MetaFlag = 416,
    kCommonString_m_Name = 427,
    kCommonString_m_ObjectHideFlags = 434,
    kCommonString_m_PrefabInternal = 452,
    kCommonString_m_PrefabParentObject = 469,
    kCommonString_m_Script = 490,
    kCommonString_m_StaticEditorFlags = 499,
    kCommonString_m_Type = 519,
    kCommonString_m_Version = 526,
    kCommonString_Object = 536,
    kCommonString_pair = 543,
    kCommonString_PPtr_Component = 548,
    kCommonString_PPtr_GameObject = 564,
    kCommonString_PPtr_Material = 581,
    kCommonString_PPtr_MonoBehaviour = 596,
    kCommonString_PPtr_MonoScript = 616,
    kCommonString_PPtr_Object = 633,
    kCommonString_PPtr_Prefab = 646,
    kCommonString_PPtr_Sprite = 659,
    kCommonString_PPtr_TextAsset = 672,
    kCommonString_PPtr_Texture = 688,
    kCommonString_PPtr_Texture2D = 702,
    kCommonString_PPtr_Transform = 718,
    kCommonString_Prefab = 734,
    kCommonString_Quaternionf = 741,
    kCommonString_Rectf = 753,
    kCommonString_RectInt = 759,
    kCommonString_RectOffset = 767,
    kCommonString_second = 778,
    kCommonString_set = 785,
    kCommonString_short = 789,
    kCommonString_size = 795,
    kCommonString_SInt16 = 800,
    kCommonString_SInt32 = 807,
    kCommonString_SInt64 = 814,
    kCommonString_SInt8 = 821,
    kCommonString_staticvector = 827,
    kCommonString_string = 840,
    kCommonString_TextAsset = 847,
    kCommonString_TextMesh = 857,
    kCommonString_Texture = 866,
    kCommonString_Texture2D = 874,
    kCommonString_Transform = 884,
    kCommonString_TypelessData = 894,
    kCommonString_UInt16 = 907,
    kCommonString_UInt32 = 914,
    kCommonString_UInt64 = 921,
    kCommonString_UInt8 = 928,
    kCommonString_unsigned_int = 934,
    kCommonString_unsigned_long_long = 947,
    kCommonString_unsigned_short = 966,
    kCommonString_vector = 981,
    kCommonString_Vector2f = 988,
    kCommonString_Vector3f = 997,
    kCommonString_Vector4f = 1006,
    kCommonString_m_ScriptingClassIdentifier = 1015,
};

// The block itself, kCommonStringsSize bytes.
const char* GetCommonStringsBlock();

// The entry at the offset. Engine code passes these pointers as type and field names, so that
// they are recognised without a search.
inline const char* CommonString(CommonStringOffset offset)
{
    return GetCommonStringsBlock() + offset;
}

// True when the pointer lies inside the block.
inline bool IsCommonStringPointer(const char* text)
{
    const char* block = GetCommonStringsBlock();
    return text >= block && text < block + kCommonStringsSize;
}

// The entry of the block with this text: the pointer itself when it lies inside the block,
// otherwise the entry found by content; null when the text is not a common string.
const char* FindCommonString(const char* text);

// The common strings' runtime module: the lookup index, built at start-up and freed at clean-up
// (order 0).
void RegisterCommonStringsModule(RuntimeCallbackRegistry& registry);
