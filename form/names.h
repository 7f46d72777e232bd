#pragma once

// Control names checked when the program is built. A window names its controls through
// Controls<its table>: each name it passes is looked up in the table while compiling, and a
// name that no line of the table carries stops the build.

#include "form.h"

#include <initializer_list>
#include <iterator>
#include <span>
#include <string_view>
#include <vector>

class QTimer;

namespace form {

// Never defined and never called: a lookup that reaches it is not a constant expression, so
// the compiler stops there and names it.
void controlNameNotInThisWindowsTable();

// Whether a line of table builds a control of that name, for a table checking its own lists.
template <class Table>
constexpr bool hasControl(const Table& table, std::string_view name)
{
    for (const Control& c : table)
        if (name == c.name)
            return true;
    return false;
}

// A name of a control of Table, with its line's place in the table; or, made by none(), the
// mark of a place in a list that names no control.
template <const auto& Table>
class NameIn {
public:
    consteval NameIn(const char* name) : m_index(find(name)) {}
    [[nodiscard]] static consteval NameIn none() { return NameIn(); }

    [[nodiscard]] constexpr explicit operator bool() const { return m_index >= 0; }
    [[nodiscard]] constexpr int index() const { return m_index; }
    [[nodiscard]] constexpr const char* text() const
    {
        return m_index < 0 ? "" : std::data(Table)[m_index].name;
    }

private:
    consteval NameIn() : m_index(-1) {}

    static consteval int find(const char* name)
    {
        const std::string_view wanted(name);
        for (std::size_t i = 0; i < std::size(Table); ++i)
            if (wanted == std::data(Table)[i].name)
                return static_cast<int>(i);
        controlNameNotInThisWindowsTable();
        return -1;
    }

    int m_index;
};

// The Form built from Table, reached by checked names.
template <const auto& Table>
class Controls {
public:
    using Name = NameIn<Table>;

    explicit Controls(Form& form) : m_form(&form) {}
    [[nodiscard]] Form& form() const { return *m_form; }

    [[nodiscard]] QWidget* widget(Name n) const { return m_form->widget(n.text()); }
    template <class W>
    [[nodiscard]] W* get(Name n) const
    {
        return m_form->get<W>(n.text());
    }
    [[nodiscard]] QTimer* timer(Name n) const { return m_form->timer(n.text()); }

    void show(Name n) const { m_form->show(n.text()); }
    void hide(Name n) const { m_form->hide(n.text()); }
    void setShown(Name n, bool shown) const { m_form->setShown(n.text(), shown); }
    [[nodiscard]] bool isShown(Name n) const { return m_form->isShown(n.text()); }
    [[nodiscard]] bool isReachable(Name n) const { return m_form->isReachable(n.text()); }

    void setText(Name n, const QString& text) const { m_form->setText(n.text(), text); }
    [[nodiscard]] QString text(Name n) const { return m_form->text(n.text()); }
    [[nodiscard]] QString caption(Name n) const { return m_form->caption(n.text()); }
    [[nodiscard]] bool isTicked(Name n) const { return m_form->isTicked(n.text()); }
    void setAccessibleName(Name n, const QString& name) const { m_form->setAccessibleName(n.text(), name); }

    void setTabOrder(std::initializer_list<Name> names, std::initializer_list<Name> last = {}) const
    {
        m_form->setTabOrder(texts(names), texts(last));
    }
    void focusFirst(std::span<const Name> names, const QString& note = {}) const
    {
        m_form->focusFirst(texts(names), note);
    }
    void focusFirst(std::initializer_list<Name> names, const QString& note = {}) const
    {
        focusFirst(std::span<const Name>(names.begin(), names.size()), note);
    }
    void setReadingOrder(std::span<const Name> names) const { m_form->setReadingOrder(texts(names)); }

private:
    static std::vector<const char*> texts(std::span<const Name> names)
    {
        std::vector<const char*> out;
        out.reserve(names.size());
        for (const Name& n : names)
            out.push_back(n.text());
        return out;
    }
    static std::vector<const char*> texts(std::initializer_list<Name> names)
    {
        return texts(std::span<const Name>(names.begin(), names.size()));
    }

    Form* m_form;
};

} // namespace form
