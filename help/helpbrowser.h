#pragma once

#include "helppage.h"

#include <QHash>
#include <QImage>
#include <QTextBrowser>
#include <QUrl>
#include <QVariant>

#include <memory>

namespace help {

class HelpFile;

// What one page may decode in all (48 MB at four bytes a pixel), and how many style sheets it
// may load, @import included.
inline constexpr qint64 kMaxPagePixels = 12 * 1024 * 1024;
inline constexpr int kMaxStyleSheetsPerPage = 8;

// Shows the pages of one help file. Everything a page asks for (the page itself, its style
// sheets and images) comes from the help file or not at all, and links lead only to the help
// file's own pages. Each page is rewritten within PageLimits before the document sees it; its
// images are decoded then, once per name inside the help file, and the document is given only
// those.
class HelpBrowser : public QTextBrowser {
    Q_OBJECT
public:
    // file may be null: the browser then shows only what it is given as plain text.
    explicit HelpBrowser(std::unique_ptr<HelpFile> file, QWidget* parent = nullptr);
    ~HelpBrowser() override;

    [[nodiscard]] HelpFile* file() const { return m_file.get(); }

    QVariant loadResource(int type, const QUrl& name) override;

    // Shows url if it is a page of the help file; anything else is refused with linkRefused.
    void openLink(const QUrl& url);

signals:
    // A link to somewhere outside the help file was clicked and not followed.
    void linkRefused(const QUrl& url);

private:
    [[nodiscard]] QString preparePageImage(const QUrl& page, const QString& written);

    std::unique_ptr<HelpFile> m_file;
    // The current page's images by their lower-case name in the help file; a null image stands
    // for one that was refused. The page before's are reused and then let go.
    QHash<QString, QImage> m_pageImages;
    QHash<QString, QImage> m_previousImages;
    qint64 m_pagePixels = 0;
    int m_pageStyleSheets = 0;
};

} // namespace help
