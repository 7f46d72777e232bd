/*
 * Drives the help viewer from the outside and then its parts one by one. The window tests open a
 * help file through HtmlHelpA, click links, contents entries and buttons, and read the browser's
 * plain text back. Their input is the built help file, altered copies of its bytes, ready-made
 * files or ones compiled on the spot, while the later tests call the archive, page, URL, sitemap
 * and system-data functions directly. The built file's bytes are loaded once at the start, and the
 * altered rows are cut from copies of them, so that load has to succeed first. The process's
 * current folder and the list of externally opened links are shared between tests and are reset
 * for that reason.
 */
#include "help/chmarchive.h"
#include "help/helpbrowser.h"
#include "help/helpfile.h"
#include "help/helppage.h"
#include "help/helptext.h"
#include "help/helpurl.h"
#include "help/helpwindow.h"
#include "help/htmlhelp.h"
#include "help/sitemap.h"
#include "helpfiles.h"
#include "opentrace.h"
#include "testsupport.h"

#include <QApplication>
#include <QBuffer>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextTable>
#include <QTreeWidget>
#include <QtEndian>
#include <QtTest>

#include <memory>
#include <optional>

#include <sys/stat.h>

using namespace help;

namespace {

// Texts of the built help file's pages that the tests look for.
const QString kWelcome = QStringLiteral("理科で学ぶ７つの水溶液の性質をおぼえるためのソフトです。");
const QString kPracticePage = QStringLiteral("水溶液を１つ選んで、その性質を１行ずつ思い出し");
const QString kQuizPage = QStringLiteral("４つのヒントから、水溶液の名前を当てよう。");
const QString kHelpTitle = QStringLiteral("ミレトナ ヘルプ");

// The build has to have put the help file there beforehand; nothing in these tests makes it.
QString builtHelp() { return testsupport::outDir() + QStringLiteral("/miretona.chm"); }

// An unreadable file gives an empty array, which initTestCase turns into a failure naming the
// path, because the bytes then lack their signature.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Truncates first, so a longer file left by an earlier run cannot leave its tail behind the new
// bytes. A failed write ends the whole program, since a test on a half-written file would mean
// nothing. The QFile closes on return, so the content is flushed by the time the caller uses the
// path.
QString writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// The name may contain a folder, but that folder must already exist, as opening a file for writing
// does not create it.
QString writeScratch(const QString& name, const QByteArray& bytes)
{
    return writeFile(testsupport::scratch() + QLatin1Char('/') + name, bytes);
}

// A file name for the current data row.
QString rowName() { return QString::fromUtf8(QTest::currentDataTag()).replace(u' ', u'-'); }

// A null result stays null through the cast, so callers check the pointer before using it. The
// window is a child of the owner and goes when the owner does, which is why tests keep the owner
// on their stack.
HelpWindow* openHelp(QWidget* owner, const QString& file)
{
    return static_cast<HelpWindow*>(HtmlHelpA(owner, file, 0, 0));
}

// The window must not be null. Paragraphs come back separated by a plain line feed, which the
// exact comparison of the failure text relies on.
QString shown(const HelpWindow* window) { return window->browser()->toPlainText(); }

// The name is the one the caller passed in, not a resolved path: a bare name is expected back
// bare, and a full path in full.
QString failureLine(const QString& name)
{
    return QStringLiteral("ヘルプ ファイル「%1」を開けませんでした。").arg(name);
}

// Clicks the middle of the first link to href, the way a learner would.
bool clickLink(QTextBrowser* browser, const QString& href)
{
    // The href is compared as the page wrote it, before it is resolved against the page's address,
    // so callers pass "anki.html" and not "chm:/anki.html".
    for (QTextBlock block = browser->document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isAnchor() || fragment.charFormat().anchorHref() != href)
                continue;
            QTextCursor cursor(browser->document());
            // The middle of the fragment keeps the click away from neighbouring text: a link of 6
            // characters at position 120 is clicked at 123.
            cursor.setPosition(fragment.position() + fragment.length() / 2);
            browser->setTextCursor(cursor);
            // Order matters here. The browser scrolls to its own text cursor, so that is set
            // first, and cursorRect gives viewport coordinates, so it is taken after the
            // scrolling. A link below the visible part would otherwise be clicked outside the
            // viewport.
            browser->ensureCursorVisible();
            QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, browser->cursorRect(cursor).center());
            return true;
        }
    }
    // No link with this href. Callers wrap the call in QVERIFY, so a page that lost its link fails
    // at once instead of waiting for a navigation.
    return false;
}

// Names are listed in document order and repeats are not filtered out. The image count below
// depends on that, while the pixel sum puts the names through a set first.
QStringList imageSources(const QTextDocument* document)
{
    QStringList sources;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat())
                sources.append(format.toImageFormat().name());
        }
    }
    return sources;
}

// --- hostile help files, made by the test ---

using helpfiles::compileHelp;
using helpfiles::pngOf;

// Looks for an exact colour, so an edge pixel blended with its surroundings does not count as a
// match.
bool hasColour(const QImage& shot, QRgb colour)
{
    // With 32 bits for a pixel, a scan line can be read as an array of QRgb whatever format the
    // screenshot had.
    const QImage rgb = shot.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            // The top byte is masked off on both sides, so alpha plays no part in the comparison.
            if ((line[x] & 0xFFFFFF) == (colour & 0xFFFFFF))
                return true;
        }
    }
    return false;
}

// Takes the deepest child's result and adds one if the frame itself is a table. The root frame is
// no table and adds nothing, so a table inside a cell of another table gives 2.
int tableDepth(const QTextFrame* frame)
{
    int deepest = 0;
    for (const QTextFrame* child : frame->childFrames())
        deepest = qMax(deepest, tableDepth(child));
    return deepest + (qobject_cast<const QTextTable*>(frame) ? 1 : 0);
}

QByteArray repeated(const QByteArray& piece, int times) { return piece.repeated(times); }

// The places of the grids Qt made for the document's tables: each is its rows times its columns,
// whatever cells were written.
qint64 gridPlaces(const QTextFrame* frame)
{
    // Nested tables are child frames, so their grids are added to the one around them. One row of
    // 1,000 cells followed by 1,000 one-cell rows makes 1,001 rows by 1,000 columns, or 1,001,000
    // places for 2,000 written cells. The product is taken in 64 bits so that such a grid cannot
    // overflow it.
    qint64 places = 0;
    if (const auto* table = qobject_cast<const QTextTable*>(frame))
        places += qint64(table->rows()) * table->columns();
    for (const QTextFrame* child : frame->childFrames())
        places += gridPlaces(child);
    return places;
}

// The longest stretch of a block's text in which Qt's own line breaking finds nowhere to end a
// line.
qsizetype longestUnbroken(const QTextDocument* document)
{
    // Measures the distance between neighbouring break opportunities. For "word word" the
    // boundaries are 5 and 9, so the stretches are 5 and 4 and the result is 5. The end of the
    // block is a boundary too, so the last stretch is counted, and the search then returns -1 and
    // ends the loop.
    qsizetype longest = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text);
        qsizetype last = 0;
        for (qsizetype at = finder.toNextBoundary(); at >= 0; at = finder.toNextBoundary()) {
            longest = std::max(longest, at - last);
            last = at;
        }
    }
    return longest;
}

// The largest font, in pixels, that any text of the document is laid out in.
int largestFontPixels(const QTextDocument* document)
{
    // QFontInfo reports pixels whether the page stated its size in points or in pixels, so both
    // kinds can be held against one limit.
    int largest = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            QFont font = document->defaultFont().resolve(it.fragment().charFormat().font());
            largest = std::max(largest, QFontInfo(font).pixelSize());
        }
    }
    return largest;
}

// --- damaging a real help file ---

quint64 u64At(const QByteArray& bytes, qsizetype at)
{
    // Does no range check: eight bytes must exist from that position on. Going through a byte
    // pointer also means the field need not be aligned.
    return qFromLittleEndian<quint64>(bytes.constData() + at);
}

// Calling data() detaches a shared array, so altering a copy leaves m_original as it was. The
// quint64 parameter fixes the width written at eight bytes.
void putU64(QByteArray& bytes, qsizetype at, quint64 value) { qToLittleEndian(value, bytes.data() + at); }

// Writes exactly four bytes, as the parameter type decides. A wider type here would run over the
// field that follows.
void putU32(QByteArray& bytes, qsizetype at, quint32 value) { qToLittleEndian(value, bytes.data() + at); }

// Fields of the archive header and of the directory header that follows it.
constexpr qsizetype kDirectoryOffsetField = 0x48;
// These three positions count from the start of the file and hold 8-byte numbers, hence the
// spacing of 8. The chunk fields below count from the directory's own start and hold 4 bytes.
constexpr qsizetype kDirectoryLengthField = 0x50;
constexpr qsizetype kContentOffsetField = 0x58;
constexpr qsizetype kChunkSizeField = 0x10;  // within the directory header
constexpr qsizetype kChunkCountField = 0x2C; // within the directory header
// The first directory chunk begins right behind a header of this size. The damaged-file rows check
// that assumption by looking for the chunk's signature there.
constexpr qsizetype kDirectoryHeaderSize = 0x54;

