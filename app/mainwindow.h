#pragma once

#include "data/studytables.h"
#include "form/twips.h"

#include <QMainWindow>
#include <QSize>
#include <QString>

class QLabel;
class QTimer;

namespace form {
class Form;
}

namespace app {

class Opening;

// The main window's inside as laid out, in twips: below the menu bar, the frame with the chart,
// the two buttons and the status bar.
inline constexpr int kInsideWidth = 11700, kInsideHeight = 6855, kStatusHeight = 375;
// 780 x 457 pixels.
inline constexpr QSize kInsideSize(form::px(kInsideWidth), form::px(kInsideHeight));

// The main window: the chart in its frame, the two buttons that open the study windows,
// the menu and the status bar.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow();

    // The load, before the window is first shown: closes the splash if there is one and it is
    // open, ends the program if another copy runs, and records the help file's name. The window
    // may have been built some time before.
    void load(Opening* splash = nullptr);

    // Draws the chart and the buttons once off screen, so that the window's first paint finds
    // their glyphs ready; for the time the splash is on screen. A window already shown is left
    // as it is.
    void prepareFirstPaint();

    [[nodiscard]] form::Form& form() { return *m_form; }
    [[nodiscard]] const QString& helpfile() const { return m_helpfile; }

    void setVisible(bool visible) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The constructor's steps, in their order.
    void buildInside();
    void connectButtons();
    void buildStatusBar();
    void fitToScreen();
    void prepareStudyWindowsLater();
    void updateClockPanels();

    form::Form* m_form = nullptr;
    QString m_helpfile;
    // What each study window kind keeps for the life of the program.
    data::StudyTables m_practiceTables;
    data::StudyTables m_quizTables;
    QLabel* m_datePanel = nullptr;
    QLabel* m_timePanel = nullptr;
    QTimer* m_clock = nullptr;
};

} // namespace app
