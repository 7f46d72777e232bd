#pragma once

#include "twips.h"

#include <QAccessible>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <span>
#include <vector>

class QPainter;
class QPlainTextEdit;
class QWidget;
class QTimer;

namespace form {

enum class Kind { Label, TextBox, Button, CheckBox, Frame, Rect, RoundRect, Line, Picture, Timer };
enum class Align { Left, Centre, Right };

// Text boxes, buttons, check boxes and frames: the controls that fill their area whatever their
// colours, and that always carry something to read or press.
[[nodiscard]] constexpr bool isBoxKind(Kind k)
{
    return k == Kind::TextBox || k == Kind::Button || k == Kind::CheckBox || k == Kind::Frame;
}

inline constexpr int kNone = -1; // no colour stated: the control's default
// The system's window colour (the background of text boxes, normally white), for fills that
// the layouts give by that name rather than as #RRGGBB.
inline constexpr int kWindowColour = -2;

// A table's texts are held in its lines, not pointed at. A table of pointers is patched with
// the program's load address in every copy that starts, so each pupil's copy on a terminal
// server would keep a page of its own for every page of tables; a table of characters stays in
// the program file's pages, which all copies share.
inline constexpr std::size_t kNameBytes = 24, kTextBytes = 192, kAccessNameBytes = 64;

// Not constexpr: a text longer than its field stops the table's compilation here.
void textLongerThanItsTableField();

template <std::size_t N>
constexpr void putTableText(char (&field)[N], const char* text)
{
    std::size_t n = 0;
    for (; text[n] != '\0'; ++n) {
        if (n + 1 == N) {
            textLongerThanItsTableField();
            break; // outside a table's compilation: cut, still ended
        }
        field[n] = text[n];
    }
    for (; n < N; ++n)
        field[n] = '\0';
}

// One line of a window's control table. Tables read like the layouts: a kind and name,
// a place, then the look, e.g.
//   label("Label3", 1080, 840, 2280, 300, "Ver.1.20").centre().fore(0x000080).font(11.25)
struct Control {
    Kind kind = Kind::Label;
    char name[kNameBytes] = "";
    int x = 0, y = 0, w = 0, h = 0;         // lines: x, y is one end and w, h the other end
    char text[kTextBytes] = "";             // UTF-8
    char accessName[kAccessNameBytes] = ""; // what a screen reader calls it, when its text does not say
    int backRgb = kNone, foreRgb = kNone;
    double points = 0; // 0: the window's default font
    bool isBold = false;
    Align alignment = Align::Left;
    bool isReadOnly = false, isMultiLine = false, hasBorder = false, hasVScroll = false;
    bool isCancel = false, isTicked = false, startsHidden = false;
    bool isUnread = false;    // a mark the word beside it already says: a screen reader passes it by
    bool isNoTabStop = false; // Tab and a click pass it by: a cover, a mask or a caption, not a stop
    bool isLight = false;     // a multi-line box drawn, not built as an editor, until first used
    bool isPainted = false;   // a label, line or shape of the stack's bottom, drawn by one widget
    int lineWidth = 1;
    int interval = 0; // timers, in ms

