#pragma once

#include "Game/Framework/Localization/LocalizationService.h"
#include "Game/Framework/UI/UIView.h"
#include "Game/Levels/Records/ProgressService.h"
#include "Game/Vehicles/VehicleRegistry.h"
#include "ScriptAPI/UI/Text.h"

#include <cstdint>

// The in-game progress popup: it counts a number down, shows a short-lived number, or shows the
// progress total with an animated banner describing a record, and hides its parts after fixed
// delays or when the vehicles are spawned anew. Beside it, a view that is shown exactly while the
// current record is complete. Main thread only.
namespace Tarnwell
{

class DelayedActivation final : public InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(DelayedActivation, InjectableBehaviour, "Tarnwell", "DelayedActivation")
    DelayedActivation() : InjectableBehaviour() {}

    static constexpr float kCountStartDelay = 0.5f;
    static constexpr float kCountStepDelay = 0.05f;
    static constexpr int32_t kCountSteps = 10;
    static constexpr float kTextHideDelay = 1.0f;
    static constexpr float kBannerHideDelay = 2.0f;
    static constexpr const char* kHideTexts = "HideTexts";
    static constexpr const char* kHideBanner = "HideBanner";
    static constexpr const char* kNoRecordText = "New record";
    static constexpr const char* kSeparator = " ";
    static constexpr const char* kPlaceholder = "{0}";
    static constexpr const char* kDistanceKey = "popup.record.distance";
    static constexpr const char* kDistanceUnitKey = "popup.record.distance.unit";
    static constexpr const char* kTimeKey = "popup.record.time";
    static constexpr const char* kFinishKey = "popup.record.finish";

    MIREL_FIELD(Ref<MirelEngine::UI::Text>, totalText);
    MIREL_FIELD(Ref<MirelEngine::UI::Text>, countText);
    MIREL_FIELD(Ref<MirelEngine::UI::Text>, valueText);
    MIREL_FIELD(Ref<MirelEngine::UI::Text>, bannerText);
    MIREL_FIELD(Ref<Game::ProgressService>, progress);
    MIREL_FIELD(Ref<Game::VehicleRegistry>, vehicles);
    MIREL_FIELD(Ref<Game::LocalizationService>, texts);
    MIREL_FIELD(int32_t, countCurrent) = 0;
    MIREL_FIELD(int32_t, countTarget) = 0;

    Ref<DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)

    void ShowCount(int32_t value);
    void ShowValue(int32_t value);
    void ShowRecord(Ref<Game::ProgressRecord> record);
    void HideTexts();
    void HideBanner();
    void HideAll();
    MIREL_METHOD(ShowCount)
    MIREL_METHOD(ShowValue)
    MIREL_METHOD(ShowRecord)
    MIREL_METHOD(HideTexts)
    MIREL_METHOD(HideBanner)
    MIREL_METHOD(HideAll)

    // The banner's text for a record, by its kind.
    Ref<System::String> Describe(Ref<Game::ProgressRecord> record);
    // The subscriptions of the declaration's second step.
    void SubscribeToEvents();
    void OnVehiclesSpawned(Ref<Game::VehicleList> vehicles);
    MIREL_METHOD(Describe)
    MIREL_METHOD(SubscribeToEvents)
    MIREL_METHOD(OnVehiclesSpawned)

    static Ref<System::Collections::IEnumerator> CountDown(Ref<DelayedActivation> self);
};

class RecordCompleteView final : public UIView
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(RecordCompleteView, UIView, "Tarnwell", "RecordCompleteView")
    RecordCompleteView() : UIView() {}

    MIREL_FIELD(Ref<Game::RecordSource>, recordSource);

    Ref<DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
};

} // namespace Tarnwell
