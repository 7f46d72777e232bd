#pragma once

#include <QString>
#include <QWidget>

#include <memory>

class QLabel;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QUrl;

namespace help {

class HelpBrowser;
class HelpFile;

// The window of one help file: contents and keywords on the left, the page on the right, back
// and forward above. It is a window of its own that belongs to its owner and blocks nothing.
class HelpWindow : public QWidget {
    Q_OBJECT
public:
    // fileName: the name as the program gave it, for messages; path: where to open it.
    HelpWindow(const QString& fileName, const QString& path, QWidget* owner);
    ~HelpWindow() override;

    [[nodiscard]] HelpBrowser* browser() const { return m_browser; }
    [[nodiscard]] QTreeWidget* contents() const { return m_contents; }
    [[nodiscard]] QListWidget* keywords() const { return m_keywords; }
    [[nodiscard]] QPushButton* backButton() const { return m_back; }
    [[nodiscard]] QPushButton* forwardButton() const { return m_forward; }
    [[nodiscard]] QLabel* note() const { return m_note; }

private:
    // The constructor's steps, in their order.
    void buildControls(std::unique_ptr<HelpFile> file);
    void layOut();
    void connectControls();
    // failure: what to say when the file did not open (help is null).
    void showFile(const HelpFile* help, const QString& fileName, const QString& failure);
    void fillContents();
    void fillKeywords();
    void openTopic(const QUrl& url);
    void markCurrent(const QUrl& url);
    void refuse(const QUrl& url);

    HelpBrowser* m_browser = nullptr;
    QTabWidget* m_side = nullptr;
    QTreeWidget* m_contents = nullptr;
    QListWidget* m_keywords = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_forward = nullptr;
    QLabel* m_note = nullptr;
};

} // namespace help
