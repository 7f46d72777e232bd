#include "helpbrowser.h"

#include "helpfile.h"
#include "helptext.h"
#include "helpurl.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QTextDocument>

namespace help {
namespace {

QString missingPage(const QUrl& url)
{
    return QStringLiteral(
               "<html><body><p>ページ「%1」は、このヘルプ ファイルの中にありません。</p></body></html>")
        .arg(url.toDisplayString(QUrl::RemoveScheme | QUrl::RemoveFragment).toHtmlEscaped());
}

// Images are decoded here, after their declared size has been checked, so that a small file
// cannot ask for a huge picture.
QVariant boundedImage(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kMaxImageSide || size.height() > kMaxImageSide ||
        qint64(size.width()) * size.height() > kMaxImagePixels)
        return QByteArray();
    const QImage image = reader.read();
    if (image.isNull())
        return QByteArray();
    return image;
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
}

HelpBrowser::~HelpBrowser() = default;

QVariant HelpBrowser::loadResource(int type, const QUrl& name)
{
    // The answer is never a null QVariant: for that QTextDocument falls back to reading the URL
    // from the local disk itself. An empty byte array loads nothing.
    const QVariant nothing = QByteArray();
    if (!m_file || !archivePath(name))
        return nothing;
    const std::optional<QByteArray> bytes = m_file->read(name);
    switch (type) {
    case QTextDocument::HtmlResource:
        return bytes ? decodePage(*bytes, m_file->language()) : missingPage(name);
    case QTextDocument::StyleSheetResource:
        return bytes ? decodePage(*bytes, m_file->language()) : QString();
    case QTextDocument::ImageResource:
        return bytes ? boundedImage(*bytes) : nothing;
    default:
        return nothing;
    }
}

void HelpBrowser::openLink(const QUrl& url)
{
    if (archivePath(url))
        setSource(url);
    else
        emit linkRefused(url);
}

} // namespace help
