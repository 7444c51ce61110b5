#pragma once

#include <cstdint>

// The internal calls of the application ("MirelEngine.Application::..."): quitting, the play and
// platform facts, running in the background, the data folders and URL, external calls, the
// engine version, opening URLs, the target frame rate, the system language, the network's
// reachability and the switch of the log forwarder, which hands every logged message to the
// managed log callback.
void RegisterApplicationBindings();

// The player's own services, above this layer: the player fills them at start-up. Until it does,
// running in the background is only stored and the target frame rate is kept here.
struct ApplicationPlayerServices
{
    // Stores the setting; turning it on resumes a paused player.
    void (*setRunInBackground)(bool run) = nullptr;
    int32_t (*getTargetFrameRate)() = nullptr;
    // Stores the rate and tells the frame driver.
    void (*setTargetFrameRate)(int32_t rate) = nullptr;
    // The platform's number as scripts read it; the phone's (8) when unset.
    int32_t (*getPlatform)() = nullptr;
};
void SetApplicationPlayerServices(const ApplicationPlayerServices& services);
