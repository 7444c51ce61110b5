/*
 * Registers the second half of the start-up area on an image that it receives as its only
 * argument. RegisterGameStartupClasses calls it as its final step, which makes its 46
 * registrations numbers 41 to 86 of that sequence. The body is a plain run of template calls
 * without branches, so each normal pass registers the same set in the same order. It keeps no
 * record of earlier passes: a second call on one image would issue all 46 registrations again.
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
#include "Game/Online/NativePluginEventReceiver.h"
#include "Game/Online/MonoHttpsWorkaround.h"

namespace Game
{
// The start-up area's second part, registered in its place: game services, results, the start-up component, analytics
// and the profile.
void RegisterGameStartupServicesClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    // When entered from RegisterGameStartupClasses, this is the 41st registration on the image,
    // directly after Levels::AdProviderSetup. The function itself does not check that the first
    // half has run.
    Mirel::ScriptRuntime::RegisterClass<Online::LudovaneAchievement>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::LudovaneLeaderboard>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::LudovaneAchievementState>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::LudovaneCallbacks>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::LudovaneBackendInfo>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::LudovaneBackend>(image);
    // No preprocessor condition surrounds the Game Center types, so each build that compiles this
    // function needs their declarations, whatever its target platform. A platform guard added in
    // their header alone would break the compile here.
    Mirel::ScriptRuntime::RegisterClass<Online::GameCenterAchievement>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::GameCenterAchievementMetadata>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::GameCenterBinding>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::GameCenterManager>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::LudovaneTickingBackend>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::LudovaneGameCenterBackend>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::JournalGameServicesBackend>(image);
    // The simulated, inert, unavailable and offline back ends are registered together with the
    // Game Center one. Registration makes each type known to the runtime and picks none of them,
    // so a change to which back end is used does not belong in this list.
    Mirel::ScriptRuntime::RegisterClass<Online::LudovaneSimulatedBackend>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::LudovaneInertBackend>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::LudovaneUnavailableBackend>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::OfflineLudovaneBackend>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::LeaderboardScore>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::Ludovane>(image);
    Mirel::ScriptRuntime::RegisterClass<Levels::GameServicesBinding>(image);
    // From here the qualifier is Levels::, although the include named after LevelResultProcessor
    // lies under Game/Progress and the one named after PlayerStatistics under Game/Persistence.
    // The namespace in the template argument has to match the declaration, not the path.
    Mirel::ScriptRuntime::RegisterClass<Levels::ResultRecord>(image);
    Mirel::ScriptRuntime::RegisterClass<Levels::LevelResultProcessor>(image);
    Mirel::ScriptRuntime::RegisterClass<Levels::ResultSourceBehaviour>(image);
    Mirel::ScriptRuntime::RegisterClass<UI::SideSceneView>(image);
    Mirel::ScriptRuntime::RegisterClass<UI::SideSceneDialog>(image);
    Mirel::ScriptRuntime::RegisterClass<UI::SideScenePanel>(image);
    // Has no nested qualifier, unlike the UI:: line above and the Levels:: line below, because
    // lookup begins in Game. Its turn comes immediately before Levels::GameStartup, which is
    // number 68 of the 86 start-up registrations.
    Mirel::ScriptRuntime::RegisterClass<IStartupInfo>(image);
    Mirel::ScriptRuntime::RegisterClass<Levels::GameStartup>(image);
    Mirel::ScriptRuntime::RegisterClass<Levels::PlayerStatistics>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::AnalyticsEventReporter>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::AnalyticsPlatform>(image);
    // The session back end, its native and package variants and the providers that follow are
    // separate types to the runtime. Naming one does not name another in these calls, so a new
    // variant needs a line of its own even where it shares a header with these.
    Mirel::ScriptRuntime::RegisterClass<Online::AnalyticsSessionBackend>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::NativeAnalyticsSession>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::PackageAnalyticsSession>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::AnalyticsProviderInfo>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::AnalyticsWrapper>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::SessionAnalyticsProvider>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::QueueAnalyticsProvider>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::PluginCodedResult>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::PluginTripleResult>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::NativePluginEventReceiver>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::MonoHttpsWorkaround>(image);
    // The Persistence types of the start-up area are split over both halves: LocalFileStore and
    // TextLoader are registrations 1 and 2, while the three profile types are 83 to 85. Someone
    // changing the set of saved-data types has to look at both functions.
    Mirel::ScriptRuntime::RegisterClass<Persistence::ProfileSerializer>(image);
    Mirel::ScriptRuntime::RegisterClass<Persistence::ProfileStore>(image);
    Mirel::ScriptRuntime::RegisterClass<Persistence::PlayerProfile>(image);
    // This type is reached through a different namespace from the other advertisement types,
    // although the include with its name sits under Game/Online/Ads. Writing Online:: here would
    // name another type or fail to compile. It is the last of the 86, after which control returns
    // through RegisterGameStartupClasses.
    Mirel::ScriptRuntime::RegisterClass<Tarnwell::AdResultReceiver>(image);
}
} // namespace Game