// A directory number: 7 bits a byte, high bit set on all bytes but the last.
std::optional<quint64> readEncint(const QByteArray& bytes, qsizetype& at)
{
    // Moves the caller's position past the bytes it consumed, so consecutive numbers are read by
    // consecutive calls. The bytes 0x82 0x05 give (2 << 7) | 5 = 261. Nothing is returned if the
    // data or the ten-byte allowance runs out before a byte with a clear high bit.
    quint64 value = 0;
    // Ten groups of 7 bits make 70, enough for a 64-bit number.
    for (int i = 0; i < 10 && at < bytes.size(); ++i) {
        const auto byte = quint8(bytes[at++]);
        value = (value << 7) | (byte & 0x7F);
        if (!(byte & 0x80))
            return value;
    }
    return std::nullopt;
}

// Counts the 7-bit groups a number needs, with at least one for zero: 127 takes 1 byte, 128 takes
// 2 and 16384 takes 3.
int encintWidth(quint64 value)
{
    int width = 1;
    while (value >>= 7)
        ++width;
    return width;
}

// Fills a field of a given width from its last byte backwards. A wider field than needed gets
// leading groups of zero bits, so 5 in three bytes becomes 80 80 05 and still reads as 5. That
// padding is what lets a directory entry keep its size.
QByteArray encint(quint64 value, int width)
{
    QByteArray out(width, char(0x80));
    for (int i = width - 1; i >= 0; --i) {
        out[i] = char((value & 0x7F) | (i == width - 1 ? 0 : 0x80));
        value >>= 7;
    }
    // Bits left over mean the number did not fit: 200 in one byte leaves 1 after the shift, so the
    // result is empty. rewriteEntry takes an empty result as a refusal.
    return value == 0 ? out : QByteArray();
}

// Rewrites the directory entry `name` in place: renamed, and with another offset or length if
// given. The entry keeps its size, so the rest of the directory stays where it was; a shorter
// name leaves room for wider numbers.
QByteArray rewriteEntry(QByteArray chm, const QByteArray& name, const QByteArray& renamed,
                        std::optional<quint64> offset = {}, std::optional<quint64> length = {})
{
    // The search starts at the directory, so the same bytes earlier in the file cannot match.
    const qsizetype directory = qsizetype(u64At(chm, kDirectoryOffsetField));
    // An entry begins with its name's length in one byte, and searching for that byte together
    // with the name avoids matching the tail of a longer name. This holds for names below 128
    // bytes, where the length fits one group of 7 bits.
    const qsizetype start = chm.indexOf(char(name.size()) + name, directory);
    if (start < 0)
        return {};
    qsizetype at = start + 1 + name.size();
    // Three numbers follow the name in this order: section, offset and length. The position is
    // moved on by each read, so the calls cannot be swapped.
    const auto section = readEncint(chm, at);
    const auto oldOffset = readEncint(chm, at);
    const auto oldLength = readEncint(chm, at);
    if (!section || !oldOffset || !oldLength)
        return {};
    const qsizetype size = at - start;
    const quint64 newOffset = offset.value_or(*oldOffset);
    // The section goes back in one byte, so it has to be below 128. The offset takes its shortest
    // form, which leaves the most room for the length behind it.
    QByteArray entry =
        char(renamed.size()) + renamed + encint(*section, 1) + encint(newOffset, encintWidth(newOffset));
    // The length field takes whatever the entry has left. Renaming "/teacher.html" to "/t.html"
    // frees six bytes; with the two that a length of about 5 KB needs, that makes eight, just what
    // 2^55 takes. If the room is too small, the function returns an empty array instead of
    // shifting the directory.
    const QByteArray lengthBytes = encint(length.value_or(*oldLength), int(size - entry.size()));
    if (lengthBytes.isEmpty())
        return {};
    entry += lengthBytes;
    // The new entry is exactly as long as the old one, so positions elsewhere in the file remain
    // valid.
    chm.replace(start, size, entry);
    return chm;
}

// The fixed seed gives the same bytes on each run, so a failing row can be repeated. Each row that
// uses this passes a different seed.
QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& c : bytes)
        c = char(random.bounded(256));
    return bytes;
}

// What a damaged file must lead to. Fails wants the failure text, and ShowsDefaultTopic wants the
// welcome page under the right title. Survives wants just a window with some text in it, for
// damage where what remains readable is not fixed.
enum class Outcome { Fails, ShowsDefaultTopic, Survives };

} // namespace

// Needed for the type to travel through a test data column, which stores its values as QVariant.
// It must stand outside the unnamed namespace, at file level.
Q_DECLARE_METATYPE(Outcome)
Q_DECLARE_METATYPE(help::ArchiveLimits)

class TestHelp : public QObject {
    Q_OBJECT

public slots:
    // QDesktopServices calls this by its name as a string, so it has to remain a slot with this
    // name and a single QUrl parameter. Renaming it would still compile.
    void recordExternalOpen(const QUrl& url) { m_openedExternally.append(url); }

private slots:
    // Qt Test finds these slots by name. initTestCase runs once before the tests, cleanup runs
    // after each test function or data row, and a slot ending in _data fills the table for the
    // slot named without that ending.
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void opensOnDefaultTopicWithContentsAndTitle();
    void followsInternalLinkThenGoesBackAndForward();
    void contentsEntryShowsItsPage();
    void secondCallRaisesTheSameWindow();
    void windowBelongsToOwnerAndBlocksNothing();
    void bareNameIsLookedUpInCurrentFolder();
    void failureSaysSoNamingTheFile_data();
    void failureSaysSoNamingTheFile();
    void damagedFileOpensWithoutCrashOrHang_data();
    void damagedFileOpensWithoutCrashOrHang();
    void hostileDirectoryEntriesAreRefused_data();
    void hostileDirectoryEntriesAreRefused();
    void archiveLimitsAreKept_data();
    void archiveLimitsAreKept();
    void allocationLimitStopsOpening();
    void pageGetsNothingFromOutsideTheFile();
    void hostilePageStaysInsideTheFileAndWithinBounds_data();
    void hostilePageStaysInsideTheFileAndWithinBounds();
    void preparedPageIsLaidOutWithinBounds_data();
    void preparedPageIsLaidOutWithinBounds();
    void longRunsShowTheirTextWithOnlyInvisibleBreaks();
    void externalLinkIsNotFollowed_data();
    void externalLinkIsNotFollowed();
    void archivePathStaysInsideTheFile_data();
    void archivePathStaysInsideTheFile();
    void pageIsDecodedByDeclarationThenLanguage_data();
    void pageIsDecodedByDeclarationThenLanguage();
    void sitemapReadsNestedEntries();
    void sitemapIsBounded();
    void sitemapNamesAreCutForThePane();
    void systemInfoSurvivesBadRecords_data();
    void systemInfoSurvivesBadRecords();

private:
    // The built help file as read from disk. Rows make their own copies from it and must leave it
    // whole, as later tests start from the same bytes.
    QByteArray m_original;
    // Collects links handed to the desktop during a test. It lives as long as the test object, so
    // a test that checks it clears it first.
    QList<QUrl> m_openedExternally;
};

