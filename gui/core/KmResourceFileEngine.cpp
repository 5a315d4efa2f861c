/*
 * Serves file reads from bytes held in memory, which a process-wide reader function supplies by
 * name. open fetches the whole resource into m_data; read, seek, pos and atEnd then work on that
 * copy and m_pos until close drops both. Calls made while nothing is open go through refuse and
 * return false or 0.
 */
#include "gui/core/KmResourceFileEngine.h"

#include <cstring>

#include "gui/core/KmDebugMessage.h"
#include "gui/core/KmIODevice.h"

namespace {

// Set once by a resource store at start-up (if ever), read afterwards.
KmResourceFileEngine::Reader s_reader = nullptr;

} // namespace

KmResourceFileEngine::~KmResourceFileEngine() = default;

KmResourceFileEngine::Reader KmResourceFileEngine::setReader(Reader reader)
{
    Reader previous = s_reader;
    s_reader = reader;
    return previous;
}

KmResourceFileEngine::Reader KmResourceFileEngine::reader()
{
    return s_reader;
}

void KmResourceFileEngine::refuse()
{
    KmDebugMessage(0) << "KmResourceFileEngine Not implemented";
}

bool KmResourceFileEngine::atEnd() const
{
    if (!m_open) {
        refuse();
        return false;
    }
    return m_pos >= m_data.size();
}

std::int64_t KmResourceFileEngine::pos() const
{
    if (!m_open) {
        refuse();
        return 0;
    }
    return m_pos;
}

std::int64_t KmResourceFileEngine::size() const
{
    if (!m_open) {
        refuse();
        return 0;
    }
    return m_data.size();
}

bool KmResourceFileEngine::open(int mode)
{
    // Earlier state goes first, so a failed open leaves the engine closed even if it was open
    // before.
    m_data = KmByteArray();
    m_pos = 0;
    m_open = false;
    const int writing = KmIODevice::WriteOnly | KmIODevice::Append | KmIODevice::Truncate;
    // ReadOnly must be set and no writing flag may accompany it; ReadOnly with Append is refused,
    // for example.
    if (!s_reader || !(mode & KmIODevice::ReadOnly) || (mode & writing)) {
        refuse();
        return false;
    }
    KmByteArray bytes = s_reader(fileName());
    if (bytes.isNull())
        return false;
    m_data = bytes;
    m_pos = 0;
    m_open = true;
    return true;
}

bool KmResourceFileEngine::seek(std::int64_t position)
{
    if (!m_open) {
        refuse();
        return false;
    }
    // A position equal to the size is accepted: it is the end, where atEnd is true and read
    // returns 0.
    if (position < 0 || position > m_data.size())
        return false;
    m_pos = position;
    return true;
}

std::int64_t KmResourceFileEngine::read(void* buffer, std::int64_t count)
{
    if (!m_open) {
        refuse();
        return 0;
    }
    const std::int64_t left = m_data.size() - m_pos;
    // Cuts the request to what remains: with 10 bytes, position 8 and count 5, left is 2 and 2
    // bytes are copied. A negative count ends in the n <= 0 test below.
    const std::int64_t n = count < left ? count : left;
    if (!buffer || n <= 0)
        return 0;
    std::memcpy(buffer, m_data.constData() + m_pos, std::size_t(n));
    m_pos += n;
    return n;
}

std::int64_t KmResourceFileEngine::write(const void*, std::int64_t)
{
    refuse();
    return 0;
}

void KmResourceFileEngine::close()
{
    // Closing is a refusal only for an engine that was never served: a closed engine with
    // a reader has nothing to report.
    if (!m_open && !s_reader) {
        refuse();
        return;
    }
    m_data = KmByteArray();
    m_pos = 0;
    m_open = false;
}

KmFileEngine* KmResourceFileEngineHandler::create(const KmString& name) const
{
    if (name.length() == 0 || name.at(0) != L':')
        return nullptr;
    return new KmResourceFileEngine;
}
