/*
 * Turns the save model's objects, values and enumerations into tagged protobuf-style fields and
 * back, choosing the routine by an integer key. A call enters through SaveModelSerializer, which
 * finds the key from a runtime class in a table; the key picks a case in a switch, and that case
 * calls the Write or Read overload of the type, which calls further overloads for what it holds.
 * One type list generates the declarations, both switches and the key table, so they stay in step.
 * The writer and reader carry the numbers of shared objects, which count within one root record.
 * RegisterSaveModelClasses has to run before a key is looked up.
 */
#include "Game/Persistence/SaveModelSerializer.h"

#include "Game/Persistence/ProfileMessages.h"
#include "Game/Persistence/SaveModelClasses.h"
#include "Game/Persistence/ReplayMessages.h"
#include "Game/Persistence/SaveModel.h"
#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/ProtoWire/ProtoWire.h"

#include <unordered_map>

// The per-type routines. Writing: fields in ascending number, each skipped at its omission value;
// compact values always written; lists one occurrence per element. Reading: fields in any order,
// each replacing (or, for lists, appending to) what the object holds; unknown fields skipped by
// wire type.
namespace Game::Persistence
{
namespace
{
using Mirel::ProtoWire::Fail;
using Mirel::ProtoWire::ProtoReader;
using Mirel::ProtoWire::ProtoWriter;
using Mirel::ProtoWire::TagField;
using Mirel::ProtoWire::WireType;
using Mirel::ScriptRuntime::New;
using Mirel::ScriptRuntime::RuntimeClass;
using W = ProtoWriter;
using R = ProtoReader;

constexpr WireType kVarint = WireType::Varint;
constexpr WireType kFixed32 = WireType::Fixed32;
constexpr WireType kDelimited = WireType::LengthDelimited;

// --- Enumerations ---------------------------------------------------------------------------------

template <class E>
struct EnumMembers;
// Makes one specialization per enumeration, holding its name for error texts and the numbers
// allowed on the wire. The numbers are typed by hand, so an enumerator added to the enumeration
// has to be added here too; until then both writing and reading it fail, unless its number is 0
// and it is being written.
#define MIREL_ENUM_MEMBERS_(E, Name, ...)                                                                    \
    template <>                                                                                              \
    struct EnumMembers<E>                                                                                    \
    {                                                                                                        \
        static constexpr const char* kName = Name;                                                           \
        static bool Has(int32_t value)                                                                       \
        {                                                                                                    \
            for (int32_t member : {__VA_ARGS__})                                                             \
                if (member == value)                                                                         \
                    return true;                                                                             \
            return false;                                                                                    \
        }                                                                                                    \
    };
// The numbers need not be consecutive or start at 0. With 1, 3, 4, 5 for BridgeHeaderMode, a 2 in
// the data is refused, and so is a 0 that is given explicitly.
MIREL_ENUM_MEMBERS_(BridgePartKind, "BridgePartKind", 0, 1, 2, 3)
MIREL_ENUM_MEMBERS_(BridgePartFlag, "BridgePartFlag", 0, 1, 2)
MIREL_ENUM_MEMBERS_(BridgeHeaderMode, "BridgeHeaderMode", 1, 3, 4, 5)
MIREL_ENUM_MEMBERS_(RecordedObjectKind, "RecordedObjectKind", 0, 1)
MIREL_ENUM_MEMBERS_(ReplayFormatVersion, "ReplayFormatVersion", 1)
MIREL_ENUM_MEMBERS_(ProfileFormatVersion, "ProfileFormatVersion", 1)
MIREL_ENUM_MEMBERS_(LevelEntryKind, "LevelEntryKind", 0, 1, 2)
#undef MIREL_ENUM_MEMBERS_

// 0 is omitted without a check, also where it is no member.
template <class E>
void WriteEnum(W& w, uint32_t field, E value)
{
    // The member check works on the plain number, because an enumeration variable can hold a
    // number that none of its enumerators has.
    const int32_t number = static_cast<int32_t>(value);
    // This return has to stay ahead of the member check: ReplayFormatVersion has no member 0, yet
    // an object holding 0 is written without error, just without the field. On reading, the target
    // then keeps the value it already has.
    if (number == 0)
        return;
    // Checked before the tag goes out, and refused here because ReadEnum would refuse the same
    // number when the data is loaded.
    if (!EnumMembers<E>::Has(number))
        Fail("No wire value is defined for %d of enumeration %s (field %u).", number, EnumMembers<E>::kName, field);
    w.WriteTag(field, kVarint);
    w.WriteInt32(number);
}

// Reads a number and lets it through only if it is a listed member. Unlike the writer it makes no
// exception for 0, so an explicit 0 passes for BridgePartKind, which lists it, and fails for
// ProfileFormatVersion, which does not.
template <class E>
E ReadEnum(R& r, uint32_t tag)
{
    const int32_t number = r.ReadInt32(tag);
    if (!EnumMembers<E>::Has(number))
        Fail("No %s enumeration value is defined for %d (field %u).", EnumMembers<E>::kName, number, TagField(tag));
    // The cast comes after the check, so code that switches on the field meets listed members
    // only, as far as the value came from data.
    return static_cast<E>(number);
}

// --- Scalar fields --------------------------------------------------------------------------------

inline void WriteInt32(W& w, uint32_t field, int32_t value)
{
    // Leaving out 0 means that an absent field and a 0 look the same in the data. The reader does
    // not assign absent fields, so a target that should end up with 0 must start with 0.
    if (value != 0)
    {
        w.WriteTag(field, kVarint);
        w.WriteInt32(value);
    }
}

// The 64-bit form, used for tick counts that would not fit the 32-bit one. It keeps the same rule
// of leaving out 0.
inline void WriteInt64(W& w, uint32_t field, int64_t value)
{
    if (value != 0)
    {
        w.WriteTag(field, kVarint);
        w.WriteInt64(value);
    }
}

// For fields that have no sign: half-float bits, colour channels and the particle seed. Narrower
// unsigned members widen to 32 bits without sign extension, so a channel of 255 goes out as 255.
inline void WriteUnsigned(W& w, uint32_t field, uint32_t value)
{
    if (value != 0)
    {
        w.WriteTag(field, kVarint);
        w.WriteVarint32(value);
    }
}

// Only true takes up space, as a varint of 1. A false leaves no trace, so it cannot switch off a
// flag that the object being read into already has set.
inline void WriteBool(W& w, uint32_t field, bool value)
{
    if (value)
    {
        w.WriteTag(field, kVarint);
        w.WriteVarint32(1);
    }
}

// Writes the value even at 0, for fields where the reader must get the number from the data and
// not from what the target object starts with.
inline void WriteFloatAlways(W& w, uint32_t field, float value)
{
    w.WriteTag(field, kFixed32);
    w.WriteFloat(value);
}

// -0.0 is omitted like 0; NaN is written.
inline void WriteFloat(W& w, uint32_t field, float value)
{
    // The comparison gives both cases noted above: -0.0 equals 0.0 and is dropped, while NaN is
    // unequal to every number, 0 included, and goes out.
    if (value != 0.0f)
        WriteFloatAlways(w, field, value);
}

// Null is marked by the field's absence. An empty string still gets its tag and a length of 0, so
// the data keeps the two apart.
inline void WriteString(W& w, uint32_t field, const Ref<String>& value)
{
    if (!value.IsNull())
    {
        w.WriteTag(field, kDelimited);
        w.WriteString(value.Get());
    }
}

// --- Per-type routines: declarations --------------------------------------------------------------

#define MIREL_DECLARE_MESSAGE_(key, Type)                                                                    \
    void Write(W& w, Type& object);                                                                          \
    void Read(R& r, Type& object);
// Values are written through a const reference because they come as list elements and members of
// const values; message objects are passed as plain references.
#define MIREL_DECLARE_VALUE_(key, Type)                                                                      \
    void Write(W& w, const Type& value);                                                                     \
    void Read(R& r, Type& value);
// Enumerations get no overloads. As fields they go through WriteEnum and ReadEnum, and as roots
// through the one-field messages further down.
#define MIREL_DECLARE_NOTHING_(key, Type)
// These declarations have to stand before the templates below. The overloads live in an unnamed
// namespace, which argument-dependent lookup does not search for types of the enclosing namespace,
// so a template finds only the overloads declared ahead of its own definition.
MIREL_SAVE_MODEL_TYPES(MIREL_DECLARE_MESSAGE_, MIREL_DECLARE_VALUE_, MIREL_DECLARE_NOTHING_)
#undef MIREL_DECLARE_MESSAGE_
#undef MIREL_DECLARE_VALUE_
#undef MIREL_DECLARE_NOTHING_

// --- The field loop -------------------------------------------------------------------------------

// Reads the message's fields to its end, in the order the data gives them: each tag goes with its
// field number to the message's own cases, which return false for a field they do not take; that
// field is skipped by its wire type.
template <class FieldCases>
void ReadFields(R& r, FieldCases&& cases)
{
    // A tag of 0 ends the loop. Since field numbers start at 1, no real field has that tag.
    while (const uint32_t tag = r.ReadTag())
    {
        // The cases get the field number to switch on and the whole tag to hand to the read calls.
        // A case that returns true must have consumed the field's content, or the next ReadTag
        // would take the rest of it for a tag. A case that returns false must have consumed
        // nothing, because SkipField then moves past the content.
        if (!cases(TagField(tag), tag))
            r.SkipField(tag);
    }
}

// The same for a message of one field.
template <class FieldRead>
void ReadSingleField(R& r, uint32_t field, FieldRead&& read)
{
    // Wraps the one read in the same true or false answer that ReadFields expects, so fields with
    // other numbers are still skipped.
    ReadFields(r, [&](uint32_t number, uint32_t tag) {
        if (number != field)
            return false;
        read(tag);
        return true;
    });
}

// --- Nested messages, values, lists and references ----------------------------------------------

template <class T>
void WriteMessage(W& w, uint32_t field, const Ref<T>& object)
{
    // A null object leaves no field at all, while an object whose fields are all left out still
    // gets a tag with an empty body. The reader therefore creates an object in the second case and
    // not in the first.
    if (object.IsNull())
        return;
    w.WriteTag(field, kDelimited);
    // BeginMessage and EndMessage enclose the body, whose length is known only once it is written.
    // The start position ties the pair together, so nested pairs must close in the reverse order
    // of opening.
    const int32_t start = w.BeginMessage();
    Write(w, *object);
    w.EndMessage(start);
}

// For types held by value, which have no null. The tag goes out even when the body is empty: a
// HalfFloat with bits 0 becomes a tag and a body without fields.
template <class T>
void WriteValue(W& w, uint32_t field, const T& value)
{
    w.WriteTag(field, kDelimited);
    const int32_t start = w.BeginMessage();
    Write(w, value);
    w.EndMessage(start);
}

// One tagged message per element, in list order. A null list and an empty list both write nothing,
// so the data does not tell them apart.
template <class T>
void WriteMessages(W& w, uint32_t field, const Ref<RefList<T>>& list)
{
    if (list.IsNull())
        return;
    for (int32_t i = 0; i < list->Count(); ++i)
    {
        const Ref<T>& element = list->begin()[i];
        // WriteMessage would silently drop a null element, and the elements after it would move up
        // one place when read back. Failing with the index keeps the positions in the data equal
        // to those in the list.
        if (element.IsNull())
            Fail("Element %d of repeated field %u is null.", i, field);
        WriteMessage(w, field, element);
    }
}

// The counterpart for lists of values. Elements cannot be null, so there is no check, and an
// element with all parts at 0 still takes its place in the list as an empty body.
template <class T>
void WriteValues(W& w, uint32_t field, const Ref<List<T>>& list)
{
    if (list.IsNull())
        return;
    for (const T& value : *list)
        WriteValue(w, field, value);
}

// An object reference: the first meeting writes the object in full under a new number (entered
// before its content, so references inside it resolve), later ones only the number.
template <class T>
void WriteReference(W& w, uint32_t field, const Ref<T>& object)
{
    // The object must not be null; the callers here test that first. The body has one of two
    // forms: field 1 alone with a known number, or field 2 with a new number followed by field 10
    // with the object. If an object is entered as number 1, its first use writes 2: 1 and 10:
    // content, and the next use writes only 1: 1.
    w.WriteTag(field, kDelimited);
    const int32_t start = w.BeginMessage();
    // 0 is the answer for an object not met yet, so it can never serve as a number; ReadReference
    // refuses it for the same reason.
    int32_t number = w.FindReference(object.Get());
    if (number != 0)
    {
        w.WriteTag(1, kVarint);
        w.WriteInt32(number);
    }
    else
    {
        // The number must be added before WriteMessage runs. An object that leads back to itself
        // through its own content then finds its number there, where it would otherwise be written
        // again without end.
        number = w.AddReference(object.Get());
        w.WriteTag(2, kVarint);
        // The number goes ahead of the object in the data too, because the reader has to register
        // the object under it before reading the content.
        w.WriteInt32(number);
        WriteMessage(w, 10, object);
    }
    w.EndMessage(start);
}

// For single fields that may be null: null leaves the field out, since a reference message without
// an object is an error for the reader.
template <class T>
void WriteOptionalReference(W& w, uint32_t field, const Ref<T>& object)
{
    if (!object.IsNull())
        WriteReference(w, field, object);
}

// Like WriteMessages, but an object that occurs twice in the list, or was written earlier in the
// same root, takes only its number the second time and comes back as one shared object.
template <class T>
void WriteReferences(W& w, uint32_t field, const Ref<RefList<T>>& list)
{
    if (list.IsNull())
        return;
    for (int32_t i = 0; i < list->Count(); ++i)
    {
        const Ref<T>& element = list->begin()[i];
        if (element.IsNull())
            Fail("Element %d of repeated field %u is null.", i, field);
        WriteReference(w, field, element);
    }
}

// Into the object the field holds, or a new one when it holds none.
template <class T>
void ReadMessage(R& r, uint32_t tag, Ref<T>& field)
{
    // The limit confines the nested reads to this message's bytes, and EndMessage puts the outer
    // limit back. If the same field occurs twice, the second occurrence is read into the object
    // made by the first, so their fields combine.
    const auto limit = r.BeginMessage(tag);
    if (field.IsNull())
        field = New<T>();
    Read(r, *field);
    r.EndMessage(limit);
}

// Into the field's current value: parts the data omits keep theirs.
template <class T>
void ReadValue(R& r, uint32_t tag, T& value)
{
    // An empty body changes nothing, so a part left out because it was 0 comes back as 0 only if
    // the value started at 0, as the new elements of ReadValueElement do.
    const auto limit = r.BeginMessage(tag);
    Read(r, value);
    r.EndMessage(limit);
}

// Each occurrence becomes a new element behind those the list already holds. Reading into an
// object that has a filled list therefore extends that list and does not replace it.
template <class T>
void ReadMessageElement(R& r, uint32_t tag, Ref<RefList<T>>& list)
{
    // The list is made at the first element. With no occurrence in the data, a null list stays
    // null.
    if (list.IsNull())
        list = RefList<T>::New();
    Ref<T> element = New<T>();
    // The element is already set, so ReadMessage fills this object and does not make another.
    ReadMessage(r, tag, element);
    list->Add(element);
}

template <class T>
void ReadValueElement(R& r, uint32_t tag, Ref<List<T>>& list)
{
    if (list.IsNull())
        list = List<T>::New();
    // The braces start the parts without an initializer of their own at 0 or null, which is what
    // the writer means when it leaves them out.
    T value{};
    ReadValue(r, tag, value);
    list->Add(value);
}

// Reads either form that WriteReference produces and returns the object, which is never null.
// Unlike other messages this one depends on field order: the number in field 2 has to come before
// the object in field 10.
template <class T>
Ref<T> ReadReference(R& r, uint32_t tag)
{
    const auto limit = r.BeginMessage(tag);
    Ref<T> result;
    // The number from field 2 while it waits for its object; 0 means that none is waiting. It is
    // local to the call, so references nested inside the object have their own.
    int32_t pending = 0;
    ReadFields(r, [&](uint32_t field, uint32_t inner) {
        switch (field)
        {
        case 1:
        {
            const int32_t number = r.ReadInt32(inner);
            // Looks up an object registered earlier in this root, or one whose content is still
            // being read further up the call stack.
            System::Object* found = r.FindReference(number);
            // A number may only stand for an object of the field's own type.
            if (found->GetRuntimeClass() != T::StaticClass())
                Fail("Reference number %d is no %s.", number, T::kMirelName);
            // The static cast is valid because the runtime class was just found to be exactly T's.
            result = Ref<T>(static_cast<T*>(found));
            return true;
        }
        case 2:
            // Catches two numbers in a row without an object between them; the first would
            // otherwise be lost.
            if (pending != 0)
                Fail("Reference number %d is given twice.", pending);
            pending = r.ReadInt32(inner);
            // A 0 must be refused here, since it would look like no number waiting in the checks
            // that follow.
            if (pending == 0)
                Fail("Reference number 0 is given.");
            return true;
        case 10:
        {
            // Without a number the object could not be registered, and later references to it
            // would have nothing to find.
            if (pending == 0)
                Fail("An object of a reference comes without its number.");
            Ref<T> object = New<T>();
            // Registered while still empty, before its content is read. A reference back to it
            // from inside, such as a child naming this object as its parent, then gets this same
            // object, though fields further on in the data are not set yet at that moment.
            r.RegisterReference(pending, object.Get());
            // Marks the number as used up, so a second object needs a number of its own.
            pending = 0;
            ReadMessage(r, inner, object);
            result = object;
            return true;
        }
        default:
            return false;
        }
    });
    // A message holding only 2: 3 ends with 3 still waiting and fails here.
    if (pending != 0)
        Fail("Reference number %d comes without its object.", pending);
    // Catches a body with none of the known fields, so callers can store the result or add it to a
    // list without a null test.
    if (result.IsNull())
        Fail("An object reference holds no object.");
    r.EndMessage(limit);
    return result;
}

// Adds whatever the reference stands for, so one object can come to sit in the list several times,
// or in several lists.
template <class T>
void ReadReferenceElement(R& r, uint32_t tag, Ref<RefList<T>>& list)
{
    if (list.IsNull())
        list = RefList<T>::New();
    list->Add(ReadReference<T>(r, tag));
}

// --- Durations ------------------------------------------------------------------------------------

constexpr int32_t kScaleDays = 0;
// The last valid index into kScaleUnits; it has to move along if a unit is added.
constexpr int32_t kScaleTicks = 5;
// Not an index but a mark that the amount names an end of the range, so it must be handled before
// the table is used.
constexpr int32_t kScaleMinMax = 15;
// A unit's position is its scale number in the data, so reordering would change the meaning of
// stored durations. The units run from the largest to the smallest, and the final 1 divides every
// tick count, which is what ends the search in WriteDuration.
constexpr int64_t kScaleUnits[] = {DurationValue::kTicksPerDay,    DurationValue::kTicksPerHour,
                                   DurationValue::kTicksPerMinute, DurationValue::kTicksPerSecond,
                                   DurationValue::kTicksPerMillisecond, 1};

// Stores a duration as an amount and the largest unit that divides it exactly, so nothing is
// rounded. Ninety minutes is no whole number of days or hours, so it becomes amount 90 with scale
// 2.
void WriteDuration(W& w, uint32_t field, DurationValue duration)
{
    if (duration.ticks == 0)
        return;
    int64_t amount;
    int32_t scale;
    // The two ends of the range are taken out first and get the amounts 1 and -1 under the special
    // scale.
    if (duration.ticks == INT64_MAX || duration.ticks == INT64_MIN)
    {
        amount = duration.ticks == INT64_MAX ? 1 : -1;
        scale = kScaleMinMax;
    }
    else
    {
        scale = kScaleDays;
        // Works for negative durations as well: the remainder of an exact multiple is 0 whatever
        // the sign, and the division below keeps the sign. Minus two hours gives amount -2 with
        // scale 1.
        while (duration.ticks % kScaleUnits[scale] != 0)
            ++scale;
        amount = duration.ticks / kScaleUnits[scale];
    }
    w.WriteTag(field, kDelimited);
    const int32_t start = w.BeginMessage();
    if (amount != 0)
    {
        w.WriteTag(1, kVarint);
        // The signed form uses zigzag coding, which keeps small negative amounts short (-1 is
        // stored as 1). It must be read with ReadSInt64, as a plain varint read would give another
        // number.
        w.WriteSInt64(amount);
    }
    // Scale 0, for days, is left out like any other 0. Three days is stored as the amount 3 alone.
    WriteInt32(w, 2, scale);
    w.EndMessage(start);
}

// Rebuilds the tick count and returns it whole, so parts missing from the data come from the
// defaults below and not from the field's earlier value.
DurationValue ReadDuration(R& r, uint32_t tag)
{
    const auto limit = r.BeginMessage(tag);
    int64_t amount = 0;
    // These defaults match what the writer leaves out: a message without a scale counts days, and
    // one without an amount is 0.
    int32_t scale = kScaleDays;
    ReadFields(r, [&](uint32_t field, uint32_t inner) {
        switch (field)
        {
        case 1:
            amount = r.ReadSInt64(inner);
            return true;
        case 2:
            scale = r.ReadInt32(inner);
            return true;
        default:
            return false;
        }
    });
    // Amount and scale are judged only after the message ends, because they may come in either
    // order.
    r.EndMessage(limit);
    // Has to precede the range check, which would refuse 15. Within this scale only 1 and -1 have
    // a meaning.
    if (scale == kScaleMinMax)
    {
        if (amount == 1)
            return DurationValue{INT64_MAX};
        if (amount == -1)
            return DurationValue{INT64_MIN};
        Fail("Duration amount %lld is neither the largest (1) nor the smallest (-1).", static_cast<long long>(amount));
    }
    // Guards the table lookup below. Scales 0 to 5 pass, while negative ones, 6 to 14 and those
    // above 15 are refused.
    if (scale < kScaleDays || scale > kScaleTicks)
        Fail("Unknown duration scale %d.", scale);
    int64_t ticks;
    // The amount can be any 64-bit number, so a large count of days may not fit in ticks. The
    // builtin reports that by returning true, and the duration is refused instead of wrapping
    // round to a wrong one.
    if (__builtin_mul_overflow(amount, kScaleUnits[scale], &ticks))
        Fail("Duration amount %lld of scale %d passes the range of a duration.", static_cast<long long>(amount), scale);
    return DurationValue{ticks};
}

// --- Compact values -------------------------------------------------------------------------------

void Write(W& w, const HalfFloat& value)
{
    // The raw bits decide what is left out, so only the pattern 0 is. The pattern 0x8000 is
    // written, whereas WriteFloat drops a negative zero.
    WriteUnsigned(w, 1, value.bits);
}

void Read(R& r, HalfFloat& value)
{
    // The bounds passed to ReadNarrow are those of the 16-bit member that the cast stores into;
    // they have to change together with the member's type.
    ReadSingleField(r, 1, [&](uint32_t tag) { value.bits = static_cast<uint16_t>(r.ReadNarrow(tag, 0, UINT16_MAX)); });
}

void Write(W& w, const HalfVector3& value)
{
    // Each component is a message of its own, not a bare number, so the reader has to open it with
    // ReadValue. A component of 0 is present as an empty body.
    WriteValue(w, 1, value.x);
    WriteValue(w, 2, value.y);
    WriteValue(w, 3, value.z);
}

void Read(R& r, HalfVector3& value)
{
    // If a component occurs twice, the later bits replace the earlier ones.
    ReadFields(r, [&](uint32_t field, uint32_t tag) {
        switch (field)
        {
        case 1: ReadValue(r, tag, value.x); return true;
        case 2: ReadValue(r, tag, value.y); return true;
        case 3: ReadValue(r, tag, value.z); return true;
        default: return false;
        }
    });
}

void Write(W& w, const HalfVector4& value)
{
    // The first three fields have the same numbers and form as in HalfVector3; the fourth adds w.
    WriteValue(w, 1, value.x);
    WriteValue(w, 2, value.y);
    WriteValue(w, 3, value.z);
    WriteValue(w, 4, value.w);
}

void Read(R& r, HalfVector4& value)
{
    ReadFields(r, [&](uint32_t field, uint32_t tag) {
        switch (field)
        {
        case 1: ReadValue(r, tag, value.x); return true;
        case 2: ReadValue(r, tag, value.y); return true;
        case 3: ReadValue(r, tag, value.z); return true;
        case 4: ReadValue(r, tag, value.w); return true;
        default: return false;
        }
    });
}

void Write(W& w, const CompressedQuaternion& value)
{
    // The components are signed 16-bit numbers widened with their sign, so a negative one goes out
    // as a negative 32-bit value.
    WriteInt32(w, 1, value.x);
    WriteInt32(w, 2, value.y);
    WriteInt32(w, 3, value.z);
    WriteInt32(w, 4, value.w);
}

void Read(R& r, CompressedQuaternion& value)
{
    ReadFields(r, [&](uint32_t field, uint32_t tag) {
        switch (field)
        {
        // The bounds here include negative numbers, unlike those of the unsigned types around it,
        // since the components are int16_t.
        case 1: value.x = static_cast<int16_t>(r.ReadNarrow(tag, INT16_MIN, INT16_MAX)); return true;
        case 2: value.y = static_cast<int16_t>(r.ReadNarrow(tag, INT16_MIN, INT16_MAX)); return true;
        case 3: value.z = static_cast<int16_t>(r.ReadNarrow(tag, INT16_MIN, INT16_MAX)); return true;
        case 4: value.w = static_cast<int16_t>(r.ReadNarrow(tag, INT16_MIN, INT16_MAX)); return true;
        default: return false;
        }
    });
}

void Write(W& w, const PackedColor& value)
{
    // Channels of 0 are left out, so red 255, green 0, blue 0, alpha 255 is stored as fields 1 and
    // 4 alone.
    WriteUnsigned(w, 1, value.r);
    WriteUnsigned(w, 2, value.g);
    WriteUnsigned(w, 3, value.b);
    WriteUnsigned(w, 4, value.a);
}

void Read(R& r, PackedColor& value)
{
    ReadFields(r, [&](uint32_t field, uint32_t tag) {
        switch (field)
        {
        // One byte per channel, so the range ends at 255.
        case 1: value.r = static_cast<uint8_t>(r.ReadNarrow(tag, 0, UINT8_MAX)); return true;
        case 2: value.g = static_cast<uint8_t>(r.ReadNarrow(tag, 0, UINT8_MAX)); return true;
        case 3: value.b = static_cast<uint8_t>(r.ReadNarrow(tag, 0, UINT8_MAX)); return true;
        case 4: value.a = static_cast<uint8_t>(r.ReadNarrow(tag, 0, UINT8_MAX)); return true;
        default: return false;
        }
    });
}

void Write(W& w, const ColorValue& value)
{
    // Full floats as bare fixed 32-bit fields. An alpha of 0 is left out like the other channels,
    // so it comes back as 0 only in a value that starts with 0 there.
    WriteFloat(w, 1, value.r);
    WriteFloat(w, 2, value.g);
    WriteFloat(w, 3, value.b);
    WriteFloat(w, 4, value.a);
}

void Read(R& r, ColorValue& value)
{
    ReadFields(r, [&](uint32_t field, uint32_t tag) {
        switch (field)
        {
        case 1: value.r = r.ReadFloat(tag); return true;
        case 2: value.g = r.ReadFloat(tag); return true;
        case 3: value.b = r.ReadFloat(tag); return true;
        case 4: value.a = r.ReadFloat(tag); return true;
        default: return false;
        }
    });
}

// --- Points, checked integers and bridges ---------------------------------------------------------

void Write(W& w, Vector2Record& object)
{
    // A point at the origin writes no field at all. The message around it still marks the point as
    // present, which sets it apart from a null point.
    WriteFloat(w, 1, object.x);
    WriteFloat(w, 2, object.y);
}

void Read(R& r, Vector2Record& object)
{
    ReadFields(r, [&](uint32_t field, uint32_t tag) {
        switch (field)
        {
        case 1: object.x = r.ReadFloat(tag); return true;
        case 2: object.y = r.ReadFloat(tag); return true;
        default: return false;
        }
    });
}

void Write(W& w, Vector3Record& object)
{
    WriteFloat(w, 1, object.x);
    WriteFloat(w, 2, object.y);
    WriteFloat(w, 3, object.z);
}

void Read(R& r, Vector3Record& object)
{
    ReadFields(r, [&](uint32_t field, uint32_t tag) {
        switch (field)
        {
        case 1: object.x = r.ReadFloat(tag); return true;
        case 2: object.y = r.ReadFloat(tag); return true;
        case 3: object.z = r.ReadFloat(tag); return true;
        default: return false;
        }
    });
}

void Write(W& w, CheckedIntValue& object)
{
    // The three words are copied as they stand, without working out the integer they represent.
    WriteInt32(w, 1, object.word1);
    WriteInt32(w, 2, object.word2);
    WriteInt32(w, 3, object.word3);
}

void Read(R& r, CheckedIntValue& object)
{
    // The writer leaves out a word that is 0, so a word the message does not give is 0, not what
    // the object held: a new value holds the words of 0, none of which is 0, and a stored value
    // with a word of 0 would read back as words that disagree.
    object.word1 = 0;
    object.word2 = 0;
    object.word3 = 0;
    // The clearing above happens once per message, before the loop, so a word given by the data is
    // not overwritten. A second message for the same object starts again from 0 and does not
    // combine with the first.
    ReadFields(r, [&](uint32_t field, uint32_t tag) {
        switch (field)
        {
        case 1: object.word1 = r.ReadInt32(tag); return true;
        case 2: object.word2 = r.ReadInt32(tag); return true;
        case 3: object.word3 = r.ReadInt32(tag); return true;
        default: return false;
        }
    });
}

void Write(W& w, BridgePartRecord& object)
{
    // Kind and flag at 0 are left out, and so are null end points, so a part may be stored as an
    // empty body. WriteMessages still tags it, which keeps its place in the bridge.
    WriteEnum(w, 1, object.kind);
    WriteMessage(w, 2, object.start);
    WriteMessage(w, 3, object.end);
    WriteEnum(w, 4, object.flag);
}

void Read(R& r, BridgePartRecord& object)
{
    ReadFields(r, [&](uint32_t field, uint32_t tag) {
        switch (field)
        {
        case 1: object.kind = ReadEnum<BridgePartKind>(r, tag); return true;
        // Reuses the point the part already holds, so a start that gives only y keeps the x of
        // that point.
        case 2: ReadMessage(r, tag, object.start); return true;
        case 3: ReadMessage(r, tag, object.end); return true;
        case 4: object.flag = ReadEnum<BridgePartFlag>(r, tag); return true;
        default: return false;
        }
    });
}

void Write(W& w, BridgeRecord& object)
{
    WriteMessages(w, 1, object.parts);
}

void Read(R& r, BridgeRecord& object)
{
    // Parts come back in the order of the data, behind any the record already holds.
    ReadSingleField(r, 1, [&](uint32_t tag) { ReadMessageElement(r, tag, object.parts); });
}

void Write(W& w, BridgeFileHeader& object)
{
    // A mode of 0 leaves the header empty, though 0 is not among the listed modes.
    WriteEnum(w, 21, object.mode);
}

void Read(R& r, BridgeFileHeader& object)
{
    // A header without field 21 keeps the mode it was created with; one with an unlisted mode
    // fails in ReadEnum.
    ReadSingleField(r, 21, [&](uint32_t tag) { object.mode = ReadEnum<BridgeHeaderMode>(r, tag); });
}

// --- Replay keyframes -----------------------------------------------------------------------------

void Write(W& w, const BoolKeyframe& value)
{
    // The time is a bare float here, whereas the other keyframes nest it as a message. The two
    // forms differ in wire type, so this type cannot share the template below.
    WriteFloat(w, 1, value.time);
    WriteBool(w, 2, value.value);
}

void Read(R& r, BoolKeyframe& value)
{
    ReadFields(r, [&](uint32_t field, uint32_t tag) {
        switch (field)
        {
        case 1: value.time = r.ReadFloat(tag); return true;
        case 2: value.value = r.ReadBool(tag); return true;
        default: return false;
        }
    });
}

// The keyframes whose time and value are both nested values, in fields 1 and 2.
template <class Keyframe>
void WriteTimeAndValue(W& w, const Keyframe& keyframe)
{
    // Works for any keyframe with members named time and value whose types have Write and Read
    // overloads. Both are written even at 0, so a keyframe at time 0 still has two fields.
    WriteValue(w, 1, keyframe.time);
    WriteValue(w, 2, keyframe.value);
}

template <class Keyframe>
void ReadTimeAndValue(R& r, Keyframe& keyframe)
{
    ReadFields(r, [&](uint32_t field, uint32_t tag) {
        switch (field)
        {
        case 1: ReadValue(r, tag, keyframe.time); return true;
        case 2: ReadValue(r, tag, keyframe.value); return true;
        default: return false;
        }
    });
}

// Defines the ordinary overloads declared from the type list. The calls in the field helpers
// resolve to these, so the shared templates above cannot take their place by themselves.
#define MIREL_TIME_AND_VALUE_KEYFRAME_(Type)                                                                 \
    void Write(W& w, const Type& value)                                                                      \
    {                                                                                                        \
        WriteTimeAndValue(w, value);                                                                         \
    }                                                                                                        \
    void Read(R& r, Type& value)                                                                             \
    {                                                                                                        \
        ReadTimeAndValue(r, value);                                                                          \
    }
MIREL_TIME_AND_VALUE_KEYFRAME_(FloatKeyframe)
MIREL_TIME_AND_VALUE_KEYFRAME_(ColorKeyframe)
MIREL_TIME_AND_VALUE_KEYFRAME_(RotationKeyframe)
MIREL_TIME_AND_VALUE_KEYFRAME_(ScaleKeyframe)
#undef MIREL_TIME_AND_VALUE_KEYFRAME_

void Write(W& w, const StringKeyframe& value)
{
    // A null string leaves out field 2, so the keyframe still records the time at which the string
    // became null.
    WriteValue(w, 1, value.time);
    WriteString(w, 2, value.value);
}

void Read(R& r, StringKeyframe& value)
{
    ReadFields(r, [&](uint32_t field, uint32_t tag) {
        switch (field)
        {
        case 1: ReadValue(r, tag, value.time); return true;
        case 2: value.value = r.ReadString(tag); return true;
        default: return false;
        }
    });
}

void Write(W& w, const PositionKeyframe& value)
{
    // The x coordinate is a full float, while y and z are nested values like the time. Reader and
    // writer must agree on this mix, field by field.
    WriteValue(w, 1, value.time);
    WriteFloat(w, 2, value.x);
    WriteValue(w, 3, value.y);
    WriteValue(w, 4, value.z);
}

void Read(R& r, PositionKeyframe& value)
{
    ReadFields(r, [&](uint32_t field, uint32_t tag) {
        switch (field)
        {
        case 1: ReadValue(r, tag, value.time); return true;
        case 2: value.x = r.ReadFloat(tag); return true;
        case 3: ReadValue(r, tag, value.y); return true;
        case 4: ReadValue(r, tag, value.z); return true;
        default: return false;
        }
    });
}

void Write(W& w, const ParticlesKeyframe& value)
{
    // The time goes out even if there are no particles. Null particles drop out through
    // WriteMessage, so an array of A, null, B comes back with two elements, in contrast to
    // WriteMessages, which fails on a null.
    WriteValue(w, 1, value.time);
    if (!value.value.IsNull())
    {
        // Null particles are left out.
        for (const Ref<ParticleRecord>& particle : *value.value)
            WriteMessage(w, 2, particle);
    }
}

void Read(R& r, ParticlesKeyframe& value)
{
    // The particles read go after those the value holds, in one new array at the end, so that
    // many occurrences cost one copy.
    Ref<RefList<ParticleRecord>> read;
    ReadFields(r, [&](uint32_t field, uint32_t tag) {
        switch (field)
        {
        case 1: ReadValue(r, tag, value.time); return true;
        // Collects into the separate list, because arrays have a fixed length and cannot take
        // additions.
        case 2: ReadMessageElement(r, tag, read); return true;
        default: return false;
        }
    });
    // Without a particle in the data the field is left alone: a null array stays null and a filled
    // one is kept.
    if (read.IsNull())
        return;
    const int32_t held = value.value.IsNull() ? 0 : value.value->GetLength();
    // With 2 particles held and 3 read the new array has 5 places: indices 0 and 1 take the held
    // ones, 2 to 4 those read.
    Ref<ParticleArray> combined = ParticleArray::New(held + read->Count());
    for (int32_t i = 0; i < held; ++i)
        combined->Data()[i] = value.value->Data()[i];
    for (int32_t i = 0; i < read->Count(); ++i)
        combined->Data()[held + i] = read->begin()[i];
    // Set only once the new array is filled. The old array is not changed, so another copy of the
    // keyframe that shares it keeps its particles.
    value.value = combined;
}

// --- Replay records -------------------------------------------------------------------------------

void Write(W& w, ParticleRecord& object)
{
    // The nested values are written whatever they hold. The seed in field 8 is the one part that
    // can be missing, when it is 0.
    WriteValue(w, 1, object.position);
    WriteValue(w, 2, object.rotation);
    WriteValue(w, 3, object.startSize);
    WriteValue(w, 4, object.startLifetime);
    WriteValue(w, 5, object.remainingLifetime);
    WriteValue(w, 6, object.color);
    WriteValue(w, 7, object.axisOfRotation);
    WriteUnsigned(w, 8, object.randomSeed);
    WriteValue(w, 9, object.velocity);
    WriteValue(w, 10, object.angularVelocity);
}

void Read(R& r, ParticleRecord& object)
{
    ReadFields(r, [&](uint32_t field, uint32_t tag) {
        switch (field)
        {
        case 1: ReadValue(r, tag, object.position); return true;
        case 2: ReadValue(r, tag, object.rotation); return true;
        case 3: ReadValue(r, tag, object.startSize); return true;
        case 4: ReadValue(r, tag, object.startLifetime); return true;
        case 5: ReadValue(r, tag, object.remainingLifetime); return true;
        case 6: ReadValue(r, tag, object.color); return true;
        case 7: ReadValue(r, tag, object.axisOfRotation); return true;
        // The seed uses the full unsigned 32-bit range, so it is read without the narrowing of the
        // small types.
        case 8: object.randomSeed = r.ReadUInt32(tag); return true;
        case 9: ReadValue(r, tag, object.velocity); return true;
        case 10: ReadValue(r, tag, object.angularVelocity); return true;
        default: return false;
        }
    });
}

void Write(W& w, GameObjectTrack& object)
{
    // The number of keyframes is not stored; it follows from how many times field 1 occurs.
    WriteValues(w, 1, object.active);
    WriteString(w, 2, object.name);
}

void Read(R& r, GameObjectTrack& object)
{
    ReadFields(r, [&](uint32_t field, uint32_t tag) {
        switch (field)
        {
        case 1: ReadValueElement(r, tag, object.active); return true;
        case 2: object.name = r.ReadString(tag); return true;
        default: return false;
        }
    });
}

void Write(W& w, TransformTrack& object)
{
    // The three lists are independent and may differ in length, since each keyframe carries its
    // own time.
    WriteValues(w, 1, object.positions);
    WriteValues(w, 2, object.rotations);
    WriteValues(w, 3, object.scales);
}

void Read(R& r, TransformTrack& object)
{
    ReadFields(r, [&](uint32_t field, uint32_t tag) {
        switch (field)
        {
        case 1: ReadValueElement(r, tag, object.positions); return true;
        case 2: ReadValueElement(r, tag, object.rotations); return true;
        case 3: ReadValueElement(r, tag, object.scales); return true;
        default: return false;
        }
    });
}

void Write(W& w, BridgePartTrack& object)
{
    // A track with both flags false, kind 0 and no colours has an empty body, which still tells
    // the reader that the track exists.
    WriteBool(w, 1, object.firstFlag);
    WriteBool(w, 2, object.secondFlag);
    WriteEnum(w, 3, object.kind);
    WriteValues(w, 4, object.colors);
}

void Read(R& r, BridgePartTrack& object)
{
    ReadFields(r, [&](uint32_t field, uint32_t tag) {
        switch (field)
        {
        case 1: object.firstFlag = r.ReadBool(tag); return true;
        case 2: object.secondFlag = r.ReadBool(tag); return true;
        case 3: object.kind = ReadEnum<BridgePartKind>(r, tag); return true;
        case 4: ReadValueElement(r, tag, object.colors); return true;
        default: return false;
        }
    });
}

void Write(W& w, RendererTrack& object)
{
    WriteValues(w, 1, object.enabled);
    // The value left out here is kNoLightmap and not 0, so the general WriteInt32 helper does not
    // fit. The reader does not set a missing index, so a new RendererTrack has to start with
    // kNoLightmap for this to read back right.
    if (object.lightmapIndex != RendererTrack::kNoLightmap)
    {
        w.WriteTag(2, kVarint);
        w.WriteInt32(object.lightmapIndex);
    }
    WriteValue(w, 3, object.lightmapScaleOffset);
}

void Read(R& r, RendererTrack& object)
{
    ReadFields(r, [&](uint32_t field, uint32_t tag) {
        switch (field)
        {
        case 1: ReadValueElement(r, tag, object.enabled); return true;
        case 2: object.lightmapIndex = r.ReadInt32(tag); return true;
        case 3: ReadValue(r, tag, object.lightmapScaleOffset); return true;
        default: return false;
        }
    });
}

void Write(W& w, StringTrack& object)
{
    // The keyframes inside may hold null strings; each still takes its place in the list through
    // its time.
    WriteValues(w, 1, object.values);
}

void Read(R& r, StringTrack& object)
{
    ReadSingleField(r, 1, [&](uint32_t tag) { ReadValueElement(r, tag, object.values); });
}

void Write(W& w, BlendShapeTrack& object)
{
    WriteValues(w, 1, object.weights);
}

void Read(R& r, BlendShapeTrack& object)
{
    ReadSingleField(r, 1, [&](uint32_t tag) { ReadValueElement(r, tag, object.weights); });
}

void Write(W& w, BlendShapesTrack& object)
{
    // The shapes are message objects, so a null one fails the write. That matters where a shape is
    // known by its position in the list.
    WriteMessages(w, 1, object.shapes);
}

void Read(R& r, BlendShapesTrack& object)
{
    ReadSingleField(r, 1, [&](uint32_t tag) { ReadMessageElement(r, tag, object.shapes); });
}

void Write(W& w, ParticlesTrack& object)
{
    // Two levels of repetition: each keyframe is one occurrence of field 1, and its particles
    // repeat inside it. A new keyframe starts with a null array, so particles of different
    // keyframes do not mix.
    WriteValues(w, 1, object.keyframes);
}

void Read(R& r, ParticlesTrack& object)
{
    ReadSingleField(r, 1, [&](uint32_t tag) { ReadValueElement(r, tag, object.keyframes); });
}

void Write(W& w, DamageColorTrack& object)
{
    WriteValues(w, 1, object.colors);
}

void Read(R& r, DamageColorTrack& object)
{
    ReadSingleField(r, 1, [&](uint32_t tag) { ReadValueElement(r, tag, object.colors); });
}

void Write(W& w, BehaviourTrack& object)
{
    WriteValues(w, 1, object.enabled);
}

void Read(R& r, BehaviourTrack& object)
{
    ReadSingleField(r, 1, [&](uint32_t tag) { ReadValueElement(r, tag, object.enabled); });
}

void Write(W& w, AudioTrack& object)
{
    // A null clip name, empty lists and a false loop flag are all left out, so only what is set
    // takes up space.
    WriteString(w, 1, object.clipName);
    WriteValues(w, 2, object.pitch);
    WriteValues(w, 3, object.volume);
    WriteBool(w, 4, object.loop);
}

void Read(R& r, AudioTrack& object)
{
    ReadFields(r, [&](uint32_t field, uint32_t tag) {
        switch (field)
        {
        case 1: object.clipName = r.ReadString(tag); return true;
        case 2: ReadValueElement(r, tag, object.pitch); return true;
        case 3: ReadValueElement(r, tag, object.volume); return true;
        case 4: object.loop = r.ReadBool(tag); return true;
        default: return false;
        }
    });
}

void Write(W& w, RecordedObject& object)
{
    // The parent comes as a reference, so a child that is written before its parent carries the
    // parent in full inside field 1, and the parent's own place in the list then holds just the
    // number. The calls nest as deep as the chain of parents not yet written.
    WriteOptionalReference(w, 1, object.parent);
    WriteString(w, 2, object.identifier);
    // Both times are stored even at 0, so a recording that starts at 0 says so in the data and
    // does not rely on the values a new object has.
    WriteFloatAlways(w, 3, object.firstTime);
    WriteFloatAlways(w, 4, object.lastTime);
    WriteEnum(w, 5, object.kind);
    // From here on one field per kind of track, and tracks that are null take no space. Adding a
    // kind needs a new field number here and the same one in Read.
    WriteMessage(w, 10, object.gameObject);
    WriteMessage(w, 11, object.transform);
    WriteMessage(w, 12, object.bridgePart);
    WriteMessage(w, 13, object.renderer);
    WriteMessage(w, 14, object.stringValue);
    WriteMessage(w, 15, object.blendShapes);
    WriteMessage(w, 16, object.particles);
    WriteMessage(w, 17, object.damageColor);
    WriteMessage(w, 18, object.behaviour);
    WriteMessage(w, 19, object.audio);
}

void Read(R& r, RecordedObject& object)
{
    ReadFields(r, [&](uint32_t field, uint32_t tag) {
        switch (field)
        {
        // Replaces the parent with the object the reference stands for; the old parent is not read
        // into, unlike the tracks below.
        case 1: object.parent = ReadReference<RecordedObject>(r, tag); return true;
        case 2: object.identifier = r.ReadString(tag); return true;
        case 3: object.firstTime = r.ReadFloat(tag); return true;
        case 4: object.lastTime = r.ReadFloat(tag); return true;
        case 5: object.kind = ReadEnum<RecordedObjectKind>(r, tag); return true;
        case 10: ReadMessage(r, tag, object.gameObject); return true;
        case 11: ReadMessage(r, tag, object.transform); return true;
        case 12: ReadMessage(r, tag, object.bridgePart); return true;
        case 13: ReadMessage(r, tag, object.renderer); return true;
        case 14: ReadMessage(r, tag, object.stringValue); return true;
        case 15: ReadMessage(r, tag, object.blendShapes); return true;
        case 16: ReadMessage(r, tag, object.particles); return true;
        case 17: ReadMessage(r, tag, object.damageColor); return true;
        case 18: ReadMessage(r, tag, object.behaviour); return true;
        case 19: ReadMessage(r, tag, object.audio); return true;
        default: return false;
        }
    });
}

void Write(W& w, ReplayRecord& object)
{
    // The objects go in as references because they name one another as parents. After reading, a
    // parent reached through a child and the same parent in this list are one object.
    WriteReferences(w, 2, object.objects);
    WriteFloat(w, 3, object.settingsValue);
}

void Read(R& r, ReplayRecord& object)
{
    ReadFields(r, [&](uint32_t field, uint32_t tag) {
        switch (field)
        {
        // Number 1 is not among the cases, so a field 1 in the data is skipped.
        case 2: ReadReferenceElement(r, tag, object.objects); return true;
        case 3: object.settingsValue = r.ReadFloat(tag); return true;
        default: return false;
        }
    });
}

void Write(W& w, ReplayFileHeader& object)
{
    // Version 1 is the sole listed member, so an object holding any other number than 0 or 1
    // cannot be written.
    WriteEnum(w, 1, object.version);
}

void Read(R& r, ReplayFileHeader& object)
{
    ReadSingleField(r, 1, [&](uint32_t tag) { object.version = ReadEnum<ReplayFormatVersion>(r, tag); });
}

// --- Profile and levels ---------------------------------------------------------------------------

void Write(W& w, ProfileFileHeader& object)
{
    WriteEnum(w, 1, object.version);
}

void Read(R& r, ProfileFileHeader& object)
{
    // A version that is not listed, such as 2, fails here. If the field is missing, the header
    // keeps its initial version and no error is raised.
    ReadSingleField(r, 1, [&](uint32_t tag) { object.version = ReadEnum<ProfileFormatVersion>(r, tag); });
}

void Write(W& w, const CheckedIntMapEntry& value)
{
    // A map key cannot be null; an entry without one would not read back.
    if (value.key.IsNull())
        Fail("A map entry has a null key.");
    WriteString(w, 1, value.key);
    // A null value is allowed and leaves the entry with its key alone; it then reads back as the
    // key with null.
    WriteMessage(w, 2, value.value);
}

void Read(R& r, CheckedIntMapEntry& value)
{
    ReadFields(r, [&](uint32_t field, uint32_t tag) {
        switch (field)
        {
        // A missing key is not noticed here, since fields may come in any order. The caller tests
        // it after the whole entry is read.
        case 1: value.key = r.ReadString(tag); return true;
        case 2: ReadMessage(r, tag, value.value); return true;
        default: return false;
        }
    });
}

void Write(W& w, LevelGroupRecord& object)
{
    WriteString(w, 1, object.id);
    WriteBool(w, 2, object.flag);
}

void Read(R& r, LevelGroupRecord& object)
{
    ReadFields(r, [&](uint32_t field, uint32_t tag) {
        switch (field)
        {
        case 1: object.id = r.ReadString(tag); return true;
        case 2: object.flag = r.ReadBool(tag); return true;
        default: return false;
        }
    });
}

void Write(W& w, BridgeSlotRecord& object)
{
    WriteString(w, 1, object.id);
    WriteString(w, 2, object.name);
    // The ticks are stored as a plain 64-bit number; no meaning is added or checked here.
    WriteInt64(w, 3, object.modifiedTicks);
}

void Read(R& r, BridgeSlotRecord& object)
{
    ReadFields(r, [&](uint32_t field, uint32_t tag) {
        switch (field)
        {
        case 1: object.id = r.ReadString(tag); return true;
        case 2: object.name = r.ReadString(tag); return true;
        case 3: object.modifiedTicks = r.ReadInt64(tag); return true;
        default: return false;
        }
    });
}

void Write(W& w, LevelEntryRecord& object)
{
    WriteString(w, 1, object.id);
    WriteString(w, 2, object.name);
    WriteInt64(w, 3, object.savedTicks);
    WriteEnum(w, 4, object.kind);
    WriteInt32(w, 5, object.score);
    // Either point may be null independently of the other and of the kind; no rule between them is
    // enforced here.
    WriteMessage(w, 6, object.firstPoint);
    WriteMessage(w, 7, object.secondPoint);
}

void Read(R& r, LevelEntryRecord& object)
{
    ReadFields(r, [&](uint32_t field, uint32_t tag) {
        switch (field)
        {
        case 1: object.id = r.ReadString(tag); return true;
        case 2: object.name = r.ReadString(tag); return true;
        case 3: object.savedTicks = r.ReadInt64(tag); return true;
        case 4: object.kind = ReadEnum<LevelEntryKind>(r, tag); return true;
        case 5: object.score = r.ReadInt32(tag); return true;
        // A point the entry already holds is filled in place, and a new one is made only when the
        // field is null.
        case 6: ReadMessage(r, tag, object.firstPoint); return true;
        case 7: ReadMessage(r, tag, object.secondPoint); return true;
        default: return false;
        }
    });
}

void Write(W& w, LevelRecord& object)
{
    WriteString(w, 1, object.id);
    WriteString(w, 2, object.secondaryId);
    WriteInt32(w, 3, object.stars);
    WriteInt32(w, 4, object.completions);
    WriteBool(w, 5, object.flag);
    // Comes before the list in the data. When the current bridge is also in the list, it is
    // written in full here and by number there, and after reading the two are again the same
    // object, so a change through one is seen through the other.
    WriteOptionalReference(w, 10, object.currentBridge);
    WriteReferences(w, 11, object.bridges);
    // Entries share the numbering with the bridges. The reader compares classes, so a number that
    // belongs to a bridge is refused where an entry is expected.
    WriteReferences(w, 20, object.entries);
}

void Read(R& r, LevelRecord& object)
{
    ReadFields(r, [&](uint32_t field, uint32_t tag) {
        switch (field)
        {
        case 1: object.id = r.ReadString(tag); return true;
        case 2: object.secondaryId = r.ReadString(tag); return true;
        case 3: object.stars = r.ReadInt32(tag); return true;
        case 4: object.completions = r.ReadInt32(tag); return true;
        case 5: object.flag = r.ReadBool(tag); return true;
        case 10: object.currentBridge = ReadReference<BridgeSlotRecord>(r, tag); return true;
        // Appends, so a level that is read into twice would hold the bridges of both reads.
        case 11: ReadReferenceElement(r, tag, object.bridges); return true;
        case 20: ReadReferenceElement(r, tag, object.entries); return true;
        default: return false;
        }
    });
}

void Write(W& w, StatisticsRecord& object)
{
    WriteInt32(w, 1, object.counter1);
    WriteInt32(w, 2, object.counter2);
    WriteInt32(w, 3, object.counter3);
    WriteInt32(w, 4, object.counter4);
    WriteInt32(w, 5, object.counter5);
    // A total of 0 is left out whole, and a non-zero one becomes a nested message with amount and
    // unit.
    WriteDuration(w, 6, object.totalTime);
}

void Read(R& r, StatisticsRecord& object)
{
    ReadFields(r, [&](uint32_t field, uint32_t tag) {
        switch (field)
        {
        case 1: object.counter1 = r.ReadInt32(tag); return true;
        case 2: object.counter2 = r.ReadInt32(tag); return true;
        case 3: object.counter3 = r.ReadInt32(tag); return true;
        case 4: object.counter4 = r.ReadInt32(tag); return true;
        case 5: object.counter5 = r.ReadInt32(tag); return true;
        // The duration is set as a whole, while the counters are replaced one by one.
        case 6: object.totalTime = ReadDuration(r, tag); return true;
        default: return false;
        }
    });
}

void Write(W& w, NamedFlagRecord& object)
{
    // The key may be null here, unlike in CheckedIntMapEntry, because these records form a plain
    // list and not a map.
    WriteString(w, 1, object.key);
    WriteBool(w, 2, object.value);
}

void Read(R& r, NamedFlagRecord& object)
{
    ReadFields(r, [&](uint32_t field, uint32_t tag) {
        switch (field)
        {
        case 1: object.key = r.ReadString(tag); return true;
        case 2: object.value = r.ReadBool(tag); return true;
        default: return false;
        }
    });
}

void Write(W& w, ProfileModel& object)
{
    // Levels and groups are written as plain messages, so a level listed twice would be stored
    // twice. The bridges inside the levels still share one numbering across the whole profile.
    WriteMessages(w, 1, object.levelGroups);
    WriteMessages(w, 2, object.levels);
    WriteMessage(w, 3, object.currency);
    WriteMessage(w, 4, object.purchaseCount);
    WriteMessage(w, 5, object.purchasedCurrency);
    WriteMessage(w, 6, object.startupMarker);
    WriteMessage(w, 8, object.statistics);
    WriteMessages(w, 9, object.namedFlags);
    WriteMessage(w, 10, object.rewardGrantCount);
    if (!object.deviceRewardTotals.IsNull())
        object.deviceRewardTotals->ForEach([&w](const Ref<String>& key, const Ref<CheckedIntValue>& value) {
            // A map is stored as one nested entry per pair, all under field 12, in the order
            // ForEach gives them. A null key fails inside the entry's own Write.
            WriteValue(w, 12, CheckedIntMapEntry{key, value});
        });
    WriteMessage(w, 13, object.ratingDialogDone);
}

void Read(R& r, ProfileModel& object)
{
    ReadFields(r, [&](uint32_t field, uint32_t tag) {
        switch (field)
        {
        case 1: ReadMessageElement(r, tag, object.levelGroups); return true;
        case 2: ReadMessageElement(r, tag, object.levels); return true;
        case 3: ReadMessage(r, tag, object.currency); return true;
        case 4: ReadMessage(r, tag, object.purchaseCount); return true;
        case 5: ReadMessage(r, tag, object.purchasedCurrency); return true;
        case 6: ReadMessage(r, tag, object.startupMarker); return true;
        case 8: ReadMessage(r, tag, object.statistics); return true;
        case 9: ReadMessageElement(r, tag, object.namedFlags); return true;
        case 10: ReadMessage(r, tag, object.rewardGrantCount); return true;
        case 12:
        {
            // Starts empty for each occurrence, so a key or value cannot carry over from the entry
            // before.
            CheckedIntMapEntry entry{};
            ReadValue(r, tag, entry);
            if (entry.key.IsNull())
                Fail("A map entry has no key.");
            // Made at the first entry, so a profile whose data has no totals keeps a null map.
            if (object.deviceRewardTotals.IsNull())
                object.deviceRewardTotals = ProfileModel::DeviceTotals::New();
            // Also compares with keys the profile held before this read, so reading onto a profile
            // that already has the same key fails instead of replacing the total.
            if (object.deviceRewardTotals->ContainsKey(entry.key))
                Fail("The map key \"%s\" occurs twice.", entry.key->ToUTF8().c_str());
            object.deviceRewardTotals->Add(entry.key, entry.value);
            return true;
        }
        case 13: ReadMessage(r, tag, object.ratingDialogDone); return true;
        default: return false;
        }
    });
}

// --- Enumerations as messages of their own -------------------------------------------------------

template <class E>
void WriteEnumMessage(W& w, E value)
{
    // Gives a bare enumeration a body when it is the root. The value 0 makes an empty message.
    WriteEnum(w, 1, value);
}

template <class E>
void ReadEnumMessage(R& r, E& value)
{
    // If field 1 is missing, the value stays what the caller put in: the existing one, or 0 for a
    // new one.
    ReadSingleField(r, 1, [&](uint32_t tag) { value = ReadEnum<E>(r, tag); });
}

// --- Dispatch by key ------------------------------------------------------------------------------

// A value of exactly T's class inside its box; anything else is an invalid cast.
template <class T>
T& Unbox(System::Object* boxed)
{
    // The object must not be null; the callers in this code test that first. The classes must
    // match exactly, because the cast below reads the boxed bytes as a T without further checks.
    if (boxed->GetRuntimeClass() != Mirel::ScriptRuntime::ResolveClass<T>())
        Mirel::ScriptRuntime::Raise<System::InvalidCastException>("A %s cannot be serialized as %s.",
                                                                  Mirel::ScriptRuntime::RuntimeApiClassGetName(boxed->GetRuntimeClass()),
                                                                  Mirel::ScriptRuntime::RuntimeApiClassGetName(Mirel::ScriptRuntime::ResolveClass<T>()));
    return *static_cast<T*>(Mirel::ScriptRuntime::RuntimeApiObjectUnbox(boxed));
}

// A message object of the key's type: not an instance is an invalid cast, a derived class an
// unexpected sub-type.
template <class T>
T& CheckMessage(System::Object* object)
{
    // Only the exact class is accepted. The routines know the fields of T alone, so the extra
    // fields of a derived class would be lost without notice.
    RuntimeClass* klass = object->GetRuntimeClass();
    if (klass != T::StaticClass())
    {
        if (Mirel::ScriptRuntime::RuntimeApiClassIsSubclassOf(klass, T::StaticClass(), false))
            Fail("Unexpected sub-type: %s.", Mirel::ScriptRuntime::RuntimeApiClassGetName(klass));
        Mirel::ScriptRuntime::Raise<System::InvalidCastException>("A %s is no %s.", Mirel::ScriptRuntime::RuntimeApiClassGetName(klass),
                                                                  T::kMirelName);
    }
    return *static_cast<T*>(object);
}

template <class T>
RuntimeClass* ClassOf()
{
    // Types derived from System::Object carry their class themselves; values and enumerations do
    // not, so theirs is looked up. The branch is chosen at compile time, since StaticClass need
    // not exist for the others.
    if constexpr (std::is_base_of_v<System::Object, T>)
        return T::StaticClass();
    else
        return Mirel::ScriptRuntime::ResolveClass<T>();
}

template <class T>
System::Object* Box(const T& value)
{
    // Needed because results leave as objects, while values and enumerations are read into a local
    // variable.
    return Mirel::ScriptRuntime::RuntimeApiObjectBox(Mirel::ScriptRuntime::ResolveClass<T>(), &value);
}

void SerializeByKey(int32_t key, System::Object* object, W& w)
{
    // The cases come from the same list as the overload declarations, so a type added to the list
    // without its routines does not build. A key outside the list writes nothing.
    switch (key)
    {
#define MIREL_WRITE_MESSAGE_(key, Type)                                                                      \
    case key: Write(w, CheckMessage<Type>(object)); break;
#define MIREL_WRITE_VALUE_(key, Type)                                                                        \
    case key: Write(w, Unbox<Type>(object)); break;
#define MIREL_WRITE_ENUMERATION_(key, Type)                                                                  \
    case key: WriteEnumMessage(w, Unbox<Type>(object)); break;
        MIREL_SAVE_MODEL_TYPES(MIREL_WRITE_MESSAGE_, MIREL_WRITE_VALUE_, MIREL_WRITE_ENUMERATION_)
#undef MIREL_WRITE_MESSAGE_
#undef MIREL_WRITE_VALUE_
#undef MIREL_WRITE_ENUMERATION_
    default:
        break;
    }
}

System::Object* DeserializeByKey(int32_t key, System::Object* existing, R& r)
{
    switch (key)
    {
// An existing object is filled in place and returned itself, so fields missing from the data keep
// their values and other holders of the object see the change. If reading fails midway, the fields
// read up to that point stay set.
#define MIREL_READ_MESSAGE_(key, Type)                                                                       \
    case key:                                                                                                \
    {                                                                                                        \
        Type* object = existing != nullptr ? &CheckMessage<Type>(existing) : New<Type>();                    \
        Read(r, *object);                                                                                    \
        return object;                                                                                       \
    }
// Works on a copy and returns a new box. The existing box is just a starting value and keeps its
// content, so the caller has to use the result.
#define MIREL_READ_VALUE_(key, Type)                                                                         \
    case key:                                                                                                \
    {                                                                                                        \
        Type value = existing != nullptr ? Unbox<Type>(existing) : Type{};                                   \
        Read(r, value);                                                                                      \
        return Box(value);                                                                                   \
    }
// The same with an enumeration: a missing field 1 gives back the existing value in a new box.
#define MIREL_READ_ENUMERATION_(key, Type)                                                                   \
    case key:                                                                                                \
    {                                                                                                        \
        Type value = existing != nullptr ? Unbox<Type>(existing) : Type{};                                   \
        ReadEnumMessage(r, value);                                                                           \
        return Box(value);                                                                                   \
    }
        MIREL_SAVE_MODEL_TYPES(MIREL_READ_MESSAGE_, MIREL_READ_VALUE_, MIREL_READ_ENUMERATION_)
#undef MIREL_READ_MESSAGE_
#undef MIREL_READ_VALUE_
#undef MIREL_READ_ENUMERATION_
    default:
        return nullptr;
    }
}

// The key table: built once, on the first use after the game's assembly registered the classes.
const std::unordered_map<RuntimeClass*, int32_t>& KeyTable()
{
    // A function-local static is built once, even if several threads arrive together. It keys on
    // class pointers taken at that moment, so it must not be built before registration;
    // GetKeyOfClass sees to that.
    static const std::unordered_map<RuntimeClass*, int32_t> table = [] {
        std::unordered_map<RuntimeClass*, int32_t> keys;
        keys.reserve(SaveModelSerializer::kTypeCount);
// The three kinds of type share this one entry macro, because ClassOf hides the difference between
// them.
#define MIREL_KEY_ENTRY_(key, Type) keys.emplace(ClassOf<Type>(), key);
        MIREL_SAVE_MODEL_TYPES(MIREL_KEY_ENTRY_, MIREL_KEY_ENTRY_, MIREL_KEY_ENTRY_)
#undef MIREL_KEY_ENTRY_
        return keys;
    }();
    return table;
}

// The strict form of GetKey for the length-prefixed calls: a null or unlisted type raises an error
// where GetKey answers -1.
int32_t KeyOfType(const Ref<System::Type>& type)
{
    if (type.IsNull())
        Mirel::ScriptRuntime::ThrowArgumentNullParameter("type");
    const int32_t key = SaveModelSerializer::GetKeyOfClass(type->GetRuntimeClassOfType());
    if (key < 0)
        Mirel::ScriptRuntime::Raise<System::ArgumentException>("The type is not part of the save model.");
    return key;
}
} // namespace

int32_t SaveModelSerializer::GetKeyOfClass(RuntimeClass* klass)
{
    // Tested before KeyTable is touched, since a table built too early would keep its wrong class
    // pointers for good. This class is registered last, so its presence stands for all the others.
    if (SaveModelSerializer::StaticClass() == nullptr)
        Mirel::ScriptRuntime::Raise<System::InvalidOperationException>("The save model's classes are not registered.");
    const auto& table = KeyTable();
    const auto found = table.find(klass);
    // -1 stands for a class outside the save model; Serialize and Deserialize take such a key
    // without error and do nothing.
    return found == table.end() ? -1 : found->second;
}

int32_t SaveModelSerializer::GetKey(Ref<System::Type> type)
{
    // Returns -1 for null as well, so callers can use it to ask whether a type belongs to the save
    // model.
    return type.IsNull() ? -1 : GetKeyOfClass(type->GetRuntimeClassOfType());
}

void SaveModelSerializer::Serialize(int32_t key, Ref<System::Object> value, Ref<ProtoWriter> writer)
{
    // The order of the checks matters to callers: a missing writer is an error in any case,
    // whereas an unknown key returns before the value is looked at, so null with an unknown key
    // passes quietly.
    if (writer.IsNull())
        Mirel::ScriptRuntime::ThrowArgumentNullParameter("writer");
    if (key < 0 || key >= kTypeCount)
        return;
    if (value.IsNull())
        Mirel::ScriptRuntime::ThrowArgumentNullParameter("value");
    // Taken before the first byte, so a failure deep inside a nested message can be undone from
    // one place. The reference numbers are not reset here, so the call can be part of a larger
    // record.
    const ProtoWriter::Mark mark = writer->GetMark(false);
    try
    {
        SerializeByKey(key, value.Get(), *writer);
    }
    catch (...)
    {
        // Rewinds first and then passes the same exception on, so the caller still learns the
        // cause.
        writer->RewindTo(mark);
        throw;
    }
}

Ref<System::Object> SaveModelSerializer::Deserialize(int32_t key, Ref<System::Object> existing, Ref<ProtoReader> reader)
{
    if (reader.IsNull())
        Mirel::ScriptRuntime::ThrowArgumentNullParameter("reader");
    // An unknown key gives null and consumes nothing from the reader.
    if (key < 0 || key >= kTypeCount)
        return nullptr;
    // The result must be used even when an existing object was passed: messages come back as that
    // same object, but values and enumerations in a new box.
    return DeserializeByKey(key, existing.Get(), *reader);
}

void SaveModelSerializer::WriteRoot(ProtoWriter* stream, System::Object* value, SaveModelTypeKey key)
{
    if (stream == nullptr)
        Mirel::ScriptRuntime::ThrowArgumentNullParameter("stream");
    if (value == nullptr)
        Mirel::ScriptRuntime::ThrowArgumentNullParameter("value");
    // A failed root leaves no prefix and no bytes of it behind, so the stream's records before it
    // still read and the next root follows them directly.
    const ProtoWriter::Mark mark = stream->GetMark(true);
    try
    {
        // The length has a fixed size, so its place is kept free here and filled in by
        // EndFixed32Length once the body is written.
        const int32_t start = stream->BeginFixed32Length();
        SerializeByKey(static_cast<int32_t>(key), value, *stream);
        stream->EndFixed32Length(start);
    }
    catch (...)
    {
        stream->RewindTo(mark);
        throw;
    }
    // Reached only after success. The next root then numbers its objects afresh and does not refer
    // to objects in this one, so each root can be read by itself.
    stream->ResetReferences();
}

Ref<System::Object> SaveModelSerializer::ReadRoot(ProtoReader* stream, SaveModelTypeKey key, System::Object* existing)
{
    if (stream == nullptr)
        Mirel::ScriptRuntime::ThrowArgumentNullParameter("stream");
    // Clears first as well as last, because a read that threw skipped the reset at the end, and
    // its numbers would otherwise clash with or leak into this root.
    stream->ResetReferences();
    ProtoReader::In::Limit limit;
    // Null means that no record could be begun. Callers can read roots in a loop until they get
    // null.
    if (!stream->BeginFixed32Length(limit))
        return nullptr;
    Ref<System::Object> object = DeserializeByKey(static_cast<int32_t>(key), existing, *stream);
    // Closes the record's limit before the next root is read from the same stream.
    stream->EndFixed32Length(limit);
    stream->ResetReferences();
    return object;
}

void SaveModelSerializer::SerializeWithLengthPrefix(Ref<ProtoWriter> stream, Ref<System::Object> value,
                                                    Ref<System::Type> type)
{
    // The key is worked out before WriteRoot makes its checks, so a null or foreign type is
    // reported ahead of a null stream or value, and nothing has been written by then.
    WriteRoot(stream.Get(), value.Get(), static_cast<SaveModelTypeKey>(KeyOfType(type)));
}

Ref<System::Object> SaveModelSerializer::DeserializeWithLengthPrefix(Ref<ProtoReader> stream, Ref<System::Type> type)
{
    // The record does not say which type it holds, so the caller must ask for the types in the
    // order in which they were written. No existing object is passed, so the result is newly made.
    return ReadRoot(stream.Get(), static_cast<SaveModelTypeKey>(KeyOfType(type)));
}

void RegisterSaveModelClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    using Mirel::ScriptRuntime::RegisterClass;
    using Mirel::ScriptRuntime::RegisterEnum;
    // Enumerations come first, ahead of the records that have fields of these types.
    RegisterEnum<BridgePartKind>(image);
    RegisterEnum<BridgePartFlag>(image);
    RegisterEnum<BridgeHeaderMode>(image);
    RegisterEnum<RecordedObjectKind>(image);
    RegisterEnum<ReplayFormatVersion>(image);
    RegisterEnum<ProfileFormatVersion>(image);
    RegisterEnum<LevelEntryKind>(image);
    RegisterEnum<SaveModelTypeKey>(image);
    // Compact values, then the records that hold them.
    RegisterClass<HalfFloat>(image);
    RegisterClass<HalfVector3>(image);
    RegisterClass<HalfVector4>(image);
    RegisterClass<CompressedQuaternion>(image);
    RegisterClass<PackedColor>(image);
    RegisterClass<ColorValue>(image);
    RegisterClass<DurationValue>(image);
    RegisterClass<Vector2Record>(image);
    RegisterClass<Vector3Record>(image);
    RegisterClass<CheckedIntValue>(image);
    RegisterClass<BridgePartRecord>(image);
    RegisterClass<BridgeRecord>(image);
    RegisterClass<BridgeFileHeader>(image);
    // Stands before ParticlesKeyframe, which holds an array of these records.
    RegisterClass<ParticleRecord>(image);
    RegisterClass<BoolKeyframe>(image);
    RegisterClass<FloatKeyframe>(image);
    RegisterClass<ColorKeyframe>(image);
    RegisterClass<RotationKeyframe>(image);
    RegisterClass<ScaleKeyframe>(image);
    RegisterClass<StringKeyframe>(image);
    RegisterClass<PositionKeyframe>(image);
    // The keyframes end here and the tracks that list them follow; a new keyframe type belongs
    // above its track.
    RegisterClass<ParticlesKeyframe>(image);
    RegisterClass<GameObjectTrack>(image);
    RegisterClass<TransformTrack>(image);
    RegisterClass<BridgePartTrack>(image);
    RegisterClass<RendererTrack>(image);
    RegisterClass<StringTrack>(image);
    RegisterClass<BlendShapeTrack>(image);
    RegisterClass<BlendShapesTrack>(image);
    RegisterClass<ParticlesTrack>(image);
    RegisterClass<DamageColorTrack>(image);
    RegisterClass<BehaviourTrack>(image);
    RegisterClass<AudioTrack>(image);
    // Follows the tracks, since it has a field for each kind of them, and precedes ReplayRecord,
    // which lists these objects.
    RegisterClass<RecordedObject>(image);
    RegisterClass<ReplayRecord>(image);
    RegisterClass<ReplayFileHeader>(image);
    RegisterClass<ProfileFileHeader>(image);
    RegisterClass<CheckedIntMapEntry>(image);
    RegisterClass<LevelGroupRecord>(image);
    RegisterClass<BridgeSlotRecord>(image);
    RegisterClass<LevelEntryRecord>(image);
    RegisterClass<LevelRecord>(image);
    RegisterClass<StatisticsRecord>(image);
    RegisterClass<NamedFlagRecord>(image);
    RegisterClass<ProfileModel>(image);
    // Must stay last: GetKeyOfClass takes this class being registered as the sign that the classes
    // above are too, and builds its lasting key table on that.
    RegisterClass<SaveModelSerializer>(image);
}
} // namespace Game::Persistence
