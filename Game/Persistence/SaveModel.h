#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedDictionary.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Math/Vector3.h"
#include "ScriptAPI/Math/Vector4.h"

#include <cstdint>

// The save model: the records in which bridges, the profile, level records and replays outlive a
// run, in the managed namespace "Game.Persistence". Plain records with public fields; only
// SaveModelSerializer turns them into protocol-buffer bytes. Compact values (half floats, 16-bit
// quaternion components, byte colours) are value types without heap storage; messages are
// reference classes whose constructors make the lists and nested records their tables name.
namespace Game::Persistence
{
using Mirel::ScriptRuntime::Ref;
using System::String;
template <class T>
using List = System::Collections::Generic::List<T>;
template <class T>
using RefList = System::Collections::Generic::List<Ref<T>>;

// --- Enumerations (all int32 on the wire; only the listed values are members) ------------------

enum class BridgePartKind : int32_t
{
    Kind0 = 0,
    Kind1 = 1,
    Kind2 = 2,
    Kind3 = 3,
};
MIREL_ENUM(BridgePartKind, "Game.Persistence", "BridgePartKind")
MIREL_ENUM_VALUES(BridgePartKind, {"Kind0", BridgePartKind::Kind0}, {"Kind1", BridgePartKind::Kind1},
                  {"Kind2", BridgePartKind::Kind2}, {"Kind3", BridgePartKind::Kind3})

enum class BridgePartFlag : int32_t
{
    Unset = 0,
    Set = 1,
    Cleared = 2,
};
MIREL_ENUM(BridgePartFlag, "Game.Persistence", "BridgePartFlag")
MIREL_ENUM_VALUES(BridgePartFlag, {"Unset", BridgePartFlag::Unset}, {"Set", BridgePartFlag::Set},
                  {"Cleared", BridgePartFlag::Cleared})

// 0 and 2 are no members: a header field holding either is unreadable.
enum class BridgeHeaderMode : int32_t
{
    Mode1 = 1,
    Mode3 = 3,
    Mode4 = 4,
    Mode5 = 5,
};
MIREL_ENUM(BridgeHeaderMode, "Game.Persistence", "BridgeHeaderMode")
MIREL_ENUM_VALUES(BridgeHeaderMode, {"Mode1", BridgeHeaderMode::Mode1}, {"Mode3", BridgeHeaderMode::Mode3},
                  {"Mode4", BridgeHeaderMode::Mode4}, {"Mode5", BridgeHeaderMode::Mode5})

enum class RecordedObjectKind : int32_t
{
    Kind0 = 0,
    Kind1 = 1,
};
MIREL_ENUM(RecordedObjectKind, "Game.Persistence", "RecordedObjectKind")
MIREL_ENUM_VALUES(RecordedObjectKind, {"Kind0", RecordedObjectKind::Kind0}, {"Kind1", RecordedObjectKind::Kind1})

enum class ReplayFormatVersion : int32_t
{
    Version1 = 1,
};
MIREL_ENUM(ReplayFormatVersion, "Game.Persistence", "ReplayFormatVersion")
MIREL_ENUM_VALUES(ReplayFormatVersion, {"Version1", ReplayFormatVersion::Version1})

enum class ProfileFormatVersion : int32_t
{
    Version1 = 1,
};
MIREL_ENUM(ProfileFormatVersion, "Game.Persistence", "ProfileFormatVersion")
MIREL_ENUM_VALUES(ProfileFormatVersion, {"Version1", ProfileFormatVersion::Version1})

enum class LevelEntryKind : int32_t
{
    Kind0 = 0,
    Kind1 = 1,
    Kind2 = 2,
};
MIREL_ENUM(LevelEntryKind, "Game.Persistence", "LevelEntryKind")
MIREL_ENUM_VALUES(LevelEntryKind, {"Kind0", LevelEntryKind::Kind0}, {"Kind1", LevelEntryKind::Kind1},
                  {"Kind2", LevelEntryKind::Kind2})

// --- Compact values -----------------------------------------------------------------------------

// One binary16 number; the conversions are Tarnwell.HalfFloat's.
struct HalfFloat
{
    MIREL_VALUE_TYPE(HalfFloat, "Game.Persistence", "HalfFloat")
    MIREL_FIELD(uint16_t, bits);

    static HalfFloat FromFloat(float value);
    float ToFloat() const;
};

struct HalfVector3
{
    MIREL_VALUE_TYPE(HalfVector3, "Game.Persistence", "HalfVector3")
    MIREL_FIELD(HalfFloat, x);
    MIREL_FIELD(HalfFloat, y);
    MIREL_FIELD(HalfFloat, z);

    static HalfVector3 FromFloats(float x, float y, float z);
    MirelEngine::Vector3 ToVector3() const;
};

struct HalfVector4
{
    MIREL_VALUE_TYPE(HalfVector4, "Game.Persistence", "HalfVector4")
    MIREL_FIELD(HalfFloat, x);
    MIREL_FIELD(HalfFloat, y);
    MIREL_FIELD(HalfFloat, z);
    MIREL_FIELD(HalfFloat, w);

    static HalfVector4 FromFloats(float x, float y, float z, float w);
    MirelEngine::Vector4 ToVector4() const;
};

// A rotation as four int16 components scaled to 32767 over the quaternion's length.
struct CompressedQuaternion
{
    MIREL_VALUE_TYPE(CompressedQuaternion, "Game.Persistence", "CompressedQuaternion")
    MIREL_FIELD(int16_t, x);
    MIREL_FIELD(int16_t, y);
    MIREL_FIELD(int16_t, z);
    MIREL_FIELD(int16_t, w);

