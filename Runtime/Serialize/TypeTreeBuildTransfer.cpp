/*
 * Runs a type's field routine to record its layout as type tree nodes instead of moving data.
 * BeginTransfer opens a node below the current one and EndTransfer closes it, so the calls must
 * pair up and nest as the fields do. Byte sizes and the child-alignment flag travel up to the
 * parent at a close, while the other meta flags travel down at an open.
 */
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

#include "Runtime/Core/Diagnostics/Assert.h"

TypeTreeBuildTransfer::TypeTreeBuildTransfer(TypeTree& tree, uint32_t options, const void* objectAddress,
                                             size_t objectSize)
    : TransferBase(options), m_Tree(&tree), m_ObjectAddress(static_cast<const uint8_t*>(objectAddress)),
      m_ObjectSize(objectSize)
{
}

void TypeTreeBuildTransfer::SetScriptInstance(const void* address, size_t size)
{
    m_ScriptInstanceAddress = static_cast<const uint8_t*>(address);
    m_ScriptInstanceSize = size;
}

void TypeTreeBuildTransfer::BeginTransfer(const char* name, const char* typeName, const void* fieldAddress,
                                          uint32_t metaFlags)
{
    TypeTreeIterator node;
    if (m_Current.IsNull())
    {
        node = m_Tree->Root();
        m_Tree->EditNode(node).m_MetaFlag = metaFlags;
    }
    else
    {
        // Children take on the parent's flags, except the mark that some child aligns: an earlier
        // sibling may have set it, and it says nothing about this node. Flags 0x1 under a parent
        // with 0x8040 give 0x41.
        const uint32_t inherited = m_Tree->EditNode(m_Current).m_MetaFlag & ~uint32_t(kAnyChildUsesAlignBytesFlag);
        node = m_Tree->AddChild(m_Current);
        m_Tree->EditNode(node).m_MetaFlag = metaFlags | inherited;
    }
    m_Tree->SetType(node, typeName);
    m_Tree->SetName(node, name);

    TypeTreeNode& stored = m_Tree->EditNode(node);
    // Starts at 0 rather than a new node's -1, because EndTransfer adds child sizes to it and
    // treats -1 as variable.
    stored.m_ByteSize = 0;
    // Inherited bits count here, so nodes below an omitted node are omitted too; the others stay
    // numbered without gaps.
    if ((stored.m_MetaFlag & kOmitFromIndexMetaFlag) != 0 && HasOption(kOmitFlaggedNodesFromIndex))
        stored.m_Index = -1;
    else
        stored.m_Index = m_NextIndex++;

    RecordByteOffset(node, fieldAddress);
    m_Current = node;
}

void TypeTreeBuildTransfer::RecordByteOffset(const TypeTreeIterator& node, const void* fieldAddress)
{
    if (fieldAddress == nullptr || m_ObjectAddress == nullptr)
        return;
    // Compared as integers: the field may belong to neither block.
    const uintptr_t field = reinterpret_cast<uintptr_t>(fieldAddress);
    const uintptr_t object = reinterpret_cast<uintptr_t>(m_ObjectAddress);
    // An object at 0x1000 of size 0x40 with a field at 0x1010 gives offset 16.
    if (field >= object && field - object < m_ObjectSize)
    {
        m_Tree->SetByteOffset(node, int32_t(field - object));
        return;
    }
    const uintptr_t script = reinterpret_cast<uintptr_t>(m_ScriptInstanceAddress);
    // The top bit marks an offset into the script instance: 8 bytes in is stored as 0x80000008.
    if (m_ScriptInstanceAddress != nullptr && field >= script && field - script < m_ScriptInstanceSize)
        m_Tree->SetByteOffset(node, int32_t(uint32_t(field - script) | 0x80000000u));
}

