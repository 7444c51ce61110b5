/*
 * Draws far trees as quads batched into shared meshes. BuildBillboardTree collects the drawable
 * instances and Split divides them into a binary tree with world bounds and split planes.
 * CullBillboardTree then walks that tree for a camera: leaves beyond the mesh distance are handed
 * out as batches, whose meshes are made on demand and put in back-to-front order, while nearer
 * leaves have their trees listed one by one. Nodes hold indices into the instance list of the
 * database and a plain pointer to it, so the database must outlive them, and removing or
 * reordering instances calls for a new tree.
 */
#include "Runtime/Terrain/Vegetation/TreeBillboards.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Memory/MemoryLabel.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Graphics/Intersection.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Terrain/TreeDatabase.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace
{
constexpr uint32_t kHiddenRuntimeObject = 61;

// Sort direction of each camera cell (column + 3 * row band).
constexpr float kCellDirections[9][2] = {{-1, 1}, {0, 1}, {1, 1}, {-1, 0}, {0, 0}, {1, 0}, {-1, -1}, {0, -1}, {1, -1}};

Vector3f Mul(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x * b.x, a.y * b.y, a.z * b.z);
}

// Instance positions are fractions of the terrain size: x = 0.25 on a side of 200 lies 50 from the
// corner given by position.
Vector3f WorldPosition(const TreeInstance& tree, const Vector3f& position, const Vector3f& size)
{
    return position + Mul(tree.position, size);
}

// Gives null for an index outside the prototype list. The sign is tested before the cast, which
// would turn a negative index into a huge one.
const TreeDatabase::Prototype* RecordOf(const TreeDatabase& database, const TreeInstance& tree)
{
    const auto& records = database.GetRuntimePrototypes();
    return tree.index >= 0 && size_t(tree.index) < records.size() ? &records[size_t(tree.index)] : nullptr;
}

// The width scale applies to both x and z, so a tree keeps its horizontal proportions.
AABB TreeWorldBounds(const TreeDatabase::Prototype& record, const TreeInstance& tree, const Vector3f& world)
{
    const Vector3f scale(tree.widthScale, tree.heightScale, tree.widthScale);
    return AABB(world + Mul(record.centre, scale), Mul(record.extents, scale));
}

// The standard sRGB curve, linear near black: 0.5 becomes about 0.214. Values above 1 follow a
// plain 2.2 power.
float SRGBToLinear(float x)
{
    if (x <= 0.04045f)
        return x / 12.92f;
    if (x < 1.0f)
        return std::pow((x + 0.055f) / 1.055f, 2.4f);
    if (x == 1.0f)
        return 1.0f;
    return std::pow(x, 2.2f);
}

