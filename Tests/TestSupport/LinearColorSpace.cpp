/*
 * Switches the process to a linear project and back by swapping the global player settings and one
 * graphics capability. Use undoes an earlier installation first, then reads a StoredColorSpace
 * into fresh settings, installs them and checks the active colour space.
 */
#include "Tests/TestSupport/LinearColorSpace.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Misc/ColorSpace.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Tests/Runtime/Serialize/ObjectTransferTesting.h"

#include <gtest/gtest.h>

template <class TransferFunction>
void StoredColorSpace::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(8);
    transfer.Transfer(colorSpace, "m_ActiveColorSpace");
}
MIREL_IMPLEMENT_OBJECT_TRANSFERS(StoredColorSpace)

void LinearColorSpace::Use(bool linear)
{
    if (m_Settings != nullptr)
    {
        // The slot is emptied first, so the manager table does not point at a destroyed object.
        SetGlobalManager(kManagerPlayerSettings, nullptr);
        DestroySingleObject(m_Settings);
        m_Settings = nullptr;
        GetGraphicsCaps().supportsStoredColorSpace = m_CapsBefore;
        // The cached answer follows the settings again.
        GetActiveColorSpace();
    }
    if (!linear)
        return;
    // Saved after the undo above: a second Use(true) keeps the device's own value, not the true
    // set by the first.
    m_CapsBefore = GetGraphicsCaps().supportsStoredColorSpace;
    m_Settings = static_cast<PlayerSettings*>(
        ProduceObject(PlayerSettings::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(m_Settings, nullptr);
    StoredColorSpace stored(kMemDefault);
    ObjectTransferTesting::Read(*m_Settings, stored, sizeof(stored), true);
    SetGlobalManager(kManagerPlayerSettings, m_Settings);
    GetGraphicsCaps().supportsStoredColorSpace = true;
    ASSERT_EQ(GetActiveColorSpace(), 1);
}
