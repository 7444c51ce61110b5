#pragma once

#include "Game/Framework/Utilities/Data/CsvReader.h"
#include "Game/Persistence/BridgeTypes.h"
#include "Game/Vehicles/Controls/IDriveInput.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Math/Vector2.h"

#include <cstdint>

// Small records that other parts of the game create or look up, and a driving input that never
// asks for anything. Plain data; main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

// A tuning line "kind;first;second;fifth;fourth;third": a material name (any case), two whole
// numbers and three floats, the floats stored in the reverse order of the fields.
class ParsedTuningRecord final : public System::Object
{
    MIREL_CLASS(ParsedTuningRecord, System::Object, "Game", "ParsedTuningRecord")

    static constexpr char16_t kSeparator = u';';
    static constexpr int32_t kPartCount = 6;

    MIREL_FIELD_F(PartMaterial, kind, Mirel::ScriptRuntime::kFieldPrivate) = PartMaterial::None;
    MIREL_FIELD_F(int32_t, first, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    MIREL_FIELD_F(int32_t, second, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    MIREL_FIELD_F(float, third, Mirel::ScriptRuntime::kFieldPrivate) = 0.0f;
    MIREL_FIELD_F(float, fourth, Mirel::ScriptRuntime::kFieldPrivate) = 0.0f;
    MIREL_FIELD_F(float, fifth, Mirel::ScriptRuntime::kFieldPrivate) = 0.0f;

    PartMaterial get_Kind() { return kind; }
    void set_Kind(PartMaterial value) { kind = value; }
    int32_t get_First() { return first; }
    void set_First(int32_t value) { first = value; }
    int32_t get_Second() { return second; }
    void set_Second(int32_t value) { second = value; }
    float get_Third() { return third; }
    void set_Third(float value) { third = value; }
    float get_Fourth() { return fourth; }
    void set_Fourth(float value) { fourth = value; }
    float get_Fifth() { return fifth; }
    void set_Fifth(float value) { fifth = value; }
    MIREL_METHOD(get_Kind)
    MIREL_METHOD(set_Kind)
    MIREL_METHOD(get_First)
    MIREL_METHOD(set_First)
    MIREL_METHOD(get_Second)
    MIREL_METHOD(set_Second)
    MIREL_METHOD(get_Third)
    MIREL_METHOD(set_Third)
    MIREL_METHOD(get_Fourth)
    MIREL_METHOD(set_Fourth)
    MIREL_METHOD(get_Fifth)
    MIREL_METHOD(set_Fifth)

    // Null for a null or empty line, fewer than six parts, or a part that does not read as its
    // field: a bad line is skipped, never a failure of the caller. Parts after the sixth are
    // ignored.
    static Ref<ParsedTuningRecord> Parse(Ref<System::String> line);
    MIREL_METHOD(Parse)
};

// What a percent entry shows: its label, its key (the label's fixed text), a count (always 0) and
// its value.
class PercentDisplay final : public System::Object
{
    MIREL_CLASS(PercentDisplay, System::Object, "Game", "PercentDisplay")
    MIREL_FIELD(Ref<System::String>, label);
    MIREL_FIELD(Ref<System::String>, key);
    MIREL_FIELD(int32_t, count) = 0;
    MIREL_FIELD(float, value) = 0.0f;
};

// A row of a percent table ("Name", "Percent" in whole percent), read by the CSV table loader;
// its display holds the fraction, labelled "Bonus: <fraction>".
class PercentEntry final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(PercentEntry, System::Object, "Game", "PercentEntry")

    static constexpr const char* kNameHeader = "Name";
    static constexpr const char* kPercentHeader = "Percent";
    static constexpr const char* kLabel = "Bonus";
    static constexpr const char* kLabelSeparator = ": ";

    // A header without one of the names, or a percent that is no whole number, raises
    // FormatException (the loader's rule for every row).
    explicit PercentEntry(Ref<Tarnwell::CsvReader> reader);

    MIREL_FIELD(Ref<System::String>, name);
    MIREL_FIELD(Ref<PercentDisplay>, display);
};

class ValueRecord final : public System::Object
{
    MIREL_CLASS(ValueRecord, System::Object, "Game", "ValueRecord")
    MIREL_FIELD_F(int32_t, value, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    MIREL_FIELD_F(MirelEngine::Vector2, vector, Mirel::ScriptRuntime::kFieldPrivate) = {};

    int32_t get_Value() { return value; }
    void set_Value(int32_t v) { value = v; }
    MirelEngine::Vector2 get_Vector() { return vector; }
    void set_Vector(MirelEngine::Vector2 v) { vector = v; }
    MIREL_METHOD(get_Value)
    MIREL_METHOD(set_Value)
    MIREL_METHOD(get_Vector)
    MIREL_METHOD(set_Vector)
};

class IntPair final : public System::Object
{
    MIREL_CLASS(IntPair, System::Object, "Game", "IntPair")
    MIREL_FIELD_F(int32_t, first, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    MIREL_FIELD_F(int32_t, second, Mirel::ScriptRuntime::kFieldPrivate) = 0;

    int32_t get_First() { return first; }
    void set_First(int32_t v) { first = v; }
    int32_t get_Second() { return second; }
    void set_Second(int32_t v) { second = v; }
    MIREL_METHOD(get_First)
    MIREL_METHOD(set_First)
    MIREL_METHOD(get_Second)
    MIREL_METHOD(set_Second)
};

// A vehicle's input while nobody drives it: every read is zero.
class IdleDriveInput final : public MirelEngine::MonoBehaviour, public IDriveInput
{
    MIREL_CLASS(IdleDriveInput, MirelEngine::MonoBehaviour, "Game", "IdleDriveInput")
    MIREL_IMPLEMENTS(IDriveInput)

    float get_Throttle() override { return 0.0f; }
    float get_AirMove() override { return 0.0f; }
    float get_AirRotate() override { return 0.0f; }
    float get_AirTorque() override { return 0.0f; }
    MIREL_METHOD(get_Throttle)
    MIREL_METHOD(get_AirMove)
    MIREL_METHOD(get_AirRotate)
    MIREL_METHOD(get_AirTorque)
};

} // namespace Game