// The clamp comes before the cast, since converting an out-of-range float to an integer is
// undefined. Adding 0.5 rounds to nearest, so 0.5 gives 128.
uint8_t ToByte(float value)
{
    return uint8_t(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// Sets the node's bounds, then divides its trees between two children and recurses. The node stays
// a leaf when it has at most leafLimit trees or when no vertical plane separates them, so a leaf
// can hold more than the limit and need several meshes. Every tree in the node must have a valid
// prototype, because RecordOf is dereferenced unchecked.
void Split(TreeBillboardNode& node, const Vector3f& position, const Vector3f& size, int32_t leafLimit)
{
    const TreeDatabase& database = *node.database;
    const auto& instances = database.GetInstances();
    const float inf = std::numeric_limits<float>::infinity();
    Vector3f low(inf, inf, inf);
    Vector3f high(-inf, -inf, -inf);
    // A second box, around the tree positions alone. The plane sorts trees by position, so it has
    // to be placed from positions and not from the crowns, which may reach further on one side.
    Vector3f placedLow = low;
    Vector3f placedHigh = high;
    for (const int32_t index : node.trees)
    {
        const TreeInstance& tree = instances[size_t(index)];
        const AABB box = TreeWorldBounds(*RecordOf(database, tree), tree, WorldPosition(tree, position, size));
        low = Vector3f(std::min(low.x, box.GetMin().x), std::min(low.y, box.GetMin().y), std::min(low.z, box.GetMin().z));
        high = Vector3f(std::max(high.x, box.GetMax().x), std::max(high.y, box.GetMax().y), std::max(high.z, box.GetMax().z));
        const Vector3f& p = tree.position;
        placedLow = Vector3f(std::min(placedLow.x, p.x), std::min(placedLow.y, p.y), std::min(placedLow.z, p.z));
        placedHigh = Vector3f(std::max(placedHigh.x, p.x), std::max(placedHigh.y, p.y), std::max(placedHigh.z, p.z));
    }
    // An empty node collapses to a point, as its infinite limits would spoil later distance sums.
    node.boundsMin = node.trees.empty() ? position : low;
    node.boundsMax = node.trees.empty() ? position : high;
    if (int32_t(node.trees.size()) <= leafLimit)
        return;
    const Vector3f boxLow = Mul(placedLow, size) + position;
    const Vector3f boxHigh = Mul(placedHigh, size) + position;
    const float hx = (boxHigh.x - boxLow.x) * 0.5f;
    const float hz = (boxHigh.z - boxLow.z) * 0.5f;
    // Trees standing on one spot, or differing only in height, cannot be divided by a vertical
    // plane.
    if (hx <= 1e-6f && hz <= 1e-6f)
        return;
    node.splitNormal = hx > hz ? Vector3f(1.0f, 0.0f, 0.0f) : Vector3f(0.0f, 0.0f, 1.0f);
    const Vector3f centre = (boxLow + boxHigh) * 0.5f;
    // The plane passes through the middle of the longer horizontal side. For positions from x = 10
    // to 30 the distance is -20, so a tree at 25 gives 5 and goes to the positive side, while one
    // at exactly 20 gives 0 and goes to the negative side.
    node.splitDistance = -Dot(node.splitNormal, centre);
    std::vector<int32_t> positive;
    std::vector<int32_t> negative;
    for (const int32_t index : node.trees)
    {
        const Vector3f world = WorldPosition(instances[size_t(index)], position, size);
        (node.splitDistance + Dot(node.splitNormal, world) > 0.0f ? positive : negative).push_back(index);
    }
    // Rounding can put every tree on one side. Recursing then would pass on the same list without
    // end.
    if (positive.empty() || negative.empty())
        return;
    // Only leaves keep a tree list. Inner nodes always have both children, with the positive side
    // in left, and CullBillboardTree relies on both facts.
    node.trees.clear();
    node.trees.shrink_to_fit();
    node.left = new TreeBillboardNode();
    node.left->database = node.database;
    node.left->trees = std::move(positive);
    node.right = new TreeBillboardNode();
    node.right->database = node.database;
    node.right->trees = std::move(negative);
    Split(*node.left, position, size, leafLimit);
    Split(*node.right, position, size, leafLimit);
}

Mesh* NewBillboardMesh(bool dynamic)
{
    auto* mesh = static_cast<Mesh*>(ProduceObject(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    mesh->ResetToDefaults();
    mesh->InitializeAfterLoad(4);
    mesh->SetHideFlags(kHiddenRuntimeObject);
    mesh->SetName("tree billboard");
    if (dynamic)
        mesh->MarkDynamic();
    return mesh;
}

// Two triangles per quad that share the edge between its second and third vertices: quad 1 uses 4,
// 5, 6 and 6, 5, 7. The indices are 16-bit, so count must not exceed 16384 quads.
void SetQuadIndices(Mesh& mesh, size_t count)
{
    dynamic_array<uint16_t> indices(kMemTempAlloc);
    indices.resize_uninitialized(count * 6);
    for (size_t k = 0; k < count; ++k)
    {
        const uint16_t b = uint16_t(k * 4);
        uint16_t* quad = &indices[k * 6];
        quad[0] = b;
        quad[1] = uint16_t(b + 1);
        quad[2] = uint16_t(b + 2);
        quad[3] = uint16_t(b + 2);
        quad[4] = uint16_t(b + 1);
        quad[5] = uint16_t(b + 3);
    }
    mesh.SetTriangles(indices.data(), uint32_t(indices.size()), 0, kPrimitiveTriangles, Mesh::kSource16Bit);
}

// Squared distance in the ground plane from c to the node's box, 0 above or below it. Height is
// ignored. A box from x = 10 to 30 with the camera at 35 has centre 20 and half size 10, so that
// axis adds (15 - 10)² = 25.
float HorizontalDistanceSqr(const TreeBillboardNode& node, const Vector3f& c)
{
    float sum = 0.0f;
    const float centres[2] = {(node.boundsMin.x + node.boundsMax.x) * 0.5f, (node.boundsMin.z + node.boundsMax.z) * 0.5f};
    const float halves[2] = {(node.boundsMax.x - node.boundsMin.x) * 0.5f, (node.boundsMax.z - node.boundsMin.z) * 0.5f};
    const float camera[2] = {c.x, c.z};
    for (int axis = 0; axis < 2; ++axis)
    {
        const float d = camera[axis] - centres[axis];
        if (d < -halves[axis])
            sum += (d + halves[axis]) * (d + halves[axis]);
        else if (d > halves[axis])
            sum += (d - halves[axis]) * (d - halves[axis]);
    }
    return sum;
}

// The leaf's meshes for its trees in node order, or, when their cell changes, in the cell's
// back-to-front order: one chunk reorders only its indices, several rewrite their vertices.
void EnsureNodeMesh(TreeBillboardNode& node, TreeBillboardCull& cull, const TreeBillboardSetting& setting)
{
    // State 0 asks for new meshes, written in node order.
    if (node.useState == 0)
    {
        node.DestroyMeshes();
        BuildBillboardMeshes(node.meshes, *node.database, setting, node.trees.data(), node.trees.size(), false);
        // No cell has the number -1, so the caller finds a mismatch and sorts the new meshes at
        // once.
        node.sortCell = -1;
    }
    node.useState = 1;
    cull.visibleNodes->push_back(&node);
}

// Orders the trees along the direction from the leaf towards the camera, with the smallest key,
// the farthest tree, first. In cell 5 the direction is (1, 0), so a tree at x = 0.2 is drawn
// before one at 0.8, which is nearer to a camera on the +x side.
void SortNode(TreeBillboardNode& node, const TreeBillboardSetting& setting)
{
    const int32_t cell = node.cameraCell;
    node.sortCell = cell;
    const auto& instances = node.database->GetInstances();
    std::vector<std::pair<float, int32_t>> keyed(node.trees.size());
    for (size_t k = 0; k < node.trees.size(); ++k)
    {
        const Vector3f& p = instances[size_t(node.trees[k])].position;
        keyed[k] = {kCellDirections[cell][0] * p.x + kCellDirections[cell][1] * p.z, int32_t(k)};
    }
    // Cell 4 has a zero direction and therefore equal keys, so node order stands. The stable sort
    // likewise keeps trees with equal keys in node order.
    if (cell != 4)
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    // EnsureNodeMesh wrote the vertices in node order, so the position of a tree in the node gives
    // its first vertex and new indices are enough. If tree 2 comes first, the list starts with 8,
    // 9, 10, 10, 9, 11.
    if (node.meshes.size() == 1 && node.meshes[0])
    {
        dynamic_array<uint16_t> indices(kMemTempAlloc);
        indices.resize_uninitialized(keyed.size() * 6);
        for (size_t k = 0; k < keyed.size(); ++k)
        {
            const uint16_t b = uint16_t(keyed[k].second * 4);
            uint16_t* quad = &indices[k * 6];
            quad[0] = b;
            quad[1] = uint16_t(b + 1);
            quad[2] = uint16_t(b + 2);
            quad[3] = uint16_t(b + 2);
            quad[4] = uint16_t(b + 1);
            quad[5] = uint16_t(b + 3);
        }
        node.meshes[0].Get()->SetTriangles(indices.data(), uint32_t(indices.size()), 0, kPrimitiveTriangles,
                                     Mesh::kSource16Bit);
        return;
    }
    // With several meshes a tree may have to move from one to another, which indices cannot
    // express, so the vertices are written again in sorted order.
    std::vector<int32_t> ordered(keyed.size());
    for (size_t k = 0; k < keyed.size(); ++k)
        ordered[k] = node.trees[size_t(keyed[k].second)];
    BuildBillboardMeshes(node.meshes, *node.database, setting, ordered.data(), ordered.size(), false);
}
} // namespace

// Deleting the root frees the whole tree. The meshes need their explicit call because KeptObject
// does not destroy them by itself.
TreeBillboardNode::~TreeBillboardNode()
{
    DestroyMeshes();
    delete left;
    delete right;
}

void TreeBillboardNode::DestroyMeshes()
{
    for (KeptObject<Mesh>& mesh : meshes)
        mesh.Destroy();
    meshes.clear();
}

// The caller owns the returned root, and gets null when no instance can be drawn. The bounds are
// stored in world space, so position and size must be the ones later given in the setting for
// culling and mesh building.
TreeBillboardNode* BuildBillboardTree(TreeDatabase& database, const Vector3f& position, const Vector3f& size,
                                      int32_t leafLimit)
{
    std::vector<int32_t> trees;
    const auto& instances = database.GetInstances();
    for (size_t i = 0; i < instances.size(); ++i)
    {
        const TreeDatabase::Prototype* record = RecordOf(database, instances[i]);
        // This filter is what allows Split, the mesh builder and the culling to dereference
        // RecordOf without a check.
        if (record != nullptr && record->usable != 0)
            trees.push_back(int32_t(i));
    }
    if (trees.empty())
        return nullptr;
    auto* root = new TreeBillboardNode();
    root->database = &database;
    root->trees = std::move(trees);
    Split(*root, position, size, leafLimit);
    return root;
}

// Writes four vertices per tree, all at the tree's base. The quad gets its extent only when the
// corner offsets are applied: uv1 holds the sideways and vertical offsets, uv0.y a second offset
// based on the larger side, and uv0.x the atlas coordinate. Every listed index must refer to an
// instance with a valid prototype.
void BuildBillboardMesh(Mesh& mesh, const TreeDatabase& database, const TreeBillboardSetting& setting,
                        const int32_t* trees, size_t count, bool withIndices)
{
    // Trees past the limit are ignored here. BuildBillboardMeshes cuts longer lists into chunks
    // that fit.
    count = std::min(count, size_t(kMaxTreesPerBillboardMesh));
    const uint32_t vertices = uint32_t(count * 4);
    dynamic_array<Vector3f> positions(kMemTempAlloc);
    dynamic_array<ColorRGBA32> colors(kMemTempAlloc);
    dynamic_array<Vector2f> uv0(kMemTempAlloc);
    dynamic_array<Vector2f> uv1(kMemTempAlloc);
    positions.resize_uninitialized(vertices);
    colors.resize_uninitialized(vertices);
    uv0.resize_uninitialized(vertices);
    uv1.resize_uninitialized(vertices);
    const auto& instances = database.GetInstances();
    const float inf = std::numeric_limits<float>::infinity();
    Vector3f low(inf, inf, inf);
    Vector3f high(-inf, -inf, -inf);
    for (size_t k = 0; k < count; ++k)
    {
        const TreeInstance& tree = instances[size_t(trees[k])];
        const TreeDatabase::Prototype& record = *RecordOf(database, tree);
        const Vector3f W = WorldPosition(tree, setting.position, setting.size);
        // The atlas rectangle belongs to the prototype, not the instance. Without one the whole
        // texture is used.
        const Rectf r = setting.rects != nullptr && size_t(tree.index) < setting.rects->size()
                            ? (*setting.rects)[size_t(tree.index)]
                            : Rectf(0.0f, 0.0f, 1.0f, 1.0f);
        const float F = tree.widthScale * record.scale.x;
        const float G = tree.heightScale * record.scale.y;
        const float K = record.treeWidth;
        const float L = record.treeHeight;
        const float J = record.treeVisibleHeight;
        // The vertical span is padded to the larger of height and width, half at each end. With
        // scales of 1, width 12, height 10 and visible height 8, m is 12 and q is 1, so the quad
        // runs from -3 to 9. With width 4 there is no padding and it runs from -2 to 8.
        const float m = std::max(L, K);
        const float q = (m - L) * 0.5f;
        const float lower = -G * (L - J + q);
        const float upper = G * (J + q);
        // The tree colour is multiplied by its lightmap colour as fractions, so 128 and 128 give
        // about 0.252, or byte 64. Alpha is left out of the linear conversion below.
        float channel[4] = {tree.color.r / 255.0f * (tree.lightmapColor.r / 255.0f),
                            tree.color.g / 255.0f * (tree.lightmapColor.g / 255.0f),
                            tree.color.b / 255.0f * (tree.lightmapColor.b / 255.0f),
                            tree.color.a / 255.0f * (tree.lightmapColor.a / 255.0f)};
        if (setting.linear)
            for (int c = 0; c < 3; ++c)
                channel[c] = SRGBToLinear(channel[c]);
        const ColorRGBA32 color(ToByte(channel[0]), ToByte(channel[1]), ToByte(channel[2]), ToByte(channel[3]));
        const size_t b = k * 4;
        for (size_t v = 0; v < 4; ++v)
        {
            positions[b + v] = W;
            colors[b + v] = color;
        }
        uv0[b + 0] = Vector2f(r.x, -F * m * 0.5f);
        uv0[b + 1] = Vector2f(r.x + r.width, -F * m * 0.5f);
        uv0[b + 2] = Vector2f(r.x, F * m * 0.5f);
        uv0[b + 3] = Vector2f(r.x + r.width, F * m * 0.5f);
        uv1[b + 0] = Vector2f(-F * K * 0.5f, lower);
        uv1[b + 1] = Vector2f(F * K * 0.5f, lower);
        uv1[b + 2] = Vector2f(-F * K * 0.5f, upper);
        uv1[b + 3] = Vector2f(F * K * 0.5f, upper);
        // The bounds are worked out by hand, because the coinciding vertices would give a box
        // without the quad's size. The half width is used on both x and z, as the quad may face
        // any side.
        const Vector3f centre(W.x, W.y + G * (J - L * 0.5f), W.z);
        const Vector3f half(F * K * 0.5f, G * L * 0.5f, F * K * 0.5f);
        low = Vector3f(std::min(low.x, centre.x - half.x), std::min(low.y, centre.y - half.y), std::min(low.z, centre.z - half.z));
        high = Vector3f(std::max(high.x, centre.x + half.x), std::max(high.y, centre.y + half.y), std::max(high.z, centre.z + half.z));
    }
    // Indices go first, so no index names a vertex a shorter list no longer has.
    mesh.SetTriangles(nullptr, 0, 0, kPrimitiveTriangles, Mesh::kSource16Bit | Mesh::kSizeOnly);
    mesh.SetVertices(positions.data(), vertices);
    mesh.SetColors32(colors.data(), vertices);
    mesh.SetUV(0, &uv0[0].x, vertices);
    mesh.SetUV(1, &uv1[0].x, vertices);
    // When this is skipped the mesh is left with no triangles, and the caller has to supply them.
    if (withIndices)
        SetQuadIndices(mesh, count);
    // With no trees the limits are still infinite, so the bounds are not touched.
    if (count > 0)
        mesh.SetBounds(AABB((low + high) * 0.5f, (high - low) * 0.5f));
}

// Brings the list to exactly the number of meshes needed, reusing those that exist, and refills
// them in the order of trees. The dynamic flag affects only meshes created here, not reused ones.
void BuildBillboardMeshes(std::vector<KeptObject<Mesh>>& meshes, const TreeDatabase& database,
                          const TreeBillboardSetting& setting, const int32_t* trees, size_t count, bool dynamic)
{
    // Rounds up: one tree above the limit gives two chunks, and no trees give none.
    const size_t chunks = (count + size_t(kMaxTreesPerBillboardMesh) - 1) / size_t(kMaxTreesPerBillboardMesh);
    // Meshes the final clean-up took are made again.
    for (KeptObject<Mesh>& mesh : meshes)
        if (!mesh)
            mesh.Reset(NewBillboardMesh(dynamic));
    while (meshes.size() > chunks)
    {
        // Removing the entry alone would leave its mesh alive.
        meshes.back().Destroy();
        meshes.pop_back();
    }
    while (meshes.size() < chunks)
        meshes.emplace_back(NewBillboardMesh(dynamic));
    for (size_t chunk = 0; chunk < chunks; ++chunk)
    {
        const size_t first = chunk * size_t(kMaxTreesPerBillboardMesh);
        BuildBillboardMesh(*meshes[chunk].Get(), database, setting, trees + first,
                           std::min(count - first, size_t(kMaxTreesPerBillboardMesh)), true);
    }
}

// Appends to the lists in cull without clearing them. The far child is handled by recursion and
// the near one by the loop, and a null node does nothing.
void CullBillboardTree(TreeBillboardNode* node, TreeBillboardCull& cull, const TreeBillboardSetting& setting)
{
    const Vector3f& c = cull.camera;
    while (node != nullptr)
    {
        const float distance = HorizontalDistanceSqr(*node, c);
        // A node's box encloses those of its children, so a node out of range rules out everything
        // below it.
        if (distance > cull.treeDistanceSqr)
            return;
        const bool leaf = node->left == nullptr;
        // The nearest point of the leaf's box is already past the mesh distance, so the leaf can
        // be drawn as one batch.
        if (leaf && distance > cull.meshDistanceSqr)
        {
            const AABB bounds((node->boundsMin + node->boundsMax) * 0.5f, (node->boundsMax - node->boundsMin) * 0.5f);
            if (!IntersectAABBPlanes(bounds, cull.planes, 6))
                return;
            // The row counts down in z to match kCellDirections, whose first three entries point
            // to +z. A camera beyond the box in x but level with it in z gets 2 + 3 = 5.
            const int32_t column = c.x > node->boundsMax.x ? 2 : c.x > node->boundsMin.x ? 1 : 0;
            const int32_t row = c.z > node->boundsMax.z ? 0 : c.z > node->boundsMin.z ? 3 : 6;
            node->cameraCell = column + row;
            EnsureNodeMesh(*node, cull, setting);
            // Movement within one cell keeps the present order, so sorting happens only when the
            // camera crosses into another cell or the meshes are new.
            if (node->sortCell != node->cameraCell)
                SortNode(*node, setting);
            return;
        }
        // A leaf that reaches into the mesh distance is not added to visibleNodes, so its trees
        // are not drawn a second time as a batch.
        if (leaf)
        {
            TreeDatabase& database = *node->database;
            auto& instances = database.GetInstances();
            for (const int32_t j : node->trees)
            {
                TreeInstance& tree = instances[size_t(j)];
                const Vector3f W = WorldPosition(tree, setting.position, setting.size);
                const float d = (W.x - c.x) * (W.x - c.x) + (W.z - c.z) * (W.z - c.z);
                // Squared and horizontal, like the limits it is compared with. It is stored before
                // the range test, so trees of this leaf that are too far get a current value too.
                tree.distance = d;
                if (d >= cull.treeDistanceSqr)
                    continue;
                if (d >= cull.meshDistanceSqr &&
                    IntersectAABBPlanes(TreeWorldBounds(*RecordOf(database, tree), tree, W), cull.planes, 6))
                    cull.individual->push_back(j);
                else
                    cull.meshTrees->push_back(j);
            }
            return;
        }
        // The far side first, so nearer billboards come later.
        if (node->splitDistance + Dot(node->splitNormal, c) > 0.0f)
        {
            // left holds the positive side of the plane, so a camera on that side has right as its
            // far child. This order puts distant leaves earlier in visibleNodes.
            CullBillboardTree(node->right, cull, setting);
            node = node->left;
        }
        else
        {
            CullBillboardTree(node->left, cull, setting);
            node = node->right;
        }
    }
}
