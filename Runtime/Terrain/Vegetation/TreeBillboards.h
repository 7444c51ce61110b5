#pragma once

// Distant trees as billboards: a binary tree of leaves of trees, a leaf wholly beyond the mesh
// distance drawn as one "tree billboard" mesh whose quads are ordered back to front by the
// camera's cell, nearer billboards collected one by one; and the quads themselves, at most 16,383
// trees to a mesh so every 16-bit index fits.

#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Terrain/Vegetation/KeptObject.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class Mesh;
class TreeDatabase;
struct Plane;

// Leaves hold at most this many trees unless they stand on one spot.
constexpr int32_t kTreesPerBillboardLeaf = 500;
// Four vertices a tree: the most trees whose indices all fit 16 bits.
constexpr int32_t kMaxTreesPerBillboardMesh = 16383;

// One node of the billboard tree; a node owns its children and its meshes. Main thread.
struct TreeBillboardNode
{
    TreeBillboardNode() = default;
    TreeBillboardNode(const TreeBillboardNode&) = delete;
    TreeBillboardNode& operator=(const TreeBillboardNode&) = delete;
    ~TreeBillboardNode();
    void DestroyMeshes();

    TreeDatabase* database = nullptr;
    // Instance indices; empty on inner nodes.
    std::vector<int32_t> trees;
    Vector3f boundsMin = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f boundsMax = Vector3f(0.0f, 0.0f, 0.0f);
    // The leaf's billboard meshes, a chunk of at most kMaxTreesPerBillboardMesh trees each.
    std::vector<KeptObject<Mesh>> meshes;
    // The cell whose back-to-front order the meshes hold; -1 after they are rebuilt.
    int32_t sortCell = 0;
    int32_t cameraCell = 0;
    // 0 no mesh, 1 drawn this frame, -1 drawn last frame (released unless drawn again).
    int32_t useState = 0;
    // A point p is on the positive (left) side when splitDistance + splitNormal . p > 0.
    Vector3f splitNormal = Vector3f(0.0f, 0.0f, 0.0f);
    float splitDistance = 0.0f;
    TreeBillboardNode* left = nullptr;
    TreeBillboardNode* right = nullptr;
};

// Where the trees stand and what the quads show.
struct TreeBillboardSetting
{
    Vector3f position;
    Vector3f size;
    // The atlas rectangle of each prototype record.
    const std::vector<Rectf>* rects = nullptr;
    bool linear = false;
};

// The trees whose prototype is usable, split into leaves of at most leafLimit; null for none.
TreeBillboardNode* BuildBillboardTree(TreeDatabase& database, const Vector3f& position, const Vector3f& size,
                                      int32_t leafLimit);

// Four vertices per tree (position, colour, uv0, uv1) in list order and the bounds; with indices
// the quads in list order become sub-mesh 0. At most kMaxTreesPerBillboardMesh trees.
void BuildBillboardMesh(Mesh& mesh, const TreeDatabase& database, const TreeBillboardSetting& setting,
                        const int32_t* trees, size_t count, bool withIndices);
// The meshes of a list of trees of any length, one per chunk, reusing and trimming those given.
void BuildBillboardMeshes(std::vector<KeptObject<Mesh>>& meshes, const TreeDatabase& database,
                          const TreeBillboardSetting& setting, const int32_t* trees, size_t count, bool dynamic);

// One traversal's inputs and outputs.
struct TreeBillboardCull
{
    const Plane* planes = nullptr;
    Vector3f camera = Vector3f(0.0f, 0.0f, 0.0f);
    float meshDistanceSqr = 0.0f;
    float treeDistanceSqr = 0.0f;
    std::vector<TreeBillboardNode*>* visibleNodes = nullptr;
    std::vector<int32_t>* individual = nullptr;
    std::vector<int32_t>* meshTrees = nullptr;
};

// Far leaves join visibleNodes with their meshes built and sorted for the camera's cell; trees of
// nearer leaves within the tree distance become individual billboards or mesh candidates, each
// tree's squared horizontal distance written into its instance.
void CullBillboardTree(TreeBillboardNode* node, TreeBillboardCull& cull, const TreeBillboardSetting& setting);
