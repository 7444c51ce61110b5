#include "Runtime/Terrain/TreeDatabase.h"

#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/MemoryLabel.h"
#include "Runtime/Math/ColorUtility.h"
#include "Runtime/Math/MathTransfers.h"
#include "Runtime/Serialize/TransferKinds.h"
#include "Runtime/Terrain/TerrainData.h"

#include <algorithm>
#include <cstdio>
#include <set>

TreeDatabase::TreeDatabase(TerrainData* owner) : m_Owner(owner), m_Instances(kMemTerrain), m_Prototypes(kMemTerrain)
{
}

void TreeDatabase::ValidateTrees()
{
    const int32_t prototypes = int32_t(m_Prototypes.size());
    std::set<int32_t> removed;
    size_t kept = 0;
    for (size_t i = 0; i < m_Instances.size(); ++i)
    {
        TreeInstance& tree = m_Instances[i];
        tree.position.x = std::clamp(tree.position.x, 0.0f, 1.0f);
        tree.position.y = std::clamp(tree.position.y, 0.0f, 1.0f);
        tree.position.z = std::clamp(tree.position.z, 0.0f, 1.0f);
        if (tree.index < 0 || tree.index >= prototypes)
        {
            if (tree.index >= 0)
                removed.insert(tree.index);
            continue;
        }
        m_Instances[kept++] = tree;
    }
    m_Instances.resize(kept);
    for (const int32_t index : removed)
    {
        char message[64];
        std::snprintf(message, sizeof(message), "Tree removed: invalid prototype %d", int(index));
        LogMessage(message, 0, __FILE__, __LINE__, kLogError, m_Owner != nullptr ? m_Owner->GetInstanceID() : 0, 0, 0);
    }
}

template <class TransferFunction>
void TreeInstance::Transfer(TransferFunction& transfer)
{
    TRANSFER(position);
    TRANSFER(widthScale);
    TRANSFER(heightScale);
    TRANSFER(rotation);
    TRANSFER(color);
    TRANSFER(lightmapColor);
    TRANSFER(index);
}
MIREL_INSTANTIATE_TRANSFERS(TreeInstance)

template <class TransferFunction>
void TreePrototype::Transfer(TransferFunction& transfer)
{
    TRANSFER(prefab);
    TRANSFER(bendFactor);
}
MIREL_INSTANTIATE_TRANSFERS(TreePrototype)
