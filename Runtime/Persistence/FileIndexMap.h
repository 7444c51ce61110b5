#pragma once

#include <cstdint>
#include <utility>
#include <vector>

// Sorted (key, value) pairs searched by binary search: the per-file reference maps are small and
// read on every object reference, so a flat array beats a tree.
class FileIndexMap
{
public:
    // False when the key is absent.
    bool Find(int32_t key, int32_t& value) const;
    void Set(int32_t key, int32_t value);
    void Clear() { m_Pairs.clear(); }
    bool Empty() const { return m_Pairs.empty(); }

private:
    std::vector<std::pair<int32_t, int32_t>> m_Pairs;
};
