#pragma once

#include "Game/Framework/Localization/LocalizationService.h"
#include "Game/Framework/Localization/ValueLabel.h"
#include "Game/Framework/Tables/ScaledValueRecord.h"
#include "Game/Framework/Utilities/Data/CsvTableLoader.h"
#include "Game/Framework/Values/ComputedValue.h"
#include "Game/Framework/Values/UITextBindings.h"
#include "Game/Persistence/PlayerProfile.h"

// The scaled-value record a screen shows and the labels that show it or the profile's coins. The
// selector provides one record of the configuration tables' scaled-value list, chosen by its
// 1-based number and read again at every call, so a new number shows at the next refresh; a number
// outside the list raises ArgumentOutOfRangeException there (the list's own indexer), and missing
// tables raise NullReferenceException. The labels keep no state: each turns its source into text
// for its base to show. Main thread only.
namespace Game
{

class ScaledValueRecordSelector final : public Tarnwell::ComputedValue<Ref<ScaledValueRecord>>,
                                        public ScaledValueRecordSource
{
    using ProviderBase = Tarnwell::ComputedValue<Ref<ScaledValueRecord>>;
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ScaledValueRecordSelector, ProviderBase, "Game", "ScaledValueRecordSelector")
    MIREL_IMPLEMENTS(ScaledValueRecordSource)
    ScaledValueRecordSelector() : ProviderBase() {}

    MIREL_FIELD(int32_t, recordNumber) = 1;
    MIREL_FIELD_F(Ref<Tarnwell::CsvTableLoader>, tables, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<ScaledValueRecord> GetRecord() override;
    Ref<ScaledValueRecord> Compute() override { return GetRecord(); }
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(GetRecord)
    MIREL_METHOD(Compute)
    MIREL_METHOD(DeclareDependencies)
};

// The record's number.
class RecordNumberLabel final : public ValueLabel<ScaledValueRecordSource>
{
    MIREL_CLASS(RecordNumberLabel, ValueLabel<ScaledValueRecordSource>, "Game", "RecordNumberLabel")
    void Describe(Ref<ScaledValueRecordSource> value, Ref<System::String>& text) override;
    MIREL_METHOD(Describe)
};

// The record's display text ("Value: 2.5").
class RecordValueLabel final : public Tarnwell::UITextBinding<ScaledValueRecordSource>
{
    using LabelBase = Tarnwell::UITextBinding<ScaledValueRecordSource>;
    MIREL_CLASS(RecordValueLabel, LabelBase, "Game", "RecordValueLabel")
    Ref<System::String> Describe(Ref<ScaledValueRecordSource> value);
    Ref<System::String> GetText(Ref<ScaledValueRecordSource> value) override { return Describe(value); }
    MIREL_METHOD(Describe)
    MIREL_METHOD(GetText)
};

// "<caption>: <coins>", the caption translated.
class ProfileValueCaptionLabel final : public Tarnwell::UITextBinding<Persistence::PlayerProfile>
{
    using LabelBase = Tarnwell::UITextBinding<Persistence::PlayerProfile>;
    MIREL_CLASS(ProfileValueCaptionLabel, LabelBase, "Game", "ProfileValueCaptionLabel")

    static constexpr const char* kCaptionKey = "Coins";
    static constexpr const char* kSeparator = ": ";

    MIREL_FIELD_F(Ref<LocalizationService>, textService, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<System::String> Describe(Ref<Persistence::PlayerProfile> profile);
    Ref<System::String> GetText(Ref<Persistence::PlayerProfile> profile) override { return Describe(profile); }
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(Describe)
    MIREL_METHOD(GetText)
    MIREL_METHOD(DeclareDependencies)
};

// The profile's coins.
class ProfileValueLabel final : public ValueLabel<Persistence::PlayerProfile>
{
    MIREL_CLASS(ProfileValueLabel, ValueLabel<Persistence::PlayerProfile>, "Game", "ProfileValueLabel")
    void Describe(Ref<Persistence::PlayerProfile> profile, Ref<System::String>& text) override;
    MIREL_METHOD(Describe)
};

} // namespace Game