    constexpr Control& back(int rgb) { return backRgb = rgb, *this; }
    constexpr Control& fill(int rgb) { return backRgb = rgb, *this; } // rectangles
    constexpr Control& fore(int rgb) { return foreRgb = rgb, *this; }
    constexpr Control& colour(int rgb) { return foreRgb = rgb, *this; } // lines and shape borders
    constexpr Control& width(int pixels) { return lineWidth = pixels, *this; }
    constexpr Control& font(double pt) { return points = pt, *this; }
    constexpr Control& bold() { return isBold = true, *this; }
    constexpr Control& centre() { return alignment = Align::Centre, *this; }
    constexpr Control& right() { return alignment = Align::Right, *this; }
    constexpr Control& readOnly() { return isReadOnly = true, *this; }
    constexpr Control& multiLine() { return isMultiLine = true, *this; }
    constexpr Control& border() { return hasBorder = true, *this; }
    constexpr Control& vscroll() { return hasVScroll = true, *this; }
    constexpr Control& cancel() { return isCancel = true, *this; }
    constexpr Control& ticked() { return isTicked = true, *this; }
    constexpr Control& hidden() { return startsHidden = true, *this; }
    constexpr Control& named(const char* n) { return putTableText(accessName, n), *this; }
    constexpr Control& unread() { return isUnread = true, *this; }
    constexpr Control& noTabStop() { return isNoTabStop = true, *this; }
    constexpr Control& light() { return isLight = true, *this; }
    // Drawn by the form's ground, with no widget of its own, where it lies in a run of such
    // lines at the bottom of the stack. A painted label then has no interface of its own
    // either: only for a form that shows a screen reader its labels another way (the chart, as
    // a table's cells).
    constexpr Control& painted() { return isPainted = true, *this; }
};

constexpr Control control(Kind k, const char* name, int x, int y, int w, int h, const char* text = "")
{
    Control c;
    c.kind = k, c.x = x, c.y = y, c.w = w, c.h = h;
    putTableText(c.name, name);
    putTableText(c.text, text);
    return c;
}
// Labels are transparent; a width or height of 0 takes the text's width or height.
constexpr Control label(const char* n, int x, int y, int w, int h, const char* t)
{
    return control(Kind::Label, n, x, y, w, h, t);
}
constexpr Control label(const char* n, int x, int y, const char* t) { return label(n, x, y, 0, 0, t); }
constexpr Control textBox(const char* n, int x, int y, int w, int h, const char* t = "")
{
    return control(Kind::TextBox, n, x, y, w, h, t);
}
constexpr Control button(const char* n, int x, int y, int w, int h, const char* caption)
{
    return control(Kind::Button, n, x, y, w, h, caption);
}
constexpr Control checkBox(const char* n, int x, int y, int w, int h, const char* caption)
{
    return control(Kind::CheckBox, n, x, y, w, h, caption);
}
constexpr Control frame(const char* n, int x, int y, int w, int h, const char* caption)
{
    return control(Kind::Frame, n, x, y, w, h, caption);
}
// Rectangles draw a border in colour() (black unless stated) and are opaque when filled.
constexpr Control rect(const char* n, int x, int y, int w, int h)
{
    return control(Kind::Rect, n, x, y, w, h);
}
constexpr Control roundRect(const char* n, int x, int y, int w, int h)
{
    return control(Kind::RoundRect, n, x, y, w, h);
}
constexpr Control line(const char* n, int x1, int y1, int x2, int y2)
{
    return control(Kind::Line, n, x1, y1, x2, y2);
}
// The program icon, stretched to the given size.
constexpr Control picture(const char* n, int x, int y, int w, int h)
{
    return control(Kind::Picture, n, x, y, w, h);
}
constexpr Control timer(const char* n, int ms)
{
    Control c = control(Kind::Timer, n, 0, 0, 0, 0);
    c.interval = ms;
    return c;
}

// With a screen reader running, the toolkit may have made an object's accessible interface
// before the factory that knows the object better was installed or told about it (setting a
// title is enough); the interface is then made again, this time by that factory.
template <class Wanted>
void remakeAccessibleUnless(QObject* object)
{
    if (!object || !QAccessible::isActive())
        return;
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(object);
        made && !dynamic_cast<Wanted*>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

// A box's text as a screen reader is to say it: the data file breaks lines inside words.
[[nodiscard]] inline QString oneLine(QString text)
{
    return text.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
}

// A caption as a screen reader is to say it: speech engines garble half-width katakana
// ("ﾍﾙﾌﾟ"), so those runs take their full-width form ("ヘルプ"), voiced marks joined. Nothing
// else of the text changes (full-width brackets stay full-width).
[[nodiscard]] inline QString fullWidthKana(const QString& text)
{
    auto halfWidth = [](QChar c) { return c.unicode() >= 0xFF61 && c.unicode() <= 0xFF9F; };
    QString out;
    for (qsizetype i = 0; i < text.size();) {
        qsizetype j = i;
        while (j < text.size() && halfWidth(text[j]))
            ++j;
        if (j > i) {
            out += text.mid(i, j - i).normalized(QString::NormalizationForm_KC);
            i = j;
        } else {
            out += text[i++];
        }
    }
    return out;
}

// The widgets built from one table, and the one place that decides what can be reached.
//
// Controls are stacked as the table lists them, the first on top. A control whose area is
// wholly covered by shown opaque controls above it (text boxes, buttons, check boxes,
// frames, filled rectangles) is taken off screen: it can then be neither seen, clicked nor
// reached with Tab, Space or an access key. Its own shown/hidden state is kept apart from
// that, so it comes back as soon as whatever covers it is hidden.
//
// The same rule holds on the accessibility bus: a screen reader finds in the window only the
// controls a pupil can reach, and a text box holds its text only while it can be seen (the
// form keeps it until then), so that what lies covered, such as the quiz's answer, cannot be
// read there or announced as it is filled in. A text box also takes its font, colours and
// settings only when it is first seen, or first asked for its text.
class Form : public QObject {
    Q_OBJECT
public:
    // Builds the table's controls as children of window; a frame's contents are a table of their own.
    // The table outlives the form (the windows' tables are constants).
    Form(QWidget* window, std::span<const Control> table);
    ~Form() override;

    [[nodiscard]] QWidget* widget(const char* name) const;
    template <class W>
    [[nodiscard]] W* get(const char* name) const
    {
        return qobject_cast<W*>(widget(name));
    }
    [[nodiscard]] QTimer* timer(const char* name) const;
    // A multi-line box as its editor; a light box builds its editor now.
    [[nodiscard]] QPlainTextEdit* textArea(const char* name) const;

    void show(const char* name) { setShown(name, true); }
    void hide(const char* name) { setShown(name, false); }
    void setShown(const char* name, bool shown);
    // Shown or hidden as the handlers last set it, whether or not something covers it.
    [[nodiscard]] bool isShown(const char* name) const;
    // Shown and not wholly covered: what a pupil can see and reach.
    [[nodiscard]] bool isReachable(const char* name) const;

    // Text of a text box, label, button or check box. Data-file texts go in as plain text.
    void setText(const char* name, const QString& text);
    [[nodiscard]] QString text(const char* name) const;
    // The caption the table gives a button, whatever a widget style does to its display.
    [[nodiscard]] QString caption(const char* name) const;
    [[nodiscard]] bool isTicked(const char* name) const;

    // Tab order: the named controls in this order, then the rest in table order, then last.
    void setTabOrder(std::initializer_list<const char*> names, std::initializer_list<const char*> last = {})
    {
        setTabOrder(std::span<const char* const>(names.begin(), names.size()),
                    std::span<const char* const>(last.begin(), last.size()));
    }
    void setTabOrder(std::span<const char* const> names, std::span<const char* const> last);
    // Gives the keyboard focus to the first of names that a pupil can reach, if any. A handler
    // that hides or covers the focused control says here where the pupil's work goes on:
    // the focus does not fall through to whatever the tab order happens to put next.
    // A note is what a screen reader is to say as the focus arrives (a hint just opened); it
    // stays on that control until the focus leaves it: heard once, it is not said again when
    // the pupil comes back, as if it were about that control.
    void focusFirst(std::span<const char* const> names, const QString& note = {});
    void focusFirst(std::initializer_list<const char*> names, const QString& note = {})
    {
        focusFirst(std::span<const char* const>(names.begin(), names.size()), note);
    }
    // What a screen reader calls a control (a text box named by its caption, a "→" by its row).
    // A control out of reach takes the name when it is first seen; the last name given wins.
    void setAccessibleName(const char* name, const QString& accessibleName);
    // Whether the form answers for its host window or frame on the accessibility bus (as a
    // list of its reachable controls); a frame that shows a screen reader something of its
    // own, such as the chart as one table, says no.
    void setAnswersForHost(bool answers) { m_answersForHost = answers; }
    [[nodiscard]] bool answersForHost() const { return m_answersForHost; }
    // How a screen reader takes the whole window or frame; a feedback popup is an alert.
    void setAccessibleRole(QAccessible::Role role) { m_role = role; }
    [[nodiscard]] QAccessible::Role accessibleRole() const { return m_role; }
    // What a screen reader finds: the controls a pupil can reach that carry something to read
    // or press (no lines, shapes or pictures), in reading order: the order the window states,
    // then the rest top to bottom, left to right.
    [[nodiscard]] std::vector<QWidget*> readableControls() const;
    // The order a screen reader reads the window in, where its lines do not say it (a column
    // of buttons beside rows of boxes, a caption above its value).
    void setReadingOrder(std::vector<const char*> names) { m_readingOrder = std::move(names); }
    // The form built on host, if any.
    [[nodiscard]] static const Form* of(const QWidget* host);
    [[nodiscard]] bool owns(const QWidget* w) const;

    // The button answering Esc, if the table has one.
    [[nodiscard]] QWidget* cancelButton() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        // The table's line itself, not a copy: a window's table outlives its form, and each
        // pupil's copy on a terminal server then holds no second copy of the table in its heap.
        const Control* control = nullptr;
        // Buttons, check boxes and painted labels: the caption or text as the program last gave
        // it, if it has; until then (none) the table's.
        std::optional<QString> caption;
        QWidget* widget = nullptr; // null for timers
        QTimer* timer = nullptr;
        QRect area; // in the parent's pixels
        bool shown = true;
        bool painted = false; // drawn by the ground, with no widget of its own
        bool opaque = false;
        // Text boxes: whether the box has its look yet, and the text it is to show as soon as it
        // can be seen.
        mutable bool realised = true;
        mutable bool waiting = false;
        mutable QString text;
        // A name given while the control is out of reach, for when it is first seen.
        bool nameWaiting = false;
        QString name;
        std::vector<int> coveredBy; // opaque controls above that overlap it
        std::vector<int> covers;    // controls below that it overlaps
    };
    [[nodiscard]] int indexOf(const char* name) const;
    // Notes which opaque controls lie above each control (covered.cpp).
    void linkCovering();
    // Whether a line is drawn by the form's ground (m_ground) rather than a widget of its own.
    [[nodiscard]] static bool paints(std::size_t index, std::span<const Control> table);
    // Draws the painted lines that meet dirty (in the ground's pixels), bottom first.
    void paintGround(QPainter& p, const QRect& dirty) const;
    // A button's, check box's or painted label's text: as the program last gave it, else the table's.
    [[nodiscard]] static QString givenText(const Entry& e);
    [[nodiscard]] bool covered(const Entry& e) const;
    void apply(Entry& e);
    void realise(const Entry& e) const;
    QWidget* build(const Control& c, QWidget* parent);
    friend class Ground;

    QWidget* m_window;
    std::vector<Entry> m_entries;
    QWidget* m_ground = nullptr;                    // draws the painted lines, at the bottom of the stack
    QAccessible::Role m_role = QAccessible::NoRole; // NoRole: the host widget's own
    QPointer<QWidget> m_noted;                      // the control carrying the last note
    bool m_answersForHost = true;
    std::vector<const char*> m_readingOrder;
};

} // namespace form