void TestHelp::initTestCase()
{
    m_original = fileBytes(builtHelp());
    // A failure in initTestCase keeps the remaining tests from running, which is right here, as
    // the altered files are made from these bytes.
    QVERIFY2(m_original.startsWith("ITSF"), qPrintable(builtHelp()));
    // Takes these schemes over, so that a followed link is recorded in the list instead of
    // starting a browser or mail program on the machine running the tests.
    for (const char* scheme : {"http", "https", "mailto", "file", "javascript"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "recordExternalOpen");
}

void TestHelp::cleanupTestCase()
{
    // The handlers point at this object, so they are removed for the same five schemes before it
    // is destroyed. The two lists have to stay alike.
    for (const char* scheme : {"http", "https", "mailto", "file", "javascript"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

// Several tests move the current folder and may return early from a failed check. Resetting it
// here, rather than at their ends, keeps the next test independent of how the last one ended.
void TestHelp::cleanup() { QDir::setCurrent(testsupport::scratch()); }

void TestHelp::opensOnDefaultTopicWithContentsAndTitle()
{
    QWidget owner;
    HelpWindow* window = openHelp(&owner, builtHelp());
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QVERIFY2(shown(window).contains(kWelcome), qPrintable(shown(window)));
    // The title is in the file's system data in CP932, the file's language being Japanese.
    QCOMPARE(window->windowTitle(), kHelpTitle);
    // The default topic is shown under the archive's own scheme, with the file's root as the path.
    // Later tests rely on this form when they compare addresses.
    QCOMPARE(window->browser()->source(), QUrl(QStringLiteral("chm:/index.html")));

    QTreeWidget* contents = window->contents();
    // The contents form a tree with the welcome page as its single root and the chapters below it.
    // The list comparison further down therefore checks both nesting and order.
    QCOMPARE(contents->topLevelItemCount(), 1);
    QTreeWidgetItem* top = contents->topLevelItem(0);
    QCOMPARE(top->text(0), QStringLiteral("ミレトナへようこそ"));
    QStringList chapters;
    for (int i = 0; i < top->childCount(); ++i)
        chapters.append(top->child(i)->text(0));
    QCOMPARE(chapters, (QStringList{QStringLiteral("性質の表の見かた"), QStringLiteral("暗記練習"),
                                    QStringLiteral("４ヒントクイズ"), QStringLiteral("音を鳴らす・止める"),
                                    QStringLiteral("メニューとバージョン情報"),
                                    QStringLiteral("先生方へ：データファイル")}));
    QVERIFY(!window->keywords()->findItems(QStringLiteral("サウンドあり"), Qt::MatchExactly).isEmpty());
    // The style sheet comes out of the file as well: headings are drawn in its colour.
    QVERIFY(window->browser()->toHtml().contains(QStringLiteral("#000080"), Qt::CaseInsensitive));
}

void TestHelp::followsInternalLinkThenGoesBackAndForward()
{
    QWidget owner;
    HelpWindow* window = openHelp(&owner, builtHelp());
    // The link is clicked through a position in the viewport, so the window has to be on screen
    // and laid out first.
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // The first page must not leave an empty step in the history, or the back button would lead to
    // nothing.
    QVERIFY(!window->backButton()->isEnabled());
    QCOMPARE(window->backButton()->text(), QStringLiteral("戻る"));
    QCOMPARE(window->forwardButton()->text(), QStringLiteral("進む"));

    QVERIFY(clickLink(window->browser(), QStringLiteral("anki.html")));
    // The check is retried while events are processed, so it holds whether the page changes within
    // the click or shortly after it.
    QTRY_VERIFY2(shown(window).contains(kPracticePage), qPrintable(shown(window)));
    QCOMPARE(window->browser()->source(), QUrl(QStringLiteral("chm:/anki.html")));
    QVERIFY(window->backButton()->isEnabled());

    QTest::mouseClick(window->backButton(), Qt::LeftButton);
    QVERIFY(shown(window).contains(kWelcome));
    QVERIFY(window->forwardButton()->isEnabled());
    // Back at the first page there is no earlier one, so the button has to be disabled again while
    // the forward button is enabled.
    QVERIFY(!window->backButton()->isEnabled());

    QTest::mouseClick(window->forwardButton(), Qt::LeftButton);
    QVERIFY(shown(window).contains(kPracticePage));
}

void TestHelp::contentsEntryShowsItsPage()
{
    QWidget owner;
    HelpWindow* window = openHelp(&owner, builtHelp());
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QTreeWidget* contents = window->contents();
    // The search has to be recursive, because the chapters are children of the top entry and a
    // plain search sees the top level alone.
    const QList<QTreeWidgetItem*> found =
        contents->findItems(QStringLiteral("４ヒントクイズ"), Qt::MatchExactly | Qt::MatchRecursive);
    QCOMPARE(found.size(), 1);
    // Scrolling comes before the rectangle is asked for, since an item's rectangle moves with the
    // view and the click has to land inside the viewport.
    contents->scrollToItem(found.front());
    QTest::mouseClick(contents->viewport(), Qt::LeftButton, {},
                      contents->visualItemRect(found.front()).center());
    QTRY_VERIFY2(shown(window).contains(kQuizPage), qPrintable(shown(window)));

    // Going back through the browser marks the page's entry in the contents again.
    QTest::mouseClick(window->backButton(), Qt::LeftButton);
    // Checked before it is dereferenced on the next line. Without a current entry the test should
    // fail, not crash.
    QVERIFY(contents->currentItem());
    QCOMPARE(contents->currentItem()->text(0), QStringLiteral("ミレトナへようこそ"));
}

void TestHelp::secondCallRaisesTheSameWindow()
{
    QWidget owner;
    // The owner is shown so that it can take the activation away from the help window later on.
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    HelpWindow* first = openHelp(&owner, builtHelp());
    QVERIFY(first);
    // Activation is granted by the window system and arrives as an event, so it is waited for. The
    // cast gives both sides of the comparison the same pointer type.
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(first));

    // Puts the help window behind and minimises it, so that the second call has to do both things:
    // restore the window and activate it. With the window still in front, the test would pass
    // without either.
    owner.activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), &owner);
    first->showMinimized();

    HelpWindow* second = openHelp(&owner, builtHelp());
    QCOMPARE(second, first);
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(first));
    QVERIFY(!first->isMinimized());
    QCOMPARE(owner.findChildren<HelpWindow*>().size(), 1);

    // Once the learner has closed it, the next call opens a fresh one.
    QPointer<HelpWindow> closed(first);
    // From here on the old pointer must not be used. The guarded pointer turns null when the
    // window is destroyed, and waiting for that allows for a deletion that is put off to the event
    // loop.
    first->close();
    QTRY_VERIFY(closed.isNull());
    HelpWindow* third = openHelp(&owner, builtHelp());
    QVERIFY(third);
    QVERIFY(third->isVisible());
    // The count shows that the closed window has really left the owner, not just been hidden
    // beside the new one.
    QCOMPARE(owner.findChildren<HelpWindow*>().size(), 1);
}

void TestHelp::windowBelongsToOwnerAndBlocksNothing()
{
    // The owner is on the heap so that the test can destroy it halfway and watch what happens to
    // the window.
    auto owner = std::make_unique<QWidget>();
    owner->show();
    HelpWindow* window = openHelp(owner.get(), builtHelp());
    QVERIFY(window);
    // Having a parent would normally make a widget part of that parent. This checks that it is a
    // window of its own and still owned.
    QVERIFY(window->isWindow());
    QCOMPARE(window->parentWidget(), owner.get());
    QVERIFY(!window->isModal());
    QVERIFY(!QApplication::activeModalWidget());
    // It goes with its owner.
    QPointer<HelpWindow> watched(window);
    owner.reset();
    QVERIFY(watched.isNull());
}

void TestHelp::bareNameIsLookedUpInCurrentFolder()
{
    // The folder is made first, then the file in it, and then it becomes the current folder, so
    // that the bare name has just this one place to be found in.
    const QString folder = testsupport::scratch() + QStringLiteral("/programfolder");
    QVERIFY(QDir().mkpath(folder));
    writeScratch(QStringLiteral("programfolder/miretona.chm"), m_original);
    QVERIFY(QDir::setCurrent(folder));
    QWidget owner;
    HelpWindow* window = openHelp(&owner, QStringLiteral("miretona.chm"));
    QVERIFY(window);
    QVERIFY2(shown(window).contains(kWelcome), qPrintable(shown(window)));
}

void TestHelp::failureSaysSoNamingTheFile_data()
{
    QTest::addColumn<QString>("prepare"); // what stands at the name: nothing, a folder or these bytes
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");

    // The rows cover three reasons: nothing there, something that cannot be read, and content that
    // is no help file. An empty file and a text file share the last one.
    QTest::newRow("missing") << "nothing" << QByteArray() << QStringLiteral("ファイルが見つかりません。");
    QTest::newRow("a folder") << "folder" << QByteArray() << QStringLiteral("ファイルを読み込めません。");
    QTest::newRow("empty file") << "file" << QByteArray()
                                << QStringLiteral(
                                       "ファイルがこわれているか、ヘルプ ファイルではありません。");
    QTest::newRow("not a help file") << "file" << QByteArray("食塩水,砂糖水\r\n")
                                     << QStringLiteral(
                                            "ファイルがこわれているか、ヘルプ ファイルではありません。");
}

void TestHelp::failureSaysSoNamingTheFile()
{
    QFETCH(QString, prepare);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    const QString folder = testsupport::scratch() + QStringLiteral("/failing-") + rowName();
    // Clears what an earlier run left. Otherwise the "missing" row could find a file, and making
    // the folder "miretona.chm" would fail because it exists.
    QDir(folder).removeRecursively();
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QDir::setCurrent(folder));
    if (prepare == u"folder")
        QVERIFY(QDir().mkdir(QStringLiteral("miretona.chm")));
    else if (prepare == u"file")
        writeFile(folder + QStringLiteral("/miretona.chm"), bytes);

    QWidget owner;
    HelpWindow* window = openHelp(&owner, QStringLiteral("miretona.chm"));
    // Even a failed opening returns a visible window, which carries the message.
    QVERIFY(window);
    QVERIFY(window->isVisible());
    // No title could be read from a file, so the window falls back to its general one.
    QCOMPARE(window->windowTitle(), QStringLiteral("ヘルプ"));
    // Compares the whole text, so nothing else may stand on the page: one line naming the file,
    // then the reason.
    QCOMPARE(shown(window), failureLine(QStringLiteral("miretona.chm")) + QLatin1Char('\n') + reason);
    QVERIFY(!window->backButton()->isEnabled());
}

