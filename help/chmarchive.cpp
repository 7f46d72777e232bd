/*
 * Opens a compiled help file through libmspack and hands out its objects as byte arrays.
 * ChmArchive::open() checks the path, gives the library a table of callbacks, and indexes the
 * directory names it accepts by lower case; read() looks a name up there, checks its length and
 * offset, and has the object extracted into a buffer, which may then be cached. Both, and the
 * destructor, hold a CallInProgress while they are in the library, because the open and allocation
 * callbacks refuse to work without one. An archive has no lock of its own, so calls on one must
 * not overlap.
 */
#include "chmarchive.h"

#include <QFile>

#include <mspack.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace help {
namespace {

// libmspack reaches files and memory only through the table of ArchiveIo below. Output can only
// go to the memory buffer of the extraction in progress, input can only be the archive itself,
// and every allocation is counted, so a hostile file can neither touch the disk nor make the
// library allocate without bound.
//
// The callbacks find their archive through the call in progress, not through the table pointer
// they are given: libmspack hands its LZX decoder a copy of the table, so that pointer does not
// always lead back to us.
thread_local ChmArchive* t_current = nullptr;

// Makes an archive the current one for a scope and puts the former one back at its end, so scopes
// may nest. When ChmArchive::open() gives up, its own scope ends first and the destructor then
// sets up another.
class CallInProgress {
public:
    explicit CallInProgress(ChmArchive* archive) : m_previous(t_current) { t_current = archive; }
    ~CallInProgress() { t_current = m_previous; }
    CallInProgress(const CallInProgress&) = delete;
    CallInProgress& operator=(const CallInProgress&) = delete;

private:
    ChmArchive* m_previous;
};

// libmspack passes this name back to open() when it wants to write an extracted object.
constexpr char kMemoryName[] = "\x01memory";

// What libmspack holds as an mspack_file. Either fd is set and the handle reads, or sink is set
// and it appends; read() and seek() refuse the second kind, write() the first.
struct Handle {
    int fd = -1;                // the archive, read-only
    QByteArray* sink = nullptr; // an extraction's buffer
    qint64 limit = 0;
};

// free() gets no context, so each block carries its size and the counter it was charged to.
struct alignas(alignof(std::max_align_t)) BlockHeader {
    // The bytes asked for; the header itself is not charged.
    std::size_t size;
    // Lets free() work with no call in progress. It points into the archive, so every block must
    // be freed before the archive is gone.
    std::size_t* live;
};

Handle* handleOf(mspack_file* file) { return reinterpret_cast<Handle*>(file); }

} // namespace

