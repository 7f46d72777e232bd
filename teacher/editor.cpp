#include "editor.h"

#include "boxes.h"
#include "check.h"
#include "writer.h"

#include "help/helpbrowser.h"
#include "help/helpwindow.h"
#include "help/htmlhelp.h"
#include "platform/msgbox.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QThreadPool>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QUndoStack>
#include <QVBoxLayout>

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>

namespace teacher {

// A check as it runs off the GUI thread: all it reads is its own, copied when it began (the
// texts are shared, not copied), and all it finds stays in it until the GUI thread takes it.
struct Editor::CheckRun {
    quint64 generation = 0;
    data::DataTable table;
    int records = 0;
    data::Encoding encoding = data::Encoding::Cp932;
    bool modified = false; // the contents differ from the file: written and read back
    QByteArray fileBytes;  // the file as read, checked the first time with its texts measured
    bool checkFile = false;
    std::unique_ptr<WriteMemo> written; // the editor's memos, the check's while it runs
    std::unique_ptr<FitMemo> fits;
    std::atomic<bool> cancelled = false;

    std::optional<CheckResult> file;
    std::vector<Refusal> refusals;
    std::optional<CheckResult> contents;

    // Whose the run is: the GUI thread's while it fills it in and again once the check is done,
    // the check's while it runs. The thread pool and the queued call hand it over as well; this
    // says so where a race detector sees it.
    std::mutex owner;
};

// One cell's edit. Typing into the cell box is one edit per cell until another cell is chosen.
class CellCommand : public QUndoCommand {
public:
    CellCommand(Editor* editor, int record, int field, QString before, QString after)
        : m_editor(editor), m_record(record), m_field(field), m_before(std::move(before)),
          m_after(std::move(after))
    {
        setText(QStringLiteral("記録%1の項目%2の変更").arg(record).arg(field));
    }
    void redo() override { m_editor->applyCell(m_record, m_field, m_after); }
    void undo() override { m_editor->applyCell(m_record, m_field, m_before); }
    [[nodiscard]] int id() const override { return 1; }
    bool mergeWith(const QUndoCommand* other) override
    {
        const auto* o = static_cast<const CellCommand*>(other);
        if (o->m_record != m_record || o->m_field != m_field || !o->m_typing || !m_typing)
            return false;
        m_after = o->m_after;
        return true;
    }
    bool m_typing = false;

private:
    Editor* m_editor;
    int m_record, m_field;
    QString m_before, m_after;
};

// The whole contents at once: the shipped contents put back, a record inserted, moved or
// deleted, a paste, a repair.
class ContentsCommand : public QUndoCommand {
public:
    ContentsCommand(Editor* editor, Editor::Contents before, Editor::Contents after,
                    const QString& text = QStringLiteral("出荷時の内容に戻す"))
        : QUndoCommand(text), m_editor(editor), m_before(std::move(before)), m_after(std::move(after))
    {
    }
    void redo() override { m_editor->applyContents(m_after); }
    void undo() override { m_editor->applyContents(m_before); }

private:
    Editor* m_editor;
    Editor::Contents m_before, m_after;
};

namespace {

constexpr int kFirstRecordRow = data::kFirstSolutionRecord; // the first solution is the grid's row 0
constexpr qsizetype kLongCell = 4096;
constexpr int kRecordRole = Qt::UserRole, kFieldRole = Qt::UserRole + 1, kMarkRole = Qt::UserRole + 2;

QString& shippedOverride()
{
    static QString path;
    return path;
}

// What the reader took from the file, read again in its place by the deferred check and the
// repairs; when the file went on past the read bound, one byte more says so, as the file did.
QByteArray keptBytes(const CheckResult& result)
{
    QByteArray bytes = result.bytes;
    if (result.report.stop == data::StopReason::SizeLimit)
        bytes.append(' ');
    return bytes;
}

// A heading as its column's header shows it: a header grows to hold its whole text, so a long
// one (thousands of line breaks, a 64 KiB word) is cut to a few lines; it is edited in the
// cell box, whole.
QString cutHeading(const QString& heading)
{
    constexpr qsizetype kShown = 80;
    constexpr int kLines = 3;
    qsizetype end = std::min(heading.size(), kShown);
    int lines = 1;
    for (qsizetype i = 0; i < end; ++i)
        if (heading.at(i) == u'\n' && ++lines > kLines)
            end = i;
    if (end == heading.size())
        return heading;
    if (heading.at(end - 1).isHighSurrogate())
        --end;
    return heading.left(end) + QChar(0x2026);
}

// A cell holding a line break is edited in the cell box, which keeps line breaks; the grid's
// one-line editor would lose them.
class CellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override
    {
        const QString text = index.data(Qt::EditRole).toString();
        if (text.contains(u'\n') || text.contains(u'\r'))
            return nullptr;
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (editor)
            editor->installEventFilter(parent->window());
        return editor;
    }

protected:
    // A cell shows two lines of a column's width; laying out more of a long text (a word of
    // 64 KiB, thousands of line breaks) would cost seconds a paint for nothing seen. The item
    // keeps the whole text for editing.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        constexpr qsizetype kShown = 400;
        if (option->text.size() > kShown) {
            const qsizetype cut = option->text.at(kShown - 1).isHighSurrogate() ? kShown - 1 : kShown;
            option->text = option->text.left(cut) + QChar(0x2026);
        }
    }
};

// Every box the editor shows is titled with its own name, not the pupils' program's.
platform::Answer tell(const QString& text, platform::Buttons buttons = platform::Buttons::OkOnly,
                      platform::Icon icon = platform::Icon::None)
{
    return platform::messageBox(text, buttons, icon, QStringLiteral("ミレトナ データ編集"));
}

// The grid's headings carry the record and field numbers the findings give.
QString headingText(int field, const QString& heading)
{
    return heading.isEmpty() ? QStringLiteral("項目%1").arg(field)
                             : QStringLiteral("項目%1 %2").arg(field).arg(cutHeading(heading));
}

QColor markOf(Severity s)
{
    return s == Severity::Error ? QColor(0xFF, 0xC8, 0xC8) : QColor(0xFF, 0xF0, 0xB0);
}

// What the file says about itself that a rewrite of its cells does not: these stay listed
// until the file is saved and read again.
bool aboutTheFile(FindingKind k)
{
    return k == FindingKind::FieldCount || k == FindingKind::StoppedEarly || k == FindingKind::TextDropped ||
           k == FindingKind::StrayQuote || k == FindingKind::ForeignEncoding ||
           k == FindingKind::BlankLinesAtEnd || k == FindingKind::CannotOpen;
}

} // namespace

