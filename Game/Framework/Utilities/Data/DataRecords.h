#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"

#include <cstdint>

// Plain value records of the framework, copied by value: each has a constructor taking all its
// fields in order and a read and a write accessor per field. FourSlotValues holds two groups of
// four boxed FlagValueRecords and the selector that decides whether the second group follows the
// first. Any thread, one at a time.
namespace Tarnwell
{
using Mirel::ScriptRuntime::Ref;

// A callback taking one 32-bit integer.
using IntEventHandler = Mirel::ScriptRuntime::Delegate<void(int32_t)>;

#define TARNWELL_RECORD_ACCESSORS(Type, name, Name)                                                          \
    Type get_##Name() const { return name; }                                                                 \
    void set_##Name(Type value) { name = value; }

struct IntPair
{
    MIREL_VALUE_TYPE(IntPair, "Tarnwell", "IntPair")
    MIREL_FIELD(int32_t, first) = 0;
    MIREL_FIELD(int32_t, second) = 0;
    IntPair() = default;
    IntPair(int32_t a, int32_t b) : first(a), second(b) {}
    TARNWELL_RECORD_ACCESSORS(int32_t, first, First)
    TARNWELL_RECORD_ACCESSORS(int32_t, second, Second)
};

struct IntQuad
{
    MIREL_VALUE_TYPE(IntQuad, "Tarnwell", "IntQuad")
    MIREL_FIELD(int32_t, first) = 0;
    MIREL_FIELD(int32_t, second) = 0;
    MIREL_FIELD(int32_t, third) = 0;
    MIREL_FIELD(int32_t, fourth) = 0;
    IntQuad() = default;
    IntQuad(int32_t a, int32_t b, int32_t c, int32_t d) : first(a), second(b), third(c), fourth(d) {}
    TARNWELL_RECORD_ACCESSORS(int32_t, first, First)
    TARNWELL_RECORD_ACCESSORS(int32_t, second, Second)
    TARNWELL_RECORD_ACCESSORS(int32_t, third, Third)
    TARNWELL_RECORD_ACCESSORS(int32_t, fourth, Fourth)
};

// Ten integers; the eighth and ninth reach the constructor as one pair.
struct TenIntRecord
{
    MIREL_VALUE_TYPE(TenIntRecord, "Tarnwell", "TenIntRecord")
    MIREL_FIELD(int32_t, value1) = 0;
    MIREL_FIELD(int32_t, value2) = 0;
    MIREL_FIELD(int32_t, value3) = 0;
    MIREL_FIELD(int32_t, value4) = 0;
    MIREL_FIELD(int32_t, value5) = 0;
    MIREL_FIELD(int32_t, value6) = 0;
    MIREL_FIELD(int32_t, value7) = 0;
    MIREL_FIELD(int32_t, value8) = 0;
    MIREL_FIELD(int32_t, value9) = 0;
    MIREL_FIELD(int32_t, value10) = 0;
    TenIntRecord() = default;
    TenIntRecord(int32_t v1, int32_t v2, int32_t v3, int32_t v4, int32_t v5, int32_t v6, int32_t v7,
                 IntPair eighthAndNinth, int32_t v10)
        : value1(v1), value2(v2), value3(v3), value4(v4), value5(v5), value6(v6), value7(v7),
          value8(eighthAndNinth.first), value9(eighthAndNinth.second), value10(v10)
    {
    }
    TARNWELL_RECORD_ACCESSORS(int32_t, value1, Value1)
    TARNWELL_RECORD_ACCESSORS(int32_t, value2, Value2)
    TARNWELL_RECORD_ACCESSORS(int32_t, value3, Value3)
    TARNWELL_RECORD_ACCESSORS(int32_t, value4, Value4)
    TARNWELL_RECORD_ACCESSORS(int32_t, value5, Value5)
    TARNWELL_RECORD_ACCESSORS(int32_t, value6, Value6)
    TARNWELL_RECORD_ACCESSORS(int32_t, value7, Value7)
    TARNWELL_RECORD_ACCESSORS(int32_t, value8, Value8)
    TARNWELL_RECORD_ACCESSORS(int32_t, value9, Value9)
    TARNWELL_RECORD_ACCESSORS(int32_t, value10, Value10)
};

struct FlagValueRecord
{
    MIREL_VALUE_TYPE(FlagValueRecord, "Tarnwell", "FlagValueRecord")
    MIREL_FIELD(bool, flag) = false;
    MIREL_FIELD(IntQuad, firstQuad);
    MIREL_FIELD(IntPair, pair);
    MIREL_FIELD(IntQuad, secondQuad);
    MIREL_FIELD(TenIntRecord, tens);
    FlagValueRecord() = default;
    FlagValueRecord(bool f, IntQuad a, IntPair p, IntQuad b, TenIntRecord t)
        : flag(f), firstQuad(a), pair(p), secondQuad(b), tens(t)
    {
    }
    TARNWELL_RECORD_ACCESSORS(bool, flag, Flag)
    TARNWELL_RECORD_ACCESSORS(IntQuad, firstQuad, FirstQuad)
    TARNWELL_RECORD_ACCESSORS(IntPair, pair, Pair)
    TARNWELL_RECORD_ACCESSORS(IntQuad, secondQuad, SecondQuad)
    TARNWELL_RECORD_ACCESSORS(TenIntRecord, tens, Tens)
};

struct FloatPair
{
    MIREL_VALUE_TYPE(FloatPair, "Tarnwell", "FloatPair")
    MIREL_FIELD(float, first) = 0.0f;
    MIREL_FIELD(float, second) = 0.0f;
    FloatPair() = default;
    FloatPair(float a, float b) : first(a), second(b) {}
    TARNWELL_RECORD_ACCESSORS(float, first, First)
    TARNWELL_RECORD_ACCESSORS(float, second, Second)
};

struct LongPair
{
    MIREL_VALUE_TYPE(LongPair, "Tarnwell", "LongPair")
    MIREL_FIELD(int64_t, first) = 0;
    MIREL_FIELD(int64_t, second) = 0;
    LongPair() = default;
    LongPair(int64_t a, int64_t b) : first(a), second(b) {}
    TARNWELL_RECORD_ACCESSORS(int64_t, first, First)
    TARNWELL_RECORD_ACCESSORS(int64_t, second, Second)
};

#undef TARNWELL_RECORD_ACCESSORS

// Slots are numbered 1 to 4; another number reads nothing and stores nothing.
class FourSlotValues final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(FourSlotValues, System::Object, "Tarnwell", "FourSlotValues")
    using SlotArray = Mirel::ScriptRuntime::ManagedArray<Ref<System::Object>>;
    static constexpr int32_t kSlotCount = 4;

    // Every slot holds a box of its own with a default record.
    FourSlotValues();

    MIREL_FIELD(int32_t, selector) = 0;
    MIREL_FIELD_F(Ref<SlotArray>, firstSlots, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<SlotArray>, secondSlots, Mirel::ScriptRuntime::kFieldPrivate);

    // With the selector at 0 the second group takes the first group's very boxes.
    void CopyFirstToSecond();
    Ref<System::Object> GetFirst(int32_t slot);
    Ref<System::Object> GetSecond(int32_t slot);
    // The selector is stored whatever the slot.
    void SetFirst(FlagValueRecord value, int32_t slot, int32_t newSelector);
    MIREL_METHOD(CopyFirstToSecond)
    MIREL_METHOD(GetFirst)
    MIREL_METHOD(GetSecond)
    MIREL_METHOD(SetFirst)
};

} // namespace Tarnwell
