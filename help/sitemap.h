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

// The entries in document order; deeper nesting than kMaxSitemapDepth is flattened onto the
// deepest level, and entries after the first kMaxSitemapEntries are dropped.
[[nodiscard]] QList<SitemapEntry> parseSitemap(QStringView html);

} // namespace help