Editor::Editor(QWidget* parent)
    : QMainWindow(parent), m_banner(new QLabel), m_grid(new QTableWidget), m_list(new QListWidget),
      m_cellName(new QLabel), m_cellBox(new QPlainTextEdit), m_undo(new QUndoStack(this)),
      m_recheck(new QTimer(this))
{
    m_checks = new QThreadPool(this);
    // One check at a time, on a thread of the editor's own: the program's global pool is kept
    // to one thread for the toolkit's painting, which a check must not hold up.
    m_checks->setMaxThreadCount(1);
    m_fits = std::make_unique<FitMemo>();
    m_written = std::make_unique<WriteMemo>();
    setObjectName(QStringLiteral("miretonaData"));
    // Fits a 1024 x 768 screen with the desktop's panel; the grid scrolls sideways.
    resize(1000, 680);

    m_banner->setObjectName(QStringLiteral("banner"));
    m_banner->setWordWrap(true);
    m_banner->setTextFormat(Qt::PlainText);
    m_banner->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_banner->setStyleSheet(
        QStringLiteral("QLabel { background: #FFF4C0; border: 1px solid #C0A000; padding: 6px; }"));
    m_banner->hide();

    m_grid->setObjectName(QStringLiteral("grid"));
    m_grid->setAccessibleName(QStringLiteral("データの表"));
    m_grid->setColumnCount(data::kFieldsPerRecord);
    m_grid->setItemDelegate(new CellDelegate(m_grid));
    m_grid->setWordWrap(true);
    m_grid->horizontalHeader()->setDefaultSectionSize(150);
    m_grid->horizontalHeader()->setSectionsClickable(true);
    // Rows two lines high: fitting each row to its contents costs a layout of every cell's text.
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().lineSpacing() * 2 + 8);
    m_grid->setSelectionMode(QAbstractItemView::ContiguousSelection);
    // Right-click: the grid's own actions (copy, paste, fill, the record commands).
    m_grid->setContextMenuPolicy(Qt::ActionsContextMenu);

    m_list->setObjectName(QStringLiteral("findings"));
    m_list->setAccessibleName(QStringLiteral("見つかったこと"));
    m_list->setWordWrap(true);

    m_cellName->setObjectName(QStringLiteral("cellName"));
    m_cellBox->setObjectName(QStringLiteral("cellBox"));
    m_cellBox->setAccessibleName(QStringLiteral("選んだ欄の内容"));
    m_cellBox->setTabChangesFocus(true);
    m_cellBox->setUndoRedoEnabled(false); // the window's undo covers typing in the box
    m_cellBox->installEventFilter(this);
    m_cellBox->setMaximumHeight(90);

    auto* findingsSide = new QWidget;
    auto* findingsLayout = new QVBoxLayout(findingsSide);
    findingsLayout->setContentsMargins(0, 0, 0, 0);
    auto* findingsTitle = new QLabel(QStringLiteral("見つかったこと（選ぶとその欄に移ります）"));
    findingsTitle->setBuddy(m_list);
    findingsLayout->addWidget(findingsTitle);
    findingsLayout->addWidget(m_list);

    auto* split = new QSplitter;
    split->addWidget(m_grid);
    split->addWidget(findingsSide);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);

    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->addWidget(m_banner);
    layout->addWidget(split, 1);
    layout->addWidget(m_cellName);
    layout->addWidget(m_cellBox);
    setCentralWidget(central);

    QMenu* file = menuBar()->addMenu(QStringLiteral("ファイル(&F)"));
    QAction* open = file->addAction(QStringLiteral("開く(&O)..."));
    open->setShortcut(QKeySequence::Open);
    m_save = file->addAction(QStringLiteral("保存(&S)"));
    m_save->setObjectName(QStringLiteral("save"));
    m_save->setShortcut(QKeySequence::Save);
    QAction* saveAsAction = file->addAction(QStringLiteral("別の場所に保存(&A)..."));
    saveAsAction->setObjectName(QStringLiteral("saveAs"));
    // The desktop's own Save As keys, where it has them, and Ctrl+Shift+S everywhere.
    QList<QKeySequence> saveAsKeys = QKeySequence::keyBindings(QKeySequence::SaveAs);
    if (!saveAsKeys.contains(QKeySequence(QStringLiteral("Ctrl+Shift+S"))))
        saveAsKeys << QKeySequence(QStringLiteral("Ctrl+Shift+S"));
    saveAsAction->setShortcuts(saveAsKeys);
    QAction* saveUtf8Action = file->addAction(QStringLiteral("UTF-8（BOM 付き）で保存(&U)"));
    saveUtf8Action->setObjectName(QStringLiteral("saveUtf8"));
    connect(saveUtf8Action, &QAction::triggered, this, &Editor::saveAsUtf8);
    file->addSeparator();
    QAction* quit = file->addAction(QStringLiteral("終了(&X)"));
    QMenu* edit = menuBar()->addMenu(QStringLiteral("編集(&E)"));
    QAction* undo = m_undo->createUndoAction(this, QStringLiteral("元に戻す"));
    undo->setObjectName(QStringLiteral("undo"));
    undo->setShortcut(QKeySequence::Undo);
    QAction* redo = m_undo->createRedoAction(this, QStringLiteral("やり直し"));
    redo->setObjectName(QStringLiteral("redo"));
    redo->setShortcut(QKeySequence::Redo);
    edit->addAction(undo);
    edit->addAction(redo);
    edit->addSeparator();
    QAction* reset = edit->addAction(QStringLiteral("出荷時の内容に戻す(&R)..."));
    reset->setObjectName(QStringLiteral("reset"));
    edit->addSeparator();
    // Copy, paste and fill work on the grid's cells while the grid has the keyboard; in the
    // cell box the keys copy and paste text as in any text box.
    auto gridAction = [this, edit](const QString& text, const QString& name, const QKeySequence& keys) {
        QAction* a = edit->addAction(text);
        a->setObjectName(name);
        a->setShortcut(keys);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        m_grid->addAction(a);
        return a;
    };
    QAction* copyAction =
        gridAction(QStringLiteral("欄をコピー(&C)"), QStringLiteral("copyCells"), QKeySequence::Copy);
    QAction* pasteAction =
        gridAction(QStringLiteral("欄に貼り付け(&P)"), QStringLiteral("pasteCells"), QKeySequence::Paste);
    QAction* fillAction = gridAction(QStringLiteral("上の欄を下へコピー(&D)"), QStringLiteral("fillDown"),
                                     QKeySequence(QStringLiteral("Ctrl+D")));
    QAction* takeNewer = edit->addAction(QStringLiteral("この欄を新しい出荷時の内容にする(&N)"));
    takeNewer->setObjectName(QStringLiteral("takeNewer"));
    connect(takeNewer, &QAction::triggered, this, [this] { takeNewerShipped(m_record, m_field); });
    QAction* replaceAction = edit->addAction(QStringLiteral("置換(&H)..."));
    replaceAction->setObjectName(QStringLiteral("replace"));
    replaceAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+H")));

    QMenu* recordMenu = menuBar()->addMenu(QStringLiteral("記録(&R)"));
    auto recordAction = [this, recordMenu](const QString& text, const QString& name, const QKeySequence& keys,
                                           auto what) {
        QAction* a = recordMenu->addAction(text);
        a->setObjectName(name);
        a->setShortcut(keys);
        connect(a, &QAction::triggered, this, [this, what] {
            if (m_record >= kFirstRecordRow)
                what(m_record);
        });
        m_grid->addAction(a); // the grid's right-click menu offers them too
        return a;
    };
    recordAction(QStringLiteral("上に記録を挿入(&I)"), QStringLiteral("insertRecord"),
                 QKeySequence(QStringLiteral("Ctrl+Shift+I")), [this](int r) { insertRecord(r); });
    recordAction(QStringLiteral("記録を複製(&C)"), QStringLiteral("duplicateRecord"),
                 QKeySequence(QStringLiteral("Ctrl+Shift+D")), [this](int r) { duplicateRecord(r); });
    recordAction(QStringLiteral("記録を削除(&D)"), QStringLiteral("deleteRecord"),
                 QKeySequence(QStringLiteral("Ctrl+Shift+Del")), [this](int r) { deleteRecord(r); });
    recordAction(QStringLiteral("記録を上へ移動(&U)"), QStringLiteral("moveUp"),
                 QKeySequence(QStringLiteral("Alt+Up")), [this](int r) { moveRecord(r, -1); });
    recordAction(QStringLiteral("記録を下へ移動(&N)"), QStringLiteral("moveDown"),
                 QKeySequence(QStringLiteral("Alt+Down")), [this](int r) { moveRecord(r, 1); });
    recordMenu->addSeparator();
    QAction* repairLinesAction = recordMenu->addAction(QStringLiteral("行ごとに読み直す(&L)..."));
    repairLinesAction->setObjectName(QStringLiteral("repairLines"));
    QAction* repairOrderAction = recordMenu->addAction(QStringLiteral("記録を名前の順に並べ直す(&O)..."));
    repairOrderAction->setObjectName(QStringLiteral("repairOrder"));
    QMenu* helpMenu = menuBar()->addMenu(QStringLiteral("ヘルプ(&H)"));
    QAction* helpAction = helpMenu->addAction(QStringLiteral("データファイルの書き方(&H)"));
    helpAction->setObjectName(QStringLiteral("help"));
    helpAction->setShortcut(QKeySequence::HelpContents);
    connect(helpAction, &QAction::triggered, this, &Editor::showHelp);
    connect(copyAction, &QAction::triggered, this, &Editor::copyCells);
    connect(pasteAction, &QAction::triggered, this, &Editor::pasteCells);
    connect(fillAction, &QAction::triggered, this, &Editor::fillDown);
    connect(replaceAction, &QAction::triggered, this, &Editor::replaceChosen);
    connect(repairLinesAction, &QAction::triggered, this, &Editor::repairLines);
    connect(repairOrderAction, &QAction::triggered, this, &Editor::repairOrder);

    connect(open, &QAction::triggered, this, [this] {
        const QString path =
            QFileDialog::getOpenFileName(this, QStringLiteral("開く"), QFileInfo(m_path).absolutePath(),
                                         QStringLiteral("CSV ファイル (*.csv);;すべてのファイル (*)"));
        if (!path.isEmpty())
            openFile(path);
    });
    connect(m_save, &QAction::triggered, this, &Editor::save);
    connect(saveAsAction, &QAction::triggered, this, &Editor::saveAsChosen);
    connect(quit, &QAction::triggered, this, &QWidget::close);
    connect(reset, &QAction::triggered, this, &Editor::resetToShipped);
    connect(m_undo, &QUndoStack::cleanChanged, this, &Editor::updateTitle);
    connect(m_grid, &QTableWidget::cellChanged, this, &Editor::cellEdited);
    connect(m_grid, &QTableWidget::currentCellChanged, this,
            [this](int row, int column) { chooseCell(row + kFirstRecordRow, column + 1); });
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { chooseCell(1, column + 1); });
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionDoubleClicked, this, [this](int column) {
        chooseCell(1, column + 1);
        m_cellBox->setFocus();
    });
    connect(m_cellBox, &QPlainTextEdit::textChanged, this, &Editor::cellEditorEdited);
    connect(m_list, &QListWidget::itemActivated, this, &Editor::findingChosen);
    connect(m_list, &QListWidget::itemClicked, this, &Editor::findingChosen);
    m_recheck->setSingleShot(true);
    m_recheck->setInterval(300);
    connect(m_recheck, &QTimer::timeout, this, &Editor::startCheck);
    makePanesReachable();
    updateTitle();
}

