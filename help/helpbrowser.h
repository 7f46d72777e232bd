#pragma once

#include <QTextBrowser>
#include <QUrl>
#include <QVariant>

#include <memory>

namespace help {

class HelpFile;

inline constexpr int kMaxImageSide = 4096;
inline constexpr qint64 kMaxImagePixels = 8 * 1024 * 1024;

// Shows the pages of one help file. Everything a page asks for (the page itself, its style
// sheets and images) comes from the help file or not at all, and links lead only to the help
// file's own pages.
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
    std::unique_ptr<HelpFile> m_file;
};

} // namespace help
