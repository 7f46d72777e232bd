#include "editor.h"

#include "check.h"
#include "writer.h"

#include "platform/msgbox.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QUndoStack>
#include <QVBoxLayout>

#include <algorithm>

namespace teacher {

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

// The whole contents at once: the shipped contents put back.
class ContentsCommand : public QUndoCommand {
public:
    ContentsCommand(Editor* editor, Editor::Contents before, Editor::Contents after)
        : QUndoCommand(QStringLiteral("出荷時の内容に戻す")), m_editor(editor), m_before(std::move(before)),
          m_after(std::move(after))
    {
    }
    void redo() override { m_editor->applyContents(m_after); }
    void undo() override { m_editor->applyContents(m_before); }

private:
    Editor* m_editor;
    Editor::Contents m_before, m_after;
};

namespace {

constexpr int kFirstRecordRow = 2; // record 2 is the grid's row 0
constexpr qsizetype kLongCell = 4096;
constexpr int kRecordRole = Qt::UserRole, kFieldRole = Qt::UserRole + 1;

QString& shippedOverride()
{
    static QString path;
    return path;
}

// A heading as its column's header shows it: a header grows to hold its whole text, so a long
// one (thousands of line breaks, a 64 KiB word) is cut to a few lines; it is edited in the
// cell box, whole.
QString headerText(const QString& heading, int field)
{
    if (heading.isEmpty())
        return QStringLiteral("（項目%1）").arg(field);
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
        return QStyledItemDelegate::createEditor(parent, option, index);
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
    setObjectName(QStringLiteral("miretonaData"));
    resize(1180, 720);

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
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);

    m_list->setObjectName(QStringLiteral("findings"));
    m_list->setAccessibleName(QStringLiteral("見つかったこと"));
    m_list->setWordWrap(true);

    m_cellName->setObjectName(QStringLiteral("cellName"));
    m_cellBox->setObjectName(QStringLiteral("cellBox"));
    m_cellBox->setAccessibleName(QStringLiteral("選んだ欄の内容"));
    m_cellBox->setTabChangesFocus(true);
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
    saveAsAction->setShortcut(QKeySequence::SaveAs);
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
    connect(m_recheck, &QTimer::timeout, this, &Editor::recheckNow);
    updateTitle();
}

Editor::~Editor()
{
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
    m_fileBytes = result.bytes;
    m_measurePending = result.opened;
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
        const QString real = QFileInfo(m_path).canonicalFilePath();
        banner =
            QStringLiteral(
                "このファイル（%1）を書き換える権限がないので、読み取り専用で開きました。"
                "変更を保存するには、管理者として開いてください（端末で「sudoedit %1」、"
                "または「sudo miretona-data」）。変更を別のファイルに残すには「別の場所に保存」を使います。")
                .arg(real);
    }
    m_banner->setText(banner);
    m_banner->setVisible(!banner.isEmpty());
    m_save->setEnabled(!m_readOnly);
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
    // the seven solutions.
    m_records = std::clamp<int>(result.report.records, 8, data::DataTable::kRecords);
    m_encoding = result.opened && result.bytes.size() > (result.byteOrderMark ? 3 : 0)
                     ? result.report.encoding
                     : data::Encoding::Cp932;
    fillGrid();
}

