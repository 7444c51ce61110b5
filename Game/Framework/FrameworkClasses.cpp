#include "Game/Framework/FrameworkClasses.h"

#include "Game/Framework/Components/PluginEventRelay.h"
#include "Game/Framework/Components/RaycastCollisionDetection.h"
#include "Game/Framework/Components/TouchInputHelpers.h"
#include "Game/Framework/Utilities/ComponentRecorder.h"
#include "Game/Framework/Values/KeyedList.h"
#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Framework/Injection/InjectionManager.h"
#include "Game/Framework/Injection/ServiceRegistry.h"
#include "Game/Framework/Routines/DeferredCallQueue.h"
#include "Game/Framework/Routines/DependencyWaits.h"
#include "Game/Framework/Values/ObservableSource.h"
#include "Game/Framework/Persistence/FrameworkSwitches.h"
#include "Game/Framework/Objects/GameObjectHelpers.h"
#include "Game/Framework/Injection/PrefabInstanceSpawner.h"
#include "Game/Framework/Objects/ObjectSpawner.h"
#include "Game/Framework/Objects/Poolable.h"
#include "Game/Framework/Objects/PoolableRef.h"
#include "Game/Framework/Values/KeyedValueList.h"
#include "Game/Framework/Routines/Operation.h"
#include "Game/Framework/Routines/OperationCombinators.h"
#include "Game/Framework/Routines/PooledCompositeList.h"
#include "Game/Framework/Routines/RoutineRunner.h"
#include "Game/Framework/Routines/SortedQueue.h"
#include "Game/Framework/Routines/StepWaits.h"
#include "Game/Framework/Utilities/DebugText.h"
#include "Game/Framework/Utilities/GenericContainers.h"
#include "Game/Framework/Utilities/HalfFloat.h"
#include "Game/Framework/Utilities/LayerWeightGrid.h"
#include "Game/Framework/Utilities/MemberAttributes.h"
#include "Game/Framework/Utilities/NumericHelpers.h"
#include "Game/Framework/Utilities/StateMachine.h"
#include "Game/Framework/Utilities/StringHelpers.h"
#include "Game/Framework/Utilities/VectorHelpers.h"
#include "Game/Framework/Utilities/WeightedPicker.h"
#include "Game/Framework/Utilities/XmlText.h"
#include "Game/Framework/Values/OptionalValue.h"
#include "Game/Framework/Values/ComputedValue.h"
#include "Game/Framework/Values/SettableValues.h"
#include "Game/Framework/Values/SmallValues.h"
#include "Game/Framework/Values/SourceValues.h"
#include "Game/Framework/Values/EqualityStrategies.h"
#include "Game/Framework/Utilities/SequenceHelpers.h"
#include "Game/Framework/Objects/ComponentRemoval.h"
#include "Game/Framework/Objects/PersistentComponents.h"
#include "Game/Framework/Objects/TypeRegistry.h"
#include "Game/Framework/Routines/Routines.h"
#include "Game/Framework/Utilities/ButtonHelper.h"
#include "Game/Framework/Utilities/ComponentCache.h"
#include "Game/Framework/Utilities/DebugDraw.h"
#include "Game/Framework/Utilities/DelayedSelfDestruct.h"
#include "Game/Framework/Utilities/FallbackValues.h"
#include "Game/Framework/Utilities/NamedEntryList.h"
#include "Game/Framework/Utilities/TransformHelpers.h"
#include "Game/Framework/UI/ButtonHelperBase.h"
#include "Game/Framework/Components/ClipNamePair.h"
#include "Game/Framework/Injection/CachedComponentBehaviour.h"
#include "Game/Framework/Injection/KeyedInstanceList.h"
#include "Game/Framework/Injection/RequiredReferenceBehaviour.h"
#include "Game/Framework/Values/KeyedValues.h"
#include "Game/Framework/Values/UITextBindings.h"
#include "Game/Framework/Values/ValueBinding.h"
#include "Game/Framework/Values/ValueVisibilityView.h"
#include "Game/Framework/UI/UIView.h"
#include "Game/Framework/Values/KindKeyedValueSetter.h"
#include "Game/Framework/UI/InterfaceKindSource.h"
#include "Game/Framework/Values/TokenReplace.h"
#include "Game/Framework/Injection/ServiceResetTrigger.h"
#include "Game/Framework/Utilities/InputStateProviderBase.h"
#include "Game/Framework/Injection/ServiceBoundBehaviour.h"
#include "Game/Framework/Utilities/DataRecords.h"
#include "Game/Framework/Components/PlatformInfo.h"
#include "Game/Framework/Components/PreventSleeping.h"
#include "Game/Framework/Injection/PersistentSingleton.h"
#include "Game/Framework/Injection/Singleton.h"
#include "Game/Framework/Routines/ActionDispatcher.h"
#include "Game/Framework/Routines/RoutineTask.h"
#include "Game/Framework/Routines/UpdateForwarder.h"
#include "Game/Framework/Utilities/AnalyticsDispatcher.h"
#include "Game/Framework/Utilities/AnalyticsJournalSink.h"
#include "Game/Framework/Utilities/AnalyticsService.h"
#include "Game/Framework/Utilities/ApplicationBehaviour.h"
#include "Game/Framework/Utilities/InvariantText.h"
#include "Game/Framework/Utilities/LogCallbackHook.h"
#include "Game/Framework/Utilities/CsvReader.h"
#include "Game/Framework/Utilities/CsvTableLoader.h"
#include "Game/Framework/Utilities/LanguageTableLoader.h"
#include "Game/Framework/Localization/LanguageTable.h"
// The localization, the localized texts and the UI text rows.
#include "Game/Framework/Values/LocalizedTokenText.h"
#include "Game/Framework/Localization/LocalizedText.h"
#include "Game/Framework/Localization/LocalizationBase.h"
#include "Game/Framework/Tables/UiTextRow.h"
#include "Game/Framework/Tables/LevelTableRows.h"
#include "Game/Framework/Tables/PriceRow.h"
#include "Game/Framework/Tables/VehicleDamageRow.h"
#include "Game/Framework/Audio/AudioController.h"
#include "Game/Framework/Audio/AudioObject.h"
#include "Game/Framework/Components/ApplicationPauseHandler.h"
#include "Game/Framework/Components/ApplicationRestarter.h"
#include "Game/Framework/Components/GridPlane.h"
#include "Game/Framework/Utilities/ColliderUtilities.h"
#include "Game/Framework/Values/OrValue.h"
#include "Game/Framework/Utilities/Assert.h"
#include "Game/Framework/Utilities/PlatformFilter.h"
#include "Game/Framework/Components/PersistentSingletonFactory.h"
#include "Game/Framework/Components/PlatformActivator.h"
#include "Game/Framework/Components/LegacyActivationUpgrader.h"
#include "Platform/ScriptRuntime/GenericClasses.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/Core/GameObject.h"

