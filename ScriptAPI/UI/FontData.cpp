/*
 * Brings loaded font sizes into range, the size before the limits that depend on it.
 */
#include "ScriptAPI/UI/FontData.h"

#include <algorithm>

namespace MirelEngine::UI
{

void FontData::OnAfterDeserialize()
{
    m_FontSize = std::clamp(m_FontSize, 0, kMaxFontSize);
    m_MinSize = std::clamp(m_MinSize, 0, m_FontSize);
    m_MaxSize = std::clamp(m_MaxSize, m_FontSize, kMaxFontSize);
}

} // namespace MirelEngine::UI
