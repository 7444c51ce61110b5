/*
 * Both methods binary-search the pairs by key, and Set inserts at the position found, which keeps
 * the order that the next search depends on.
 */
#include "Runtime/Persistence/FileIndexMap.h"

#include <algorithm>

bool FileIndexMap::Find(int32_t key, int32_t& value) const
{
    const auto it = std::lower_bound(m_Pairs.begin(), m_Pairs.end(), key,
                                     [](const std::pair<int32_t, int32_t>& pair, int32_t k) { return pair.first < k; });
    if (it == m_Pairs.end() || it->first != key)
        return false;
    value = it->second;
    return true;
}

void FileIndexMap::Set(int32_t key, int32_t value)
{
    const auto it = std::lower_bound(m_Pairs.begin(), m_Pairs.end(), key,
                                     [](const std::pair<int32_t, int32_t>& pair, int32_t k) { return pair.first < k; });
    // An equal key has its value overwritten, so keys stay unique.
    if (it != m_Pairs.end() && it->first == key)
        it->second = value;
    else
        m_Pairs.insert(it, std::make_pair(key, value));
}