void TestHelp::damagedFileOpensWithoutCrashOrHang_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Outcome>("outcome");

    // A reference to the shared bytes. The rows copy before they change anything.
    const QByteArray& real = m_original;
    // The positions are read from the file itself, so the damage still hits the intended places
    // when the help file is rebuilt with other content.
    const qsizetype directory = qsizetype(u64At(real, kDirectoryOffsetField));
    const qsizetype content = qsizetype(u64At(real, kContentOffsetField));
    const qsizetype chunks = directory + kDirectoryHeaderSize;
    // Confirms that both signatures stand where the arithmetic puts them. If the layout differed,
    // the rows would damage some other spot and prove little.
    QVERIFY(real.mid(directory, 4) == "ITSP" && real.mid(chunks, 4) == "PMGL");

    // Byte 0x40 lies before the directory offset at 0x48, so this file does not even say where its
    // directory is.
    QTest::newRow("cut in the header") << real.left(0x40) << Outcome::Fails;
    QTest::newRow("cut in the directory") << real.left(chunks + 0x200) << Outcome::Fails;
    QTest::newRow("cut in the content") << real.left(content + 100) << Outcome::Survives;
    QTest::newRow("cut in the middle") << real.left(real.size() / 2) << Outcome::Survives;
    QTest::newRow("last byte missing") << real.left(real.size() - 1) << Outcome::Survives;

    // Overwrites 4,096 bytes from the first chunk's start, its signature included, and leaves the
    // file's length and headers as they were.
    QByteArray zeroed = real;
    zeroed.replace(chunks, 0x1000, QByteArray(0x1000, '\0'));
    QTest::newRow("directory chunk zeroed") << zeroed << Outcome::Fails;

    // Each of these rows starts again from the real bytes, so that a row has one wrong field and a
    // failure points to that field.
    QByteArray damaged = real;
    // The largest signed 64-bit value: adding any offset to it leaves the signed range, so reading
    // code has to compare before it adds.
    putU64(damaged, kDirectoryLengthField, 0x7FFFFFFFFFFFFFFFull);
    QTest::newRow("huge directory length") << damaged << Outcome::Survives;
    damaged = real;
    // This value lies 65,535 below the signed limit, so it is still valid by itself and overflows
    // once a larger object offset is added.
    putU64(damaged, kContentOffsetField, 0x7FFFFFFFFFFF0000ull);
    QTest::newRow("huge content offset") << damaged << Outcome::Survives;
    damaged = real;
    putU32(damaged, directory + kChunkCountField, 0xFFFFFFFFu);
    QTest::newRow("huge chunk count") << damaged << Outcome::Fails;
    damaged = real;
    putU32(damaged, directory + kChunkSizeField, 0x7FFFFFFFu);
    QTest::newRow("huge chunk size") << damaged << Outcome::Fails;

    // Damage to one page's entry leaves the rest of the file readable.
    QTest::newRow("huge entry length")
        << rewriteEntry(real, "/teacher.html", "/t.html", {}, 1ull << 55) << Outcome::ShowsDefaultTopic;
    QTest::newRow("entry length just beyond the limit")
        << rewriteEntry(real, "/teacher.html", "/t.html", {}, quint64(ArchiveLimits{}.maxObjectSize) + 1)
        << Outcome::ShowsDefaultTopic;
    QTest::newRow("huge entry offset")
        << rewriteEntry(real, "/quiz.html", "/q.html", 1ull << 34) << Outcome::ShowsDefaultTopic;
    QTest::newRow("entry named with ..")
        << rewriteEntry(real, "/menu.html", "/../m.html") << Outcome::ShowsDefaultTopic;

    // Without the signature the file should be turned away at once. The next row keeps the
    // signature so that the fields behind it are looked at.
    QTest::newRow("random bytes") << randomBytes(16384, 1) << Outcome::Fails;
    QTest::newRow("random bytes after a real signature")
        << QByteArray("ITSF") + randomBytes(16384, 2) << Outcome::Fails;
    // Keeps the headers and the first 0x14 bytes of the first chunk and fills the rest up to the
    // original size, so the file passes the first checks and goes wrong deeper in.
    QTest::newRow("random directory and content")
        << real.left(chunks + 0x14) + randomBytes(real.size() - chunks - 0x14, 3) << Outcome::Survives;
    damaged = real;
    // Replaces 2,048 bytes by as many others, so offsets in the directory still point where they
    // did and just the stored data is wrong.
    damaged.replace(content + 0x200, 0x800, randomBytes(0x800, 4));
    QTest::newRow("random bytes in the compressed pages") << damaged << Outcome::Survives;
}

void TestHelp::damagedFileOpensWithoutCrashOrHang()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Outcome, outcome);
    // rewriteEntry returns nothing when the entry is not found or its numbers do not fit. This
    // check keeps such a row from passing as just another broken file.
    QVERIFY(!bytes.isEmpty());
    const QString path = writeScratch(QStringLiteral("damaged-%1.chm").arg(rowName()), bytes);

    QElapsedTimer timer;
    // Started before the window is opened and read after the last topic, so the one limit covers
    // opening the file and visiting what it lists.
    timer.start();
    QWidget owner;
    HelpWindow* window = openHelp(&owner, path);
    QVERIFY(window);
    QVERIFY(window->isVisible());
    const QString text = shown(window);
    // Holds for each outcome: a page or a message, but not a blank window.
    QVERIFY(!text.isEmpty());
    switch (outcome) {
    case Outcome::Fails:
        QVERIFY2(text.startsWith(failureLine(path)), qPrintable(text));
        break;
    case Outcome::ShowsDefaultTopic:
        QVERIFY2(text.contains(kWelcome), qPrintable(text));
        QCOMPARE(window->windowTitle(), kHelpTitle);
        break;
    case Outcome::Survives:
        break;
    }
    // Every topic the file lists is asked for, damaged or not.
    for (QTreeWidgetItemIterator it(window->contents()); *it; ++it)
        window->browser()->setSource((*it)->data(0, Qt::UserRole).toUrl());
    // The keyword list keeps each address under the same item role as the contents tree does, and
    // its topics may differ from those in the tree.
    for (int i = 0; i < window->keywords()->count(); ++i)
        window->browser()->setSource(window->keywords()->item(i)->data(Qt::UserRole).toUrl());
    QVERIFY2(timer.elapsed() < 20000, qPrintable(QString::number(timer.elapsed())));
}

void TestHelp::hostileDirectoryEntriesAreRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("listed"); // a good name with bad numbers is listed, yet not read

    const QByteArray& real = m_original;
    // The first two rows keep a proper name and make a number impossible, so the name is still
    // listed while reading it fails. The rows below keep the numbers and break the name.
    QTest::newRow("huge length") << rewriteEntry(real, "/teacher.html", "/t.html", {}, 1ull << 55)
                                 << QStringLiteral("/t.html") << true;
    QTest::newRow("huge offset") << rewriteEntry(real, "/quiz.html", "/q.html", 1ull << 34)
                                 << QStringLiteral("/q.html") << true;
    // These replacement names are ten characters long, as "/menu.html" is, so the entry's numbers
    // are written back unchanged and the name is the one thing wrong with it.
    QTest::newRow("dot dot") << rewriteEntry(real, "/menu.html", "/../m.html") << QStringLiteral("/../m.html")
                             << false;
    QTest::newRow("backslash") << rewriteEntry(real, "/menu.html", "/..\\m.html")
                               << QStringLiteral("/..\\m.html") << false;
    QTest::newRow("drive colon") << rewriteEntry(real, "/menu.html", "/c:/m.html")
                                 << QStringLiteral("/c:/m.html") << false;
    QTest::newRow("control character")
        << rewriteEntry(real, "/menu.html", "/me\x01u.html") << QStringLiteral("/me\x01u.html") << false;
    QTest::newRow("empty segment") << rewriteEntry(real, "/menu.html", "/me//.html")
                                   << QStringLiteral("/me//.html") << false;
}

void TestHelp::hostileDirectoryEntriesAreRefused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QFETCH(bool, listed);
    QVERIFY(!bytes.isEmpty());
    const QString path = writeScratch(QStringLiteral("entry-%1.chm").arg(rowName()), bytes);
    // Starts with a value other than the expected one, so that Ok further down shows that open()
    // has set it.
    ChmArchive::Status status = ChmArchive::Status::Missing;
    const std::unique_ptr<ChmArchive> archive = ChmArchive::open(path, &status);
    QVERIFY(archive);
    QCOMPARE(status, ChmArchive::Status::Ok);
    QVERIFY(!archive->read(name));
    // Tells the two kinds of refusal apart: a bad name is dropped from the list, while bad numbers
    // show up when the object is read.
    QCOMPARE(archive->names().contains(name), listed);
    // One bad entry must not cost the others. An object that cannot be read becomes an empty array
    // here, so the check fails cleanly.
    QVERIFY(
        archive->read(QStringLiteral("/index.html")).value_or(QByteArray()).contains("ミレトナへようこそ"));
}

void TestHelp::archiveLimitsAreKept_data()
{
    QTest::addColumn<ArchiveLimits>("limits");
    QTest::addColumn<QString>("refused");
    QTest::addColumn<QString>("allowed");

    // In the built file, /index.html is about 2 KB at the start of the compressed pages and
    // /teacher.html about 5 KB some 20 KB in.
    ArchiveLimits limits;
    // Lies between the two pages' sizes of about 2 KB and 5 KB, so one is refused and the other
    // still reads. If the pages grow or shrink across it, this number has to follow.
    limits.maxObjectSize = 4000;
    QTest::newRow("object size") << limits << QStringLiteral("/teacher.html")
                                 << QStringLiteral("/index.html");
    // Back to the defaults, so that each row tightens one limit and the refusal can have no other
    // cause.
    limits = {};
    // The refused page is small enough by itself but sits some 20 KB into the compressed data,
    // beyond these 12,000 bytes. The allowed one sits at the start.
    limits.maxStreamReach = 12000;
    QTest::newRow("stream reach") << limits << QStringLiteral("/teacher.html")
                                  << QStringLiteral("/index.html");
    limits = {};
    // With four entries looked at, the search ends among the system objects and does not get as
    // far as the pages.
    limits.maxEntries = 4; // the directory begins with the system objects /#IDXHDR ... /#SYSTEM
    QTest::newRow("entries looked at")
        << limits << QStringLiteral("/index.html") << QStringLiteral("/#SYSTEM");
}

