/*
 * Opens a help archive and gathers what a viewer needs before showing a page: its system strings,
 * contents, keywords and first topic. Opening runs in a fixed order, because the sitemaps are
 * decoded with the language found in the system data and the first topic may come from the
 * contents. Later reads turn a URL into an archive path and ask the same archive, which the object
 * owns.
 */
#include "helpfile.h"

#include "helptext.h"
#include "helpurl.h"

#include <QtEndian>

#include <array>

namespace help {
namespace {

// Record codes of the system data, as the help compilers write them.
enum SystemCode : quint16 {
    kContentsFile = 0,
    kIndexFile = 1,
    kDefaultTopic = 2,
    kTitle = 3,
    kLanguage = 4,
};

// A record's text ends at its first NUL or at the record's end, whichever comes first.
QByteArray recordText(const char* data, int length)
{
    // Takes a deep copy, so the result does not depend on the caller's buffer.
    const QByteArray raw(data, length);
    const qsizetype nul = raw.indexOf('\0');
    return nul >= 0 ? raw.left(nul) : raw;
}

} // namespace

SystemInfo parseSystemInfo(const QByteArray& data, quint32 fallbackLanguage)
{
    std::array<QByteArray, 4> texts; // contents, index, default topic, title
    std::optional<quint32> language;
    // A version word, then records of a code word, a length word and that many bytes.
    qsizetype at = 4;
    // The header's four bytes must be present before they are read, so data shorter than 8 bytes
    // yields no records and the fallback language stands.
    for (int record = 0; record < kMaxSystemRecords && at + 4 <= data.size(); ++record) {
        const quint16 code = qFromLittleEndian<quint16>(data.constData() + at);
        const quint16 length = qFromLittleEndian<quint16>(data.constData() + at + 2);
        at += 4;
        // Compared with what is left, so a body never runs past the data: with 20 bytes and a
        // first record at 4, 12 remain, and a length of 13 ends the loop. Records already read are
        // kept.
        if (length > data.size() - at)
            break;
        const char* body = data.constData() + at;
        // The four text codes, 0 to 3, double as indexes into the array; a repeated code
        // overwrites the earlier text.
        if (code <= kTitle)
            texts[code] = recordText(body, length);
        else if (code == kLanguage && length >= 4)
            language = qFromLittleEndian<quint32>(body);
        at += length;
    }
    SystemInfo info;
    info.language = language.value_or(fallbackLanguage);
    info.contentsFile = decodeByLanguage(texts[kContentsFile], info.language);
    info.indexFile = decodeByLanguage(texts[kIndexFile], info.language);
    info.defaultTopic = decodeByLanguage(texts[kDefaultTopic], info.language);
    info.title = decodeByLanguage(texts[kTitle], info.language).simplified();
    return info;
}

HelpFile::HelpFile(std::unique_ptr<ChmArchive> archive) : m_archive(std::move(archive)) {}

std::unique_ptr<HelpFile> HelpFile::open(const QString& path, ChmArchive::Status* status)
{
    std::unique_ptr<ChmArchive> archive = ChmArchive::open(path, status);
    if (!archive)
        return nullptr;
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<HelpFile> file(new HelpFile(std::move(archive)));
    const quint32 headerLanguage = file->m_archive->headerLanguage();
    const std::optional<QByteArray> system = file->m_archive->read(QStringLiteral("/#SYSTEM"));
    // An archive without system data still opens, with empty names and the header's language.
    file->m_info =
        system ? parseSystemInfo(*system, headerLanguage) : SystemInfo{{}, {}, {}, {}, headerLanguage};
    file->m_contents = file->readSitemap(file->m_info.contentsFile, u".hhc");
    file->m_keywords = file->readSitemap(file->m_info.indexFile, u".hhk");
    file->m_defaultTopic = file->findDefaultTopic();
    return file;
}

QList<SitemapEntry> HelpFile::readSitemap(const QString& named, QStringView suffix)
{
    QString name;
    if (const std::optional<QString> path = archivePath(topicUrl(named));
        path && m_archive->contains(*path)) {
        name = *path;
    } else {
        // When the named sitemap is not in the archive, the first name with the right suffix is
        // taken, in the archive's order.
        for (const QString& candidate : m_archive->names()) {
            if (candidate.endsWith(suffix, Qt::CaseInsensitive)) {
                name = candidate;
                break;
            }
        }
    }
    if (name.isEmpty())
        return {};
    const std::optional<QByteArray> bytes = m_archive->read(name);
    return bytes ? parseSitemap(decodePage(*bytes, m_info.language)) : QList<SitemapEntry>{};
}

QUrl HelpFile::findDefaultTopic() const
{
    QStringList candidates{m_info.defaultTopic};
    for (const SitemapEntry& entry : m_contents) {
        // Only the first entry with a target becomes a candidate; if the archive lacks it, later
        // entries are not tried.
        if (!entry.local.isEmpty()) {
            candidates.append(entry.local);
            break;
        }
    }
    candidates << QStringLiteral("index.html") << QStringLiteral("index.htm")
               << QStringLiteral("default.html") << QStringLiteral("default.htm");
    for (const QString& name : m_archive->names()) {
        if (name.endsWith(u".html", Qt::CaseInsensitive) || name.endsWith(u".htm", Qt::CaseInsensitive)) {
            candidates.append(name);
            break;
        }
    }
    for (const QString& candidate : std::as_const(candidates)) {
        // The system data may name no default topic, which leaves the first candidate empty.
        if (candidate.isEmpty())
            continue;
        const QUrl url = topicUrl(candidate);
        if (holds(url))
            return url;
    }
    return {};
}

bool HelpFile::holds(const QUrl& url) const
{
    const std::optional<QString> path = archivePath(url);
    return path && m_archive->contains(*path);
}

std::optional<QByteArray> HelpFile::read(const QUrl& url)
{
    const std::optional<QString> path = archivePath(url);
    if (!path)
        return std::nullopt;
    return m_archive->read(*path);
}

} // namespace help
