#pragma once

#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/Managers/GameManager.h"
#include "Runtime/Serialize/PPtr.h"
#include "Runtime/Serialize/TransferBase.h"
#include "Runtime/Utilities/GUID.h"

#include <map>

// The legacy networking's global manager, as far as it is stored: its log level, how often it
// sends state, and the prefabs that remote instantiation names by GUID, with the reverse table
// built after loading. Lives in global manager slot 13 and is owned by the object system like every
// manager. Main thread.
class NetworkManager : public GlobalGameManager
{
    MIREL_DECLARE_OBJECT_CLASS(NetworkManager, GlobalGameManager, 149)

public:
    // GUIDs in the order of their four words, each compared unsigned.
    struct GUIDLess
    {
        bool operator()(const GUID& a, const GUID& b) const
        {
            for (int i = 0; i < 4; ++i)
            {
                if (a.data[i] != b.data[i])
                    return a.data[i] < b.data[i];
            }
            return false;
        }
    };
    using AssetToPrefab = std::map<GUID, PPtr<GameObject>, GUIDLess>;
    using PrefabToAsset = std::map<InstanceID, GUID>;

    static constexpr float kDefaultSendRate = 15.0f;

    explicit NetworkManager(MemoryLabel label) : GlobalGameManager(label) {}

    void ResetToDefaults() override;
    void InitializeAfterLoad(int awakeMode) override;

    int GetDebugLevel() const { return m_DebugLevel; }
    void SetDebugLevel(int level) { m_DebugLevel = level; }
    float GetSendRate() const { return m_Sendrate; }
    void SetSendRate(float rate) { m_Sendrate = rate; }
    const AssetToPrefab& GetAssetToPrefab() const { return m_AssetToPrefab; }
    AssetToPrefab& GetAssetToPrefab() { return m_AssetToPrefab; }
    const PrefabToAsset& GetPrefabToAsset() const { return m_PrefabToAsset; }

private:
    int m_DebugLevel = 0;
    float m_Sendrate = kDefaultSendRate;
    AssetToPrefab m_AssetToPrefab;
    PrefabToAsset m_PrefabToAsset;
};
