#pragma once

// The type tree a class is read through: its current layout, or the older layout that a stand-in
// class of the same name describes.
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

template <class T, class Old>
TypeTree StoredTreeOf(bool old)
{
    TypeTree tree;
    if (old)
    {
        Old prototype(kMemDefault);
        BuildTypeTree(prototype, T::GetClassStringStatic(), tree, kNoTransferOptions);
    }
    else
    {
        T prototype(kMemDefault);
        BuildTypeTree(prototype, T::GetClassStringStatic(), tree, kNoTransferOptions);
    }
    return tree;
}