void TestHelp::archiveLimitsAreKept()
{
    QFETCH(ArchiveLimits, limits);
    QFETCH(QString, refused);
    QFETCH(QString, allowed);
    ChmArchive::Status status = ChmArchive::Status::Missing;
    const std::unique_ptr<ChmArchive> archive = ChmArchive::open(builtHelp(), &status, limits);
    QVERIFY(archive);
    QVERIFY(!archive->read(refused));
    // The limit turns away one object and not the archive as a whole, so a nearer or smaller one
    // must still be readable.
    QVERIFY(archive->read(allowed));
    // With the default limits the same object reads.
    QVERIFY(ChmArchive::open(builtHelp(), &status)->read(refused));
}

void TestHelp::allocationLimitStopsOpening()
{
    ArchiveLimits limits;
    limits.maxLiveAllocation = 2048; // less than one directory chunk
    // Starts as Ok, so that Damaged below can only come from the call.
    ChmArchive::Status status = ChmArchive::Status::Ok;
    QVERIFY(!ChmArchive::open(builtHelp(), &status, limits));
    QCOMPARE(status, ChmArchive::Status::Damaged);
    // The same file opens with the default limits, which shows that the small allowance caused the
    // refusal and not the file.
    QVERIFY(ChmArchive::open(builtHelp(), &status));
}

void TestHelp::pageGetsNothingFromOutsideTheFile()
{
    const QString localImage = QStringLiteral(MIRETONA_LOCAL_IMAGE);
    QVERIFY2(!QImage(localImage).isNull(),
             "the local image must be a real image for this test to mean anything");

    QWidget owner;
    HelpWindow* window = openHelp(&owner, QStringLiteral(MIRETONA_HOSTILE_CHM));
    QVERIFY(window);
    QVERIFY2(shown(window).contains(QStringLiteral("ようこそ")), qPrintable(shown(window)));
    QTextDocument* document = window->browser()->document();
    document->size(); // lays the page out, which fetches its images

    // Only the image inside the file reaches the document, under its name in the file.
    QCOMPARE(imageSources(document), QStringList{QStringLiteral("chm:/dot.png")});
    const QVariant inside =
        document->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("chm:/dot.png")));
    QCOMPARE(qvariant_cast<QImage>(inside).size(), QSize(4, 4));
    // Asked for anything else, as a style sheet's url() would ask, the document gets an empty
    // picture, never nothing: for nothing, Qt's image handler reads the name from disk itself.
    const QString local = QStringLiteral(MIRETONA_LOCAL_IMAGE);
    // Covers a bare path, a file address, a climbing relative path, Qt's built-in resources in
    // both spellings, an archive address with a host, and an object in the archive that is not an
    // image.
    for (const QString& source :
         {local, QStringLiteral("file://") + local, QStringLiteral("../../../../../../../../..") + local,
          QStringLiteral("qrc:/qt-project.org/styles/commonstyle/images/file-16.png"),
          QStringLiteral(":/qt-project.org/styles/commonstyle/images/file-16.png"),
          QStringLiteral("chm://host/dot.png"), QStringLiteral("chm:/second.html")}) {
        const QVariant fetched = document->resource(QTextDocument::ImageResource, QUrl(source));
        // The type is checked before the size, because converting anything else to an image would
        // silently give a null one.
        QCOMPARE(fetched.userType(), int(QMetaType::QImage));
        QVERIFY2(qvariant_cast<QImage>(fetched).size() == QSize(1, 1), qPrintable(source));
    }
    // Pages and style sheets from outside are nothing as well.
    for (const QUrl& url :
         {QUrl::fromLocalFile(localImage), QUrl(QStringLiteral("chm:/%2e%2e/second.html"))}) {
        QVERIFY(window->browser()->loadResource(QTextDocument::HtmlResource, url).toByteArray().isEmpty());
        QVERIFY(
            window->browser()->loadResource(QTextDocument::StyleSheetResource, url).toByteArray().isEmpty());
    }
}

void TestHelp::hostilePageStaysInsideTheFileAndWithinBounds_data()
{
    QTest::addColumn<QByteArray>("page"); // @BAIT@: a magenta image outside the file; @FIFO@: a FIFO
    QTest::addColumn<QString>("marker");  // text the page must show
    QTest::addColumn<bool>("bombs");      // whether the file holds large images

    // The two markers enclose the content under test. Finding the last one shows that the page was
    // not cut off along with what was refused.
    const QByteArray head = "<html><head><meta charset=\"utf-8\"></head><body><p>はじまり</p>";
    const QByteArray tail = "<p>おわり</p></body></html>";
    // The counterpart to the refused sources: the green image must appear in the screenshot, which
    // shows that images are drawn at all.
    QByteArray forms = "<p><img src=\"inside.png\"></p>";
    for (const char* src :
         {"@BAIT@", "file://@BAIT@", "file:@BAIT@", "FILE://@BAIT@", "../../../../../../../../..@BAIT@",
          "../../bait/magenta.png", "..%2f..%2f..%2fbait%2fmagenta.png", "%2e%2e/%2e%2e/bait/magenta.png",
          "qrc:/qt-project.org/styles/commonstyle/images/file-16.png",
          ":/qt-project.org/styles/commonstyle/images/file-16.png", "\\\\localhost\\c$\\magenta.png",
          "//localhost@BAIT@", "C:\\magenta.png", "c:/magenta.png", "/etc/hosts", "inside.png::/x.png",
          "ms-its:hostile.chm::/inside.png"})
        forms += QByteArray("<p>") + src + " <img src=\"" + src + "\" alt=\"\"></p>";
    // A picture carried inside the address itself. It is magenta as well, so the one colour check
    // covers it together with the files on disk.
    forms += "<p><img src=\"data:image/png;base64," + pngOf({64, 64}, Qt::magenta).toBase64() + "\"></p>";
    // Backgrounds of tables, cells and blocks, and the style sheet imports below, are other ways
    // of naming a resource than the image tag, so each gets its own piece of page.
    forms += "<table background=\"@BAIT@\" width=\"200\" height=\"100\"><tr><td background=\"file://@BAIT@\">"
             "セル</td></tr></table>";
    forms += "<div style=\"background-image: url(@BAIT@); width: 200px; height: 100px\">背景</div>";
    forms += "<style>@import url(\"file:///etc/hostname\"); @import \"/proc/self/environ\";"
             " body { background-image: url(file://@BAIT@) }</style>";
    forms += "<link rel=\"stylesheet\" href=\"/etc/hosts\"><link rel=\"stylesheet\" "
             "href=\"file:///etc/hostname\">";
    QTest::newRow("local images by every path form") << head + forms + tail << "おわり" << false;

    // Opening a FIFO for reading waits until someone writes to it, and nobody does here. A page
    // that got it opened would therefore stop the test dead instead of just failing it.
    const QByteArray fifo =
        "<p><img src=\"@FIFO@\"><img src=\"file://@FIFO@\"><img src=\"../../bait/pipe\"></p>"
        "<link rel=\"stylesheet\" href=\"@FIFO@\"><table background=\"@FIFO@\"><tr><td>"
        "x</td></tr></table><style>@import url(@FIFO@);</style>";
    QTest::newRow("a FIFO") << head + fifo + tail << "おわり" << false;

    // The marker sits in the innermost cell, so limiting the nesting must not lose the text inside
    // it.
    QTest::newRow("nested tables at depth 24")
        << head + repeated("<table><tr><td>", 24) + "いちばん奥" + repeated("</td></tr></table>", 24) + tail
        << "いちばん奥" << false;
    // None of these elements is closed, so the page cannot rely on end tags for finding its way
    // out of 3,000 levels.
    QTest::newRow("3,000-deep mixed nesting")
        << head + repeated("<div><table><tr><td><ul><li>", 3000) + "いちばん奥" + tail << "いちばん奥"
        << false;

    // The query makes forty different sources that all lead to one object in the file, which shows
    // whether the viewer counts images by name or by object.
    QByteArray bomb;
    for (int i = 0; i < 40; ++i)
        bomb += "<img src=\"bomb.png?" + QByteArray::number(i) + "\" alt=\"*\">";
    // Four separate large images with alternative text, so that the ones left out can be counted
    // in the page's text.
    for (int i = 1; i <= 4; ++i)
        bomb += "<img src=\"big" + QByteArray::number(i) + ".png\" alt=\"大きな絵\">";
    QTest::newRow("an image bomb") << head + bomb + tail << "おわり" << true;
    // An empty page stands for the ready-made large help file; no page is compiled for this row.
    QTest::newRow("a 15 MB page") << QByteArray() << "ページのはじまり" << false;
}