namespace Tarnwell
{
using Mirel::ScriptRuntime::RegisterClass;

// The one list of the framework's classes, bases before the classes that derive from them.
void RegisterFrameworkClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    // Operations: anything that can be waited for.
    Mirel::ScriptRuntime::RegisterEnum<OperationState>(image);
    RegisterClass<IOperation>(image);

    // Strings: quoting, type names and hierarchy paths for messages.
    RegisterClass<StringHelpers>(image);

    // Owned routines and the pooled lists they walk.
    RegisterClass<PooledCompositeList>(image);
    RegisterClass<IRoutineHost>(image);
    RegisterClass<RoutineFlattener>(image);
    RegisterClass<FlatteningEnumerator>(image);
    RegisterClass<RoutineRunner>(image);
    RegisterClass<RoutineStepper>(image);

    // Operation combinators: all, any, by hand, signals.
    RegisterClass<AllOperations>(image);
    RegisterClass<AnyOperation>(image);
    RegisterClass<ManualOperation>(image);
    RegisterClass<SignalOperation>(image);

    // Wait objects and stepped routines.
    RegisterClass<IStepWait>(image);
    RegisterClass<EventRelay>(image);
    RegisterClass<SteppedRoutine>(image);
    RegisterClass<WaitForEvent>(image);
    RegisterClass<WaitForAnyEventResult>(image);
    RegisterClass<WaitForAnyEvent>(image);
    RegisterClass<WaitSteps>(image);
    RegisterClass<WaitTime>(image);