void Editor::makePanesReachable()
{
    // Tab leaves the grid, so that the findings and the cell box can be reached at all; moving
    // from cell to cell stays on the arrow keys and Ctrl+Tab.
    m_grid->setTabKeyNavigation(false);
    m_grid->installEventFilter(this);
    QWidget::setTabOrder(m_grid, m_list);
    QWidget::setTabOrder(m_list, m_cellBox);
    const struct {
        QWidget* pane;
        const char* keys;
        const char* told;
    } panes[] = {{m_grid, "Alt+T", "Alt+T で表へ。Ctrl+Tab で次の欄へ。"},
                 {m_list, "Alt+M", "Alt+M で見つかったことへ。"},
                 {m_cellBox, "Alt+N", "Alt+N で選んだ欄の内容へ。"}};
    for (const auto& p : panes) {
        auto* key = new QShortcut(QKeySequence(QString::fromLatin1(p.keys)), this);
        connect(key, &QShortcut::activated, p.pane,
                [pane = p.pane] { pane->setFocus(Qt::ShortcutFocusReason); });
        p.pane->setAccessibleDescription(QString::fromUtf8(p.told));
    }
}

bool Editor::paneEvent(QObject* watched, QEvent* event)
{
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool back = key->key() == Qt::Key_Backtab;
        if ((key->key() == Qt::Key_Tab || back) && (key->modifiers() & Qt::ControlModifier)) {
            const int columns = m_grid->columnCount(), cells = m_grid->rowCount() * columns;
            if (cells > 0) {
                const int at =
                    std::max(0, m_grid->currentRow()) * columns + std::max(0, m_grid->currentColumn());
                const int to = (at + (back ? cells - 1 : 1)) % cells;
                m_grid->setCurrentCell(to / columns, to % columns);
            }
            return true;
        }
    }
    if (watched == m_list && event->type() == QEvent::FocusOut) {
        // The count was heard as the focus arrived; the list is not about it afterwards.
        m_list->removeEventFilter(this);
        m_list->setAccessibleDescription(QStringLiteral("Alt+M で見つかったことへ。"));
    }
    return false;
}

void Editor::tellFindings(bool moveToList)
{
    int count[3] = {0, 0, 0};
    for (const Finding& f : m_findings)
        ++count[f.severity == Severity::Error ? 0 : f.severity == Severity::Warning ? 1 : 2];
    QStringList parts;
    const Severity levels[] = {Severity::Error, Severity::Warning, Severity::Information};
    for (int i = 0; i < 3; ++i)
        if (count[i])
            parts << QStringLiteral("%1 %2件").arg(severityWord(levels[i])).arg(count[i]);
    const QString told = parts.isEmpty()
                             ? QStringLiteral("見つかったことはありません。")
                             : QStringLiteral("見つかったこと：%1。").arg(parts.join(QStringLiteral("、")));
    // Heard with the window's name as it opens, and, after a save, as the focus arrives in the
    // list (a change on the focused grid would not be heard).
    setAccessibleDescription(told);
    if (moveToList && !parts.isEmpty()) {
        m_list->setAccessibleDescription(told);
        m_list->installEventFilter(this);
        m_list->setFocus(Qt::OtherFocusReason);
    }
}

Editor::~Editor()
{
    // A check still running has all it needs in its own run; it is told to stop, and waited
    // for, so that nothing of it outlives the window.
    if (m_running)
        m_running->cancelled = true;
    m_checks->waitForDone();
    // The undo stack, a child, says it is clean again as it goes, by then to a window that is no
    // longer whole.
    disconnect(m_undo, nullptr, this, nullptr);
}

void Editor::setShippedFile(const QString& path) { shippedOverride() = path; }

QString Editor::shippedFile()
{
    if (!shippedOverride().isEmpty())
        return shippedOverride();
    // Installed, the program's folder is /usr/lib/miretona and the copy is in /usr/share/miretona;
    // in the build tree it lies beside the program.
    const QString dir = QCoreApplication::applicationDirPath();
    const QString installed =
        dir + QStringLiteral("/../../share/miretona/") + QLatin1String(data::kDataFileName);
    if (QFileInfo::exists(installed))
        return QFileInfo(installed).canonicalFilePath();
    return dir + QStringLiteral("/shipped/") + QLatin1String(data::kDataFileName);
}

bool Editor::openFile(const QString& path)
{
    m_path = QFileInfo(path).absoluteFilePath();
    // The window shows what the file holds first; measuring its texts in the windows' boxes
    // follows once it is on screen.
    const CheckResult result = checkFile(m_path, Measure::Skip);
    m_fileBytes = keptBytes(result);
    m_measurePending = result.opened;
    changed();
    m_recheck->stop();
    if (m_measurePending && isVisible())
        m_recheck->start(0);
    m_stamp = stampOf(m_path);
    m_readOnly = !canReplace(m_path);
    m_warnedLost = false;
    load(result);
    m_undo->clear();
    m_fileFindings = result.findings;
    m_findings = m_fileFindings;
    showFindings();
    QString banner;
    if (!result.opened) {
        banner = result.findings.empty() ? QString() : result.findings.front().message;
    } else if (m_readOnly) {
        banner = QStringLiteral("読み取り専用で開きました。") + whyNotReplaceable(m_path) +
                 QStringLiteral("変更を別のファイルに残すには「別の場所に保存」を使います。");
    }
    // An upgrade that found the file edited left the new shipped texts beside it.
    m_newerRecords = 0;
    const QString newer = QFileInfo(m_path).canonicalFilePath() + QStringLiteral(".dpkg-dist");
    if (result.opened && QFileInfo::exists(newer)) {
        const CheckResult dist = checkFile(newer, Measure::Skip);
        if (dist.opened) {
            m_newer = *dist.table;
            m_newerRecords = std::clamp<int>(dist.report.records, 0, data::DataTable::kRecords);
            banner += (banner.isEmpty() ? QString() : QStringLiteral("\n")) +
                      QStringLiteral("パッケージの更新で、新しい出荷時の内容が届いています（%1）。"
                                     "違う欄は「見つかったこと」に出ます。欄を選び、「編集」の"
                                     "「この欄を新しい出荷時の内容にする」で取り込めます。")
                          .arg(newer);
        }
    }
    showFindings();
    m_banner->setText(banner);
    m_banner->setVisible(!banner.isEmpty());
    m_save->setEnabled(!m_readOnly);
    tellFindings(false);
    updateTitle();
    statusBar()->showMessage(QStringLiteral("%1（%2）")
                                 .arg(m_path, m_encoding == data::Encoding::Utf8
                                                  ? QStringLiteral("UTF-8")
                                                  : QStringLiteral("Shift_JIS")));
    return result.opened;
}