struct ArchiveIo {
    static mspack_file* open(mspack_system*, const char* filename, int mode)
    {
        ChmArchive* archive = t_current;
        if (!archive || !filename)
            return nullptr;
        // The reserved name opens only while ChmArchive::read() has a sink set. Any other request
        // to write falls through to the test below and is refused.
        if (mode == MSPACK_SYS_OPEN_WRITE && std::strcmp(filename, kMemoryName) == 0 && archive->m_sink) {
            auto* h = new (std::nothrow) Handle;
            if (!h)
                return nullptr;
            h->sink = archive->m_sink;
            h->limit = archive->m_sinkLimit;
            return reinterpret_cast<mspack_file*>(h);
        }
        if (mode != MSPACK_SYS_OPEN_READ || archive->m_inputName != filename)
            return nullptr;
        // O_NONBLOCK so that a FIFO swapped in for the file cannot hang the open; the regular
        // file check is made on what was actually opened.
        const int fd = ::open(filename, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0)
            return nullptr;
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            return nullptr;
        }
        auto* h = new (std::nothrow) Handle;
        if (!h) {
            ::close(fd);
            return nullptr;
        }
        h->fd = fd;
        return reinterpret_cast<mspack_file*>(h);
    }

    static void close(mspack_file* file)
    {
        Handle* h = handleOf(file);
        if (!h)
            return;
        if (h->fd >= 0)
            ::close(h->fd);
        delete h;
    }

    static int read(mspack_file* file, void* buffer, int bytes)
    {
        Handle* h = handleOf(file);
        if (!h || h->fd < 0 || bytes < 0)
            return -1;
        // libmspack takes a short read for the end of the file, so read until it really ends.
        int done = 0;
        while (done < bytes) {
            const ssize_t n = ::read(h->fd, static_cast<char*>(buffer) + done, std::size_t(bytes - done));
            if (n < 0 && errno == EINTR)
                continue;
            // An error after some bytes still reports those: if it comes after 100 of 300, the
            // result is 100, and only an error at the very start gives -1.
            if (n < 0)
                return done > 0 ? done : -1;
            if (n == 0)
                break;
            done += int(n);
        }
        return done;
    }

    static int write(mspack_file* file, void* buffer, int bytes)
    {
        Handle* h = handleOf(file);
        // A block that does not fit is refused whole: with a limit of 1000 and 900 bytes held, 101
        // more fail and none of them is appended.
        if (!h || !h->sink || bytes < 0 || h->sink->size() + qint64(bytes) > h->limit)
            return -1;
        h->sink->append(static_cast<const char*>(buffer), bytes);
        return bytes;
    }

    static int seek(mspack_file* file, off_t offset, int mode)
    {
        Handle* h = handleOf(file);
        if (!h || h->fd < 0)
            return -1;
        int whence = SEEK_SET;
        if (mode == MSPACK_SYS_SEEK_CUR)
            whence = SEEK_CUR;
        else if (mode == MSPACK_SYS_SEEK_END)
            whence = SEEK_END;
        else if (mode != MSPACK_SYS_SEEK_START)
            return -1;
        return ::lseek(h->fd, offset, whence) < 0 ? -1 : 0;
    }

    static off_t tell(mspack_file* file)
    {
        Handle* h = handleOf(file);
        if (!h)
            return -1;
        // A sink has no descriptor; as it only grows at its end, its size is its position.
        if (h->fd < 0)
            return h->sink ? off_t(h->sink->size()) : -1;
        return ::lseek(h->fd, 0, SEEK_CUR);
    }

    static void message(mspack_file*, const char*, ...) {}

    static void* alloc(mspack_system*, std::size_t bytes)
    {
        ChmArchive* archive = t_current;
        if (!archive)
            return nullptr;
        std::size_t& live = archive->m_liveAllocation;
        // Both caps must hold. With the default limits and 200 MiB live, a request for 60 MiB
        // passes the first test (64 MiB) and fails the second (260 of 256 MiB).
        if (bytes > archive->m_limits.maxAllocation || live + bytes > archive->m_limits.maxLiveAllocation)
            return nullptr;
        void* block = std::malloc(sizeof(BlockHeader) + bytes);
        if (!block)
            return nullptr;
        auto* header = static_cast<BlockHeader*>(block);
        header->size = bytes;
        header->live = &live;
        live += bytes;
        // The library gets the address just past the header, and free() steps back one header from
        // it. The header's alignment keeps that address fit for any ordinary type.
        return header + 1;
    }

    static void free(void* ptr)
    {
        if (!ptr)
            return;
        BlockHeader* header = static_cast<BlockHeader*>(ptr) - 1;
        *header->live -= header->size;
        std::free(header);
    }

    // libmspack passes the source first, memcpy wants the destination first.
    static void copy(void* src, void* dest, std::size_t bytes) { std::memcpy(dest, src, bytes); }
};

ChmArchive::ChmArchive()
    : m_system(std::make_unique<mspack_system>(
          mspack_system{&ArchiveIo::open, &ArchiveIo::close, &ArchiveIo::read, &ArchiveIo::write,
                        &ArchiveIo::seek, &ArchiveIo::tell, &ArchiveIo::message, &ArchiveIo::alloc,
                        &ArchiveIo::free, &ArchiveIo::copy, nullptr}))
{
}

ChmArchive::~ChmArchive()
{
    const CallInProgress call(this);
    // The header must be closed by the decompressor that made it, before that is destroyed. Both
    // need m_system, which still exists here because members go only after this body.
    if (m_decompressor) {
        if (m_header)
            m_decompressor->close(m_decompressor, m_header);
        mspack_destroy_chm_decompressor(m_decompressor);
    }
}

