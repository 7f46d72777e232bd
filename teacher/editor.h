#pragma once

#include "finding.h"
#include "savefile.h"

#include "data/datatable.h"
#include "data/loaddata.h"

#include <QMainWindow>

#include <atomic>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QAction;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QTableWidget;
class QThreadPool;
class QTimer;
class QUndoStack;

namespace teacher {

struct CheckResult;

// The teachers' data editor: the records as the program reads them in a grid (record 1 as the
// column headings, records 2 to 8 as rows named by their solution, any further records below),
// the check's findings beside it, and a box for the chosen cell's whole text. Saving writes a
// whole new file beside the old one and renames it over, keeping a backup; a file this user
// may not replace opens read-only and says how to get the rights.
class FitMemo;
struct WrittenCell;

class Editor : public QMainWindow {
    Q_OBJECT
public:
    explicit Editor(QWidget* parent = nullptr);
    ~Editor() override;

    // Reads the file at path; false when it could not be read (the findings say why).
    bool openFile(const QString& path);
    // Writes to the file that is open; false when nothing was written.
    bool save();
    bool saveAs(const QString& path);
    // Puts the shipped contents in the grid after a confirmation; saving writes them.
    bool resetToShipped();
    void setCell(int record, int field, const QString& text);

    // Record repairs, each one step to undo. Records are 2 to records(); the heading stays.
    bool insertRecord(int record);    // an empty record at `record`, the rest one down
    bool duplicateRecord(int record); // a copy of it just below
    bool deleteRecord(int record);    // the rest one up
    bool moveRecord(int record, int by);
    // Every occurrence of `from` in every cell replaced by `to`; how many were.
    int replaceEverywhere(const QString& from, const QString& to);
    // Saves the open file in UTF-8 with a byte-order mark from now on.
    bool saveAsUtf8();
    // Copies the selected cells as tab-separated text, as spreadsheets take them; pastes such
    // text from the current cell on; fills the selection with its top row.
    void copyCells();
    void pasteCells();
    void fillDown();
    // The one-step repairs for what the check found about the file's structure, shown first.
    // Lines: each line of the file read as one record again (blank lines and empty columns at
    // the ends dropped, a comma that went missing or too many put right where the line tells
    // where). Order: records 2 to 8 put in their places by name, doubles taken out, a missing
    // one made with its name. Both false when there is nothing to repair or it was declined.
    bool repairLines();
    bool repairOrder();
    // The shipped texts an upgrade left beside the open file (<file>.dpkg-dist), when there are
    // any: the cells where they differ are listed with the findings, and this takes them over
    // into a cell.
    [[nodiscard]] bool hasNewerShipped() const { return m_newerRecords > 0; }
    bool takeNewerShipped(int record, int field);
    // Opens the help page on the data file; the help window, or null when none could be shown.
    QWidget* showHelp();

    [[nodiscard]] QString cell(int record, int field) const;
    [[nodiscard]] int records() const { return m_records; }
    [[nodiscard]] bool isReadOnly() const { return m_readOnly; }
    [[nodiscard]] bool isModified() const;
    [[nodiscard]] QString filePath() const { return m_path; }
    [[nodiscard]] data::Encoding encoding() const { return m_encoding; }
    [[nodiscard]] const std::vector<Finding>& findings() const { return m_findings; }
    // The check runs after a pause in typing, off the GUI thread: the contents are written and
    // read back there, and only the texts an edit changed are measured here once it is done.
    // Starts it now rather than after the pause; the findings follow.
    void startCheck();
    // Runs the check now and waits for it: its findings are shown on return.
    void recheckNow();
    // Whether findings are still to come for the last change: the pause not over, or its check
    // still running.
    [[nodiscard]] bool checkPending() const;
    // For tests: called on the check's thread as each check begins, with the flag that tells the
    // check it is no longer wanted (the editor is going).
    static void setCheckHook(std::function<void(const std::atomic<bool>& cancelled)> hook);

    // Where the pristine copy of the shipped data file is; tests and the build tree name it.
    static void setShippedFile(const QString& path);
    [[nodiscard]] static QString shippedFile();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    friend class CellCommand;
    friend class ContentsCommand;
    struct CheckRun;
    struct Contents {
        std::vector<QString> cells; // records x ten fields
        int records = 0;
    };
    [[nodiscard]] Contents contents() const;
    void applyContents(const Contents& c);
    void applyCell(int record, int field, const QString& text);
    void load(const CheckResult& result);
    void fillGrid();
    void showFindings();
    // The contents or the file changed: a check begun before is of no use any more.
    void changed();
    void checkDone(std::shared_ptr<CheckRun> run); // by value: it may be m_running itself
    // Tab between the panes, Ctrl+Tab inside the grid, an access key for each pane.
    void makePanesReachable();
    // A screen reader hears how many findings of each level a file opened or saved has.
    void tellFindings(bool moveToList);
    [[nodiscard]] bool paneEvent(QObject* watched, QEvent* event); // true: used up
    void chooseCell(int record, int field);
    void cellEdited(int row, int column);
    void cellEditorEdited();
    void findingChosen();
    void updateTitle();
    bool writeTo(const QString& path, bool replacingOpenFile);
    void saveAsChosen();
    void replaceChosen();
    bool applyRepair(const Contents& after, const QString& what, const QStringList& changes);
    [[nodiscard]] QList<QPair<int, int>> selectedCells() const; // records and fields
    bool eventFilter(QObject* watched, QEvent* event) override;

    data::DataTable m_table;
    int m_records = 0;
    data::Encoding m_encoding = data::Encoding::Cp932;
    data::ReadReport m_report;
    QString m_path;
    bool m_readOnly = false;
    FileStamp m_stamp;
    bool m_warnedLost = false;
    QByteArray m_fileBytes;              // what the reader took from the file, for the deferred check
    bool m_measurePending = false;       // the file's texts not yet measured against the windows' boxes
    std::vector<Finding> m_fileFindings; // of the file as last read
    // The texts' fits in the boxes from the check before, so that a re-check after an edit
    // measures only what the edit changed, and the cells as written, so that it writes only
    // what changed; both are the running check's while it runs.
    std::unique_ptr<FitMemo> m_fits;
    std::unique_ptr<std::vector<WrittenCell>> m_written;
    // Counts the changes the findings depend on; a check's findings are shown only if nothing
    // changed while it ran.
    quint64 m_generation = 0;
    std::shared_ptr<CheckRun> m_running;  // the one check running, if any
    bool m_checkAgain = false;            // asked for while one was running
    QThreadPool* m_checks = nullptr;      // the checks' one thread
    std::vector<Finding> m_findings;      // shown
    std::vector<Finding> m_shownFindings; // what the list and the marks show now
    bool m_findingsShown = false;
    int m_record = 0, m_field = 0; // the cell in the cell box
    bool m_filling = false;
    std::vector<std::pair<int, int>> m_marked; // grid row and column of each mark; row -1: a heading

    data::DataTable m_newer; // the newer shipped texts, records 1 to m_newerRecords
    int m_newerRecords = 0;

    QLabel* m_banner;
    QTableWidget* m_grid;
    QListWidget* m_list;
    QLabel* m_cellName;
    QPlainTextEdit* m_cellBox;
    QUndoStack* m_undo;
    QTimer* m_recheck;
    QAction* m_save;
};

} // namespace teacher
