#include "gui/core/KmFile.h"

#include <windows.h>

#include "gui/core/KmFileEngine.h"
#include "gui/core/KmResourceFileEngine.h"

namespace {

const KmString& nullName()
{
    static const KmString name;
    return name;
}

} // namespace

KmFile::KmFile(const KmString& name, KmObject* parent)
    : KmIODevice(parent)
    , m_engine(KmFileEngine::create(name))
{
    // create() leaves the name unset on the engine, and fileName() reads it back from there.
    if (m_engine)
        m_engine->setFileName(name);
}

KmFile::~KmFile()
{
    delete m_engine;
}

const KmString& KmFile::fileName() const
{
    return m_engine ? m_engine->fileName() : nullName();
}

bool KmFile::atEnd() const
{
    return m_engine ? m_engine->atEnd() : true;
}

bool KmFile::open(int mode)
{
    // The engine closes what it had open before it tries, so a failed open leaves the file
    // closed, and the file says so.
    if (!m_engine || !m_engine->open(mode)) {
        setOpenMode(NotOpen);
        return false;
    }
    setOpenMode(mode);
    return true;
}

void KmFile::close()
{
    if (m_engine)
        m_engine->close();
    setOpenMode(NotOpen);
}

std::int64_t KmFile::bytesAvailable() const
{
    // readAll() sizes its array from this: size 100 at position 30 gives 70.
    return m_engine ? m_engine->size() - m_engine->pos() : 0;
}

std::int64_t KmFile::pos() const
{
    return m_engine ? m_engine->pos() : 0;
}

bool KmFile::seek(std::int64_t position)
{
    return m_engine && m_engine->seek(position);
}

std::int64_t KmFile::size() const
{
    return m_engine ? m_engine->size() : 0;
}

std::int64_t KmFile::read(void* buffer, std::int64_t count)
{
    return m_engine ? m_engine->read(buffer, count) : 0;
}

std::int64_t KmFile::write(const void* buffer, std::int64_t count)
{
    return m_engine ? m_engine->write(buffer, count) : 0;
}

bool KmFile::exists(const KmString& name)
{
    // The length test keeps at(0) from being asked of an empty name.
    if (name.length() > 0 && name.at(0) == L':') {
        if (KmResourceFileEngine::Reader reader = KmResourceFileEngine::reader())
            return !reader(name).isNull();
        KmResourceFileEngine::refuse();
        return false;
    }
    return GetFileAttributesW(name.constData()) != INVALID_FILE_ATTRIBUTES;
}
