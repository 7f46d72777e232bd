#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <cstddef>
#include <memory>
#include <optional>

struct mschm_decompressor;
struct mschmd_header;
struct mschmd_file;
struct mspack_system;

namespace help {

inline constexpr int kMaxNameLength = 1024;

// What one help file may make us do. A .chm comes from outside the program, so no length,
// offset or count in it is taken on trust: an object larger than maxObjectSize, or lying
// further than maxStreamReach into its section (reaching it means decompressing everything
// before it), is refused; only the first maxEntries names of the directory are looked at; and
// libmspack's own allocations are capped one by one and in total.
struct ArchiveLimits {
    qint64 maxObjectSize = 16 * 1024 * 1024;
    qint64 maxStreamReach = 64 * 1024 * 1024;
    qint64 maxCachedBytes = 64 * 1024 * 1024;
    int maxEntries = 20000;
    std::size_t maxAllocation = std::size_t(64) << 20;
    std::size_t maxLiveAllocation = std::size_t(256) << 20;
};

// A compiled HTML help file opened read-only through libmspack. Objects are decompressed on
// demand into memory, never onto disk; the input is the only file libmspack may open.
class ChmArchive {
public:
    enum class Status { Ok, Missing, Unreadable, Damaged };

    ~ChmArchive();
    ChmArchive(const ChmArchive&) = delete;
    ChmArchive& operator=(const ChmArchive&) = delete;

    // Returns nullptr when the file cannot be used; status says why.
    [[nodiscard]] static std::unique_ptr<ChmArchive> open(const QString& path, Status* status,
                                                          const ArchiveLimits& limits = {});

    // An object by its name in the archive ("/index.html"), compared without regard to case as
    // help files expect; nothing when it is absent, too large or cannot be decompressed.
    [[nodiscard]] std::optional<QByteArray> read(const QString& name);
    [[nodiscard]] bool contains(const QString& name) const;
    // The names that passed the checks, in directory order.
    [[nodiscard]] const QStringList& names() const { return m_names; }
    // The language the archive header records (an LCID); 0 when unknown.
    [[nodiscard]] quint32 headerLanguage() const;

    // True for a name the archive may hold: "/" then non-empty segments, no "." or "..",
    // no backslash, colon or control character, within kMaxNameLength.
    [[nodiscard]] static bool isSafeName(QStringView name);

private:
    ChmArchive();

    std::unique_ptr<mspack_system> m_system;
    ArchiveLimits m_limits;
    QByteArray m_inputName;
    mschm_decompressor* m_decompressor = nullptr;
    mschmd_header* m_header = nullptr;
    QHash<QString, mschmd_file*> m_entries; // by lower-case name
    QStringList m_names;
    QHash<QString, QByteArray> m_cache;
    qint64 m_cachedBytes = 0;

    // Set while one object is being extracted: where its bytes go and how many it may have.
    QByteArray* m_sink = nullptr;
    qint64 m_sinkLimit = 0;
    std::size_t m_liveAllocation = 0;

    friend struct ArchiveIo;
};

} // namespace help
