#include "Runtime/Network/NetworkManager.h"

#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Serialize/TransferOptions.h"

#include <utility>

template <class TransferFunction>
void NetworkManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_DebugLevel);
    TRANSFER(m_Sendrate);
    if constexpr (TransferFunction::IsReading())
    {
        // Read as stored, equal GUIDs included, so that the first of them stays: a plain map read
        // would keep the last. Starting from the current entries keeps them when the field is
        // absent from a stored layout.
        std::multimap<GUID, PPtr<GameObject>, GUIDLess> stored(m_AssetToPrefab.begin(), m_AssetToPrefab.end());
        transfer.Transfer(stored, "m_AssetToPrefab", kAcceptAnyTypeNameMetaFlag);
        m_AssetToPrefab.clear();
        for (auto& entry : stored)
            m_AssetToPrefab.emplace(entry.first, entry.second);
    }
    else
    {
        TRANSFER_WITH_FLAGS(m_AssetToPrefab, kAcceptAnyTypeNameMetaFlag);
    }
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(NetworkManager)

void NetworkManager::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_DebugLevel = 0;
    m_Sendrate = kDefaultSendRate;
    m_AssetToPrefab.clear();
}

void NetworkManager::InitializeAfterLoad(int awakeMode)
{
    Super::InitializeAfterLoad(awakeMode);
    m_PrefabToAsset.clear();
    for (const auto& [guid, prefab] : m_AssetToPrefab)
        m_PrefabToAsset[prefab.GetInstanceID()] = guid;
}
