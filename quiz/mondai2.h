#pragma once

#include "form/formwindow.h"

#include <QPointer>

class QWidget;

namespace data {
struct StudyTables;
}

namespace quiz {

class Popup;
struct PopupKind;

// The four-hint quiz. The program picks a solution; each hint button opens one card from its
// own group, hard to easy; the answer buttons can be reached from the first hint on.
class Mondai2 : public form::FormWindow {
    Q_OBJECT
public:
    // tables: what this window kind keeps for the life of the program, owned by the caller;
    // the reads of each opening overwrite it.
    Mondai2(QWidget* owner, data::StudyTables& tables);
    ~Mondai2() override;

    // The window's load: the heading record's captions go in under the cover. A data file
    // that cannot be opened ends the program.
    void load();

    // The popup on screen at the moment, if any.
    [[nodiscard]] Popup* atari() const;
    [[nodiscard]] Popup* hazure() const;

private:
    void start();
    void openHint(int hint); // 1 to 4
    void answer(int index);  // of the answer buttons, in the solutions' order
    void back();
    void tellGuide(bool waiting);
    void getdata1();
    void getdata2();
    void showPopup(const PopupKind& kind, QPointer<Popup>& slot);

    form::Form& m_form;
    data::StudyTables& m_tables;
    QPointer<Popup> m_atari;
    QPointer<Popup> m_hazure;
};

// Opens the quiz modally over owner, centred on it, and returns when it has closed.
void openMondai2(QWidget* owner, data::StudyTables& tables);

// Makes ready what the quiz's first opening would otherwise do itself: the window is
// built over owner and drawn once off screen, so that its texts' glyphs and its controls'
// pixmaps are cached; it is never shown and is gone when this returns. It reads no file and
// shows, plays and changes nothing. For a moment the program has to spare.
void prepareFirstOpening(QWidget* owner);

} // namespace quiz
