#pragma once

#include <cstdint>

// The terrain module's interface for the scripting bridge: terrain data, heightmap sizes and heights.

class Object;

// What the scripting bridge asks of the terrain module through its slot (GetTerrainModule): a
// terrain component's height-field asset, and the asset's heightmap size, world size and heights.
// The objects are the module's terrain (class 218) and terrain data (class 156); any other object
// answers as none (null, zero sizes, nothing read or written). Heights are rows along the
// heightmap's y axis of width samples along x, as the heightmap stores them. The rectangle of a
// read or write must lie inside the heightmap (the caller checks; the module refuses one outside
// and changes nothing). Main thread.
class ITerrain
{
public:
    // The terrain's data, or null.
    virtual Object* GetTerrainData(const Object& terrain) const = 0;
    virtual int32_t GetHeightmapWidth(const Object& terrainData) const = 0;
    virtual int32_t GetHeightmapHeight(const Object& terrainData) const = 0;
    // The world size (x, y, z).
    virtual void GetSize(const Object& terrainData, float size[3]) const = 0;
    // height rows of width heights each into out; false (nothing read) outside the heightmap.
    virtual bool GetHeights(const Object& terrainData, int32_t xBase, int32_t yBase, int32_t width, int32_t height,
                            float* out) const = 0;
    // The heights written over the rectangle and the terrain told; false (nothing written) outside
    // the heightmap.
    virtual bool SetHeights(Object& terrainData, int32_t xBase, int32_t yBase, int32_t width, int32_t height,
                            const float* heights) = 0;

protected:
    ~ITerrain() = default;
};
