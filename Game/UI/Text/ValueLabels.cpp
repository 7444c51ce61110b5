/*
 * Turns the selected record or the profile's currency into label text. Lookups pass through
 * Required step by step, so a missing table, record, profile or service raises
 * NullReferenceException at that step.
 */
#include "Game/UI/Text/ValueLabels.h"

#include "Platform/ScriptRuntime/ManagedException.h"

namespace Game
{

namespace
{
Ref<System::String> Decimal(int32_t value)
{
    return Ref<System::String>(System::String::New(std::to_string(value).c_str()));
}

// Returns the reference it was given, not a copy: for a temporary argument the result is valid
// only until the end of the calling expression.
template <class T>
const Ref<T>& Required(const Ref<T>& value)
{
    if (value.IsNull())
        Mirel::ScriptRuntime::ThrowNullReference();
    return value;
}
} // namespace

Ref<ScaledValueRecord> ScaledValueRecordSelector::GetRecord()
{
    // Numbers start at 1 and list indexes at 0, so number 1 reads item 0.
    return Required(Required(tables)->scaledValueRecords)->get_Item(recordNumber - 1);
}

Ref<Tarnwell::DependencySet> ScaledValueRecordSelector::DeclareDependencies()
{
    // The base's own set must be kept; returning the injection alone would drop what the base
    // declares.
    Ref<Tarnwell::DependencySet> provided = ProviderBase::DeclareDependencies();
    return Combine2(provided, Inject<Tarnwell::CsvTableLoader>(Ref<InjectableBehaviour>(this), tables));
}

void RecordNumberLabel::Describe(Ref<ScaledValueRecordSource> value, Ref<System::String>& text)
{
    text = Decimal(Required(Required(value)->GetRecord())->number);
}

Ref<System::String> RecordValueLabel::Describe(Ref<ScaledValueRecordSource> value)
{
    return Required(Required(value)->GetRecord())->value.displayText;
}

Ref<System::String> ProfileValueCaptionLabel::Describe(Ref<Persistence::PlayerProfile> profile)
{
    Ref<System::String> caption = Required(textService)->GetText(Ref<System::String>(System::String::New(kCaptionKey)));
    return System::String::Concat(caption, Ref<System::String>(System::String::New(kSeparator)),
                                  Decimal(Required(profile)->get_Currency()));
}

Ref<Tarnwell::DependencySet> ProfileValueCaptionLabel::DeclareDependencies()
{
    Ref<Tarnwell::DependencySet> bound = LabelBase::DeclareDependencies();
    return Combine2(bound, Inject<LocalizationService>(Ref<InjectableBehaviour>(this), textService));
}

void ProfileValueLabel::Describe(Ref<Persistence::PlayerProfile> profile, Ref<System::String>& text)
{
    text = Decimal(Required(profile)->get_Currency());
}

} // namespace Game
