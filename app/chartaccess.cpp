#include "chartaccess.h"

#include "form/form.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>

#include <algorithm>
#include <vector>

namespace app {
namespace {

int rowCountOf(const ChartGrid& g) { return static_cast<int>(g.rowEdges.size()) - 2; }
int columnCountOf(const ChartGrid& g) { return static_cast<int>(g.columnEdges.size()) - 2; }
// The table a reader walks has the solutions' names as its first column: a reader reads a row
// by its cells, never by its header, so the name is heard whenever the row changes.
int tableColumnsOf(const ChartGrid& g) { return columnCountOf(g) + 1; }

const ChartCell* chartCellAt(int row, int column)
{
    for (const ChartCell& c : chartGrid().cells)
        if (c.column == column && c.first <= row && row <= c.last)
            return &c;
    return nullptr;
}

const ChartCell* chartCellOfBox(const QObject* box)
{
    for (const ChartCell& c : chartGrid().cells)
        if (c.isBox && box->objectName() == QLatin1String(c.parts[0]))
            return &c;
    return nullptr;
}

std::vector<QPointer<QWidget>>& chartFrames()
{
    static std::vector<QPointer<QWidget>> frames;
    return frames;
}

bool isChartFrame(const QObject* o)
{
    const auto& f = chartFrames();
    return o && std::any_of(f.begin(), f.end(), [o](const QPointer<QWidget>& w) { return w == o; });
}

class ChartTable;

// The cell the keyboard is on, kept on the frame: rows 1 to 7, columns 0 (the names) to 9 of
// the grid; it starts on the first row's name.
struct Place {
    int row = 1, column = 0;
};
Place placeOf(const QWidget* frame)
{
    const QVariant row = frame->property("chartRow"), column = frame->property("chartColumn");
    return {row.isValid() ? row.toInt() : 1, column.isValid() ? column.toInt() : 0};
}
bool isCurrent(const QWidget* frame, const ChartCell& c)
{
    const Place p = placeOf(frame);
    return frame->hasFocus() && c.column == p.column && c.first <= p.row && p.row <= c.last;
}

// One cell of the chart: the header cells and the label cells stand on their own, a text box
// cell is the box itself, so that the focus on it lands on the cell.
class ChartCellAccess : public QAccessibleInterface,
                        public QAccessibleTableCellInterface,
                        public QAccessibleTextInterface {
public:
    ChartCellAccess(QWidget* frame, const ChartCell& chartCell, QWidget* box = nullptr)
        : m_frame(frame), m_cell(chartCell), m_box(box)
    {
    }

    bool isValid() const override { return m_frame && (!isBox() || m_box); }
    QObject* object() const override { return m_box; }
    QWindow* window() const override { return m_frame ? m_frame->window()->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_frame); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name && t != QAccessible::Value)
            return {};
        const form::Form* f = form::Form::of(m_frame);
        QString s;
        for (const char* part : m_cell.parts)
            if (part && f)
                s += form::oneLine(f->text(part));
        // Two boxes of the last column are empty; a reader says so rather than nothing.
        return s.isEmpty() ? QStringLiteral("空欄") : s;
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!m_frame)
            return {};
        const int x0 = chartGrid().columnEdges[m_cell.column],
                  x1 = chartGrid().columnEdges[m_cell.column + 1];
        const int y0 = chartGrid().rowEdges[m_cell.first], y1 = chartGrid().rowEdges[m_cell.last + 1];
        const QRect local(form::px(x0), form::px(y0), form::px(x1 - x0), form::px(y1 - y0));
        return QRect(m_frame->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override
    {
        // A name is a cell of its row (and its row's header): a reader reads a new row by its
        // cells only, and speaks a cell it takes for a row header alone, without the row.
        return m_cell.first == 0 ? QAccessible::ColumnHeader : QAccessible::Cell;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.readOnly = true;
        // The frame takes the focus; the cell the arrow keys are on is the focused one.
        s.focusable = m_cell.first > 0;
        s.focused = m_frame && s.focusable && isCurrent(m_frame, m_cell);
        s.invisible = !m_frame || !m_frame->isVisible();
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TableCellInterface)
            return static_cast<QAccessibleTableCellInterface*>(this);
        // A reader follows the caret in a cell's text; without a text interface it stays silent.
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return nullptr;
    }

