// Reads the input as one stored type tree in every stored form (blob and nested, native and
// byte-swapped, the old nested variants), then checks what a reader accepted: its structure
// holds, every query stays inside it, and writing it back gives the same tree.
#include "Fuzz/FuzzTarget.h"
#include "Runtime/Serialize/TypeTrees/TypeTree.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeIO.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace
{
constexpr size_t kNavigationChecks = 4096;

// Pre-order structure and the navigation steps, node by node.
void CheckStructure(const TypeTree& tree)
{
    const dynamic_array<TypeTreeNode>& nodes = tree.GetNodes();
    fuzz::Require(!nodes.empty() && nodes[0].m_Depth == 0);
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        const TypeTreeIterator node(&tree, i);
        // Texts resolve inside the block or the buffer.
        fuzz::Require(std::strlen(node.GetName()) < (size_t(1) << 31));
        fuzz::Require(std::strlen(node.GetType()) < (size_t(1) << 31));
        if (i != 0)
            fuzz::Require(nodes[i].m_Depth >= 1 && nodes[i].m_Depth <= nodes[i - 1].m_Depth + 1);
        // Parent scans backward over the siblings: bound the quadratic part on wide trees.
        if (i >= kNavigationChecks)
            continue;

        const TypeTreeIterator parent = node.Parent();
        fuzz::Require(i == 0 ? parent.IsNull() : !parent.IsNull() && parent.GetIndex() < i);
        if (parent)
            fuzz::Require(parent.GetNode().m_Depth + 1 == nodes[i].m_Depth);
        const TypeTreeIterator child = node.FirstChild();
        if (child)
            fuzz::Require(child.GetIndex() == i + 1 && child.Parent() == node);
        const TypeTreeIterator sibling = node.NextSibling();
        if (sibling)
            fuzz::Require(sibling.GetIndex() > i && sibling.Parent() == parent);
    }

    // Down the chain of first children each segment matches the first child tried, so the path
    // of names finds exactly that node. Names holding the separator cannot be found by path, nor
    // a node whose name refers to no text (offset 0 of an empty buffer).
    std::string path;
    TypeTreeIterator deepest;
    for (TypeTreeIterator node = tree.Root().FirstChild(); node; node = node.FirstChild())
    {
        const std::string name = node.GetName();
        if (name.find('.') != std::string::npos || tree.ResolveString(node.GetNode().m_Name) == nullptr)
            break;
        path = deepest ? path + "." + name : name;
        deepest = node;
    }
    if (deepest)
        fuzz::Require(tree.FindByPath(tree.Root(), path.c_str()) == deepest);
    // A single name finds a child of the root of that name, or nothing.
    const TypeTreeIterator last(&tree, nodes.size() - 1);
    const TypeTreeIterator found = tree.FindByPath(tree.Root(), last.GetName());
    if (found && std::strchr(last.GetName(), '.') == nullptr)
        fuzz::Require(std::strcmp(found.GetName(), last.GetName()) == 0 && found.GetNode().m_Depth == 1);
}

void CheckForm(const uint8_t* data, size_t size, int version, bool swapped)
{
    TypeTree tree;
    const uint8_t* cursor = data;
    if (!TypeTree::ReadStored(tree, cursor, data + size, version, swapped))
    {
        fuzz::Require(cursor == data && tree.GetNodeCount() == 1 && tree.GetStringBuffer().empty());
        return;
    }
    fuzz::Require(cursor > data && cursor <= data + size);
    CheckStructure(tree);

    TypeTree copy;
    copy.CopyFrom(tree);
    fuzz::Require(TypeTree::Equals(tree.Root(), copy.Root()));

    dynamic_array<uint8_t> written;
    WriteStoredTypeTree(tree, version, swapped, written);
    if (IsTypeTreeBlobFormat(version))
    {
        // The blob form is taken as stored, so it goes back out byte for byte.
        fuzz::Require(written.size() == size_t(cursor - data));
        fuzz::Require(std::memcmp(written.data(), data, written.size()) == 0);
    }
    TypeTree again;
    const uint8_t* writtenCursor = written.data();
    fuzz::Require(TypeTree::ReadStored(again, writtenCursor, written.data() + written.size(), version, swapped));
    fuzz::Require(writtenCursor == written.data() + written.size());
    fuzz::Require(again.GetNodeCount() == tree.GetNodeCount());
    fuzz::Require(TypeTree::Equals(tree.Root(), again.Root()));
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    struct Form
    {
        int version;
        bool swapped;
    };
    static const Form kForms[] = {{17, false}, {17, true}, {10, false}, {9, false}, {9, true}, {3, false}, {2, true}};
    for (const Form& form : kForms)
        CheckForm(data, size, form.version, form.swapped);
    return 0;
}
