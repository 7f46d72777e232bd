#pragma once

#include <QList>
#include <QString>
#include <QStringView>

namespace help {

// One entry of a help file's table of contents (.hhc) or keyword index (.hhk): both are HTML
// lists of <OBJECT type="text/sitemap"> with "Name" and "Local" parameters, nested by <UL>.
struct SitemapEntry {
    int depth = 0; // 0 for the outermost list
    QString name;
    QString local; // the topic, as written
};

inline constexpr int kMaxSitemapEntries = 5000;
inline constexpr int kMaxSitemapDepth = 16;
// A name longer than any pane can show is cut here, with an ellipsis: the list draws and measures
// the whole of each name on every repaint. A topic longer than kMaxNameLength (and a fragment)
// names nothing in a help file, and is cut too.
inline constexpr int kMaxSitemapName = 256;
inline constexpr int kMaxSitemapLocal = 2048;

// The entries in document order; deeper nesting than kMaxSitemapDepth is flattened onto the
// deepest level, and entries after the first kMaxSitemapEntries are dropped. Names and topics are
// cut at kMaxSitemapName and kMaxSitemapLocal.
[[nodiscard]] QList<SitemapEntry> parseSitemap(QStringView html);

} // namespace help