void Editor::load(const CheckResult& result)
{
    m_table = data::DataTable();
    for (int r = 1; r <= data::DataTable::kRecords; ++r)
        for (int f = 1; f <= data::kFieldsPerRecord; ++f)
            m_table.setCell(r, f, result.table->cell(r, f));
    m_report = result.report;
    // The grid shows what the program reads: the records begun, and at least the heading and
    // the solutions.
    m_records = std::clamp<int>(result.report.records, data::kLastSolutionRecord, data::DataTable::kRecords);
    m_encoding = result.opened && result.bytes.size() > (result.byteOrderMark ? 3 : 0)
                     ? result.report.encoding
                     : data::Encoding::Cp932;
    fillGrid();
}

void Editor::fillGrid()
{
    m_filling = true;
    m_marked.clear(); // the items are made anew
    m_findingsShown = false;
    m_grid->setRowCount(m_records - 1);
    for (int f = 1; f <= data::kFieldsPerRecord; ++f) {
        const QString heading = m_table.cell(1, f);
        auto* item = new QTableWidgetItem(headingText(f, heading));
        m_grid->setHorizontalHeaderItem(f - 1, item);
    }
    for (int r = kFirstRecordRow; r <= m_records; ++r) {
        const QString name = expectedName(r);
        m_grid->setVerticalHeaderItem(
            r - kFirstRecordRow,
            new QTableWidgetItem(name.isEmpty() ? QStringLiteral("記録%1（表示されない）").arg(r)
                                                : QStringLiteral("記録%1 %2").arg(r).arg(name)));
        for (int f = 1; f <= data::kFieldsPerRecord; ++f)
            m_grid->setItem(r - kFirstRecordRow, f - 1, new QTableWidgetItem(m_table.cell(r, f)));
    }
    m_filling = false;
    chooseCell(m_record ? m_record : 1, m_field ? m_field : 1);
}

QString Editor::cell(int record, int field) const { return m_table.cell(record, field); }

bool Editor::isModified() const { return !m_undo->isClean(); }

void Editor::setCell(int record, int field, const QString& text)
{
    if (m_table.cell(record, field) == text)
        return;
    m_undo->push(new CellCommand(this, record, field, m_table.cell(record, field), text));
}