    // The cell's text as a text a reader can go through; it never changes and has no caret.
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int start, int end) const override
    {
        return text(QAccessible::Name).mid(start, end - start);
    }
    int characterCount() const override { return int(text(QAccessible::Name).size()); }
    QRect characterRect(int) const override { return rect(); }
    int offsetAtPoint(const QPoint&) const override { return 0; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* start, int* end) const override
    {
        *start = 0, *end = characterCount();
        return {};
    }

    // The column headers stand above the table, in row -1; the solutions' names are its
    // column 0, each the header of its own row (as a table's row header cell is).
    bool isSelected() const override { return false; }
    QList<QAccessibleInterface*> columnHeaderCells() const override;
    QList<QAccessibleInterface*> rowHeaderCells() const override;
    int columnIndex() const override { return m_cell.column; }
    int rowIndex() const override { return m_cell.first - 1; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return m_cell.last - m_cell.first + 1; }
    QAccessibleInterface* table() const override { return parent(); }

private:
    bool isBox() const { return m_cell.isBox; }

    QPointer<QWidget> m_frame;
    const ChartCell& m_cell;
    QPointer<QWidget> m_box;
};

// The chart's frame as one table. Its children are the cells in reading order: the column
// headers, then row by row the solution's name and the cells that begin in that row. Lines,
// fills and the labels themselves are not in it.
class ChartTable : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit ChartTable(QWidget* frame) : QAccessibleWidget(frame, QAccessible::Table) {}
    ~ChartTable() override
    {
        for (QAccessible::Id id : m_own)
            QAccessible::deleteAccessibleInterface(id);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return QStringLiteral("水溶液の性質の表");
        if (t == QAccessible::Description)
            return QStringLiteral("%1つの水溶液と%2つの性質")
                .arg(rowCountOf(chartGrid()))
                .arg(columnCountOf(chartGrid()));
        return {};
    }
    int childCount() const override { return static_cast<int>(cells().size()); }
    QAccessibleInterface* child(int index) const override
    {
        return index >= 0 && index < childCount() ? cells()[index].iface() : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (std::size_t i = 0; i < cells().size(); ++i)
            if (m_cells[i].iface() == child)
                return static_cast<int>(i);
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        for (const Entry& e : cells())
            if (QAccessibleInterface* i = e.iface(); i && i->rect().contains(x, y))
                return i;
        return nullptr;
    }
    void* interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    // The interface of one chart cell; the header cells too.
    QAccessibleInterface* cellFor(const ChartCell* chartCell) const
    {
        for (const Entry& e : cells())
            if (e.chartCell == chartCell)
                return e.iface();
        return nullptr;
    }

    QAccessibleInterface* focusChild() const override
    {
        if (!widget() || !widget()->hasFocus())
            return nullptr;
        const Place p = placeOf(widget());
        return cellFor(chartCellAt(p.row, p.column));
    }

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override
    {
        if (row < 0 || row >= rowCountOf(chartGrid()) || column < 0 || column >= tableColumnsOf(chartGrid()))
            return nullptr;
        return cellFor(chartCellAt(row + 1, column));
    }
    int selectedCellCount() const override { return 0; }
    QList<QAccessibleInterface*> selectedCells() const override { return {}; }
    QString columnDescription(int column) const override
    {
        QAccessibleInterface* h =
            column >= 0 && column < tableColumnsOf(chartGrid()) ? cellFor(chartCellAt(0, column)) : nullptr;
        return h ? h->text(QAccessible::Name) : QString();
    }
    QString rowDescription(int row) const override
    {
        QAccessibleInterface* h =
            row >= 0 && row < rowCountOf(chartGrid()) ? cellFor(chartCellAt(row + 1, 0)) : nullptr;
        return h ? h->text(QAccessible::Name) : QString();
    }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    int columnCount() const override { return tableColumnsOf(chartGrid()); }
    int rowCount() const override { return rowCountOf(chartGrid()); }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent*) override {} // the chart never changes

