/*
 * Builds and runs the window of one help file. The constructor opens the file and hands it to the
 * browser, which the later steps then ask for it. It then lays out the controls, wires their
 * signals and fills them. Clicks in the contents or keywords go through openTopic to the browser,
 * and the browser's sourceChanged comes back to markCurrent, which keeps the tree's selection in
 * step with the page. A file that did not open still gets a window, with the reason shown in place
 * of a page.
 */
#include "helpwindow.h"

#include "helpbrowser.h"
#include "helpfile.h"
#include "helpurl.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace help {
namespace {

// Tree and list items both keep their topic's URL under this role; an item without one yields an
// empty URL.
constexpr int kTopicRole = Qt::UserRole;

// The first line names the file, the second gives the reason. Damaged and Ok leave the switch
// together and get the general wording at the end.
QString failureText(const QString& fileName, ChmArchive::Status status)
{
    QString text = QStringLiteral("ヘルプ ファイル「%1」を開けませんでした。\n").arg(fileName);
    switch (status) {
    case ChmArchive::Status::Missing:
        return text + QStringLiteral("ファイルが見つかりません。");
    case ChmArchive::Status::Unreadable:
        return text + QStringLiteral("ファイルを読み込めません。");
    case ChmArchive::Status::Damaged:
    case ChmArchive::Status::Ok:
        break;
    }
    return text + QStringLiteral("ファイルがこわれているか、ヘルプ ファイルではありません。");
}

// Makes "page.html#part" and "page.html" compare equal, since both show the same page.
QUrl withoutFragment(const QUrl& url) { return url.adjusted(QUrl::RemoveFragment); }

} // namespace

HelpWindow::HelpWindow(const QString& fileName, const QString& path, QWidget* owner)
    : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("helpWindow"));
    // Closing deletes the window together with its child controls, so no pointer to it may be kept
    // without a guard such as QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(780, 560);

    ChmArchive::Status status = ChmArchive::Status::Missing;
    std::unique_ptr<HelpFile> file = HelpFile::open(path, &status);
    // Taken before the move below, which leaves file null; the object itself stays where it is, so
    // this pointer can still be used by showFile. It is null when the open failed.
    const HelpFile* help = file.get();
    buildControls(std::move(file));
    layOut();
    // Must come before showFile, whose setSource emits the first sourceChanged, and after
    // buildControls, which creates the objects connected here.
    connectControls();
    showFile(help, fileName, help ? QString() : failureText(fileName, status));
}

void HelpWindow::buildControls(std::unique_ptr<HelpFile> file)
{
    m_browser = new HelpBrowser(std::move(file), this);
    m_browser->setObjectName(QStringLiteral("browser"));
    m_back = new QPushButton(QStringLiteral("戻る"), this);
    m_back->setObjectName(QStringLiteral("back"));
    m_forward = new QPushButton(QStringLiteral("進む"), this);
    m_forward->setObjectName(QStringLiteral("forward"));
    // No page has been visited yet; the browser's backwardAvailable and forwardAvailable signals
    // switch the buttons from here on.
    m_back->setEnabled(false);
    m_forward->setEnabled(false);
    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("note"));
    // The note quotes a URL taken from a page, so any markup in it must show as text and not be
    // interpreted.
    m_note->setTextFormat(Qt::PlainText);
    m_note->hide();

    // Made without a parent: addTab gives the tree and the list to m_side, and the splitter in
    // layOut takes m_side itself.
    m_contents = new QTreeWidget;
    m_contents->setObjectName(QStringLiteral("contents"));
    m_contents->setHeaderHidden(true);
    m_keywords = new QListWidget;
    m_keywords->setObjectName(QStringLiteral("keywords"));
    m_side = new QTabWidget;
    m_side->addTab(m_contents, QStringLiteral("目次"));
    m_side->addTab(m_keywords, QStringLiteral("索引"));
}

// Back and forward above; the contents and keywords beside the page; the note below.
void HelpWindow::layOut()
{
    auto* splitter = new QSplitter(this);
    splitter->addWidget(m_side);
    splitter->addWidget(m_browser);
    // Index 1 is the browser: when the window grows, the page gets the extra width and the side
    // keeps its own. The sizes 220 and 560 add up to the window's initial width of 780.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({220, 560});

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_back);
    buttons->addWidget(m_forward);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(splitter, 1);
    layout->addWidget(m_note);
}

void HelpWindow::connectControls()
{
    connect(m_back, &QPushButton::clicked, m_browser, &QTextBrowser::backward);
    connect(m_forward, &QPushButton::clicked, m_browser, &QTextBrowser::forward);
    connect(m_browser, &QTextBrowser::backwardAvailable, m_back, &QWidget::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, m_forward, &QWidget::setEnabled);
    // Back and forward emit this as well, so the selection and the note follow however the page
    // was reached.
    connect(m_browser, &QTextBrowser::sourceChanged, this, &HelpWindow::markCurrent);
    connect(m_browser, &HelpBrowser::linkRefused, this, &HelpWindow::refuse);
    const auto openEntry = [this](const QTreeWidgetItem* item) {
        openTopic(item->data(0, kTopicRole).toUrl());
    };
    // A click opens the entry with the mouse, activation with the Enter key.
    connect(m_contents, &QTreeWidget::itemClicked, this, openEntry);
    connect(m_contents, &QTreeWidget::itemActivated, this, openEntry);
    const auto openKeyword = [this](const QListWidgetItem* item) {
        openTopic(item->data(kTopicRole).toUrl());
    };
    connect(m_keywords, &QListWidget::itemClicked, this, openKeyword);
    connect(m_keywords, &QListWidget::itemActivated, this, openKeyword);
    // A plain QWidget, unlike a QDialog, does not close on Escape by itself.
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(esc, &QShortcut::activated, this, &QWidget::close);
}