void Editor::applyCell(int record, int field, const QString& text)
{
    m_table.setCell(record, field, text);
    m_filling = true;
    if (record == 1)
        m_grid->horizontalHeaderItem(field - 1)->setText(headingText(field, text));
    else if (QTableWidgetItem* item = m_grid->item(record - kFirstRecordRow, field - 1);
             item && item->text() != text)
        item->setText(text);
    if (m_record == record && m_field == field &&
        m_cellBox->toPlainText() != QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")))
        m_cellBox->setPlainText(text);
    m_filling = false;
    changed();
}

Editor::Contents Editor::contents() const
{
    Contents c;
    c.records = m_records;
    for (int r = 1; r <= data::DataTable::kRecords; ++r)
        for (int f = 1; f <= data::kFieldsPerRecord; ++f)
            c.cells.push_back(m_table.cell(r, f));
    return c;
}

void Editor::applyContents(const Contents& c)
{
    std::size_t i = 0;
    for (int r = 1; r <= data::DataTable::kRecords; ++r)
        for (int f = 1; f <= data::kFieldsPerRecord; ++f)
            m_table.setCell(r, f, c.cells[i++]);
    m_records = c.records;
    fillGrid();
    changed();
}

void Editor::cellEdited(int row, int column)
{
    if (m_filling)
        return;
    setCell(row + kFirstRecordRow, column + 1, m_grid->item(row, column)->text());
}

void Editor::chooseCell(int record, int field)
{
    if (record < 1 || field < 1)
        return;
    m_record = record;
    m_field = field;
    m_cellName->setText(cellName(m_table, record, field));
    const bool was = m_filling;
    m_filling = true;
    // Wrapping a long unbroken text costs Qt more than its length; past what a teacher writes
    // in a cell, the box shows it unwrapped, with a scroll bar.
    const QString& text = m_table.cell(record, field);
    const auto wrap = text.size() > kLongCell ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth;
    if (m_cellBox->lineWrapMode() != wrap) {
        m_cellBox->clear(); // a new wrap mode lays out again what the box holds
        m_cellBox->setLineWrapMode(wrap);
    }
    m_cellBox->setPlainText(text);
    m_filling = was;
}

void Editor::cellEditorEdited()
{
    if (m_filling || !m_record)
        return;
    // The box gives line breaks as LF; the data file's are CR LF.
    const QString text = m_cellBox->toPlainText().replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    if (m_table.cell(m_record, m_field) == text)
        return;
    auto* command = new CellCommand(this, m_record, m_field, m_table.cell(m_record, m_field), text);
    command->m_typing = true;
    m_undo->push(command);
}

namespace {

std::function<void(const std::atomic<bool>&)>& checkHook()
{
    static std::function<void(const std::atomic<bool>&)> hook;
    return hook;
}

} // namespace

void Editor::setCheckHook(std::function<void(const std::atomic<bool>&)> hook)
{
    checkHook() = std::move(hook);
}

void Editor::changed()
{
    ++m_generation;
    m_recheck->start();
}

bool Editor::checkPending() const { return m_recheck->isActive() || m_running || m_checkAgain; }

void Editor::startCheck()
{
    m_recheck->stop();
    if (m_running) {
        m_checkAgain = true; // once this one is done; it may be of no use by then
        return;
    }
    m_checkAgain = false;
    auto run = std::make_shared<CheckRun>();
    std::unique_lock filling(run->owner);
    run->generation = m_generation;
    run->table = m_table;
    run->records = m_records;
    run->encoding = m_encoding;
    run->modified = !(m_undo->isClean() && m_undo->index() == 0);
    run->checkFile = m_measurePending;
    if (run->checkFile)
        run->fileBytes = m_fileBytes;
    run->written = std::move(m_written);
    run->fits = std::move(m_fits);
    m_running = run;
    filling.unlock();
    m_checks->start([run, hook = checkHook(), editor = this] {
        if (hook)
            hook(run->cancelled);
        CheckRun& c = *run;
        std::unique_lock running(c.owner);
        if (c.checkFile && !c.cancelled) {
            QBuffer file(&c.fileBytes);
            file.open(QIODevice::ReadOnly);
            c.file = checkDevice(file, Measure::Later, c.fits.get());
        }
        if (!c.cancelled) {
            // Unedited, the cells are written all the same, so that the first check after an
            // edit writes only the edited cell.
            const Written w = writeRecords(c.table, c.records, c.encoding, c.written.get());
            c.refusals = w.refusals;
            if (c.modified && w.refusals.empty() && !c.cancelled) {
                QByteArray bytes = w.bytes;
                QBuffer buffer(&bytes);
                buffer.open(QIODevice::ReadOnly);
                c.contents = checkDevice(buffer, Measure::Later, c.fits.get());
            }
        }
        running.unlock();
        // The editor waits for this before it goes, so it is there to take the findings; if it
        // already took them (recheckNow), this one is passed over.
        QMetaObject::invokeMethod(
            editor,
            [editor, run]() mutable {
                editor->checkDone(run);
                // What the check read is freed on its own thread: megabytes of texts for a
                // file at the read bound, which the GUI thread has no time for.
                editor->m_checks->start([run = std::move(run)]() mutable {
                    {
                        const std::lock_guard last(run->owner);
                    }
                    run.reset();
                });
            },
            Qt::QueuedConnection);
    });
}

void Editor::checkDone(std::shared_ptr<CheckRun> run)
{
    if (run != m_running)
        return;
    const std::lock_guard done(run->owner);
    m_running.reset();
    // What was written and measured stays true whatever changed since.
    m_written = std::move(run->written);
    m_fits = std::move(run->fits);
    if (run->generation == m_generation) {
        if (run->file) {
            measureLater(*run->file, m_fits.get());
            m_fileFindings = run->file->findings;
            m_measurePending = false;
        }
        if (!run->modified) {
            m_findings = m_fileFindings;
        } else {
            std::vector<Finding> found;
            for (const Finding& f : m_fileFindings)
                if (aboutTheFile(f.kind))
                    found.push_back(f);
            for (const Refusal& r : run->refusals)
                found.push_back(
                    {Severity::Error, FindingKind::Unwritable, r.record, 0, r.record, r.field, r.message});
            if (run->contents) {
                measureLater(*run->contents, m_fits.get());
                for (const Finding& f : run->contents->findings)
                    if (!aboutTheFile(f.kind) || f.kind == FindingKind::StoppedEarly)
                        found.push_back(f);
            }
            m_findings = std::move(found);
        }
        m_fits->endCheck();
        showFindings();
    }
    // Findings of contents since changed are never shown: the change asked for a check of its own.
    if (m_checkAgain)
        startCheck();
}

void Editor::recheckNow()
{
    m_recheck->stop();
    m_checkAgain = false;
    if (m_running) {
        m_checks->waitForDone();
        checkDone(m_running);
    }
    startCheck();
    m_checks->waitForDone();
    checkDone(m_running);
}

void Editor::showFindings()
{
    std::erase_if(m_findings, [](const Finding& f) { return f.kind == FindingKind::NewerShipped; });
    for (int r = 1; r <= std::min(m_records, m_newerRecords); ++r)
        for (int f = 1; f <= data::kFieldsPerRecord; ++f)
            if (m_newer.cell(r, f) != m_table.cell(r, f))
                m_findings.push_back({Severity::Information, FindingKind::NewerShipped, 0, 0, r, f,
                                      QStringLiteral("新しい出荷時の内容:「%1」").arg(m_newer.cell(r, f))});
    // A re-check after typing mostly finds what it found before: then the list and the marks
    // stay as they are, and nothing is laid out or painted again.
    if (m_findingsShown && m_findings == m_shownFindings)
        return;
    m_shownFindings = m_findings;
    m_findingsShown = true;
    // The list's items are kept where there are as many: a re-check that moved findings by a
    // column or two, as typing does, changes none of their texts, and the list is not laid out
    // again.
    if (m_list->count() != int(m_findings.size()))
        m_list->clear();
    int listed = 0;
    // What each cell's mark is to be: grid row and column; row -1 for a heading.
    struct Mark {
        Severity severity = Severity::Warning; // a heading's: its last finding's
        QBrush background;                     // a cell's: the worse of its findings
        QString tips;
        QString description;
    };
    std::map<std::pair<int, int>, Mark> marks;
    for (const Finding& f : m_findings) {
        QString where;
        if (f.record > 0 && f.field > 0)
            where = QStringLiteral("記録%1・項目%2").arg(f.record).arg(f.field);
        else if (f.line > 0)
            where = QStringLiteral("%1行目").arg(f.line);
        QListWidgetItem* item = m_list->item(listed++);
        if (!item) {
            item = new QListWidgetItem;
            m_list->addItem(item);
        }
        item->setText(
            QStringLiteral("%1　%2%3")
                .arg(severityWord(f.severity), where.isEmpty() ? QString() : where + QStringLiteral("："))
                .arg(f.message));
        item->setData(kRecordRole, f.record);
        item->setData(kFieldRole, f.field);
        item->setBackground(f.severity != Severity::Information ? QBrush(markOf(f.severity)) : QBrush());
        if (f.severity == Severity::Information || f.field < 1 || f.record < 1 || f.record > m_records)
            continue;
        if (f.record == 1) {
            if (m_grid->horizontalHeaderItem(f.field - 1))
                marks[{-1, f.field - 1}] = {f.severity, QBrush(), f.message, QString()};
        } else if (m_grid->item(f.record - kFirstRecordRow, f.field - 1)) {
            Mark& m = marks[{f.record - kFirstRecordRow, f.field - 1}];
            if (m.background.style() == Qt::NoBrush || f.severity == Severity::Error)
                m.background = markOf(f.severity);
            m.tips = m.tips.isEmpty() ? f.message : m.tips + QLatin1Char('\n') + f.message;
            // A reader hears the finding with the cell, as the colour shows it on screen.
            m.description = QStringLiteral("%1　%2").arg(severityWord(f.severity), m.tips);
        }
    }
    // Marks come off the cells that no longer carry one, and are put on, or left as they are on,
    // the cells the findings name: a cell whose mark stays is not painted again.
    m_filling = true;
    for (const auto& place : m_marked) {
        if (marks.count(place))
            continue;
        const auto [row, col] = place;
        if (row < 0) {
            if (QTableWidgetItem* h = m_grid->horizontalHeaderItem(col)) {
                h->setIcon(QIcon());
                h->setToolTip(QString());
            }
        } else if (QTableWidgetItem* item = m_grid->item(row, col)) {
            item->setBackground(QBrush());
            item->setToolTip(QString());
            item->setData(Qt::AccessibleDescriptionRole, QVariant());
        }
    }
    m_marked.clear();
    for (const auto& [place, m] : marks) {
        const auto [row, col] = place;
        m_marked.push_back(place);
        if (row < 0) {
            QTableWidgetItem* h = m_grid->horizontalHeaderItem(col);
            // Icons do not compare: the one set is known by its level, so that a heading whose
            // mark stays is not laid out again.
            if (h->icon().isNull() || h->data(kMarkRole).toInt() != int(m.severity)) {
                h->setIcon(style()->standardIcon(m.severity == Severity::Error
                                                     ? QStyle::SP_MessageBoxCritical
                                                     : QStyle::SP_MessageBoxWarning));
                h->setData(kMarkRole, int(m.severity));
            }
            h->setToolTip(m.tips);
        } else {
            QTableWidgetItem* c = m_grid->item(row, col);
            c->setBackground(m.background);
            c->setToolTip(m.tips);
            c->setData(Qt::AccessibleDescriptionRole, m.description);
        }
    }
    m_filling = false;
}

void Editor::findingChosen()
{
    const QListWidgetItem* item = m_list->currentItem();
    if (!item)
        return;
    const int record = item->data(kRecordRole).toInt(), field = item->data(kFieldRole).toInt();
    if (record < 1)
        return;
    const int f = std::max(field, 1);
    if (record == 1) {
        m_grid->setCurrentCell(-1, -1);
        m_grid->horizontalHeader()->setFocus();
        chooseCell(1, f);
    } else if (record <= m_records) {
        m_grid->setCurrentCell(record - kFirstRecordRow, f - 1);
        m_grid->scrollToItem(m_grid->item(record - kFirstRecordRow, f - 1));
        m_grid->setFocus();
        chooseCell(record, f);
    }
}

void Editor::updateTitle()
{
    const QString name = m_path.isEmpty() ? QStringLiteral("（ファイルなし）") : QFileInfo(m_path).fileName();
    setWindowTitle(QStringLiteral("%1%2%3 - ミレトナ データ編集")
                       .arg(isModified() ? QStringLiteral("*") : QString(), name,
                            m_readOnly ? QStringLiteral("（読み取り専用）") : QString()));
}

bool Editor::save()
{
    if (m_readOnly) {
        tell(whyNotReplaceable(m_path) +
             QStringLiteral("変更は「別の場所に保存」で別のファイルに保存できます。"));
        return false;
    }
    return writeTo(m_path, true);
}

bool Editor::saveAs(const QString& path) { return writeTo(QFileInfo(path).absoluteFilePath(), false); }

void Editor::saveAsChosen()
{
    const QString start =
        m_readOnly ? QDir::homePath() + QLatin1Char('/') + QLatin1String(data::kDataFileName) : m_path;
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("別の場所に保存"), start,
                                                      QStringLiteral("CSV ファイル (*.csv)"));
    if (!path.isEmpty())
        saveAs(path);
}

