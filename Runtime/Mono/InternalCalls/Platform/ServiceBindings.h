#pragma once

// The internal calls of the service stand-ins (Platform/Services): the scripts' only road to them.
// - "Mirel.Services.PluginRelaySender::Send" (entry name, text) sends the text to the plugin event
//   relay's entry a frame later and answers true, or refuses a name that is not one of the relay's
//   entries, or a missing name or text, with false.
// - "Mirel.Services.VideoCapture::StartCapture" and "::StopCapture" (no arguments): the capture
//   stand-in, which answers the relay's run-started and run-ended entries a frame later.
// - "Mirel.Services.VideoSharing::IsSupported", "::IsRecordingSupported" (bool answers),
//   "::ExcludeSingleCore" (bool), "::StartRecording", "::StopRecording", "::PauseRecording",
//   "::ResumeRecording", "::ShowSharing", "::MergeMetadata" (entry count): the recording and
//   sharing service's stand-in, journalled.
// - "Mirel.Services.AnalyticsSink::Initialize", "::ReportNote", "::ReportError", "::ReportEvent",
//   "::ReportEventWithParameters" (name, keys, values: string arrays of one length, else
//   ArgumentException), "::ReportAmountPurchase", "::ReportProductPurchase",
//   "::ReportItemPurchase", "::ReportCount": the analytics sinks' journal, one line per report,
//   receipts redacted.
// - "Mirel.Services.AnalyticsBinding::StartSession" (key, redacted), "::LogEvent" (name, keys,
//   values, timed), "::EndTimedEvent" (name): the analytics SDK's binding; "Mirel.Services.
//   AnalyticsPackage::Configure" (flag, session time-out), "::Initialize" (two credential parts,
//   redacted, and a build text), "::DesignEvent", "::ErrorEvent" (severity, text), "::PurchaseEvent"
//   (item, currency, amount, cart): the analytics package; all of them lines of the analytics
//   sinks' journal.
// - "Mirel.Services.NativeAnalytics::InstallExceptionHandler", "::SetCrashReporting",
//   "::ReportError" (id, message, info), "::GetAdvertisingId", "::Log": the native analytics helper
//   (Platform/Services/NativeAnalytics.h).
// - "Mirel.Services.Advertising::Start", "::SwitchOff", "::SetSuppressed" (provider, flag),
//   "::Refresh" (provider), "Mirel.Services.PushNotifications::SetDisabled" (flag) and
//   "::SetValue" (name, value: the value redacted), and "Mirel.Services.GameServices::SetImplementation" (name): the online stand-ins'
//   journal lines; null texts are journalled as empty ones.
// - "Mirel.Services.GameCenter::Authenticate" (flag), "::IsAuthenticated", "::ReportScore" (score,
//   context, leaderboard), "::ReportAchievement" (id, percent), "::LoadAchievements",
//   "::LoadDescriptions", "::ResetAchievements": the native half of the game's achievements
//   binding (GameCenterStandIn.h); "Mirel.Services.Social::ShowAchievementsUI" and
//   "::ShowLeaderboardUI": the engine's social views, a journal line each.
// - "Mirel.Services.Store::Journal" (back end, operation, product) and "::JournalSecret" (the same
//   and a secret, redacted): the in-app store back ends' journal lines.
// - "Mirel.Services.SocialNetwork::Initialize" (call, app id, client token), "::LogIn" (call,
//   permission), "::LogOut", "::GraphRequest" (call, path, method, caption field, caption, image
//   field, file name, byte count), "::AppRequest" (call, message), "::FeedShare" (call, link, link name, caption,
//   description, picture): the social network's SDK (SocialNetworkStandIn.h).
// Main thread.
void RegisterServiceBindings();
