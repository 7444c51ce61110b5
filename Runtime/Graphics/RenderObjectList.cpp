#include "Runtime/Graphics/RenderObjectList.h"

UpdateListHead& GetRenderObjectList()
{
    // Made on first use; members unlink themselves when they go.
    static UpdateListHead s_List;
    return s_List;
}

void JoinRenderObjectList(UpdateListNode& node)
{
    node.Unlink();
    GetRenderObjectList().PushBack(node);
}
