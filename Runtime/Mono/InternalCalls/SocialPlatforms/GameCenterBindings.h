#pragma once

// The internal calls of the script social platform (MirelEngine.SocialPlatforms.GameCenter):
// "GameCenterPlatform::Internal_..." (sign-in, the local player's name, id, age flag and photo,
// friends, players by id, achievement descriptions, achievements, progress, reset, the completion
// banner, scores, the views) and "GcLeaderboard::Internal_LoadScores", "::Internal_LoadScoresWithUsers",
// "::Loading", "::Dispose" (a script leaderboard's own query). They start the engine's social
// bridge (Runtime/Network/GameCenterBridge.h), whose answers come back through the script
// receiver (Runtime/Mono/Subsystems/GameCenterScriptReceiver.h). Main thread.
void RegisterGameCenterBindings();
