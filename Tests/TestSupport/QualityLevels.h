#pragma once

#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Misc/QualitySettings.h"

// The built-in quality levels in the quality settings' slot, which a building controller's start-up
// reads: installed by Install when the slot is empty, and taken down by Uninstall (or the
// destructor) only when this object installed them, so settings a suite brought stay as they are.
// Main thread.
class QualityLevelsInstalled
{
public:
    QualityLevelsInstalled() = default;
    QualityLevelsInstalled(const QualityLevelsInstalled&) = delete;
    QualityLevelsInstalled& operator=(const QualityLevelsInstalled&) = delete;
    ~QualityLevelsInstalled() { Uninstall(); }

    void Install()
    {
        if (m_Settings != nullptr || GetQualitySettingsIfLoaded() != nullptr)
            return;
        m_Settings = static_cast<QualitySettings*>(
            ProduceObject(QualitySettings::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Settings->ResetToDefaults();
        SetGlobalManager(kManagerQualitySettings, m_Settings);
    }

    void Uninstall()
    {
        if (m_Settings == nullptr)
            return;
        SetGlobalManager(kManagerQualitySettings, nullptr);
        DestroySingleObject(m_Settings);
        m_Settings = nullptr;
    }

    // The installed levels stay for the rest of the process: this object no longer takes them down.
    void Keep() { m_Settings = nullptr; }

private:
    QualitySettings* m_Settings = nullptr;
};