// The file's title, contents, keywords and first page; what went wrong, if it did not open.
void HelpWindow::showFile(const HelpFile* help, const QString& fileName, const QString& failure)
{
    // The browser holds no file here, so this has to return before fillContents and fillKeywords,
    // which use the browser's file without checking it.
    if (!help) {
        setWindowTitle(QStringLiteral("ヘルプ"));
        m_side->hide();
        m_browser->setPlainText(failure);
        return;
    }
    setWindowTitle(help->title().isEmpty() ? QStringLiteral("ヘルプ") : help->title());
    fillContents();
    fillKeywords();
    // With both lists empty the whole side goes; with only the keywords empty just their tab does.
    // removeTab does not delete the list, so m_keywords stays valid.
    if (m_contents->topLevelItemCount() == 0 && m_keywords->count() == 0)
        m_side->hide();
    else if (m_keywords->count() == 0)
        m_side->removeTab(m_side->indexOf(m_keywords));
    // The tree is already filled at this point, so the markCurrent set off by setSource can find
    // the first page's entry.
    if (help->defaultTopic().isEmpty())
        m_browser->setPlainText(
            QStringLiteral("ヘルプ ファイル「%1」には、表示できるページがありません。").arg(fileName));
    else
        m_browser->setSource(help->defaultTopic());
    // The reader starts in the page, at its top.
    m_browser->setFocus();
}

HelpWindow::~HelpWindow() = default;

void HelpWindow::fillContents()
{
    // The sitemap is a flat list with depths; each entry hangs under the last entry one level up.
    QList<QTreeWidgetItem*> parents;
    for (const SitemapEntry& entry : m_browser->file()->contents()) {
        // parents holds the chain of open entries, one per level, so a depth can go at most one
        // below the last entry. Depths 0, 1, 3, 1 become 0, 1, 2, 1: the third hangs under the
        // second, and the fourth cuts the chain to one and hangs under the first.
        const int depth = qMin<int>(entry.depth, int(parents.size()));
        parents.resize(depth);
        auto* item = depth == 0 ? new QTreeWidgetItem(m_contents) : new QTreeWidgetItem(parents.back());
        item->setText(0, entry.name.isEmpty() ? entry.local : entry.name);
        // An entry with no topic is a mere heading: it gets no URL, and openTopic ignores a click
        // on it.
        if (!entry.local.isEmpty())
            item->setData(0, kTopicRole, topicUrl(entry.local));
        parents.append(item);
    }
    m_contents->expandAll();
}

// The list widget is flat, so depth is shown by two spaces per level: a keyword at depth 2 starts
// with four.
void HelpWindow::fillKeywords()
{
    for (const SitemapEntry& entry : m_browser->file()->keywords()) {
        auto* item = new QListWidgetItem(QString(entry.depth * 2, u' ') + entry.name, m_keywords);
        if (!entry.local.isEmpty())
            item->setData(kTopicRole, topicUrl(entry.local));
    }
}

void HelpWindow::openTopic(const QUrl& url)
{
    if (url.isEmpty())
        return;
    m_browser->openLink(url);
    // The page chosen is read from its top; the focus arriving there says its title.
    m_browser->setFocus(Qt::OtherFocusReason);
}

// Runs after each page change. Several entries may point into one page, as "page.html#a" and
// "page.html#b" do; the first in tree order is selected. setCurrentItem emits neither itemClicked
// nor itemActivated, so selecting here does not open the topic again.
void HelpWindow::markCurrent(const QUrl& url)
{
    // A note about a refused link belongs to the page that was left.
    m_note->hide();
    const QString title = m_browser->documentTitle();
    m_browser->setAccessibleName(title.isEmpty() ? QStringLiteral("ページ")
                                                 : QStringLiteral("ページ　%1").arg(title));
    const QUrl page = withoutFragment(url);
    for (QTreeWidgetItemIterator it(m_contents); *it; ++it) {
        if (withoutFragment((*it)->data(0, kTopicRole).toUrl()) == page) {
            m_contents->setCurrentItem(*it);
            return;
        }
    }
    // The page is not in the contents, so the entry of the previous page must not stay
    // highlighted.
    m_contents->clearSelection();
}

// The note stays up until markCurrent hides it at the next page change.
void HelpWindow::refuse(const QUrl& url)
{
    m_note->setText(
        QStringLiteral("ヘルプの外にあるもの（%1）は、ここでは開きません。").arg(url.toDisplayString()));
    m_note->show();
}

} // namespace help