void TestHelp::hostilePageStaysInsideTheFileAndWithinBounds()
{
    QFETCH(QByteArray, page);
    QFETCH(QString, marker);
    QFETCH(bool, bombs);

    // The bait: a readable image and a FIFO outside the file, and a current folder from which
    // "../../bait" reaches them.
    const QString root = testsupport::scratch() + QStringLiteral("/hostile-") + rowName();
    const QString bait = testsupport::scratch() + QStringLiteral("/bait");
    QDir().mkpath(bait);
    const QString magenta = writeFile(bait + QStringLiteral("/magenta.png"), pngOf({64, 64}, Qt::magenta));
    const QString fifo = bait + QStringLiteral("/pipe");
    struct stat info {};
    // The bait folder is shared by the rows, and mkfifo fails on a name that exists, so the pipe
    // is made the first time only.
    if (::stat(QFile::encodeName(fifo).constData(), &info) != 0)
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    QString chm = QStringLiteral(MIRETONA_BIG_CHM);
    if (!page.isEmpty()) {
        QMap<QString, QByteArray> others{{QStringLiteral("inside.png"), pngOf({16, 16}, Qt::green)}};
        if (bombs) {
            // 4096 x 2048 pixels of one colour: a few kilobytes in the file, 32 MB decoded.
            others.insert(QStringLiteral("bomb.png"), pngOf({4096, 2048}, Qt::blue));
            // 2048 by 2048 pixels each, half of what the bomb image has, so that one of them still
            // fits beside it.
            for (int i = 1; i <= 4; ++i)
                others.insert(QStringLiteral("big%1.png").arg(i), pngOf({2048, 2048}, Qt::darkBlue));
        }
        // The placeholders become real paths only now, because the scratch folder is not known
        // when the rows are written. They are encoded the way the file system expects them.
        page.replace("@BAIT@", QFile::encodeName(magenta));
        page.replace("@FIFO@", QFile::encodeName(fifo));
        chm = compileHelp(root + QStringLiteral("/src"), page, others);
        QVERIFY2(!chm.isEmpty(), "the help compiler made the file");
    }
    // Two levels below the scratch folder, so that "../../bait" from "cwd/deep" comes out at the
    // bait folder.
    QVERIFY(QDir().mkpath(testsupport::scratch() + QStringLiteral("/cwd/deep")));
    QVERIFY(QDir::setCurrent(testsupport::scratch() + QStringLiteral("/cwd/deep")));

    // Tracing starts once the bait and the help file have been written, so the test's own opens
    // are not mistaken for the viewer's.
    opentrace::start();
    QWidget owner;
    HelpWindow* window = openHelp(&owner, chm);
    QVERIFY(window);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QTextDocument* document = window->browser()->document();
    // Layout fetches images and the screenshot below paints backgrounds. Both have to happen
    // before the trace is stopped, or opens made that late would be missed.
    document->size();
    const QImage shot = window->browser()->viewport()->grab().toImage();
    const QStringList opened = opentrace::stop();

    // Nothing the page names outside the file was opened, nor anything of the test's own but
    // the file: only Qt's and the system's own files (fonts, plugins) besides.
    const QString all = opened.join(u'\n');
    for (const QString& path : opened) {
        QVERIFY2(!path.startsWith(bait) && !path.startsWith(testsupport::scratch() + QStringLiteral("/cwd")),
                 qPrintable(all));
        // The folder also holds the page's sources, which the compiler needed and the viewer must
        // leave alone. The path is normalised because the same file may be opened under another
        // spelling.
        QVERIFY2(!path.startsWith(root) || QDir::cleanPath(path) == chm, qPrintable(all));
        for (const char* named : {"/etc/hosts", "/etc/hostname", "/proc/self/environ"})
            QVERIFY2(path != QLatin1String(named), qPrintable(all));
    }
    QVERIFY2(opened.contains(chm), qPrintable(all)); // the trace sees opens at all

    // No pixel of the outside image; the inside one shows.
    QVERIFY(!hasColour(shot, qRgb(255, 0, 255)));
    // rowName() turns the tag's spaces into hyphens, so the comparison has to use that form.
    if (rowName() == u"local-images-by-every-path-form")
        QVERIFY(hasColour(shot, qRgb(0, 255, 0)));

    // The page shows, within its bounds.
    const PageLimits limits;
    QVERIFY2(shown(window).contains(marker), qPrintable(shown(window).left(300)));
    QVERIFY(document->characterCount() <= limits.maxChars);
    QVERIFY(tableDepth(document->rootFrame()) <= limits.maxTableDepth);
    const QStringList images = imageSources(document);
    QVERIFY(images.size() <= limits.maxImages);
    qint64 pixels = 0;
    // Each distinct name is counted once, since an image shown many times is decoded once.
    for (const QString& name : QSet<QString>(images.cbegin(), images.cend())) {
        QVERIFY2(name.startsWith(u"chm:/"), qPrintable(name));
        const QImage image =
            qvariant_cast<QImage>(document->resource(QTextDocument::ImageResource, QUrl(name)));
        pixels += qint64(image.width()) * image.height();
    }
    QVERIFY2(pixels <= kMaxPagePixels, qPrintable(QString::number(pixels)));
    if (bombs) {
        // Forty names of one image are one image, decoded once; of the four others, the one that
        // fits what the page may still decode shows, and the rest give their alt text.
        QCOMPARE(images.count(QStringLiteral("chm:/bomb.png")), 40);
        QCOMPARE(images.count(QStringLiteral("chm:/big1.png")), 1);
        // The bomb image takes 4096 x 2048 = 8,388,608 pixels and one large image 4,194,304,
        // together 12,582,912. A second large one would make 16,777,216 and is left out, so 40 + 1
        // images remain and three alternative texts show.
        QCOMPARE(images.size(), 41);
        QCOMPARE(shown(window).count(QStringLiteral("大きな絵")), 3);
    }
    // Deleting a child widget takes it off its owner's list, so the owner does not delete it a
    // second time when it leaves the scope.
    delete window;
}

void TestHelp::preparedPageIsLaidOutWithinBounds_data()
{
    QTest::addColumn<QByteArray>("body");
    const auto cells = [](const QByteArray& cell, int count) { return cell.repeated(count); };
    const QByteArray oneCellRows = repeated("<tr><td>x</td></tr>", 3900);

    // Qt makes every table a full grid: rows times the widest row.
    QTest::newRow("2,001 cells: 1,000 in one row, then 1,000 rows of one")
        << "<table><tr>" + cells("<td>x</td>", 1000) + "</tr>" + repeated("<tr><td>x</td></tr>", 1000) +
               "</table>";
    // Taken at its word, the first row is 62 x 64 = 3,968 columns wide, and 3,901 rows of that
    // make 15,479,168 places out of fewer than 4,000 written cells.
    QTest::newRow("62 cells of colspan 64, then 3,900 one-cell rows")
        << "<table><tr>" + cells("<td colspan=\"64\">x</td>", 62) + "</tr>" + oneCellRows + "</table>";
    QTest::newRow("3,900 one-cell rows of rowspan 64 colspan 64")
        << "<table>" + repeated("<tr><td rowspan=64 colspan=64>x</td></tr>", 3900) + "</table>";
    // Qt's number parsing accepts a leading plus sign, so this span counts as 99,999 although it
    // does not begin with a digit.
    QTest::newRow("a span with a plus sign") << "<table><tr>" + cells("<td colspan=\"+99999\">x</td>", 2) +
                                                    "</tr>" + repeated("<tr><td>x</td></tr>", 200) +
                                                    "</table>";
    // Elements Qt moves to where it allows them would take rows and cells with them into the
    // table outside.
    const QByteArray wideOuter = "<table><tr>" + cells("<td colspan=\"64\">x</td>", 30) + "</tr><tr><td>";
    // The outer table is 30 x 64 = 1,920 columns wide, so each row that slips out of the inner
    // table costs 1,920 places there. All 3,900 of them would cost 7,488,000.
    QTest::newRow("rows led out of a nested table by a list term")
        << wideOuter + "<dl><dd><table><tr><td><dd>x</dd>" + oneCellRows + "</table></dl></td></tr></table>";
    // Sixty cells of span 64 would widen the outer table by 3,840 columns if they landed in it,
    // and the 1,000 rows that follow would each be that wide.
    QTest::newRow("cells outside a row of a nested table")
        << wideOuter + "<table>" + cells("<td colspan=\"64\">x</td>", 60) + "</table></td></tr>" +
               repeated("<tr><td>x</td></tr>", 1000) + "</table>";
    QTest::newRow("rows led out by a body section in a cell")
        << wideOuter + "<table><tr><td><tbody>" + repeated("<td>x</td>", 60) + "</table></td></tr>" +
               repeated("<tr><td>x</td></tr>", 1000) + "</table>";

    // Qt looks for a break from the start of a word each time a line ends inside it.
    QTest::newRow("one 400,000-letter word") << "<p>" + QByteArray(400000, 'a') + "</p>";
    // No line may end after an opening bracket, even across spaces, so these 200,000 characters
    // form one stretch. Looking at spaces alone would miss it.
    QTest::newRow("opening brackets and spaces, where no line may end")
        << "<p>" + repeated("( ", 100000) + "</p>";
    // Each letter is written as an entity of five characters, and the word stands in an attribute,
    // not in the page's own text. It becomes visible when the image is missing.
    QTest::newRow("a word of entities in an image's alternative text")
        << "<p><img src=\"none.png\" alt=\"" + repeated("&#97;", 50000) + "\"></p>";
    QTest::newRow("20,000 characters at font-size:9999px")
        << "<p style=\"font-size:9999px\">" + QByteArray(20000, 'a') + "</p>";
    // The exponent form means 10,000 points. Reading just the digits before the "e" would take it
    // for size 1.
    QTest::newRow("a font size with an exponent, in a style sheet")
        << "<style>p { font-size: 1e4pt }</style><p>" + repeated("あ", 20000) + "</p>";
    QTest::newRow("Japanese text at font-size:9999pt")
        << "<p style=\"font-size:9999pt\">" + repeated("大", 20000) + "</p>";
}