std::unique_ptr<ChmArchive> ChmArchive::open(const QString& path, Status* status, const ArchiveLimits& limits)
{
    Status ignored;
    Status& why = status ? *status : ignored;

    const QByteArray encoded = QFile::encodeName(path);
    struct stat st {};
    // An embedded NUL would end the name early for the C calls below, which would then look at a
    // different path.
    if (path.isEmpty() || encoded.contains('\0')) {
        why = Status::Missing;
        return nullptr;
    }
    if (::stat(encoded.constData(), &st) != 0) {
        why = (errno == EACCES) ? Status::Unreadable : Status::Missing;
        return nullptr;
    }
    if (!S_ISREG(st.st_mode) || ::access(encoded.constData(), R_OK) != 0) {
        why = Status::Unreadable;
        return nullptr;
    }

    int selftest = MSPACK_ERR_OK;
    // Fails if the library was built with another size of off_t than this code, since offsets
    // passed through the callbacks would then not match.
    MSPACK_SYS_SELFTEST(selftest);
    if (selftest != MSPACK_ERR_OK) {
        why = Status::Unreadable;
        return nullptr;
    }

    std::unique_ptr<ChmArchive> archive(new ChmArchive);
    archive->m_limits = limits;
    // Limits and name must be in place before the library is first called: the callbacks check
    // allocations against the one and the file to open against the other.
    archive->m_inputName = encoded;
    const CallInProgress call(archive.get());
    archive->m_decompressor = mspack_create_chm_decompressor(archive->m_system.get());
    if (!archive->m_decompressor) {
        why = Status::Unreadable;
        return nullptr;
    }
    archive->m_header =
        archive->m_decompressor->open(archive->m_decompressor, archive->m_inputName.constData());
    if (!archive->m_header) {
        const int error = archive->m_decompressor->last_error(archive->m_decompressor);
        why = (error == MSPACK_ERR_OPEN) ? Status::Unreadable : Status::Damaged;
        return nullptr;
    }

    int seen = 0;
    // Skipped entries count towards maxEntries too, so it bounds the walk and not just the names
    // kept.
    for (mschmd_file* f = archive->m_header->files; f && seen < limits.maxEntries; f = f->next, ++seen) {
        if (!f->filename || !f->section || f->length < 0 || f->offset < 0)
            continue;
        const std::size_t length = ::strnlen(f->filename, kMaxNameLength + 1);
        if (length > std::size_t(kMaxNameLength))
            continue;
        const QByteArray raw(f->filename, qsizetype(length));
        const QString name = QString::fromUtf8(raw);
        // Invalid UTF-8 decodes to replacement characters, which do not encode back to the same
        // bytes, so such names are dropped here.
        if (name.toUtf8() != raw || !isSafeName(name))
            continue;
        const QString key = name.toLower();
        // The first of two names differing only in case wins: after "/Index.html", "/index.html"
        // is neither indexed nor listed.
        if (archive->m_entries.contains(key))
            continue;
        archive->m_entries.insert(key, f);
        archive->m_names.append(name);
    }
    if (archive->m_names.isEmpty()) {
        why = Status::Damaged;
        return nullptr;
    }
    why = Status::Ok;
    return archive;
}

bool ChmArchive::isSafeName(QStringView name)
{
    // The size test comes first because front() and back() need a non-empty name. The shortest
    // name accepted has two characters, such as "/a".
    if (name.size() < 2 || name.size() > kMaxNameLength || name.front() != u'/' || name.back() == u'/')
        return false;
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c == u'\\' || c == u':' || c.isNonCharacter() ||
            c.category() == QChar::Other_Format)
            return false;
    }
    // Without mid(1) the leading slash would yield an empty first segment and every name would
    // fail. "/a/b" gives "a" and "b"; "/a//b" gives an empty one and is refused.
    for (const QStringView segment : name.mid(1).split(u'/')) {
        if (segment.isEmpty() || segment == u"." || segment == u"..")
            return false;
    }
    return true;
}

bool ChmArchive::contains(const QString& name) const { return m_entries.contains(name.toLower()); }

quint32 ChmArchive::headerLanguage() const { return m_header ? m_header->language : 0; }

std::optional<QByteArray> ChmArchive::read(const QString& name)
{
    const QString key = name.toLower();
    if (const auto cached = m_cache.constFind(key); cached != m_cache.constEnd())
        return *cached;
    const auto found = m_entries.constFind(key);
    if (found == m_entries.constEnd())
        return std::nullopt;
    mschmd_file* f = *found;
    // Subtracting the length avoids a sum that could overflow. By default a 4 MiB object may start
    // at most 60 MiB into its section.
    if (f->length > m_limits.maxObjectSize || f->offset > m_limits.maxStreamReach - f->length)
        return std::nullopt;

    QByteArray bytes;
    const CallInProgress call(this);
    m_sink = &bytes;
    m_sinkLimit = f->length;
    const int error = m_decompressor->extract(m_decompressor, f, kMemoryName);
    m_sink = nullptr;
    // write() stops output beyond the recorded length; this comparison catches output that falls
    // short of it.
    if (error != MSPACK_ERR_OK || bytes.size() != f->length)
        return std::nullopt;
    // Nothing is evicted: once the cache is full, further objects are still returned but extracted
    // anew at each read.
    if (m_cachedBytes + bytes.size() <= m_limits.maxCachedBytes) {
        m_cache.insert(key, bytes);
        m_cachedBytes += bytes.size();
    }
    return bytes;
}

} // namespace help
