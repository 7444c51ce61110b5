#include "Game/Framework/FrameworkClassAreas.h"

#include "Game/Framework/Audio/AudioController.h"
#include "Game/Framework/Audio/AudioItem.h"
#include "Game/Framework/Audio/AudioObject.h"
#include "Game/Framework/Audio/Playlist.h"
#include "Game/Framework/Components/ApplicationPauseHandler.h"
#include "Game/Framework/Components/ApplicationRestarter.h"
#include "Game/Framework/Components/GameStateFlags.h"
#include "Game/Framework/Components/GridPlane.h"
#include "Game/Framework/Components/ServiceFacade.h"
#include "Game/Framework/Components/Setters/EngineSetters.h"
#include "Game/Framework/Components/Switchers/TwoStateSwitchers.h"
#include "Game/Framework/Utilities/Scene/ColliderUtilities.h"
#include "Game/Framework/Values/OrValue.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/Core/GameObject.h"

namespace Tarnwell
{
using Mirel::ScriptRuntime::RegisterClass;

void RegisterFrameworkComponentClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    // The application's pause and restart, and the audio toolkit's controller and objects that the
    // pause acts on.
    Mirel::ScriptRuntime::RegisterEnum<Game::SubItemPickMode>(image);
    Mirel::ScriptRuntime::RegisterEnum<Game::ItemLoopMode>(image);
    Mirel::ScriptRuntime::RegisterEnum<Game::SubItemKind>(image);
    RegisterClass<Game::AudioSubItem>(image);
    RegisterClass<Game::AudioItem>(image);
    RegisterClass<Game::AudioCategory>(image);
    RegisterClass<Game::Playlist>(image);
    RegisterClass<Game::AudioFader>(image);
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

    // The game-state flags.
    RegisterClass<GameStateFlags>(image);

    // The facade of the device's native service.
    RegisterClass<ServiceFacade>(image);

    // The two-state switchers.
    RegisterClass<ObjectPairSwitcher>(image);
    RegisterClass<MaterialStateSwitcher>(image);
    RegisterClass<RendererMarker>(image);

    // The setters on engine objects.
    RegisterClass<SetChildMaterial>(image);
    RegisterClass<SetMarker>(image);
    RegisterClass<SetCenterOfMass>(image);
    RegisterClass<SetLinePositions>(image);
    RegisterClass<SetGraphicColor>(image);
}
} // namespace Tarnwell
