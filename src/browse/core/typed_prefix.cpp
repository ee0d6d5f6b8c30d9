/*
 * Extends the typed text within the pause; a time earlier than the last also restarts it.
 */
#include "browse/core/typed_prefix.h"

namespace schemix::browse {

const std::string &TypedPrefix::type(std::string_view text, Clock::time_point now)
{
    if (m_text.empty() || now - m_last > m_pause || now < m_last)
        m_text.clear();
    m_text += text;
    m_last = now;
    return m_text;
}

}  // namespace schemix::browse
