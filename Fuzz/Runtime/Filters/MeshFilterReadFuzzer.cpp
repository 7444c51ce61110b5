// Reads the input as the stored data of a mesh filter in the kind its first byte picks (native,
// byte-swapped, or converting through the filter's own type tree); what was read must write and
// read back to the same bytes. The same bytes are then read converting through an older tree that
// names the mesh reference "m_LodMesh", and through the current one, onto filters of game objects
// as loading does (the filter then looks for its renderer): both give the same reference, and
// resolving it, whatever id it names, finds a mesh or nothing.
#include "Fuzz/FuzzStoredRead.h"
#include "Fuzz/FuzzTarget.h"
#include "Fuzz/Runtime/Dynamics/StoredTree.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"

#include <cstdint>

namespace
{
fuzz::StoredObjectReader<MeshFilter>* s_Reader = nullptr;
TypeTree* s_CurrentTree = nullptr;
TypeTree* s_OldTree = nullptr;

// The filter's tree with the reference under its old name.
TypeTree OldNamedTree()
{
    TypeTree tree = StoredTreeOf<MeshFilter, MeshFilter>(false);
    const TypeTreeIterator node = tree.FindByPath(tree.Root(), "m_Mesh");
    fuzz::Require(!node.IsNull());
    tree.SetName(node, "m_LodMesh");
    return tree;
}

void Check(const MeshFilter& filter)
{
    const Mesh* mesh = filter.GetSharedMesh();
    fuzz::Require(mesh == nullptr || mesh->GetInstanceID() == filter.GetMeshInstanceID());
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    fuzz::StartEngineClasses();
    s_Reader = new fuzz::StoredObjectReader<MeshFilter>();
    s_CurrentTree = new TypeTree(StoredTreeOf<MeshFilter, MeshFilter>(false));
    s_OldTree = new TypeTree(OldNamedTree());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MeshFilter* read = s_Reader->Read(data, size);
    if (read == nullptr)
        return 0;
    Check(*read);
    s_Reader->RequireRewritesSame();

    const dynamic_array<uint8_t>& input = s_Reader->GetInput();
    InstanceID meshes[2] = {};
    const TypeTree* trees[2] = {s_CurrentTree, s_OldTree};
    for (int i = 0; i < 2; ++i)
    {
        GameObject& gameObject = CreateGameObject("fuzz", "Transform", nullptr);
        MeshFilter* filter = ReadOntoComponent<MeshFilter>(input, fuzz::kConvertingRead, *trees[i], gameObject);
        fuzz::Require(filter != nullptr);
        Check(*filter);
        meshes[i] = filter->GetMeshInstanceID();
        DestroyObjectHighLevel(&gameObject);
    }
    fuzz::Require(meshes[0] == meshes[1]);
    return 0;
}
