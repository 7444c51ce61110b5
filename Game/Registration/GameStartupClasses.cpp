/*
 * Hands the start-up area's script-visible C++ types to the script runtime by naming each one as a
 * template argument in a call on a given assembly image. Control runs straight down with no branch
 * or loop, then passes to RegisterGameStartupServicesClasses with the same image pointer, so one
 * call here covers both halves of the area. That comes to 40 class registrations here and 46 in
 * the second half, 86 in all. The image is the only state the calls share, and nothing is returned
 * to the caller.
 */
#include "Game/Registration/GameClassAreas.h"

#include "Game/Levels/Startup/AdProviderSetup.h"
#include "Game/Levels/Startup/GameServicesBinding.h"
#include "Game/Levels/Startup/GameStartup.h"
#include "Game/Persistence/PlayerStatistics.h"
#include "Game/Online/Ads/AdProviders.h"
#include "Game/Store/BannerShowCounter.h"
#include "Game/Online/Ads/AdReward.h"
#include "Game/Online/Ads/AdScheduler.h"
#include "Game/Online/AnalyticsEventReporter.h"
#include "Game/Online/AnalyticsProviders.h"
#include "Game/Online/GameServices/LeaderboardScore.h"
#include "Game/Progress/LevelResultProcessor.h"
#include "Game/Online/GameServices/Ludovane.h"
#include "Game/Online/GameServices/LudovaneBackends.h"
#include "Game/Online/GameServices/OfflineLudovaneBackend.h"
#include "Game/Online/PushEventLogger.h"
#include "Game/Online/PushNotificationFacade.h"
#include "Game/Online/PushNotificationSettings.h"
#include "Game/Online/StartupInfo.h"
#include "Game/Online/Ads/AdResultReceiver.h"
#include "Game/Persistence/LocalFileStore.h"
#include "Game/Persistence/PlayerProfile.h"
#include "Game/Persistence/ProfileSerializer.h"
#include "Game/Persistence/ProfileStore.h"
#include "Game/Presentation/BackgroundSetup.h"
#include "Game/Store/InAppStore.h"
#include "Game/UI/SideScene.h"
#include "Game/Utilities/ReleaseConfiguration.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Game/Framework/Components/GameStateFlags.h"
#include "Game/Persistence/PrefsValue.h"

namespace Game
{
// The image pointer is neither tested nor dereferenced here; it goes unchanged into each call, so
// the caller must supply the image these types belong to. The function returns void, so a caller
// learns of no failure through a result. If a registration throws, the exception passes straight
// out: the types above it have been handed over, and those below it, including the whole services
// half, have not.
void RegisterGameStartupClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    // Local save files and the player profile.
    Mirel::ScriptRuntime::RegisterClass<Persistence::LocalFileStore>(image);
    // An include alone registers nothing; a type reaches the image only through a line like this
    // one. Removing such a line still compiles, so the compiler gives no hint that a type has
    // dropped out of the list.
    Mirel::ScriptRuntime::RegisterClass<Persistence::TextLoader>(image);
    // Game start-up: what the start-up component's fields and routines name, then the advertisement
    // providers, the scheduler and the game's scheduler, the game-services binding, the store's purchase event
    // and the release configuration's marker.
    Mirel::ScriptRuntime::RegisterClass<Presentation::BackgroundSetup>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::PushNotificationSettings>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::PushNotificationFacade>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::PushEventLogger>(image);
    // Written without a nested qualifier because name lookup in this function starts in Game. The
    // neighbouring types need Online:: since they live one namespace deeper.
    Mirel::ScriptRuntime::RegisterClass<ReleaseConfiguration>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::AdTypeConfig>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::AdProviderFeatures>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::AdProviderBehaviour>(image);
    // The provider types from here on are registered side by side, with no condition between them.
    // Which provider the game ends up using is therefore not decided by this list, and a provider
    // that a given run leaves idle still has its line.
    Mirel::ScriptRuntime::RegisterClass<Online::StandInAdProvider>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::AdSdkBinding>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::AdSdkEventReceiver>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::AdService>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::AdRequest>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::RetryBudget>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::QueuedAdProvider>(image);
    // The order is not alphabetical: QueuedAdProvider goes to the runtime just before IAdProvider,
    // and NullAdProvider just after it. Moving a line changes the sequence in which the runtime
    // receives the types, so a reordering is a change in behaviour and not just in layout.
    Mirel::ScriptRuntime::RegisterClass<Online::IAdProvider>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::NullAdProvider>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::NullAdListener>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::AdError>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::AdProviderFacade>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::FacadeAdNetworkHost>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::AdComponentMarker>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::FacadeAdProvider>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::SecondaryAdBinding>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::SecondaryAdProvider>(image);
    // The qualifier follows the C++ namespace and not the folder: the include that carries this
    // name sits under Game/Store, yet the type is Online::BannerShowCounter.
    Mirel::ScriptRuntime::RegisterClass<Online::BannerShowCounter>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::BannerShowRequest>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::NetworkAdProvider>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::MediationAdProvider>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::AlternateMediationAdProvider>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::VideoAdProvider>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::PromotionAdProvider>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::AdProviderSettings>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::AdReward>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::AdRegistration>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::AdInfoRecord>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::AdScheduler>(image);
    Mirel::ScriptRuntime::RegisterClass<Levels::AdProviderSetup>(image);
    // Passes the same image on, as the last step, so the services types come after the 40 above.
    // GameServicesBinding and the GameStartup component are registered through this call; without
    // it they and the other types of that half would be absent, while this function would still
    // compile and return normally.
    RegisterGameStartupServicesClasses(image);
}
} // namespace Game