private:
    struct Entry {
        const ChartCell* chartCell;
        QAccessibleInterface* own; // a label cell's interface
        QPointer<QWidget> box;     // a box cell's widget
        // A box is read as its editor once it has one (built at its first use).
        QAccessibleInterface* iface() const
        {
            if (!box)
                return own;
            return QAccessible::queryAccessibleInterface(box->focusProxy() ? box->focusProxy() : box.data());
        }
    };
    // Made when a reader first asks, once the chart's boxes are there.
    const std::vector<Entry>& cells() const
    {
        if (!m_cells.empty() || !widget())
            return m_cells;
        std::vector<const ChartCell*> order;
        for (const ChartCell& c : chartGrid().cells)
            order.push_back(&c);
        std::stable_sort(order.begin(), order.end(), [](const ChartCell* a, const ChartCell* b) {
            return a->first != b->first ? a->first < b->first : a->column < b->column;
        });
        for (const ChartCell* c : order) {
            if (c->isBox) {
                auto* box =
                    widget()->findChild<QWidget*>(QLatin1String(c->parts[0]), Qt::FindDirectChildrenOnly);
                if (box && QAccessible::queryAccessibleInterface(box))
                    m_cells.push_back({c, nullptr, box});
            } else {
                auto* i = new ChartCellAccess(widget(), *c);
                m_own.push_back(QAccessible::registerAccessibleInterface(i));
                m_cells.push_back({c, i, nullptr});
            }
        }
        return m_cells;
    }

    mutable std::vector<Entry> m_cells;
    mutable std::vector<QAccessible::Id> m_own; // the cells that are not a widget's own interface
};

ChartTable* tableOf(QWidget* frame)
{
    return static_cast<ChartTable*>(QAccessible::queryAccessibleInterface(frame));
}

QList<QAccessibleInterface*> ChartCellAccess::columnHeaderCells() const
{
    if (m_cell.first == 0 || !m_frame)
        return {};
    // The names' column has no heading of its own (the corner is blank).
    QAccessibleInterface* h = tableOf(m_frame)->cellFor(chartCellAt(0, m_cell.column));
    return h ? QList<QAccessibleInterface*>{h} : QList<QAccessibleInterface*>{};
}

QList<QAccessibleInterface*> ChartCellAccess::rowHeaderCells() const
{
    if (m_cell.first == 0 || !m_frame)
        return {};
    QAccessibleInterface* h = tableOf(m_frame)->cellFor(chartCellAt(m_cell.first, 0));
    return h ? QList<QAccessibleInterface*>{h} : QList<QAccessibleInterface*>{};
}

// The keyboard's walk over the chart: the frame is one Tab stop, the arrow keys go cell by
// cell (a merged cell once), Home/End to the row's ends, Ctrl+Home/End to the first and last
// cell, as in a table view. A dotted mark shows the cell while the chart has the focus.
class ChartWalk : public QObject {
public:
    explicit ChartWalk(QWidget* frame) : QObject(frame), m_frame(frame), m_mark(new QWidget(frame))
    {
        m_mark->setObjectName(QStringLiteral("chartFocusMark"));
        m_mark->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_mark->setAttribute(Qt::WA_NoSystemBackground);
        m_mark->installEventFilter(this);
        m_mark->hide();
        frame->setFocusPolicy(Qt::StrongFocus);
        frame->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_mark) {
            if (event->type() == QEvent::Paint) {
                QPainter p(m_mark);
                QPen pen(Qt::black, 1, Qt::DotLine);
                p.setPen(pen);
                p.drawRect(m_mark->rect().adjusted(1, 1, -2, -2));
                return true;
            }
            return false;
        }
        switch (event->type()) {
        case QEvent::FocusIn:
            moveTo(placeOf(m_frame), true);
            break;
        case QEvent::FocusOut:
            m_mark->hide();
            break;
        case QEvent::KeyPress:
            return key(static_cast<QKeyEvent*>(event));
        default:
            break;
        }
        return false;
    }

