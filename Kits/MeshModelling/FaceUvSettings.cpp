/*
 * Holds a face's texture mapping settings and moves them between three forms: live objects,
 * serialized records and readable text. The serializing constructor and WriteSerializedValues are
 * a pair that must agree on entry names and types. CopyOf goes through the constructor with nine
 * values, while the two remaining fields, lastCenter and lastSize, travel only through
 * serialization. Both forms of Text build a one-line description, and FormatSettingsList strings
 * such descriptions together for an array.
 */
#include "Kits/MeshModelling/FaceUvSettings.h"

#include <string>

namespace Kits::MeshModelling
{
namespace SR = Mirel::ScriptRuntime;
using MirelEngine::Vector2;

namespace
{
std::string Flag(bool value)
{
    return value ? "True" : "False";
}

std::string VectorText(Vector2 v)
{
    return v.Vector2ToString()->ToUTF8();
}

// These names are part of the stored format. Changing one makes records written earlier unreadable
// for that entry, even though reading and writing here would still agree.
constexpr const char* kWorldSpaceEntry = "worldSpace";
constexpr const char* kMirrorUEntry = "mirrorU";
constexpr const char* kMirrorVEntry = "mirrorV";
constexpr const char* kExchangeUvEntry = "exchangeUv";
constexpr const char* kFillModeEntry = "fillMode";
constexpr const char* kTilingEntry = "tiling";
constexpr const char* kShiftEntry = "shift";
constexpr const char* kAngleEntry = "angle";
constexpr const char* kAnchorEntry = "anchor";
constexpr const char* kLastCenterEntry = "lastCenter";
constexpr const char* kLastSizeEntry = "lastSize";

std::string FloatText(float value)
{
    // Writes six decimals, so 0.5 becomes 0.500000 and 45 becomes 45.000000. Smaller differences
    // do not show in the text.
    return std::to_string(value);
}
} // namespace

// lastCenter and lastSize are not parameters, so they keep the values their declarations give
// them.
FaceUvSettings::FaceUvSettings(bool inWorldSpace, bool flipU, bool flipV, bool swapUv, UvFillMode mode,
                               Vector2 scale, Vector2 offset, float degrees, UvAnchor align)
    : worldSpace(inWorldSpace)
    , mirrorU(flipU)
    , mirrorV(flipV)
    , exchangeUv(swapUv)
    , fillMode(mode)
    , tiling(scale)
    , shift(offset)
    , angle(degrees)
    , anchor(align)
{
}

// The type asked for must be the type WriteSerializedValues stored under the same name. A new
// field needs an entry name, a line here and a line there.
FaceUvSettings::FaceUvSettings(Ref<SerializationInfo> record, StreamingContext)
    : worldSpace(record->Get<bool>(kWorldSpaceEntry))
    , mirrorU(record->Get<bool>(kMirrorUEntry))
    , mirrorV(record->Get<bool>(kMirrorVEntry))
    , exchangeUv(record->Get<bool>(kExchangeUvEntry))
    , fillMode(record->Get<UvFillMode>(kFillModeEntry))
    , tiling(record->Get<Vector2>(kTilingEntry))
    , shift(record->Get<Vector2>(kShiftEntry))
    , angle(record->Get<float>(kAngleEntry))
    , anchor(record->Get<UvAnchor>(kAnchorEntry))
    , lastCenter(record->Get<Vector2>(kLastCenterEntry))
    , lastSize(record->Get<Vector2>(kLastSizeEntry))
{
}

void FaceUvSettings::WriteSerializedValues(Ref<SerializationInfo> record, StreamingContext) const
{
    // The casts pass plain values of exactly the types the constructor reads back, not the field
    // members themselves.
    record->AddValue(kWorldSpaceEntry, bool(worldSpace));
    record->AddValue(kMirrorUEntry, bool(mirrorU));
    record->AddValue(kMirrorVEntry, bool(mirrorV));
    record->AddValue(kExchangeUvEntry, bool(exchangeUv));
    record->AddValue(kFillModeEntry, UvFillMode(fillMode));
    record->AddValue(kTilingEntry, Vector2(tiling));
    record->AddValue(kShiftEntry, Vector2(shift));
    record->AddValue(kAngleEntry, float(angle));
    record->AddValue(kAnchorEntry, UvAnchor(anchor));
    record->AddValue(kLastCenterEntry, Vector2(lastCenter));
    record->AddValue(kLastSizeEntry, Vector2(lastSize));
}

Ref<FaceUvSettings> FaceUvSettings::CopyOf(const Ref<FaceUvSettings>& other)
{
    // The result is a separate object, so changing it leaves other untouched. lastCenter and
    // lastSize are not carried over, and other must not be null.
    return Ref<FaceUvSettings>(SR::New<FaceUvSettings>(other->worldSpace, other->mirrorU, other->mirrorV,
                                                       other->exchangeUv, other->fillMode, other->tiling,
                                                       other->shift, other->angle, other->anchor));
}

void FaceUvSettings::ResetToDefaults()
{
    // Changes the object in place, so whoever shares the reference sees the reset. lastCenter and
    // lastSize keep their current values.
    worldSpace = false;
    mirrorU = false;
    mirrorV = false;
    exchangeUv = false;
    fillMode = UvFillMode::Repeat;
    tiling = Vector2{1.0f, 1.0f};
    shift = Vector2{0.0f, 0.0f};
    angle = 0.0f;
    anchor = UvAnchor::NoAlign;
}

Ref<FaceUvSettings> FaceUvSettings::get_WorldPreset()
{
    // A new object is built per call, so a caller may alter its preset without affecting later
    // ones. s_WorldPreset refers to the latest one handed out, and changes made to that one show
    // through it.
    Ref<FaceUvSettings> preset(SR::New<FaceUvSettings>());
    preset->worldSpace = true;
    preset->fillMode = UvFillMode::FitUniform;
    s_WorldPreset = preset;
    return preset;
}

std::string FaceUvSettings::Text() const
{
    // The two enums appear as their numbers, not their names. lastSize is not part of the text, so
    // two settings that differ only there read the same.
    return "[world " + Flag(worldSpace) + " mirrorU " + Flag(mirrorU) + " mirrorV " + Flag(mirrorV) + " exchange " +
           Flag(exchangeUv) + " fill " + std::to_string(int32_t(fillMode)) + " anchor " +
           std::to_string(int32_t(anchor)) + " tiling " + VectorText(tiling) + " shift " + VectorText(shift) +
           " angle " + FloatText(angle) + " centre " + VectorText(lastCenter) + "]" + kTerminator;
}

std::string FaceUvSettings::Text(const std::string& separator) const
{
    std::string lead = separator;
    const std::string terminator = kTerminator;
    // The separator also opens the text, and there it must not contain the terminator, which marks
    // the end of an entry. The search resumes at the place of the erasure, so terminators standing
    // back to back are removed as well.
    for (size_t at = lead.find(terminator); at != std::string::npos; at = lead.find(terminator, at))
        lead.erase(at, terminator.size());
    // The cleaned lead is used once, at the front; between the items the separator appears
    // unchanged. No terminator is added at the end, as FormatSettingsList supplies it.
    return lead + "world " + Flag(worldSpace) + separator + "mirrorU " + Flag(mirrorU) + separator + "mirrorV " +
           Flag(mirrorV) + separator + "exchange " + Flag(exchangeUv) + separator + "fill " +
           std::to_string(int32_t(fillMode)) + separator + "anchor " + std::to_string(int32_t(anchor)) + separator +
           "tiling " + VectorText(tiling) + separator + "shift " + VectorText(shift) + separator + "angle " +
           FloatText(angle) + separator + "centre " + VectorText(lastCenter);
}

std::string FaceUvSettings::FormatSettingsList(Ref<SettingsArray> settings, const std::string& separator)
{
    const int32_t n = settings->GetLength();
    if (n == 0)
        return kEmptyListText;
    std::string text;
    for (int32_t i = 0; i < n; ++i)
    {
        const Ref<FaceUvSettings>& one = (*settings)[i];
        // A null entry still gets its place in the text, so positions in the text match positions
        // in the array.
        text += one.IsNull() ? std::string(kNullText) : one->Text(separator);
        // The terminator and line break go between entries: three entries get two of them, and a
        // single entry gets none.
        if (i + 1 < n)
            text += std::string(kTerminator) + "\n";
    }
    return text;
}

} // namespace Kits::MeshModelling

namespace Kits::MeshModelling
{
Ref<System::String> FaceUvSettings::ToString()
{
    // Uses the bracketed form of Text, which ends with the terminator, unlike the form that takes
    // a separator.
    return Ref<System::String>(System::String::New(Text().c_str()));
}
} // namespace Kits::MeshModelling
