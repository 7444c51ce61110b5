#include "Game/Framework/FrameworkClassAreas.h"

#include "Game/Framework/Components/ClipNamePair.h"
#include "Game/Framework/Components/Sprites/SettingsAsset.h"
#include "Game/Framework/Components/Transitions/LegacyAnimationPlayers.h"
#include "Game/Framework/UI/SourceItem.h"
#include "Game/Framework/Injection/CachedComponentBehaviour.h"
#include "Game/Framework/Injection/KeyedInstanceList.h"
#include "Game/Framework/Injection/RequiredReferenceBehaviour.h"
#include "Game/Framework/Injection/ServiceBoundBehaviour.h"
#include "Game/Framework/Injection/ServiceResetTrigger.h"
#include "Game/Framework/Localization/LanguageTable.h"
#include "Game/Framework/Localization/LocalizationService.h"
#include "Game/Framework/Localization/LocalizedText.h"
#include "Game/Framework/Localization/ValueLabel.h"
#include "Game/Framework/Tables/ConfigRowFields.h"
#include "Game/Framework/Tables/ScaledValueRecord.h"
#include "Game/Framework/Tables/LevelTableRows.h"
#include "Game/Framework/Tables/PriceRow.h"
#include "Game/Framework/Tables/TutorialScriptRow.h"
#include "Game/Framework/Tables/UiTextRow.h"
#include "Game/Framework/Tables/VehicleDamageRow.h"
#include "Game/Framework/UI/InterfaceKindSource.h"
#include "Game/Framework/UI/SliderStepButton.h"
#include "Game/Framework/UI/UIView.h"
#include "Game/Framework/Utilities/Data/CsvReader.h"
#include "Game/Framework/Utilities/Data/TabSeparatedTable.h"
#include "Game/Framework/Utilities/Data/CsvTableLoader.h"
#include "Game/Framework/Utilities/Data/DataRecords.h"
#include "Game/Framework/Utilities/Data/LanguageTableLoader.h"
#include "Game/Framework/Utilities/Data/TextAssetLanguageTables.h"
#include "Game/Framework/Values/KeyedValues.h"
#include "Game/Framework/Values/KindKeyedValueSetter.h"
#include "Game/Framework/Values/LocalizedTokenText.h"
#include "Game/Framework/Values/TokenReplace.h"
#include "Game/Framework/Values/UITextBindings.h"
#include "Game/Framework/Values/ValueBinding.h"
#include "Game/Framework/Values/ValueVisibilityView.h"
#include "Platform/ScriptRuntime/GenericClasses.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/UI/Controls/Button.h"

namespace Tarnwell
{
using Mirel::ScriptRuntime::RegisterClass;

void RegisterFrameworkViewClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    // Value views and the derived bases: the game's view base with its animation base and the
    // family's flag and markers, the value-driven views, the
    // cached-button base with its slider-step button, keyed instance lists, required references and value bindings;
    // keyed values with their setters and view; the UI text and colour bindings; the service-bound bases, the variant
    // selector and the plain data records.
    RegisterClass<UIView>(image);
    RegisterClass<UIViewAnimation>(image);
    RegisterClass<UIViewFlag>(image);
    RegisterClass<UIViewFlagSet>(image);
    RegisterClass<UIViewMarker>(image);
    RegisterClass<UIViewTag>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<ValueVisibilityView>(image);
    RegisterClass<IntRangeVisibilityView>(image);
    RegisterClass<InvertedBoolVisibilityView>(image);
    RegisterClass<CachedComponentBehaviour>(image);
    RegisterClass<SliderStepButton>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<ServiceResetTrigger>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<IKeyedTemplateSource>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<KeyedInstanceEntry>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<KeyedInstanceList>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<RequiredReferenceBehaviour>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<ValueBinding>(image);
    RegisterClass<ClipNamePair>(image);
    RegisterClass<KeyedValueEntry>(image);
    RegisterClass<KeyedValues>(image);
    RegisterClass<KeyedValueSetter>(image);
    RegisterClass<KeyedValueView>(image);
    RegisterClass<ClipNamePairSetter>(image);
    // The legacy-animation view transitions.
    RegisterClass<LegacyAnimationTransition>(image);
    RegisterClass<LegacyAnimationPlayer>(image);
    RegisterClass<NamedClip>(image);
    RegisterClass<NamedLegacyAnimationPlayer>(image);
    // The sprite source settings and the image source they list.
    RegisterClass<SourceItem>(image);
    RegisterClass<SourceEntry>(image);
    RegisterClass<SettingsAsset>(image);
    RegisterClass<InterfaceKindSource>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<KindKeyedValueSetter>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<UITextBinding>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<UITextBinding2>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<UITextBinding3>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<UIColorBinding>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<UIColorBinding2>(image);
    RegisterClass<TokenReplace>(image);
    // The service-bound bases, the variant selector and the plain data records.
    Mirel::ScriptRuntime::RegisterGenericClass<ServiceBoundBehaviour>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<BehaviourVariantSelector>(image);
    RegisterClass<IntPair>(image);
    RegisterClass<IntQuad>(image);
    RegisterClass<TenIntRecord>(image);
    RegisterClass<FlagValueRecord>(image);
    RegisterClass<FloatPair>(image);
    RegisterClass<LongPair>(image);
    RegisterClass<FourSlotValues>(image);
    // The localization base that the language loader fills, the localized text and its token
    // texts, and the user interface's text rows.
    RegisterClass<Game::ILanguageLoader>(image);
    RegisterClass<Game::LocalizationService>(image);
    RegisterClass<Game::LocalizedText>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<Game::ValueLabel>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<LocalizedTokenText>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<LocalizedTokenText2>(image);
    RegisterClass<Game::UiTextRow>(image);
    // Data tables from text assets: the CSV reader, the rows and language tables of the game's
    // subsystems that the loaders build (the tutorial script among them), and the two loaders.
    RegisterClass<CsvReader>(image);
    RegisterClass<Game::TabSeparatedTable>(image);
    RegisterClass<Game::ConfigRowFields>(image);
    RegisterClass<Game::ScaledValue>(image);
    RegisterClass<Game::ScaledValueRecord>(image);
    RegisterClass<Game::ScaledValueRecordSource>(image);
    RegisterClass<Game::LevelRowA>(image);
    RegisterClass<Game::LevelRowB>(image);
    RegisterClass<Game::VehicleDamageRow>(image);
    RegisterClass<Game::PriceRow>(image);
    RegisterClass<Game::GameFlowPriceRow>(image);
    RegisterClass<Game::TutorialScriptRow>(image);
    RegisterClass<Game::LanguageTable>(image);
    RegisterClass<LanguageTableEntry>(image);
    RegisterClass<LanguageTableLoader>(image);
    RegisterClass<LanguageTableAsset>(image);
    RegisterClass<TextAssetLanguageTables>(image);
    RegisterClass<CsvTableLoader>(image);
}
} // namespace Tarnwell