void TypeTreeBuildTransfer::EndTransfer()
{
    MIREL_ASSERT(!m_Current.IsNull());
    const TypeTreeIterator closed = m_Current;
    m_Current = closed.Parent();
    if (m_Current.IsNull())
        return;
    const TypeTreeNode child = closed.GetNode();
    TypeTreeNode& parent = m_Tree->EditNode(m_Current);
    // Sizes of 4 and 8 add up to 12; a single -1 makes the parent -1 for good, whatever closes
    // later. Padding is not counted.
    if (parent.m_ByteSize == -1 || child.m_ByteSize == -1)
        parent.m_ByteSize = -1;
    else
        parent.m_ByteSize += child.m_ByteSize;
    if ((child.m_MetaFlag & kAnyChildUsesAlignBytesFlag) != 0)
        parent.m_MetaFlag |= kAnyChildUsesAlignBytesFlag;
}

void TypeTreeBuildTransfer::BeginArrayTransfer(const char* name, const char* typeName, const void* fieldAddress,
                                               uint32_t metaFlags)
{
    BeginTransfer(name, typeName, fieldAddress, metaFlags);
    m_Tree->EditNode(m_Current).m_IsArray = 1;
    int32_t size = 0;
    Transfer(size, "size");
}

void TypeTreeBuildTransfer::EndArrayTransfer()
{
    // Replaces the sum of count and one element, since the number of elements varies; set before
    // closing so that the enclosing nodes become -1 as well.
    m_Tree->EditNode(m_Current).m_ByteSize = -1;
    EndTransfer();
}

void TypeTreeBuildTransfer::SetVersion(int version)
{
    MIREL_ASSERT(!m_Current.IsNull());
    m_Tree->EditNode(m_Current).m_Version = int16_t(version);
}

void TypeTreeBuildTransfer::Align()
{
    if (m_Current.IsNull())
        return;
    const TypeTreeIterator first = m_Current.FirstChild();
    if (first.IsNull())
        return;
    // Marks the last child already closed, the one the padding follows; with no child yet the call
    // does nothing.
    m_Tree->EditNode(first.LastSibling()).m_MetaFlag |= kAlignBytesFlag;
    m_Tree->EditNode(m_Current).m_MetaFlag |= kAnyChildUsesAlignBytesFlag;
}

void TypeTreeBuildTransfer::TransferPPtr(InstanceID&)
{
    int32_t fileID = 0;
    int64_t pathID = 0;
    Transfer(fileID, "m_FileID");
    Transfer(pathID, "m_PathID");
}

void TypeTreeBuildTransfer::TransferTypelessSize(int32_t&, const char* name, uint32_t metaFlags)
{
    BeginArrayTransfer(name, "TypelessData", nullptr, metaFlags);
    uint8_t element = 0;
    Transfer(element, "data");
    EndArrayTransfer();
    Align();
}

void TypeTreeBuildTransfer::TransferStreamingInfo(const char* name, StreamingInfo& info, uint32_t metaFlags)
{
    BeginTransfer(name, "StreamingInfo", &info, metaFlags);
    Transfer(info.offset, "offset");
    Transfer(info.size, "size");
    Transfer(info.path, "path");
    EndTransfer();
}

void TransferStringTypeTree(TypeTreeBuildTransfer& transfer, const char* name, uint32_t metaFlags)
{
    transfer.BeginTransfer(name, "string", nullptr, metaFlags);
    transfer.BeginArrayTransfer("Array", "Array", nullptr, kAcceptAnyTypeNameMetaFlag);
    char character = 0;
    transfer.Transfer(character, "data");
    transfer.EndArrayTransfer();
    // Array has closed by now, so it gets the align flag and the string node the child mark.
    transfer.Align();
    transfer.EndTransfer();
}

void TransferPPtrTypeTree(TypeTreeBuildTransfer& transfer)
{
    int32_t fileID = 0;
    int64_t pathID = 0;
    transfer.Transfer(fileID, "m_FileID", kAcceptAnyTypeNameMetaFlag);
    transfer.Transfer(pathID, "m_PathID", kAcceptAnyTypeNameMetaFlag);
}