void TestHelp::preparedPageIsLaidOutWithinBounds()
{
    QFETCH(QByteArray, body);
    const PageLimits limits;
    // Called without a window or a file, so a failing row points to the page preparation alone.
    const PreparedPage page =
        preparePage(QString::fromUtf8("<html><body><p>はじまり</p>" + body + "<p>おわり</p></body></html>"),
                    nullptr, limits);
    // A bare document lays the prepared page out with Qt's own rules, so the measurements show
    // what Qt makes of the result and not what the preparation intended.
    QTextDocument document;
    document.setHtml(page.html);

    QVERIFY2(gridPlaces(document.rootFrame()) <= limits.maxGridCells,
             qPrintable(QString::number(gridPlaces(document.rootFrame()))));
    // A zero-width space ends each stretch, and counts in it; it may wait for an entity to end.
    QVERIFY2(longestUnbroken(&document) <= limits.maxWordLength + kEntityLookahead + 1,
             qPrintable(QString::number(longestUnbroken(&document))));
    QVERIFY2(largestFontPixels(&document) <= limits.maxFontPixels,
             qPrintable(QString::number(largestFontPixels(&document))));
    // What was cut off still ends the page as text.
    const QString shown = document.toPlainText();
    QVERIFY(shown.startsWith(QStringLiteral("はじまり")));
    QVERIFY(shown.endsWith(QStringLiteral("おわり")));
}

void TestHelp::longRunsShowTheirTextWithOnlyInvisibleBreaks()
{
    // Entities are not cut by a break; a long sentence gets its break after its last space.
    const QString sentence = QStringLiteral("水溶液の性質を１行ずつ思い出します。").repeated(20);
    // 500 characters with a space after every fourth letter, so there is a good place for a break
    // wherever one is wanted.
    const QString words = QStringLiteral("word ").repeated(100);
    const PreparedPage page = preparePage(
        QStringLiteral("<p>") + QStringLiteral("&amp;&#x3042;").repeated(300) + QStringLiteral("</p><p>") +
            sentence + QStringLiteral("</p><p>") + words + QStringLiteral("</p>"),
        nullptr);
    QTextDocument document;
    document.setHtml(page.html);
    const QString shown = document.toPlainText();
    // At least one break must be present, or the comparisons below would hold for a page that was
    // left alone.
    QVERIFY(shown.contains(QChar(0x200B)));
    QString visible = shown;
    // With the breaks taken out, the text must equal the original, so nothing was lost, doubled or
    // split inside an entity.
    visible.remove(QChar(0x200B));
    QCOMPARE(visible.trimmed(),
             QStringLiteral("&あ").repeated(300) + u'\n' + sentence + u'\n' + words.trimmed());
    // In the words, every break stands just after a space.
    const QString last = shown.section(u'\n', 2);
    // The third line holds the words. Each zero-width space found in it must have a real space
    // just before it, so no word is cut in two.
    for (qsizetype at = last.indexOf(QChar(0x200B)); at >= 0; at = last.indexOf(QChar(0x200B), at + 1))
        QCOMPARE(last[at - 1], u' ');
}

void TestHelp::externalLinkIsNotFollowed_data()
{
    QTest::addColumn<QString>("href");
    // Each address has to occur in the ready-made page exactly as written here, since clickLink()
    // compares the text of the href.
    QTest::newRow("web") << QStringLiteral("https://example.invalid/");
    QTest::newRow("mail") << QStringLiteral("mailto:someone@example.invalid");
    QTest::newRow("local file") << QStringLiteral("file://" MIRETONA_LOCAL_IMAGE);
    QTest::newRow("script") << QStringLiteral("javascript:alert(1)");
}

void TestHelp::externalLinkIsNotFollowed()
{
    QFETCH(QString, href);
    // Drops what earlier rows recorded, so that the check for an empty list speaks about this
    // click alone.
    m_openedExternally.clear();
    QWidget owner;
    HelpWindow* window = openHelp(&owner, QStringLiteral(MIRETONA_HOSTILE_CHM));
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const QString before = shown(window);
    const QUrl source = window->browser()->source();

    QVERIFY(clickLink(window->browser(), href));
    // Nothing is supposed to happen, so there is no event to wait for. The pause gives a delayed
    // navigation time to show itself.
    QTest::qWait(50);
    QCOMPARE(window->browser()->source(), source);
    QCOMPARE(shown(window), before);
    QVERIFY(m_openedExternally.isEmpty());
    // The refusal is visible to the reader: the page stays, and a note says that the link is not
    // opened here.
    QVERIFY(!window->note()->isHidden());
    QVERIFY(window->note()->text().contains(QStringLiteral("ここでは開きません")));

    // An internal link still works afterwards and clears the note.
    QVERIFY(clickLink(window->browser(), QStringLiteral("second.html")));
    QTRY_VERIFY(shown(window).contains(QStringLiteral("二番目のページ")));
    QVERIFY(window->note()->isHidden());
}

void TestHelp::archivePathStaysInsideTheFile_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QString>("path"); // empty: refused

    // Builds the address from text the way a page's link would be read, percent signs included.
    const auto row = [](const char* tag, const QString& url, const QString& path) {
        QTest::newRow(tag) << QUrl(url) << path;
    };
    row("page", "chm:/index.html", "/index.html");
    row("page in a folder", "chm:/img/dot.png", "/img/dot.png");
    row("fragment and query dropped", "chm:/quiz.html?x=1#answer", "/quiz.html");
    row("japanese name", "chm:/%E3%83%9A%E3%83%BC%E3%82%B8.html", QStringLiteral("/ページ.html"));
    // Resolving a relative link drops the steps that lead above the root, so this becomes an
    // ordinary address in the file. The row after it has the dots still in place and is refused.
    QTest::newRow("link climbing past the root")
        << QUrl(QStringLiteral("chm:/a/page.html")).resolved(QUrl(QStringLiteral("../../index.html")))
        << QStringLiteral("/index.html");
    row("unresolved dot dot", "chm:/a/../index.html", "");
    // Encoded dots are not removed when an address is resolved, so they have to be caught in the
    // decoded path.
    row("encoded dot dot", "chm:/%2e%2e/index.html", "");
    row("encoded dot dot inside", "chm:/a/%2E%2E/index.html", "");
    row("encoded single dot", "chm:/a/%2e/index.html", "");
    row("encoded backslash", "chm:/a%5C..%5Cindex.html", "");
    row("encoded nul", "chm:/a%00.html", "");
    row("colon", "chm:/c:/index.html", "");
    // The object exists in the file and the archive can read it, as the limits test shows, but it
    // is no page and must not be reachable by a link.
    row("system data", "chm:/%23SYSTEM", "");
    row("system object", "chm:/$OBJINST", "");
    row("empty segment", "chm:/a//index.html", "");
    // With two slashes "index.html" is the host and the path is empty, so there is nothing to look
    // up.
    row("double slash makes a host", "chm://index.html", "");
    row("host", "chm://evil/index.html", "");
    row("root", "chm:/", "");
    row("local file", "file:///etc/passwd", "");
    row("relative", "index.html", "");
    row("web", "https://example.invalid/index.html", "");
    row("other help file scheme", "ms-its:other.chm::/index.html", "");
    row("data", "data:text/html,hello", "");
}

void TestHelp::archivePathStaysInsideTheFile()
{
    QFETCH(QUrl, url);
    QFETCH(QString, path);
    // A refusal comes back as no value and is turned into the empty string that the table uses for
    // it.
    QCOMPARE(archivePath(url).value_or(QString()), path);
}

