/*
 * Turns the flat stream of tags from scanTags into entries in one pass. The visitor's state
 * carries over between tags: ul tags move the list level, an opening object starts a fresh entry
 * at that level, params fill it, and the closing object stores it.
 */
#include "sitemap.h"

#include "htmltags.h"

namespace help {
namespace {

// The ellipsis counts towards length: 300 characters cut at 256 keep 255 and gain one.
QString cut(QString text, qsizetype length, bool ellipsis)
{
    if (text.size() <= length)
        return text;
    // Not between the halves of a surrogate pair.
    qsizetype at = ellipsis ? length - 1 : length;
    if (at > 0 && text[at - 1].isHighSurrogate())
        --at;
    text.truncate(at);
    if (ellipsis)
        text += QChar(0x2026);
    return text;
}

} // namespace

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
                // An object outside any list still gets depth 0, and one inside 20 lists gets 15.
                current = SitemapEntry{qBound(0, lists - 1, kMaxSitemapDepth - 1), {}, {}};
            } else if (inObject) {
                inObject = false;
                // An object never closed, or closed with neither name nor topic, leaves no entry.
                if (!current.name.isEmpty() || !current.local.isEmpty())
                    entries.append(current);
            }
        } else if (tag.name == u"param" && inObject) {
            const QString which = tag.attribute(u"name").trimmed();
            // A keyword with several topics repeats Name and Local; the first pair is the entry.
            if (which.compare(u"name", Qt::CaseInsensitive) == 0 && current.name.isEmpty())
                current.name = cut(tag.attribute(u"value").simplified(), kMaxSitemapName, true);
            else if (which.compare(u"local", Qt::CaseInsensitive) == 0 && current.local.isEmpty())
                current.local = cut(tag.attribute(u"value").trimmed(), kMaxSitemapLocal, false);
        }
        return entries.size() < kMaxSitemapEntries;
    });
    return entries;
}

} // namespace help
