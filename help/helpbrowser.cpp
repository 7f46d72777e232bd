#include "helpbrowser.h"

#include "helpfile.h"
#include "helptext.h"
#include "helpurl.h"

#include <QTextDocument>

#include <utility>

namespace help {
namespace {

QString missingPage(const QUrl& url)
{
    return QStringLiteral(
               "<html><body><p>ページ「%1」は、このヘルプ ファイルの中にありません。</p></body></html>")
        .arg(url.toDisplayString(QUrl::RemoveScheme | QUrl::RemoveFragment).toHtmlEscaped());
}

// What the document gets for an image it may not have. Never a null image or empty bytes: for
// those Qt's image handler loads the name from the disk itself.
const QImage& noImage()
{
    static const QImage image = [] {
        QImage transparent(1, 1, QImage::Format_ARGB32_Premultiplied);
        transparent.fill(Qt::transparent);
        return transparent;
    }();
    return image;
}

QString imageKey(const QString& path) { return path.toLower(); }

QString imageName(const QString& path)
{
    QUrl url;
    url.setScheme(QLatin1String(kHelpScheme));
    url.setPath(path, QUrl::DecodedMode);
    return url.toString(QUrl::FullyEncoded);
}

} // namespace

HelpBrowser::HelpBrowser(std::unique_ptr<HelpFile> file, QWidget* parent)
    : QTextBrowser(parent), m_file(std::move(file))
{
    // QTextBrowser would hand some links to the desktop on its own; every link goes through
    // openLink() instead.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, &HelpBrowser::openLink);
    // A caret, as a browser's caret browsing has it: a reader goes through the page line by
    // line and word by word with the arrow keys, and from link to link with Tab.
    setTextInteractionFlags(Qt::TextBrowserInteraction | Qt::TextSelectableByKeyboard);
    setAccessibleName(QStringLiteral("ページ"));
}

HelpBrowser::~HelpBrowser() = default;

QVariant HelpBrowser::loadResource(int type, const QUrl& name)
{
    // The answer is never a null QVariant, and never empty for an image: for either the document
    // falls back to reading the name from the local disk itself.
    if (type == QTextDocument::ImageResource) {
        const std::optional<QString> path = archivePath(name);
        const QImage image = path ? m_pageImages.value(imageKey(*path)) : QImage();
        return image.isNull() ? noImage() : image;
    }
    const QVariant nothing = QByteArray();
    const std::optional<QString> path = archivePath(name);
    if (!m_file || !path)
        return nothing;
    switch (type) {
    case QTextDocument::HtmlResource: {
        const std::optional<QByteArray> bytes = m_file->read(name);
        if (!bytes)
            return missingPage(name);
        m_previousImages = std::exchange(m_pageImages, {});
        m_pagePixels = 0;
        m_pageStyleSheets = 0;
        const PreparedPage page =
            preparePage(decodePage(*bytes, m_file->language()),
                        [&](const QString& written) { return preparePageImage(name, written); });
        m_previousImages.clear();
        return page.html;
    }
    case QTextDocument::StyleSheetResource: {
        if (++m_pageStyleSheets > kMaxStyleSheetsPerPage)
            return QString();
        const std::optional<QByteArray> bytes = m_file->read(name);
        return bytes ? boundedStyleSheet(decodePage(*bytes, m_file->language())) : QString();
    }
    default:
        return nothing;
    }
}

QString HelpBrowser::preparePageImage(const QUrl& page, const QString& written)
{
    const std::optional<QString> path =
        archivePath(page.resolved(QUrl(written.trimmed(), QUrl::TolerantMode)));
    if (!path || !m_file)
        return {};
    const QString key = imageKey(*path);
    if (const auto known = m_pageImages.constFind(key); known != m_pageImages.cend())
        return known->isNull() ? QString() : imageName(*path);
    QImage image = m_previousImages.value(key);
    if (image.isNull()) {
        const std::optional<QByteArray> bytes = m_file->read(QUrl(imageName(*path)));
        if (bytes)
            image = decodeBoundedImage(*bytes, kMaxPagePixels - m_pagePixels);
    }
    const qint64 pixels = qint64(image.width()) * image.height();
    if (pixels > kMaxPagePixels - m_pagePixels)
        image = QImage();
    m_pagePixels += image.isNull() ? 0 : pixels;
    m_pageImages.insert(key, image);
    return image.isNull() ? QString() : imageName(*path);
}

void HelpBrowser::openLink(const QUrl& url)
{
    if (archivePath(url))
        setSource(url);
    else
        emit linkRefused(url);
}

} // namespace help
