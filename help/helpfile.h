#pragma once

#include "chmarchive.h"
#include "sitemap.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <QtGlobal>

#include <memory>
#include <optional>

namespace help {

// What a help file's system data (/#SYSTEM) says about it. The strings are decoded once the
// whole data has been read, since the language record may come after them.
struct SystemInfo {
    QString contentsFile; // the .hhc
    QString indexFile;    // the .hhk
    QString defaultTopic;
    QString title;
    quint32 language = 0; // an LCID; 0 when the data names none
};

inline constexpr int kMaxSystemRecords = 256;

[[nodiscard]] SystemInfo parseSystemInfo(const QByteArray& data, quint32 fallbackLanguage);

// An opened help file: its archive, what its system data says, its contents and keywords, and
// the topic shown first.
class HelpFile {
public:
    [[nodiscard]] static std::unique_ptr<HelpFile> open(const QString& path, ChmArchive::Status* status);

    [[nodiscard]] QString title() const { return m_info.title; }
    [[nodiscard]] quint32 language() const { return m_info.language; }
    // The default topic named by the file if it holds it; else the first topic of its contents;
    // else index.html, index.htm, default.html or default.htm; else its first page. Empty when
    // the file holds no page at all.
    [[nodiscard]] QUrl defaultTopic() const { return m_defaultTopic; }
    [[nodiscard]] const QList<SitemapEntry>& contents() const { return m_contents; }
    [[nodiscard]] const QList<SitemapEntry>& keywords() const { return m_keywords; }

    // The object a help URL stands for, found only inside this file.
    [[nodiscard]] std::optional<QByteArray> read(const QUrl& url);
    [[nodiscard]] bool holds(const QUrl& url) const;

private:
    explicit HelpFile(std::unique_ptr<ChmArchive> archive);
    [[nodiscard]] QList<SitemapEntry> readSitemap(const QString& named, QStringView suffix);
    [[nodiscard]] QUrl findDefaultTopic() const;

    std::unique_ptr<ChmArchive> m_archive;
    SystemInfo m_info;
    QList<SitemapEntry> m_contents;
    QList<SitemapEntry> m_keywords;
    QUrl m_defaultTopic;
};

} // namespace help