bool Editor::writeTo(const QString& path, bool replacingOpenFile)
{
    const Written w = writeRecords(m_table, m_records, m_encoding);
    if (!w.refusals.empty()) {
        QStringList why;
        for (const Refusal& r : w.refusals)
            why << r.message;
        tell(QStringLiteral("保存できません。何も書き込んでいません。\n\n") + why.join(QLatin1Char('\n')));
        recheckNow();
        return false;
    }
    const bool lostTail =
        m_report.stop != data::StopReason::EndOfFile && m_report.stop != data::StopReason::NotOpened;
    if (replacingOpenFile && lostTail && !m_warnedLost) {
        const platform::Answer answer = tell(
            QStringLiteral(
                "このファイルは読み込みが途中で止まっています。保存すると、プログラムが読まなかった部分は"
                "なくなります（元の内容は %1.bak に残ります）。保存しますか？")
                .arg(QFileInfo(path).fileName()),
            platform::Buttons::YesNoDefaultNo, platform::Icon::Question);
        if (answer != platform::Answer::Yes)
            return false;
        m_warnedLost = true;
    }
    if (replacingOpenFile && stampOf(path) != m_stamp) {
        const platform::Answer answer =
            tell(QStringLiteral(
                     "このファイルは開いた後に、ほかのプログラムで変更されています。上書きすると、その変更は"
                     "失われます（上書きする前の内容は %1.bak に残ります）。上書きしますか？")
                     .arg(QFileInfo(path).fileName()),
                 platform::Buttons::YesNoDefaultNo, platform::Icon::Question);
        if (answer != platform::Answer::Yes)
            return false;
    }
    const QString error = replaceFile(path, w.bytes);
    if (!error.isEmpty()) {
        tell(QStringLiteral("保存できませんでした: %1").arg(error));
        return false;
    }
    // Read back what was written: from now on this is the file, and its findings are the file's.
    const CheckResult result = checkFile(path);
    // These findings are of the contents as they are now: a check begun before is not wanted.
    ++m_generation;
    m_recheck->stop();
    m_checkAgain = false;
    m_measurePending = false;
    m_fileBytes = keptBytes(result);
    m_path = path;
    m_stamp = stampOf(path);
    m_readOnly = !canReplace(path);
    m_report = result.report;
    m_warnedLost = false;
    m_fileFindings = result.findings;
    m_findings = m_fileFindings;
    m_undo->setClean();
    m_banner->hide();
    m_save->setEnabled(!m_readOnly);
    showFindings();
    tellFindings(true);
    updateTitle();
    statusBar()->showMessage(QStringLiteral("保存しました: %1").arg(path));
    return true;
}

bool Editor::resetToShipped()
{
    const CheckResult shipped = checkFile(shippedFile());
    if (!shipped.opened) {
        tell(QStringLiteral("出荷時のデータファイル（%1）が見つかりません。").arg(shippedFile()));
        return false;
    }
    const platform::Answer answer =
        tell(QStringLiteral("表の内容を、出荷時の内容に戻しますか？\n"
                            "保存するまでファイルは変わりません。「元に戻す」で取り消せます。"),
             platform::Buttons::YesNo, platform::Icon::Question);
    if (answer != platform::Answer::Yes)
        return false;
    Contents after;
    after.records =
        std::clamp<int>(shipped.report.records, data::kLastSolutionRecord, data::DataTable::kRecords);
    for (int r = 1; r <= data::DataTable::kRecords; ++r)
        for (int f = 1; f <= data::kFieldsPerRecord; ++f)
            after.cells.push_back(shipped.table->cell(r, f));
    m_undo->push(new ContentsCommand(this, contents(), after));
    return true;
}

bool Editor::event(QEvent* event)
{
    // The first frame is on its way: measure right after it.
    if (event->type() == QEvent::Paint && m_measurePending && !m_recheck->isActive())
        m_recheck->start(0);
    return QMainWindow::event(event);
}

void Editor::closeEvent(QCloseEvent* event)
{
    if (isModified() &&
        tell(QStringLiteral("変更が保存されていません。保存しないで閉じますか？"),
             platform::Buttons::YesNoDefaultNo, platform::Icon::Question) != platform::Answer::Yes) {
        event->ignore();
        return;
    }
    event->accept();
}

} // namespace teacher

namespace teacher {

namespace {

// A record's cells in Contents: records 1 to 22, ten fields each.
std::size_t at(int record, int field = 1)
{
    return std::size_t((record - 1) * data::kFieldsPerRecord + (field - 1));
}

void moveRecords(std::vector<QString>& cells, int from, int to)
{
    const auto begin = cells.begin() + std::ptrdiff_t(at(from));
    if (from < to)
        std::rotate(begin, begin + data::kFieldsPerRecord, cells.begin() + std::ptrdiff_t(at(to + 1)));
    else
        std::rotate(cells.begin() + std::ptrdiff_t(at(to)), begin, begin + data::kFieldsPerRecord);
}

} // namespace

namespace {

// Makes room for a record at `record` by bringing the empty last one up there; false when all
// 22 are in use.
bool makeRoom(std::vector<QString>& cells, int& records, int record)
{
    const int last = data::DataTable::kRecords;
    bool lastEmpty = true;
    for (int f = 1; f <= data::kFieldsPerRecord; ++f)
        lastEmpty = lastEmpty && cells[at(last, f)].isEmpty();
    if (record > last || (records == last && !lastEmpty))
        return false;
    moveRecords(cells, last, record);
    records = std::min(last, records + 1);
    return true;
}

} // namespace

bool Editor::insertRecord(int record)
{
    if (record < kFirstRecordRow || record > m_records + 1)
        return false;
    Contents after = contents();
    if (!makeRoom(after.cells, after.records, record)) {
        tell(QStringLiteral("記録は %1 個までです。先に要らない記録を削除してください。")
                 .arg(data::DataTable::kRecords));
        return false;
    }
    m_undo->push(new ContentsCommand(this, contents(), after, QStringLiteral("記録の挿入")));
    chooseCell(record, std::max(m_field, 1));
    return true;
}

bool Editor::duplicateRecord(int record)
{
    if (record < kFirstRecordRow || record > m_records)
        return false;
    Contents after = contents();
    if (!makeRoom(after.cells, after.records, record + 1)) {
        tell(QStringLiteral("記録は %1 個までです。先に要らない記録を削除してください。")
                 .arg(data::DataTable::kRecords));
        return false;
    }
    for (int f = 1; f <= data::kFieldsPerRecord; ++f)
        after.cells[at(record + 1, f)] = after.cells[at(record, f)];
    m_undo->push(new ContentsCommand(this, contents(), after, QStringLiteral("記録の複製")));
    return true;
}

bool Editor::deleteRecord(int record)
{
    if (record < kFirstRecordRow || record > m_records)
        return false;
    Contents after = contents();
    moveRecords(after.cells, record, data::DataTable::kRecords);
    for (int f = 1; f <= data::kFieldsPerRecord; ++f)
        after.cells[at(data::DataTable::kRecords, f)].clear();
    after.records = std::max(data::kLastSolutionRecord, after.records - 1);
    m_undo->push(new ContentsCommand(this, contents(), after, QStringLiteral("記録の削除")));
    chooseCell(std::min(record, m_records), std::max(m_field, 1));
    return true;
}

bool Editor::moveRecord(int record, int by)
{
    const int to = record + by;
    if (record < kFirstRecordRow || record > m_records || to < kFirstRecordRow || to > m_records || by == 0)
        return false;
    Contents after = contents();
    moveRecords(after.cells, record, to);
    m_undo->push(new ContentsCommand(this, contents(), after, QStringLiteral("記録の移動")));
    m_grid->setCurrentCell(to - kFirstRecordRow, std::max(m_field, 1) - 1);
    chooseCell(to, std::max(m_field, 1));
    return true;
}

int Editor::replaceEverywhere(const QString& from, const QString& to)
{
    if (from.isEmpty())
        return 0;
    Contents after = contents();
    int count = 0;
    for (int r = 1; r <= m_records; ++r)
        for (int f = 1; f <= data::kFieldsPerRecord; ++f) {
            QString& cell = after.cells[at(r, f)];
            const int here = int(cell.count(from));
            if (here) {
                count += here;
                cell.replace(from, to);
            }
        }
    if (count)
        m_undo->push(new ContentsCommand(this, contents(), after, QStringLiteral("置換")));
    statusBar()->showMessage(QStringLiteral("%1 か所を置き換えました。").arg(count));
    return count;
}

void Editor::replaceChosen()
{
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("置換 - ミレトナ データ編集"));
    auto* from = new QLineEdit;
    from->setAccessibleName(QStringLiteral("探す文字"));
    auto* to = new QLineEdit;
    to->setAccessibleName(QStringLiteral("置き換える文字"));
    // The first character a save would refuse is the likely one to look for.
    for (const Refusal& r : writeRecords(m_table, m_records, m_encoding).refusals)
        if (r.character) {
            from->setText(QString::fromUcs4(&r.character, 1));
            break;
        }
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("探す文字(&F):"), from);
    form->addRow(QStringLiteral("置き換える文字(&R):"), to);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("すべて置換"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("キャンセル"));
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addLayout(form);
    layout->addWidget(new QLabel(
        QStringLiteral("ファイル全体（見出しも含めて）で置き換えます。「元に戻す」で取り消せます。")));
    layout->addWidget(buttons);
    if (dialog.exec() == QDialog::Accepted)
        replaceEverywhere(from->text(), to->text());
}

