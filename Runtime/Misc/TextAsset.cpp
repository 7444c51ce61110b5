#include "Runtime/Misc/TextAsset.h"

#include "Runtime/BaseClasses/ObjectTransfers.h"

namespace
{
constexpr uint32_t kScriptMetaFlags = 0x4000001;
constexpr uint32_t kPathNameMetaFlags = 1;
} // namespace

TextAsset::TextAsset(MemoryLabel label) : NamedObject(label) {}

bool TextAsset::SetScriptText(const core::string& text, bool)
{
    m_Script = text;
    return true;
}

bool TextAsset::SetScriptText(const core::string& text)
{
    return SetScriptText(text, false);
}

const core::string& TextAsset::GetScriptClassName() const
{
    // Built on first use; a function-local static is destroyed at process exit.
    static const core::string s_Empty;
    return s_Empty;
}

template <class TransferFunction>
void TextAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // A text asset holds no object references.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else
    {
        transfer.Transfer(m_Script, "m_Script", kScriptMetaFlags);
        transfer.Transfer(m_PathName, "m_PathName", kPathNameMetaFlags);
    }
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(TextAsset)
