#include "Game/Framework/FrameworkClassAreas.h"

#include "Game/Framework/Components/PluginEventRelay.h"
#include "Game/Framework/Components/TouchInputHelpers.h"
#include "Game/Framework/Objects/ComponentRemoval.h"
#include "Game/Framework/Objects/PersistentComponents.h"
#include "Game/Framework/Objects/TypeRegistry.h"
#include "Game/Framework/Routines/Routines.h"
#include "Game/Framework/UI/ButtonHelperBase.h"
#include "Game/Framework/Utilities/Scene/ButtonHelper.h"
#include "Game/Framework/Utilities/Scene/ComponentCache.h"
#include "Game/Framework/Utilities/Scene/ComponentRecorder.h"
#include "Game/Framework/Utilities/Diagnostics/DebugDraw.h"
#include "Game/Framework/Utilities/Scene/DelayedSelfDestruct.h"
#include "Game/Framework/Utilities/Collections/FallbackValues.h"
#include "Game/Framework/Utilities/Collections/NamedEntryList.h"
#include "Game/Framework/Utilities/Scene/TransformHelpers.h"
#include "Game/Framework/Values/KeyedList.h"
#include "Game/Framework/Values/ObservableSource.h"
#include "Game/Framework/Values/ObservableValue.h"
#include "Platform/ScriptRuntime/GenericClasses.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/Core/GameObject.h"
// The transform helpers' delegates take transforms, which their registration must see whole.
#include "ScriptAPI/Core/Transform.h"

namespace Tarnwell
{
using Mirel::ScriptRuntime::RegisterClass;

void RegisterFrameworkObjectClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    // Ordered component removal, transform searches, the type registry, persistent components,
    // routine factories, and the small pieces: debug lines, observable data and values, delayed destroy,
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
    RegisterClass<ObservableValue>(image);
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
}
} // namespace Tarnwell