    static CompressedQuaternion FromQuaternion(MirelEngine::Quaternion rotation);
    MirelEngine::Quaternion ToQuaternion() const;
};

// Four bytes r, g, b, a; r is the lowest byte of the word form.
struct PackedColor
{
    MIREL_VALUE_TYPE(PackedColor, "Game.Persistence", "PackedColor")
    MIREL_FIELD(uint8_t, r);
    MIREL_FIELD(uint8_t, g);
    MIREL_FIELD(uint8_t, b);
    MIREL_FIELD(uint8_t, a);

    static PackedColor FromBytes(uint8_t r, uint8_t g, uint8_t b, uint8_t a) { return PackedColor{r, g, b, a}; }
    static PackedColor FromWord(uint32_t word);
    static PackedColor FromColor32(MirelEngine::Color32 color) { return PackedColor{color.r, color.g, color.b, color.a}; }
    // Each channel clamped to [0, 1] and rounded to the nearest byte, ties to even.
    static PackedColor FromColor(MirelEngine::Color color);
    uint32_t ToWord() const;
    MirelEngine::Color32 ToColor32() const { return MirelEngine::Color32{r, g, b, a}; }
    MirelEngine::Color ToColor() const;
};

// Four float channels; kept in no stored message (the recorder compares colours with it).
struct ColorValue
{
    MIREL_VALUE_TYPE(ColorValue, "Game.Persistence", "ColorValue")
    MIREL_FIELD(float, r);
    MIREL_FIELD(float, g);
    MIREL_FIELD(float, b);
    MIREL_FIELD(float, a);

    static ColorValue FromFloats(float r, float g, float b, float a) { return ColorValue{r, g, b, a}; }
    static ColorValue FromColor(MirelEngine::Color color) { return ColorValue{color.r, color.g, color.b, color.a}; }
    MirelEngine::Color ToColor() const { return MirelEngine::Color{r, g, b, a}; }
};

// --- Points -------------------------------------------------------------------------------------

class Vector2Record final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(Vector2Record, System::Object, "Game.Persistence", "Vector2Record")
    Vector2Record() = default;
    Vector2Record(float x, float y)
        : x(x)
        , y(y)
    {
    }
    MIREL_FIELD(float, x) = 0.0f;
    MIREL_FIELD(float, y) = 0.0f;

    // (x, y, 0).
    MirelEngine::Vector3 ToVector3() const { return MirelEngine::Vector3{x, y, 0.0f}; }
    MirelEngine::Vector2 ToVector2() const { return MirelEngine::Vector2{x, y}; }
    MIREL_METHOD(ToVector3)
    MIREL_METHOD(ToVector2)
};

class Vector3Record final : public System::Object
{
    MIREL_CLASS(Vector3Record, System::Object, "Game.Persistence", "Vector3Record")
    MIREL_FIELD(float, x) = 0.0f;
    MIREL_FIELD(float, y) = 0.0f;
    MIREL_FIELD(float, z) = 0.0f;
};

// --- The tamper-checked integer -----------------------------------------------------------------

// One 32-bit value of the profile as three words that check each other: the first carries the
// value, the other two are derived from it, so a change of any single word is seen.
class CheckedIntValue final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(CheckedIntValue, System::Object, "Game.Persistence", "CheckedIntValue")
    CheckedIntValue() { Set(0); }
    explicit CheckedIntValue(int32_t value) { Set(value); }

    MIREL_FIELD(int32_t, word1) = 0;
    MIREL_FIELD(int32_t, word2) = 0;
    MIREL_FIELD(int32_t, word3) = 0;

    void Set(int32_t value);
    // The value, or false when the words disagree.
    bool TryGet(int32_t& value) const;
    MIREL_METHOD(Set)
    MIREL_METHOD(TryGet)
};

// --- Bridge messages ----------------------------------------------------------------------------

class BridgePartRecord final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(BridgePartRecord, System::Object, "Game.Persistence", "BridgePartRecord")
    BridgePartRecord() = default;
    BridgePartRecord(BridgePartKind kind, BridgePartFlag flag, float x1, float y1, float x2, float y2);

    MIREL_FIELD(BridgePartKind, kind) = BridgePartKind::Kind0;
    MIREL_FIELD(Ref<Vector2Record>, start);
    MIREL_FIELD(Ref<Vector2Record>, end);
    MIREL_FIELD(BridgePartFlag, flag) = BridgePartFlag::Unset;
};

class BridgeRecord final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(BridgeRecord, System::Object, "Game.Persistence", "BridgeRecord")
    BridgeRecord();
    using Parts = RefList<BridgePartRecord>;
    MIREL_FIELD(Ref<Parts>, parts);
};

// Field 21, mode; nothing sets it, so written headers are empty.
class BridgeFileHeader final : public System::Object
{
    MIREL_CLASS(BridgeFileHeader, System::Object, "Game.Persistence", "BridgeFileHeader")
    MIREL_FIELD(BridgeHeaderMode, mode) = static_cast<BridgeHeaderMode>(0);
};

// A list made with room for capacity elements.
template <class ListType>
Ref<ListType> NewListWithCapacity(int32_t capacity)
{
    Ref<ListType> list = ListType::New();
    list->_items = ListType::Items::New(capacity);
    return list;
}
} // namespace Game::Persistence