    // The sorted queue under the deferred calls.
    RegisterClass<SortedQueueHandle>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<SortedQueueNode>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<SortedQueue>(image);

    // Run-time object names.
    RegisterClass<GameObjectHelpers>(image);

    // Dependency sets.
    RegisterClass<IOptionalValue>(image);

    // Notes on members for tools.
    RegisterClass<ObsoleteNoteAttribute>(image);
    RegisterClass<ContextMenuCommandAttribute>(image);

    // Saved switches the framework reads.
    RegisterClass<OptionalBool>(image);
    RegisterClass<SavedBool>(image);
    RegisterClass<SavedString>(image);
    RegisterClass<FrameworkSwitches>(image);

    // The injection core: the base, change tracking, the manager, lookup and the deferred calls.
    RegisterClass<IObservableSource>(image);
    RegisterClass<DependencyReadFilter>(image);
    RegisterClass<IInjectable>(image);
    RegisterClass<IServiceSource>(image);
    RegisterClass<INestedServiceSource>(image);
    RegisterClass<INamedService>(image);
    RegisterClass<InjectableBehaviour>(image);
    RegisterClass<NestingCounterToken>(image);
    RegisterClass<NestingCounter>(image);
    RegisterClass<InjectionManager>(image);
    RegisterClass<DefaultServiceSource>(image);
    RegisterClass<ServiceRegistry>(image);
    RegisterClass<ServiceProvider>(image);
    RegisterClass<DeferredCallKey>(image);
    RegisterClass<DeferredCallEntry>(image);
    RegisterClass<DeferredCallQueue>(image);
    RegisterClass<DeferredCallGroup>(image);

    // Numeric utilities.
    RegisterClass<HalfFloat>(image);

    // Numeric, random and vector utilities.
    RegisterClass<ColorHelpers>(image);
    RegisterClass<QuaternionHelpers>(image);
    RegisterClass<Vector2Helpers>(image);
    RegisterClass<Vector3Helpers>(image);
    RegisterClass<Vector4Helpers>(image);
    RegisterClass<FloatBounds>(image);
    RegisterClass<RangeHelpers>(image);
    RegisterClass<MathHelpers>(image);
    RegisterClass<RandomHelpers>(image);
    RegisterClass<CoroutineHelpers>(image);
    RegisterClass<FormatHelpers>(image);

    // The sweep against tunnelling.
    Mirel::ScriptRuntime::RegisterEnum<SweepResponse>(image);
    RegisterClass<SweepHit>(image);
    RegisterClass<ISweepHitHandler>(image);
    RegisterClass<RaycastCollisionDetection>(image);

    // The finite state machine and its view.
    RegisterClass<Transition>(image);
    RegisterClass<State>(image);
    RegisterClass<StepCountState>(image);
    RegisterClass<TimedState>(image);
    RegisterClass<EventTransition>(image);
    RegisterClass<StateExtensions>(image);
    RegisterClass<StateMachine>(image);
    RegisterClass<AutoStartStateMachine>(image);
    RegisterClass<StateMachineView>(image);

    // Weighted random picks, small containers, queued calls and the layer weight grid.
    Mirel::ScriptRuntime::RegisterGenericClass<WeightedPickerEntry>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<WeightedPicker>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<ReadOnlyDictionary>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<BoundedQueue>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<QueuedCall2>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<QueuedCall3>(image);
    RegisterClass<LayerWeightGrid>(image);

