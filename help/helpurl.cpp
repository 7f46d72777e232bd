#include "helpurl.h"

#include "chmarchive.h"

namespace help {

QUrl topicUrl(const QString& local)
{
    QString topic = local.trimmed();
    // "file.chm::/page.html" names a page of a help file; there is only ours to look in.
    if (const qsizetype at = topic.indexOf(u"::"); at >= 0)
        topic = topic.mid(at + 2);
    const QUrl root(QStringLiteral("chm:/"));
    return root.resolved(QUrl(topic, QUrl::TolerantMode));
}

std::optional<QString> archivePath(const QUrl& url)
{
    if (!url.isValid() || url.scheme() != QLatin1String(kHelpScheme) || !url.authority().isEmpty())
        return std::nullopt;
    // The decoded path is the one checked: QUrl removes literal dot segments when it resolves,
    // but "%2e%2e" only becomes ".." once decoded.
    const QString path = url.path(QUrl::FullyDecoded);
    if (!ChmArchive::isSafeName(path))
        return std::nullopt;
    const QChar first = path.size() > 1 ? path[1] : QChar();
    if (first == u'#' || first == u'$')
        return std::nullopt;
    return path;
}

} // namespace help
