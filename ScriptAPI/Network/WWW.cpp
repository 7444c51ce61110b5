#include "ScriptAPI/Network/WWW.h"

#include "Platform/ScriptRuntime/ManagedEncoding.h"
#include "Platform/ScriptRuntime/ManagedException.h"

#include <cstddef>

namespace MirelEngine
{

// The native side reads and writes the request right after the object header.
static_assert(offsetof(WWW, m_Ptr) == 16);

Ref<System::String> WWW::get_text()
{
    if (!get_isDone())
        Mirel::ScriptRuntime::Raise<MirelException>("The web request has not finished yet.");
    Ref<ByteArray> body = get_bytes();
    return System::Text::Encoding::get_UTF8()->GetString(body, 0, body->GetLength());
}

void WWW::Finalize()
{
    try
    {
        s_DestroyWWW(this, 0);
    }
    catch (...)
    {
        System::Object::Finalize();
        throw;
    }
    System::Object::Finalize();
}

} // namespace MirelEngine
