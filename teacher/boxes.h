#pragma once

#include "form/form.h"

#include <QHash>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace teacher {

// The boxes the study windows show a data file's texts in: their lines of the windows' own
// layout tables, built by the same form builder.
struct Box {
    const char* window;   // "mondai1" or "mondai2"
    const char* control;  // the window's control for this field
    const char* where;    // what a teacher calls it
    form::Control layout; // the box's line of its window's table
};

// The boxes record `record` field `field` is shown in: headings in record 1, the solutions in
// the solution records; none for other records or for what no window shows.
[[nodiscard]] std::vector<Box> boxesFor(int record, int field);
// Every box, for setting all of them up at once.
[[nodiscard]] std::vector<Box> allBoxes();

enum class Fit {
    Whole,      // the text shows whole
    Scrolls,    // the box has a scroll bar and the pupil must scroll to read all of it
    Cut,        // part of the text is out of sight
    LineHidden, // a line break in a one-line box: what follows it is not shown
};

// Measures texts in the boxes. Needs a QApplication; builds its boxes once, on a window that
// is never put on the screen.
class BoxMeter {
public:
    BoxMeter();
    ~BoxMeter();
    BoxMeter(const BoxMeter&) = delete;
    BoxMeter& operator=(const BoxMeter&) = delete;

    [[nodiscard]] Fit measure(const Box& box, const QString& text);
    // Characters laid out so far: what measuring has cost.
    [[nodiscard]] qint64 laidOut() const { return m_laidOut; }

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    qint64 m_laidOut = 0;
};

// Fits found by one check, kept for the next: the editor checks again after every edit, and a
// fit depends only on the box and the text, so only a text that changed is measured again.
class FitMemo {
public:
    // The fit of text in box as found before, if it was; it is kept for the next check too.
    [[nodiscard]] std::optional<Fit> known(const Box& box, const QString& text);
    // What measuring found.
    void keep(const Box& box, const QString& text, Fit fit);
    // A check is over: forget the texts it did not ask about.
    void endCheck();

    struct Key {
        const char* window;
        const char* control;
        QString text;
        bool operator==(const Key&) const = default;
    };

private:
    QHash<Key, Fit> m_last;
    QHash<Key, Fit> m_now;
};

size_t qHash(const FitMemo::Key& key, size_t seed = 0) noexcept;

} // namespace teacher