    // Debug text, XML text and the mappers' record conversion.
    RegisterClass<DebugText>(image);
    RegisterClass<XmlText>(image);
    RegisterClass<RecordConversion>(image);
    // Equality, sequence, default and array helpers.
    RegisterClass<EqualityStrategies>(image);
    RegisterClass<SequenceExtensions>(image);
    RegisterClass<Defaults>(image);
    RegisterClass<ArrayHelpers>(image);
    RegisterClass<ArrayEdit>(image);

    // Computed values.
    Mirel::ScriptRuntime::RegisterGenericClass<IValue>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<ComputedValue>(image);
    RegisterClass<OptionalValueExtensions>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<SourceValue>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<CombinedValue>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<CombinedValue3>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<KeyedValue>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<SourceKeyedValue>(image);
    RegisterClass<AndValue>(image);
    RegisterClass<ReferenceHolder>(image);
    RegisterClass<SourceReferenceValue>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<SettableValue>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<ServiceValueDeclaration>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<ServiceValue>(image);
    // The plain component under the input-state providers, before them.
    RegisterClass<InputStateProviderBase>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<InputStateProvider>(image);

    // Dependency wait routines, retries and results.
    RegisterClass<IHasState>(image);
    RegisterClass<IResultOperation>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<WaitForDependency>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<WaitForCompletion>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<RetryRoutine>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<CompletedResult>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<ResultBox>(image);

    // Ordered component removal, transform searches, the type registry, persistent components,
    // routine factories, and the small pieces: debug lines, observable data, delayed destroy,
    // the rigid-body cache, fallback values, named entries and the plain button helper.
    RegisterClass<RequirementNode>(image);
    RegisterClass<ComponentRemoval>(image);
    RegisterClass<TransformHelpers>(image);
    RegisterClass<ITypeRegistered>(image);
    RegisterClass<TypeRegistry>(image);
    RegisterClass<TypeRegisteredBehaviour>(image);
    RegisterClass<TypeRegistryMarker>(image);
    RegisterClass<PersistentComponents>(image);
    RegisterClass<Routines>(image);
    RegisterClass<DebugDraw>(image);
    RegisterClass<ObservableSource>(image);
    RegisterClass<DelayedSelfDestruct>(image);
    RegisterClass<ComponentCache>(image);
    RegisterClass<FallbackValues>(image);
    RegisterClass<NamedEntry>(image);
    RegisterClass<NamedEntryList>(image);
    RegisterClass<ButtonHelperBase>(image);
    RegisterClass<ButtonHelper>(image);

    // The keyed list, the replay's recorder base, the plugin event relay and the touch helpers.
    RegisterClass<KeyedListEntry>(image);
    RegisterClass<KeyedList>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<ComponentRecorder>(image);
    Mirel::ScriptRuntime::RegisterEnum<PreviewCorner>(image);
    RegisterClass<PluginEventRelay>(image);
    RegisterClass<TouchInputHelpers>(image);

    // Singletons, the application's lifecycle, tasks and dispatchers, the log hook, sleeping,
    // device classes, invariant text, and the utilities they call.
    RegisterClass<Game::AssertionException>(image);
    RegisterClass<Game::Assert>(image);
    RegisterClass<Game::PlatformFilterSettings>(image);
    RegisterClass<Game::PlatformFilter>(image);
    RegisterClass<ISingletonCandidate>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<Singleton>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<SingletonComponent>(image);
    RegisterClass<PersistentSingleton>(image);
    RegisterClass<InvariantParse>(image);
    RegisterClass<CurrencyRates>(image);
    RegisterClass<DateFormat>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<SingletonBehaviour>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<ApplicationBehaviour>(image);
    RegisterClass<RoutineTask>(image);
    RegisterClass<UpdateForwarder>(image);
    RegisterClass<IFlushable>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<InvokeResult>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<InvokeRequest>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<QueuedCall>(image);
    RegisterClass<ActionDispatcher>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<QueuedHandler>(image);
    RegisterClass<Dispatchers>(image);
    RegisterClass<LogMessageFilter>(image);
    RegisterClass<LogCallbackHook>(image);
    RegisterClass<PreventSleeping>(image);
    Mirel::ScriptRuntime::RegisterEnum<DeviceClass>(image);
    RegisterClass<PlatformInfo>(image);