void TestHelp::pageIsDecodedByDeclarationThenLanguage_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<quint32>("language");
    QTest::addColumn<QString>("expected");

    // "ミレトナ～①" in CP932: the wave dash and the circled one are CP932's own mappings.
    const QByteArray cp932("\x83\x7e\x83\x8c\x83\x67\x83\x69\x81\x60\x87\x40");
    const QString text = QStringLiteral("ミレトナ\uFF5E\u2460");
    const QByteArray utf8 = text.toUtf8();
    const quint32 japanese = 0x0411;
    const quint32 english = 0x0409;

    // The language points to another encoding than the declaration, so the row shows which of the
    // two is asked first.
    QTest::newRow("meta charset utf-8 beats the language")
        << "<meta charset=\"utf-8\"><p>" + utf8 << japanese << text;
    // The circled one in the text has no place in strict Shift_JIS, so it comes out right only if
    // the declared name is read as CP932.
    QTest::newRow("meta charset shift_jis read as cp932")
        << "<meta charset=shift_jis><p>" + cp932 << english << text;
    QTest::newRow("http-equiv content-type")
        << "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=Shift_JIS\"><p>" + cp932 << 0u
        << text;
    QTest::newRow("byte-order mark") << "\xEF\xBB\xBF<p>" + utf8 << japanese << text;
    // A declaration with a name nobody knows must count as no declaration, not as an error.
    QTest::newRow("unknown charset falls to the language")
        << "<meta charset=x-bogus><p>" + cp932 << japanese << text;
    QTest::newRow("nothing declared, japanese file") << "<p>" + cp932 << japanese << text;
    QTest::newRow("nothing declared, valid utf-8") << "<p>" + utf8 << english << text;
    // With neither declaration nor language, bytes that are not valid UTF-8 are still expected to
    // come out as CP932.
    QTest::newRow("nothing declared, not utf-8") << "<p>" + cp932 << 0u << text;
    // The first charset stands inside a comment and must be skipped. Were it used, the UTF-8 text
    // would come out garbled.
    QTest::newRow("declaration after a comment")
        << "<!-- <meta charset=cp932> --><meta charset=utf-8><p>" + utf8 << japanese << text;
}

void TestHelp::pageIsDecodedByDeclarationThenLanguage()
{
    QFETCH(QByteArray, bytes);
    QFETCH(quint32, language);
    QFETCH(QString, expected);
    const QString decoded = decodePage(bytes, language);
    // Compares just the end of the page, from the paragraph on, since the declaration in front
    // differs from row to row.
    QVERIFY2(decoded.endsWith(QStringLiteral("<p>") + expected), qPrintable(decoded));
}

void TestHelp::sitemapReadsNestedEntries()
{
    // Puts several cases into one list: an object of another type, names in double, single and no
    // quotes, an entry inside a comment, and an entry with two titles and two addresses.
    const QString hhc = QStringLiteral(
        "<OBJECT type=\"text/site properties\"><param name=\"Name\" value=\"not an entry\"></OBJECT>"
        "<UL><LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"A &amp; B\">"
        "<param name=\"Local\" value=\"a.html\"></OBJECT>"
        "  <UL><LI><object type='text/sitemap'><param name=Name value=Child><param name=Local "
        "value=sub/c.html>"
        "</object></UL>"
        "<!-- <OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"commented out\"></OBJECT> -->"
        "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Keyword\"><param name=\"Local\" "
        "value=\"k1.html\"><param name=\"Name\" value=\"second title\"><param name=\"Local\" "
        "value=\"k2.html\">"
        "</OBJECT></UL>");
    const QList<SitemapEntry> entries = parseSitemap(hhc);
    // Three entries are left: the site properties and the commented entry are not counted.
    QCOMPARE(entries.size(), 3);
    QCOMPARE(entries[0].name, QStringLiteral("A & B"));
    QCOMPARE(entries[0].local, QStringLiteral("a.html"));
    QCOMPARE(entries[0].depth, 0);
    QCOMPARE(entries[1].name, QStringLiteral("Child"));
    QCOMPARE(entries[1].local, QStringLiteral("sub/c.html"));
    // Depth counts the lists around an entry, starting at 0 for the outermost. The third entry is
    // back at 0 because the inner list was closed before it.
    QCOMPARE(entries[1].depth, 1);
    // When an entry repeats its name and address, the first of each is kept.
    QCOMPARE(entries[2].name, QStringLiteral("Keyword"));
    QCOMPARE(entries[2].local, QStringLiteral("k1.html"));
    QCOMPARE(entries[2].depth, 0);
}

void TestHelp::sitemapIsBounded()
{
    const QString entry =
        QStringLiteral("<object type=\"text/sitemap\"><param name=\"Name\" value=\"x\"></object>");
    // Far more open lists than the depth limit, twice the allowed number of entries, and a last
    // entry whose quote is not closed, so that the reader also meets the end of the text inside a
    // value.
    const QString hhc =
        QStringLiteral("<ul>").repeated(100000) + entry.repeated(kMaxSitemapEntries * 2) +
        QStringLiteral("<object type=\"text/sitemap\"><param name=\"Name\" value=\"unterminated");
    QElapsedTimer timer;
    timer.start();
    const QList<SitemapEntry> entries = parseSitemap(hhc);
    QCOMPARE(entries.size(), kMaxSitemapEntries);
    // Depth starts at 0, so the deepest value allowed is one below the limit. Deeper lists are
    // held at that value and their entries are kept.
    QCOMPARE(entries.back().depth, kMaxSitemapDepth - 1);
    QVERIFY(timer.elapsed() < 10000);
}

void TestHelp::sitemapNamesAreCutForThePane()
{
    // A 6 MB name would be measured whole on each repaint of the contents pane.
    const QString hhc =
        QStringLiteral("<ul><li><object type=\"text/sitemap\"><param name=\"Name\" value=\"") +
        QString(6 * 1024 * 1024, u'n') + QStringLiteral("\"><param name=\"Local\" value=\"") +
        QString(5 * 1024 * 1024, u'l') +
        QStringLiteral("\"></object><li><object type=\"text/sitemap\"><param name=\"Name\" "
                       "value=\"短い名前\"><param name=\"Local\" value=\"a.html\"></object></ul>");
    const QList<SitemapEntry> entries = parseSitemap(hhc);
    QCOMPARE(entries.size(), 2);
    // The ellipsis counts towards the limit: one character fewer of the name plus the mark makes
    // exactly kMaxSitemapName.
    QCOMPARE(entries[0].name, QString(kMaxSitemapName - 1, u'n') + QChar(0x2026));
    // The address is cut without a mark, because it is not shown as a name is.
    QCOMPARE(entries[0].local.size(), kMaxSitemapLocal);
    // An oversized entry must not stop the reading, so the one after it comes through whole.
    QCOMPARE(entries[1].name, QStringLiteral("短い名前"));
    QCOMPARE(entries[1].local, QStringLiteral("a.html"));
}

void TestHelp::systemInfoSurvivesBadRecords_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("title");
    QTest::addColumn<quint32>("language");

    // Builds one record: a 16-bit code, a 16-bit length and then the body, with both numbers in
    // little-endian order. Code 3 with "Cut" gives 03 00 03 00 followed by the three letters.
    const auto record = [](quint16 code, const QByteArray& body) {
        QByteArray out(4, '\0');
        qToLittleEndian(code, out.data());
        qToLittleEndian(quint16(body.size()), out.data() + 2);
        return out + body;
    };
    // Four bytes stand before the first record, so record positions in this data start at 4.
    const QByteArray version("\x03\0\0\0", 4);
    const QByteArray title = record(3, QByteArray("\x83\x7e\x83\x8c\x83\x67\x83\x69", 8) + '\0');
    // The language is the number 0x0411 with its low byte first. The 32 further bytes show that a
    // longer body is accepted.
    const QByteArray japanese = record(4, QByteArray("\x11\x04\0\0", 4) + QByteArray(32, '\0'));

    // The title comes before the record that says how to decode it, so its bytes cannot be turned
    // into text for good until the language is known.
    QTest::newRow("title before language")
        << version + title + japanese << QStringLiteral("ミレトナ") << 0x0411u;
    // Turning the literal into a QByteArray stops at its first zero, so the body is five letters
    // without an ending zero, and the title has to end with the record.
    QTest::newRow("no language: the header's")
        << version + record(3, "Plain\0") << QStringLiteral("Plain") << 0x0409u;
    QByteArray overlong = version + record(3, "Cut");
    // Position 6 is the record's length field: 4 bytes of version, then 2 of code. It now claims
    // 65,535 bytes where three follow.
    qToLittleEndian(quint16(0xFFFF), overlong.data() + 6);
    QTest::newRow("record longer than the data") << overlong << QString() << 0x0409u;
    // Two bytes are left at the end, less than a four-byte record header. What was read before
    // them must stand.
    QTest::newRow("truncated record header")
        << version + japanese + title + QByteArray("\x04\0", 2) << QStringLiteral("ミレトナ") << 0x0411u;
    // One byte is too short for a language number, so the record is passed over: the language
    // given by the caller stays and the title behind it is still read.
    QTest::newRow("short language record")
        << version + record(4, "\x11") + title << QStringLiteral("ミレトナ") << 0x0409u;
    QTest::newRow("empty") << QByteArray() << QString() << 0x0409u;
}

void TestHelp::systemInfoSurvivesBadRecords()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, title);
    QFETCH(quint32, language);
    // The second argument is the language to fall back on. The rows without a usable language
    // record expect exactly this value back.
    const SystemInfo info = parseSystemInfo(data, 0x0409);
    QCOMPARE(info.title, title);
    QCOMPARE(info.language, language);
}

// These tests need a full application with widgets, which this macro creates before it runs the
// slots.
QTEST_MAIN(TestHelp)
#include "test_help.moc"
