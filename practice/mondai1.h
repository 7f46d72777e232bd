#pragma once

#include "form/formwindow.h"

#include <QtGlobal>

class QWidget;

namespace data {
struct StudyTables;
}

namespace practice {

// The memorization practice window: the pupil picks a solution, or a random one, and recalls
// its nine properties row by row, uncovering each grey mask with the row's "→" button.
//
// Its load, apart from building it, reads the heading table (a missing data file ends the
// program) and fills the captions, still under the cover.
class Mondai1 : public form::FormWindow {
    Q_OBJECT
public:
    // tables: what this window kind keeps for the life of the program, owned by the caller;
    // the reads of each opening overwrite it.
    Mondai1(QWidget* owner, data::StudyTables& tables);

    // The window's load.
    void load();

    // Fill Text1 to Text10 from record recno of the question table; the random button uses
    // getdata1, the solution buttons getdata, and the two do the same.
    void getdata();
    void getdata1();
    // Fills the captions Textd1 to Textd10 from record recno of the heading table.
    void getdata2();

private:
    void chooseSolution(qint16 record);
    void chooseAtRandom();
    [[nodiscard]] bool startQuestion();
    void focusFirstReveal();
    void reveal(int row); // the row's index, 1 to 9
    void nameRows();

    data::StudyTables& m_tables;
};

// Opens the practice window modally over owner and returns when it has closed.
void openMondai1(QWidget* owner, data::StudyTables& tables);

// Makes ready what the practice window's first opening would otherwise do itself: the window is
// built over owner and drawn once off screen, so that its texts' glyphs and its controls'
// pixmaps are cached; it is never shown and is gone when this returns. It reads no file and
// shows, plays and changes nothing. For a moment the program has to spare.
void prepareFirstOpening(QWidget* owner);

} // namespace practice
