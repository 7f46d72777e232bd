#include "sitemap.h"

#include "htmltags.h"

namespace help {

QList<SitemapEntry> parseSitemap(QStringView html)
{
    QList<SitemapEntry> entries;
    int lists = 0;
    bool inObject = false;
    SitemapEntry current;
    scanTags(html, [&](const HtmlTag& tag) {
        if (tag.name == u"ul") {
            lists = tag.closing ? qMax(0, lists - 1) : lists + 1;
        } else if (tag.name == u"object") {
            if (!tag.closing) {
                inObject =
                    tag.attribute(u"type").trimmed().compare(u"text/sitemap", Qt::CaseInsensitive) == 0;
                current = SitemapEntry{qBound(0, lists - 1, kMaxSitemapDepth - 1), {}, {}};
            } else if (inObject) {
                inObject = false;
                if (!current.name.isEmpty() || !current.local.isEmpty())
                    entries.append(current);
            }
        } else if (tag.name == u"param" && inObject) {
            const QString which = tag.attribute(u"name").trimmed();
            // A keyword with several topics repeats Name and Local; the first pair is the entry.
            if (which.compare(u"name", Qt::CaseInsensitive) == 0 && current.name.isEmpty())
                current.name = tag.attribute(u"value").simplified();
            else if (which.compare(u"local", Qt::CaseInsensitive) == 0 && current.local.isEmpty())
                current.local = tag.attribute(u"value").trimmed();
        }
        return entries.size() < kMaxSitemapEntries;
    });
    return entries;
}

} // namespace help
