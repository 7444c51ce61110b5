/*
 * Reads the device's advertising identifier from the host on request and passes it to waiting
 * listeners. A request queues its listener and refreshes the stored values under one lock, then
 * delivers copies of them with the lock released. The hardware reporter is one such listener: it
 * keeps the first non-empty identifier and starts its report through an installable hook.
 */
#include "Runtime/Player/AdsIdHandler.h"

#include "Runtime/Core/Initialization/RuntimeStatic.h"

#include "Platform/Host/Device/DeviceInfo.h"

#include <atomic>
#include <utility>

namespace
{
RuntimeStatic<AdsIdHandler> s_AdsIdHandler(kMemManager, "Player", "AdsIdHandler", kRuntimeStaticCreateOnInitialize);

HardwareInfoReporter s_HardwareInfoReporter;
// Atomic because the hook may be installed on one thread while an identifier arrives on another.
std::atomic<HardwareInfoReportStart> s_ReportStart{nullptr};

void FreeReporterText(void*)
{
    s_HardwareInfoReporter.FreeProcessText();
}

constexpr const char* kNoIdentifierText = "no advertising identifier";
} // namespace

bool AdsIdHandler::Request(IAdsIdListener* listener)
{
    {
        Mutex::AutoLock lock(m_Mutex);
        m_PendingListeners.push_back(listener);
        Read();
    }
    Notify();
    return true;
}

void AdsIdHandler::Read()
{
    // Request already holds this mutex when it calls here, so the lock must stay recursive.
    Mutex::AutoLock lock(m_Mutex);
    const char* identifier = Mirel::Host::GetAdvertisingIdentifier();
    m_AdvertisingId = identifier != nullptr ? identifier : "";
    m_TrackingEnabled = Mirel::Host::IsAdvertisingTrackingEnabled();
    // Only a null identifier counts as an error; an empty string from the host is delivered with
    // no error text.
    m_ErrorText = identifier != nullptr ? "" : kNoIdentifierText;
}

void AdsIdHandler::Notify()
{
    // The listeners are taken out and called after the lock: the lock is recursive, so a listener
    // that requests again would otherwise grow the list under the walk.
    dynamic_array<IAdsIdListener*> listeners(kMemDefault);
    core::string advertisingId;
    core::string errorText;
    bool trackingEnabled;
    {
        Mutex::AutoLock lock(m_Mutex);
        std::swap(listeners, m_PendingListeners);
        advertisingId = m_AdvertisingId;
        errorText = m_ErrorText;
        trackingEnabled = m_TrackingEnabled;
    }
    for (IAdsIdListener* listener : listeners)
        listener->OnAdsIdReceived(advertisingId, trackingEnabled, errorText);
}

AdsIdHandler& GetAdsIdHandler()
{
    return *s_AdsIdHandler;
}

void HardwareInfoReporter::OnAdsIdReceived(const core::string& advertisingId, bool trackingEnabled,
                                           const core::string& errorText)
{
    if (!errorText.empty())
        return;
    // A second identifier neither replaces the first nor starts the report again, but its tracking
    // flag is still taken below.
    if (m_AdvertisingId.empty())
    {
        m_AdvertisingId = advertisingId;
        if (const HardwareInfoReportStart start = s_ReportStart.load())
            start(*this);
    }
    m_TrackingEnabled = trackingEnabled ? 1 : 0;
}

HardwareInfoReporter& GetHardwareInfoReporter()
{
    return s_HardwareInfoReporter;
}

void SetHardwareInfoReportStart(HardwareInfoReportStart start)
{
    s_ReportStart.store(start);
}

void RegisterAdsIdModule(RuntimeCallbackRegistry& registry)
{
    s_AdsIdHandler.Register(registry, 0);
    // No initialize callback is needed, as the reporter is a plain static; only its string has to
    // be released at clean-up.
    registry.Register(nullptr, &FreeReporterText, 0, nullptr);
}