    // The persistent singleton factory with its marker, and the platform activator with the
    // upgrader of its older prefab list.
    RegisterClass<PersistentObject>(image);
    RegisterClass<PersistentSingletonFactory>(image);
    Mirel::ScriptRuntime::RegisterEnum<PlatformActivationMode>(image);
    RegisterClass<PlatformActivationEntry>(image);
    RegisterClass<PlatformActivator>(image);
    RegisterClass<Game::LegacyActivationUpgrader>(image);

    // Analytics dispatch, the analytics service and the sink over the platform's stand-in journal.
    RegisterClass<IAnalyticsSink>(image);
    RegisterClass<AnalyticsDispatcher>(image);
    RegisterClass<AnalyticsService>(image);
    RegisterClass<AnalyticsJournalSink>(image);

    // Pools, spawning helpers and spawners: the Poolable pool, the game-object helpers' spawn
    // activation, the prefab instance spawner and its small neighbours, the ObjectSpawner pool,
    // poolable references and keyed value lists.
    Mirel::ScriptRuntime::RegisterEnum<SpawnActivation>(image);
    RegisterClass<DestroyHelper>(image);
    RegisterClass<Poolable>(image);
    RegisterClass<PrefabInstanceSpawner>(image);
    RegisterClass<ObjectBox>(image);
    RegisterClass<EmptyBehaviour>(image);
    RegisterClass<FrameworkMarkerAttribute>(image);
    RegisterClass<ObjectSpawner>(image);
    RegisterClass<ObjectSpawner::PrefabPool>(image);
    RegisterClass<PoolableObject>(image);
    RegisterClass<PoolableRefBase>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<KeyedValueList>(image);

    // Value views and the derived bases: the game's view base, the value-driven views, the
    // cached-button base, keyed instance lists, required references and value bindings; keyed
    // values with their setters and view; the UI text and colour bindings; the service-bound bases,
    // the variant selector and the plain data records.
    RegisterClass<UIView>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<ValueVisibilityView>(image);
    RegisterClass<IntRangeVisibilityView>(image);
    RegisterClass<InvertedBoolVisibilityView>(image);
    RegisterClass<CachedComponentBehaviour>(image);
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
    RegisterClass<Game::LocalizationBase>(image);
    RegisterClass<Game::LocalizedText>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<LocalizedTokenText>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<LocalizedTokenText2>(image);
    RegisterClass<Game::UiTextRow>(image);
    // Data tables from text assets: the CSV reader, the rows and language tables of the game's
    // subsystems that the loaders build, and the two loaders.
    RegisterClass<CsvReader>(image);
    RegisterClass<Game::LevelRowA>(image);
    RegisterClass<Game::LevelRowB>(image);
    RegisterClass<Game::VehicleDamageRow>(image);
    RegisterClass<Game::PriceRow>(image);
    RegisterClass<Game::GameFlowPriceRow>(image);
    RegisterClass<Game::LanguageTable>(image);
    RegisterClass<LanguageTableEntry>(image);
    RegisterClass<LanguageTableLoader>(image);
    RegisterClass<CsvTableLoader>(image);

    // The application's pause and restart, and the audio toolkit's controller and objects that the
    // pause acts on.
    RegisterClass<Game::AudioObject>(image);
    RegisterClass<Game::AudioController>(image);
    RegisterClass<ApplicationPauseHandler>(image);
    RegisterClass<ApplicationRestarter>(image);

    // Collider overlaps, layer masks and platform tests, and the or of two values.
    RegisterClass<ColliderOverlap>(image);
    RegisterClass<LayerMaskHelpers>(image);
    RegisterClass<PlatformChecks>(image);
    RegisterClass<OrValue>(image);

    // The building plane.
    RegisterClass<GridPlane>(image);
}
} // namespace Tarnwell