void Editor::fillGrid()
{
    m_filling = true;
    m_marked.clear(); // the items are made anew
    m_grid->setRowCount(m_records - 1);
    for (int f = 1; f <= data::kFieldsPerRecord; ++f) {
        const QString heading = m_table.cell(1, f);
        auto* item = new QTableWidgetItem(headerText(heading, f));
        m_grid->setHorizontalHeaderItem(f - 1, item);
    }
    for (int r = kFirstRecordRow; r <= m_records; ++r) {
        const QString name = expectedName(r);
        m_grid->setVerticalHeaderItem(
            r - kFirstRecordRow,
            new QTableWidgetItem(name.isEmpty() ? QStringLiteral("記録%1（表示されない）").arg(r) : name));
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
        m_grid->horizontalHeaderItem(field - 1)->setText(headerText(text, field));
    else if (QTableWidgetItem* item = m_grid->item(record - kFirstRecordRow, field - 1);
             item && item->text() != text)
        item->setText(text);
    if (m_record == record && m_field == field &&
        m_cellBox->toPlainText() != QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")))
        m_cellBox->setPlainText(text);
    m_filling = false;
    m_recheck->start();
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
    m_recheck->start();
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

void Editor::recheckNow()
{
    m_recheck->stop();
    if (m_measurePending) {
        m_measurePending = false;
        QBuffer file(&m_fileBytes);
        file.open(QIODevice::ReadOnly);
        m_fileFindings = checkDevice(file).findings;
    }
    if (m_undo->isClean() && m_undo->index() == 0) {
        m_findings = m_fileFindings;
        showFindings();
        return;
    }
    const Written w = writeRecords(m_table, m_records, m_encoding);
    std::vector<Finding> found;
    for (const Finding& f : m_fileFindings)
        if (aboutTheFile(f.kind))
            found.push_back(f);
    for (const Refusal& r : w.refusals)
        found.push_back(
            {Severity::Error, FindingKind::Unwritable, r.record, 0, r.record, r.field, r.message});
    if (w.refusals.empty()) {
        QByteArray bytes = w.bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        for (const Finding& f : checkDevice(buffer).findings)
            if (!aboutTheFile(f.kind) || f.kind == FindingKind::StoppedEarly)
                found.push_back(f);
    }
    m_findings = found;
    showFindings();
}

void Editor::showFindings()
{
    m_list->clear();
    // Marks come off the cells that carry them, then go on the cells the findings name.
    m_filling = true;
    for (const auto& [row, col] : m_marked) {
        if (row < 0) {
            if (QTableWidgetItem* h = m_grid->horizontalHeaderItem(col)) {
                h->setIcon(QIcon());
                h->setToolTip(QString());
            }
        } else if (QTableWidgetItem* item = m_grid->item(row, col)) {
            item->setBackground(QBrush());
            item->setToolTip(QString());
        }
    }
    m_marked.clear();
    for (const Finding& f : m_findings) {
        QString where;
        if (f.record > 0 && f.field > 0)
            where = QStringLiteral("記録%1・項目%2").arg(f.record).arg(f.field);
        else if (f.line > 0)
            where = QStringLiteral("%1行目").arg(f.line);
        auto* item = new QListWidgetItem(
            QStringLiteral("%1　%2%3")
                .arg(severityWord(f.severity), where.isEmpty() ? QString() : where + QStringLiteral("："))
                .arg(f.message));
        item->setData(kRecordRole, f.record);
        item->setData(kFieldRole, f.field);
        if (f.severity != Severity::Information)
            item->setBackground(markOf(f.severity));
        m_list->addItem(item);
        if (f.severity == Severity::Information || f.field < 1 || f.record < 1 || f.record > m_records)
            continue;
        if (f.record == 1) {
            if (QTableWidgetItem* h = m_grid->horizontalHeaderItem(f.field - 1)) {
                h->setIcon(style()->standardIcon(f.severity == Severity::Error
                                                     ? QStyle::SP_MessageBoxCritical
                                                     : QStyle::SP_MessageBoxWarning));
                h->setToolTip(f.message);
                m_marked.push_back({-1, f.field - 1});
            }
        } else if (QTableWidgetItem* c = m_grid->item(f.record - kFirstRecordRow, f.field - 1)) {
            m_marked.push_back({f.record - kFirstRecordRow, f.field - 1});
            // The worse of two findings on one cell keeps its colour.
            if (c->background().style() == Qt::NoBrush || f.severity == Severity::Error)
                c->setBackground(markOf(f.severity));
            c->setToolTip(c->toolTip().isEmpty() ? f.message : c->toolTip() + QLatin1Char('\n') + f.message);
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
        platform::messageBox(
            QStringLiteral("このファイルは書き換えられません。「別の場所に保存」で別のファイルに保存するか、"
                           "管理者として開いてください。"));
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
        platform::messageBox(QStringLiteral("保存できません。何も書き込んでいません。\n\n") +
                             why.join(QLatin1Char('\n')));
        recheckNow();
        return false;
    }
    const bool lostTail =
        m_report.stop != data::StopReason::EndOfFile && m_report.stop != data::StopReason::NotOpened;
    if (replacingOpenFile && lostTail && !m_warnedLost) {
        const platform::Answer answer = platform::messageBox(
            QStringLiteral(
                "このファイルは読み込みが途中で止まっています。保存すると、プログラムが読まなかった部分は"
                "なくなります（元の内容は %1.bak に残ります）。保存しますか？")
                .arg(QFileInfo(path).fileName()),
            platform::Buttons::YesNo, platform::Icon::Question);
        if (answer != platform::Answer::Yes)
            return false;
        m_warnedLost = true;
    }
    if (replacingOpenFile && stampOf(path) != m_stamp) {
        const platform::Answer answer = platform::messageBox(
            QStringLiteral(
                "このファイルは開いた後に、ほかのプログラムで変更されています。上書きすると、その変更は"
                "失われます（上書きする前の内容は %1.bak に残ります）。上書きしますか？")
                .arg(QFileInfo(path).fileName()),
            platform::Buttons::YesNo, platform::Icon::Question);
        if (answer != platform::Answer::Yes)
            return false;
    }
    const QString error = replaceFile(path, w.bytes);
    if (!error.isEmpty()) {
        platform::messageBox(QStringLiteral("保存できませんでした: %1").arg(error));
        return false;
    }
    // Read back what was written: from now on this is the file, and its findings are the file's.
    const CheckResult result = checkFile(path);
    m_measurePending = false;
    m_fileBytes = result.bytes;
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
    updateTitle();
    statusBar()->showMessage(QStringLiteral("保存しました: %1").arg(path));
    return true;
}

bool Editor::resetToShipped()
{
    const CheckResult shipped = checkFile(shippedFile());
    if (!shipped.opened) {
        platform::messageBox(
            QStringLiteral("出荷時のデータファイル（%1）が見つかりません。").arg(shippedFile()));
        return false;
    }
    const platform::Answer answer = platform::messageBox(
        QStringLiteral("表の内容を、出荷時の内容に戻しますか？\n"
                       "保存するまでファイルは変わりません。「元に戻す」で取り消せます。"),
        platform::Buttons::YesNo, platform::Icon::Question);
    if (answer != platform::Answer::Yes)
        return false;
    Contents after;
    after.records = std::clamp<int>(shipped.report.records, 8, data::DataTable::kRecords);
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
        platform::messageBox(QStringLiteral("変更が保存されていません。保存しないで閉じますか？"),
                             platform::Buttons::YesNo, platform::Icon::Question) != platform::Answer::Yes) {
        event->ignore();
        return;
    }
    event->accept();
}

} // namespace teacher
