#pragma once

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Core/Threads/Mutex.h"

#include <cstdint>

// The handler that engine services ask for the device's advertising identifier, and its listeners.

class RuntimeCallbackRegistry;
class WWW;

// Receives the device's advertising identifier, whether advertising tracking is enabled, and an
// error text (empty when the identifier was read).
class IAdsIdListener
{
public:
    virtual void OnAdsIdReceived(const core::string& advertisingId, bool trackingEnabled,
                                 const core::string& errorText) = 0;

protected:
    ~IAdsIdListener() = default;
};

// The one handler that engine services ask for the advertising identifier. Every request reads it
// from the shell again and notifies every waiting listener at once, in the order of their
// requests. Any thread; listeners run on the requesting thread, outside the handler's lock, so a
// listener may request again (it is then notified again, for that request).
class AdsIdHandler
{
public:
    AdsIdHandler() = default;
    AdsIdHandler(const AdsIdHandler&) = delete;
    AdsIdHandler& operator=(const AdsIdHandler&) = delete;

    // Appends the listener, reads the identifier and notifies; true.
    bool Request(IAdsIdListener* listener);
    // The identifier and the tracking flag from the shell; no identifier is an error.
    void Read();
    // Each waiting listener once with what was read, the list emptied first.
    void Notify();

private:
    core::string m_AdvertisingId;
    bool m_TrackingEnabled = false;
    core::string m_ErrorText;
    dynamic_array<IAdsIdListener*> m_PendingListeners{kMemDefault};
    Mutex m_Mutex;
};

// The process's handler, made in the runtime initialize pass and destroyed at clean-up.
AdsIdHandler& GetAdsIdHandler();

// The engine's hardware-information reporter: the advertising identifier's only listener. Its
// report (the hardware survey and usage reports) starts through the report hook once an
// identifier arrives.
class HardwareInfoReporter final : public IAdsIdListener
{
public:
    // The least time between two usage reports, from one pause or resume to the next.
    static constexpr double kUsageReportInterval = 1800.0;

    // At the graphics start-up: registers the pause callback (once), and sends the survey when
    // the player runs interactively, "submitAnalytics" is on and "StatsDone" is not yet set (it
    // is set before anything is sent). Main thread (HardwareSurvey.h tells what it reads).
    void Start();
    // At the player's shut-down: releases both requests and removes the pause callback.
    void Shutdown();
    // The pause callback: a resume at least kUsageReportInterval after the previous pause or
    // resume sends a usage report (the first one at once); nothing with "submitAnalytics" off.
    static void OnPauseChanged(bool paused);
    void SendUpdateReport();
    bool IsRegistered() const { return m_Registered; }

    void OnAdsIdReceived(const core::string& advertisingId, bool trackingEnabled,
                         const core::string& errorText) override;

    const core::string& GetAdvertisingId() const { return m_AdvertisingId; }
    int32_t GetTrackingEnabled() const { return m_TrackingEnabled; }
    WWW* GetSurveyRequest() const { return m_SurveyRequest; }
    WWW* GetUpdateRequest() const { return m_UpdateRequest; }
    // The clean-up pass: the identifier's text goes with the memory manager's last labels.
    void FreeProcessText() { m_AdvertisingId = core::string(); }

private:
    WWW* m_SurveyRequest = nullptr;
    WWW* m_UpdateRequest = nullptr;
    core::string m_AdvertisingId;
    int32_t m_TrackingEnabled = 0;
    bool m_Registered = false;
};

// The one reporter, alive for the whole process.
HardwareInfoReporter& GetHardwareInfoReporter();

// The report's start, installed by the report's own code (none: the reporter only keeps the
// identifier). Called on the thread the identifier arrives on.
using HardwareInfoReportStart = void (*)(HardwareInfoReporter& reporter);
void SetHardwareInfoReportStart(HardwareInfoReportStart start);

// The handler's runtime static and the reporter's clean-up pair.
void RegisterAdsIdModule(RuntimeCallbackRegistry& registry);