private:
    bool key(const QKeyEvent* e)
    {
        const int rows = rowCountOf(chartGrid()), columns = columnCountOf(chartGrid());
        Place p = placeOf(m_frame);
        const ChartCell* here = chartCellAt(p.row, p.column);
        const bool ctrl = e->modifiers() & Qt::ControlModifier;
        switch (e->key()) {
        case Qt::Key_Left:
            p.column = std::max(0, p.column - 1);
            break;
        case Qt::Key_Right:
            p.column = std::min(columns, p.column + 1);
            break;
        case Qt::Key_Up:
            p.row = std::max(1, (here ? here->first : p.row) - 1);
            break;
        case Qt::Key_Down:
            // Past the whole of a merged cell, as a table view does.
            if (here && here->last < rows)
                p.row = here->last + 1;
            break;
        case Qt::Key_Home:
            p.column = 0;
            if (ctrl)
                p.row = 1;
            break;
        case Qt::Key_End:
            p.column = columns;
            if (ctrl)
                p.row = rows;
            break;
        default:
            return false;
        }
        moveTo(p, false);
        return true;
    }

    void moveTo(Place p, bool arriving)
    {
        const ChartCell* cell = chartCellAt(p.row, p.column);
        if (!cell)
            return;
        const Place before = placeOf(m_frame);
        m_frame->setProperty("chartRow", p.row);
        m_frame->setProperty("chartColumn", p.column);
        const ChartGrid& g = chartGrid();
        const int x0 = g.columnEdges[cell->column], x1 = g.columnEdges[cell->column + 1];
        const int y0 = g.rowEdges[cell->first], y1 = g.rowEdges[cell->last + 1];
        m_mark->setGeometry(form::px(x0), form::px(y0), form::px(x1 - x0) + 1, form::px(y1 - y0) + 1);
        m_mark->raise();
        m_mark->show();
        if (!arriving && before.row == p.row && before.column == p.column)
            return;
        if (!QAccessible::isActive())
            return;
        auto* table = QAccessible::queryAccessibleInterface(m_frame);
        auto* tableIface = table ? table->tableInterface() : nullptr;
        QAccessibleInterface* iface = tableIface ? tableIface->cellAt(p.row - 1, p.column) : nullptr;
        if (!iface)
            return;
        QAccessibleEvent focus(iface, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }

    QWidget* m_frame;
    QWidget* m_mark;
};

QAccessibleInterface* chartFactory(const QString& className, QObject* object)
{
    if (!object || className != QLatin1String(object->metaObject()->className()))
        return nullptr;
    if (isChartFrame(object))
        return new ChartTable(static_cast<QWidget*>(object));
    // A box is drawn until first used, then holds its editor (its focus proxy) over it; both
    // are the cell.
    auto* box = qobject_cast<QWidget*>(object);
    if (!box || box->isWindow())
        return nullptr;
    QWidget* frame = box->parentWidget();
    if (!isChartFrame(frame) && frame && frame->focusProxy() == box)
        frame = frame->parentWidget();
    if (isChartFrame(frame) && (qobject_cast<QPlainTextEdit*>(box) || box->inherits("form::LightTextArea")))
        if (const ChartCell* chartCell = chartCellOfBox(box))
            return new ChartCellAccess(frame, *chartCell, box);
    return nullptr;
}

} // namespace

void readAsChart(QWidget* frame1)
{
    static const bool factoryInstalled = (QAccessible::installFactory(chartFactory), true);
    Q_UNUSED(factoryInstalled);
    chartFrames().push_back(frame1);
}

void walkChartByKeys(QWidget* frame1, const form::Form& chart)
{
    // The boxes are cells of the walk, not Tab stops of their own; a click still puts the
    // caret in one to write in it.
    for (const ChartCell& c : chartGrid().cells)
        if (c.isBox)
            if (QWidget* box = chart.widget(c.parts[0]))
                box->setFocusPolicy(Qt::ClickFocus);
    new ChartWalk(frame1);
}

void remakeChartAccess(QWidget* frame1, const form::Form& chart)
{
    form::remakeAccessibleUnless<ChartTable>(frame1);
    for (const ChartCell& c : chartGrid().cells)
        if (c.isBox)
            form::remakeAccessibleUnless<ChartCellAccess>(chart.widget(c.parts[0]));
}

} // namespace app