bool Editor::saveAsUtf8()
{
    if (m_readOnly)
        return save(); // which says why not
    const data::Encoding was = m_encoding;
    m_encoding = data::Encoding::Utf8;
    if (writeTo(m_path, true))
        return true;
    m_encoding = was;
    return false;
}

QList<QPair<int, int>> Editor::selectedCells() const
{
    QList<QPair<int, int>> cells;
    for (const QTableWidgetSelectionRange& range : m_grid->selectedRanges())
        for (int row = range.topRow(); row <= range.bottomRow(); ++row)
            for (int column = range.leftColumn(); column <= range.rightColumn(); ++column)
                cells.append({row + kFirstRecordRow, column + 1});
    std::sort(cells.begin(), cells.end());
    if (cells.isEmpty() && m_record >= 1 && m_field >= 1)
        cells.append({m_record, m_field});
    return cells;
}

void Editor::copyCells()
{
    const QList<QPair<int, int>> cells = selectedCells();
    if (cells.isEmpty())
        return;
    // Tab-separated, a cell with a tab, a line break or a quote in quotes with its quotes
    // doubled: what spreadsheet programs put on the clipboard and take from it.
    QString text;
    int row = cells.front().first;
    bool first = true;
    for (const auto& [record, field] : cells) {
        if (record != row) {
            text += QLatin1String("\r\n");
            row = record;
            first = true;
        }
        if (!first)
            text += QLatin1Char('\t');
        first = false;
        QString cell = m_table.cell(record, field);
        if (cell.contains(u'\t') || cell.contains(u'\n') || cell.contains(u'\r') || cell.contains(u'"'))
            cell = QLatin1Char('"') + cell.replace(QLatin1String("\""), QLatin1String("\"\"")) +
                   QLatin1Char('"');
        text += cell;
    }
    QGuiApplication::clipboard()->setText(text);
}

namespace {

// Rows of cells from tab-separated text, quotes as spreadsheets write them.
QList<QStringList> tabSeparated(const QString& text)
{
    QList<QStringList> rows{QStringList{QString()}};
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'"' && rows.back().back().isEmpty()) {
            qsizetype j = i + 1;
            QString cell;
            for (; j < text.size(); ++j) {
                if (text.at(j) == u'"') {
                    if (j + 1 < text.size() && text.at(j + 1) == u'"') {
                        cell += u'"';
                        ++j;
                        continue;
                    }
                    break;
                }
                cell += text.at(j);
            }
            rows.back().back() = cell;
            i = j;
        } else if (c == u'\t') {
            rows.back().append(QString());
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            rows.append(QStringList{QString()});
        } else {
            rows.back().back() += c;
        }
    }
    if (rows.size() > 1 && rows.back() == QStringList{QString()})
        rows.removeLast(); // the line end after the last row
    return rows;
}

} // namespace

void Editor::pasteCells()
{
    const QString text = QGuiApplication::clipboard()->text();
    if (text.isEmpty() || m_record < 1 || m_field < 1)
        return;
    const QList<QStringList> rows = tabSeparated(text);
    Contents after = contents();
    for (qsizetype r = 0; r < rows.size(); ++r)
        for (qsizetype f = 0; f < rows[r].size(); ++f) {
            const int record = m_record + int(r), field = m_field + int(f);
            if (record <= m_records && field <= data::kFieldsPerRecord)
                after.cells[at(record, field)] =
                    QString(rows[r][f])
                        .replace(QRegularExpression(QStringLiteral("\r?\n")), QStringLiteral("\r\n"));
        }
    m_undo->push(new ContentsCommand(this, contents(), after, QStringLiteral("貼り付け")));
}

void Editor::fillDown()
{
    const QList<QPair<int, int>> cells = selectedCells();
    if (cells.size() < 2)
        return;
    const int top = cells.front().first;
    Contents after = contents();
    for (const auto& [record, field] : cells)
        after.cells[at(record, field)] = m_table.cell(top, field);
    m_undo->push(new ContentsCommand(this, contents(), after, QStringLiteral("下へコピー")));
}

bool Editor::applyRepair(const Contents& after, const QString& what, const QStringList& changes)
{
    if (changes.isEmpty()) {
        tell(QStringLiteral("%1で直すところは見つかりませんでした。").arg(what));
        return false;
    }
    QString preview = QStringLiteral("「%1」で、次のように直します。\n\n").arg(what);
    preview += changes.mid(0, 12).join(QLatin1Char('\n'));
    if (changes.size() > 12)
        preview += QStringLiteral("\n（ほか %1 件）").arg(changes.size() - 12);
    preview +=
        QStringLiteral("\n\n直しますか？ 保存するまでファイルは変わりません。「元に戻す」で取り消せます。");
    if (tell(preview, platform::Buttons::YesNo, platform::Icon::Question) != platform::Answer::Yes)
        return false;
    m_undo->push(new ContentsCommand(this, contents(), after, what));
    // The structure the file's findings were about is gone with the repair.
    std::erase_if(m_fileFindings, [](const Finding& f) { return aboutTheFile(f.kind); });
    startCheck();
    return true;
}

