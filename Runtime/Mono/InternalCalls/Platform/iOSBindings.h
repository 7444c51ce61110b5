#pragma once

// The internal calls of the phone's services for scripts ("MirelEngine.iOS.*"): the device's
// generation and the backup-exclusion flag of files, the releases of the banner and interstitial
// advertisement objects, and local and remote notifications with their presentation.
//
// LocalNotification and RemoteNotification are pointer-holder classes: the first field holds a
// LocalNotificationHandle (made by "InitWrapper", freed by "Destroy") or a RemoteNotificationRecord
// (made with MIREL_NEW under kMemDefault by whoever creates the managed notification, freed by
// "Destroy"). Every call on a notification whose holder is null, never made or already destroyed,
// raises NullReferenceException "GetRef"; the two Destroy calls do nothing then. Fire dates cross
// as seconds since 1 January 2001 (UTC). Main thread.
void RegisteriOSBindings();

// The advertisement objects live in the shell, above this layer; the player fills these at
// start-up. Until it does (and in processes without a shell) releasing does nothing.
struct iOSAdvertServices
{
    void (*destroyBanner)(void* banner) = nullptr;
    void (*destroyInterstitial)(void* interstitial) = nullptr;
};
void SetiOSAdvertServices(const iOSAdvertServices& services);