bool Editor::repairLines()
{
    QBuffer file(&m_fileBytes);
    file.open(QIODevice::ReadOnly);
    const CheckResult read = checkDevice(file, Measure::Skip);
    struct Field {
        QString text;
        bool quoted;
    };
    std::vector<std::vector<Field>> lines(1);
    for (const data::FieldPlace& p : read.places) {
        lines.back().push_back({read.table->cell(p.record, p.field), p.quoted});
        if (p.endsLine)
            lines.emplace_back();
    }
    if (lines.back().empty())
        lines.pop_back();
    QStringList changes;
    std::vector<std::vector<Field>> records;
    const int n = data::kFieldsPerRecord;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        std::vector<Field> line = lines[k];
        const int number = int(k) + 1;
        if (line.size() == 1 && !line.front().quoted && line.front().text.trimmed().isEmpty()) {
            changes << QStringLiteral("%1行目: 空の行を除きます。").arg(number);
            continue;
        }
        if (line.size() > std::size_t(n) && !line.back().quoted && line.back().text.isEmpty()) {
            while (line.size() > std::size_t(n) && !line.back().quoted && line.back().text.isEmpty())
                line.pop_back();
            changes << QStringLiteral("%1行目: 行の終わりの空の項目（余分なカンマ）を除きます。").arg(number);
        }
        // A line end inside a field not in quotes splits one record over two lines.
        while (line.size() < std::size_t(n) && k + 1 < lines.size() &&
               line.size() + lines[k + 1].size() == std::size_t(n + 1)) {
            ++k;
            line.back().text += QLatin1String("\r\n") + lines[k].front().text;
            line.insert(line.end(), lines[k].begin() + 1, lines[k].end());
            changes << QStringLiteral("%1行目と%2行目: 項目の中の改行で分かれた1つの記録をつなぎます。")
                           .arg(number)
                           .arg(k + 1);
        }
        // Two fields run together where a comma went missing between their quotes: "a""b".
        for (std::size_t i = 0; line.size() < std::size_t(n) && i < line.size(); ++i) {
            const qsizetype quote = line[i].quoted ? line[i].text.indexOf(u'"') : -1;
            if (quote < 0)
                continue;
            const QString rest = line[i].text.mid(quote + 1);
            changes << QStringLiteral("%1行目: 「%2」を、抜けていたカンマの所で「%3」と「%4」に分けます。")
                           .arg(number)
                           .arg(line[i].text, line[i].text.left(quote), rest);
            line[i].text.truncate(quote);
            line.insert(line.begin() + std::ptrdiff_t(i) + 1, Field{rest, true});
        }
        if (line.size() < std::size_t(n)) {
            changes << QStringLiteral("%1行目: 項目が %2 個しかないので、終わりに空の項目を足します"
                                      "（足りない項目がどこかは、表で確かめてください）。")
                           .arg(number)
                           .arg(line.size());
            line.resize(std::size_t(n), Field{QString(), true});
        }
        // A comma in a field not in quotes splits it: the two halves are side by side, unquoted.
        while (line.size() > std::size_t(n)) {
            std::size_t i = 1;
            while (i + 1 < line.size() && (line[i].quoted || line[i + 1].quoted))
                ++i;
            if (i + 1 >= line.size())
                i = std::size_t(n) - 1;
            changes << QStringLiteral("%1行目: 「%2」と「%3」を、カンマを含む1つの項目に戻します。")
                           .arg(number)
                           .arg(line[i].text, line[i + 1].text);
            line[i].text += QLatin1Char(',') + line[i + 1].text;
            line.erase(line.begin() + std::ptrdiff_t(i) + 1);
        }
        records.push_back(std::move(line));
    }
    if (records.size() > std::size_t(data::DataTable::kRecords)) {
        changes << QStringLiteral("記録%1から後は、プログラムが読まないので除きます。")
                       .arg(data::DataTable::kRecords + 1);
        records.resize(std::size_t(data::DataTable::kRecords));
    }
    Contents after;
    after.cells.resize(at(data::DataTable::kRecords + 1));
    after.records = std::clamp(int(records.size()), data::kLastSolutionRecord, data::DataTable::kRecords);
    for (std::size_t r = 0; r < records.size(); ++r)
        for (int f = 0; f < n; ++f)
            after.cells[at(int(r) + 1, f + 1)] = records[r][std::size_t(f)].text;
    return applyRepair(after, QStringLiteral("行ごとに読み直す"), changes);
}

bool Editor::repairOrder()
{
    const Contents before = contents();
    Contents after;
    after.cells.resize(before.cells.size());
    std::copy_n(before.cells.begin(), data::kFieldsPerRecord, after.cells.begin());
    std::vector<bool> used(std::size_t(m_records + 1), false);
    QStringList changes;
    auto name = [&](int r) { return QString(before.cells[at(r)]).remove(QChar(0x3000)).trimmed(); };
    for (int place = data::kFirstSolutionRecord; place <= data::kLastSolutionRecord; ++place) {
        const QString want = expectedName(place);
        int found = 0;
        for (int r = data::kFirstSolutionRecord; r <= m_records && !found; ++r)
            if (!used[std::size_t(r)] && name(r) == want)
                found = r;
        if (found) {
            used[std::size_t(found)] = true;
            std::copy_n(before.cells.begin() + std::ptrdiff_t(at(found)), data::kFieldsPerRecord,
                        after.cells.begin() + std::ptrdiff_t(at(place)));
            after.cells[at(place)] = want;
            if (found != place)
                changes
                    << QStringLiteral("「%1」を記録%2から記録%3へ移します。").arg(want).arg(found).arg(place);
        } else {
            after.cells[at(place)] = want;
            changes << QStringLiteral("「%1」の記録がないので、記録%2に名前だけの記録を作ります"
                                      "（ほかの項目を書き込んでください）。")
                           .arg(want)
                           .arg(place);
        }
    }
    int next = data::kLastSolutionRecord + 1;
    for (int r = data::kFirstSolutionRecord; r <= m_records; ++r) {
        if (used[std::size_t(r)])
            continue;
        bool empty = true;
        for (int f = 1; f <= data::kFieldsPerRecord; ++f)
            empty = empty && before.cells[at(r, f)].trimmed().isEmpty();
        if (empty)
            continue;
        const QString own = name(r);
        if (std::any_of(std::begin(data::kSolutionNames), std::end(data::kSolutionNames),
                        [&](const char* n) { return own == QString::fromUtf8(n); })) {
            changes << QStringLiteral("記録%1の「%2」は2つ目なので除きます。").arg(r).arg(name(r));
            continue;
        }
        std::copy_n(before.cells.begin() + std::ptrdiff_t(at(r)), data::kFieldsPerRecord,
                    after.cells.begin() + std::ptrdiff_t(at(next)));
        if (r != next)
            changes << QStringLiteral("記録%1の「%2」は記録%3へ移します（記録%4から後は表示されません）。")
                           .arg(QString::number(r), name(r), QString::number(next),
                                QString::number(data::kLastSolutionRecord + 1));
        ++next;
    }
    after.records = std::max(data::kLastSolutionRecord, next - 1);
    return applyRepair(after, QStringLiteral("記録を名前の順に並べ直す"), changes);
}

bool Editor::takeNewerShipped(int record, int field)
{
    if (record < 1 || record > std::min(m_records, m_newerRecords) || field < 1 ||
        field > data::kFieldsPerRecord)
        return false;
    setCell(record, field, m_newer.cell(record, field));
    showFindings(); // the newer texts left to take; the rest follows with the check
    startCheck();
    return true;
}

QWidget* Editor::showHelp()
{
    // The pupils' help file, which lies beside this program, has the teachers' page.
    auto* window = static_cast<QWidget*>(
        HtmlHelpA(this, QCoreApplication::applicationDirPath() + QStringLiteral("/miretona.chm"),
                  help::kDisplayTopic, 0));
    if (auto* helpWindow = qobject_cast<help::HelpWindow*>(window))
        for (QTreeWidgetItemIterator it(helpWindow->contents()); *it; ++it) {
            const QUrl url = (*it)->data(0, Qt::UserRole).toUrl();
            if (url.path().endsWith(QLatin1String("/teacher.html"))) {
                helpWindow->browser()->openLink(url);
                break;
            }
        }
    return window;
}

bool Editor::eventFilter(QObject* watched, QEvent* event)
{
    if (paneEvent(watched, event))
        return true;
    // Undo and redo are the window's, wherever the keyboard is: the cell box's own would undo
    // its typing only, and a grid edit not at all.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo))
            return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace teacher
