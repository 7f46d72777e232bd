"""A screen reader's view of the running program, through the desktop's accessibility bus.

Reads the main window's chart as a table, walks a quiz question by the buttons' actions, and
looks at the practice window and the About window. Writes what it read, shortened, to the file
named on the command line. Exits non-zero, saying why, when something is not as a pupil with a
screen reader needs it.
"""
import sys
import time

import pyatspi

SOLUTIONS = ["食塩水", "砂糖水", "炭酸水", "硫酸銅水溶液", "塩酸", "アンモニア水", "石灰水"]
dump = []


def fail(why):
    print("a11y: FAIL: " + why, file=sys.stderr)
    write_dump()
    sys.exit(1)


def step(what):
    print("a11y: " + what, flush=True)


def write_dump():
    with open(sys.argv[1], "w", encoding="utf-8") as f:
        f.write("\n".join(dump) + "\n")


def wait(what, find, seconds=20):
    end = time.time() + seconds
    while time.time() < end:
        try:
            found = find()
        except Exception:  # an object gone while it was being read
            found = None
        if found:
            return found
        time.sleep(0.05)
    fail(what)


def children(acc):
    out = []
    for i in range(acc.childCount):
        c = acc.getChildAtIndex(i)
        if c is not None:
            out.append(c)
    return out


def walk(acc, depth=0):
    yield acc, depth
    if acc.getRole() == pyatspi.ROLE_TABLE:
        return  # its cells are read through the table
    for c in children(acc):
        yield from walk(c, depth + 1)


def text_of(acc):
    try:
        t = acc.queryText()
        return t.getText(0, t.characterCount)
    except NotImplementedError:
        return ""


def find(root, role, name=None):
    for acc, _ in walk(root):
        if acc.getRole() == role and (name is None or acc.name == name):
            return acc
    return None


def app():
    for a in children(pyatspi.Registry.getDesktop(0)):
        if a.name == "miretona":
            return a
    return None


def window(role, name):
    a = app()
    if not a:
        return None
    for w in children(a):
        if w.getRole() == role and w.name == name and w.getState().contains(pyatspi.STATE_SHOWING):
            return w
    return None


def only_windows_on_screen():
    # A window gone from the screen (the splash once it has handed over, a closed study window)
    # is gone for a screen reader too.
    for w in children(app()):
        if not w.getState().contains(pyatspi.STATE_SHOWING):
            fail("a window not on screen is listed: %s 「%s」" % (w.getRoleName(), w.name))


def press(acc):
    action = acc.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in ("Press", "press", "Toggle", "toggle", "SetFocus"):
            action.doAction(i)
            return
    action.doAction(0)


def names(root, role):
    return [acc.name for acc, _ in walk(root) if acc.getRole() == role]


def record(title, root, limit=60):
    dump.append("== " + title)
    shown = 0
    for acc, depth in walk(root):
        value = text_of(acc)
        line = "  " * depth + acc.getRoleName() + " 「" + acc.name + "」"
        if value and value != acc.name:
            line += " = " + value.replace("\n", "⏎")[:40]
        if acc.description:
            line += " (" + acc.description + ")"
        dump.append(line)
        shown += 1
        if shown >= limit:
            dump.append("  …")
            break


def focused_name(root):
    for acc, _ in walk(root):
        if acc.getState().contains(pyatspi.STATE_FOCUSED):
            return acc.name
    return None


step("waiting for the main window")
main = wait("the main window did not reach the bus", lambda: window(pyatspi.ROLE_FRAME, "ミレトナ"))

only_windows_on_screen()

step("the chart as a table")
chart = wait("the chart is not a table", lambda: find(main, pyatspi.ROLE_TABLE))
table = chart.queryTable()
# The solutions' names are the first column, so that a row read cell by cell names its solution.
if (table.nRows, table.nColumns) != (7, 10):
    fail("the chart has %d rows and %d columns" % (table.nRows, table.nColumns))
if table.getAccessibleAt(0, 0).name != "食塩水" or table.getAccessibleAt(0, 1).name != "塩化ナトリウム（固体）":
    fail("the first row begins " + table.getAccessibleAt(0, 0).name + " / " + table.getAccessibleAt(0, 1).name)
if table.getColumnHeader(1).name != "溶質（状態）" or table.getRowHeader(3).name != "硫酸銅水溶液":
    fail("the headers read %s, %s" % (table.getColumnHeader(1).name, table.getRowHeader(3).name))
top, bottom = table.getAccessibleAt(0, 2), table.getAccessibleAt(2, 2)
if top.name != "無色透明" or bottom.name != "無色透明" or top.getIndexInParent() != bottom.getIndexInParent():
    fail("the merged colour cell reads %s and %s" % (top.name, bottom.name))
if table.getRowExtentAt(0, 2) != 3 or table.getRowExtentAt(5, 4) != 2:
    fail("merged cells span %d and %d rows" % (table.getRowExtentAt(0, 2), table.getRowExtentAt(5, 4)))
cells = children(chart)
reading = [c.name for c in cells[:12]]
if reading[:10] != ["溶質（状態）", "色", "におい", "性質", "リトマス紙", "BTB溶液", "加熱してかわかす", "炎色反応",
                    "その他の性質", "食塩水"]:
    fail("the chart reads " + " / ".join(reading))
for c in cells:
    if not c.name or c.getRole() not in (pyatspi.ROLE_TABLE_CELL, pyatspi.ROLE_TABLE_COLUMN_HEADER,
                                         pyatspi.ROLE_TABLE_ROW_HEADER):
        fail("a %s named '%s' in the chart" % (c.getRoleName(), c.name))
record("main window", main, limit=12)
dump.append("  table cells, in reading order: " + " / ".join(c.name for c in cells[:30]) + " / …")

step("the quiz")
press(wait("no quiz button", lambda: find(main, pyatspi.ROLE_PUSH_BUTTON, "４ヒントクイズ")))
quiz = wait("the quiz did not open", lambda: window(pyatspi.ROLE_DIALOG, "４ヒントクイズ"))
buttons = names(quiz, pyatspi.ROLE_PUSH_BUTTON)
if sorted(buttons) != sorted(["スタート", "戻る"]):
    fail("the waiting quiz offers " + " ".join(buttons))
if names(quiz, pyatspi.ROLE_CHECK_BOX) != ["サウンドあり"]:
    fail("no sound check box")
record("quiz, waiting", quiz)

press(find(quiz, pyatspi.ROLE_PUSH_BUTTON, "スタート"))
wait("スタート did not give way to the first hint",
     lambda: names(quiz, pyatspi.ROLE_PUSH_BUTTON) == ["第１ヒント", "戻る"] or
     sorted(names(quiz, pyatspi.ROLE_PUSH_BUTTON)) == sorted(["第１ヒント", "戻る"]))
wait("the focus did not move on to the first hint", lambda: focused_name(quiz) == "第１ヒント")
for acc, _ in walk(quiz):
    if acc.getRole() != pyatspi.ROLE_PUSH_BUTTON and (text_of(acc) in SOLUTIONS or acc.name in SOLUTIONS):
        fail("the answer can be read: " + acc.getRoleName() + " " + text_of(acc))
record("quiz, started", quiz)

press(find(quiz, pyatspi.ROLE_PUSH_BUTTON, "第１ヒント"))
wait("the answer buttons did not come", lambda: all(s in names(quiz, pyatspi.ROLE_PUSH_BUTTON) for s in SOLUTIONS))
nxt = wait("the focus did not move on to the second hint", lambda: find(quiz, pyatspi.ROLE_PUSH_BUTTON, "第２ヒント"))
if not nxt.description.startswith("開いたヒント"):
    fail("the opened hint is not told: '%s'" % nxt.description)
record("quiz, first hint", quiz)

press(find(quiz, pyatspi.ROLE_PUSH_BUTTON, "食塩水"))
# A wrong answer is an alert; a right one (食塩水 drawn, one question in seven) a plain dialog,
# since a screen reader would announce an alert as a warning.
popup = wait("no popup for the answer",
             lambda: window(pyatspi.ROLE_ALERT, "残念") or window(pyatspi.ROLE_DIALOG, "正解"), seconds=10)
record("feedback popup", popup)
wait("the popup did not close", lambda: not (window(pyatspi.ROLE_ALERT, "残念") or window(pyatspi.ROLE_DIALOG, "正解")))
press(find(quiz, pyatspi.ROLE_PUSH_BUTTON, "戻る"))
wait("the quiz did not close", lambda: not window(pyatspi.ROLE_DIALOG, "４ヒントクイズ"))

step("the practice window")
press(find(main, pyatspi.ROLE_PUSH_BUTTON, "暗記練習"))
practice = wait("the practice window did not open", lambda: window(pyatspi.ROLE_DIALOG, "暗記練習"))
record("practice, before a choice", practice, limit=14)
press(find(practice, pyatspi.ROLE_PUSH_BUTTON, "食塩水"))
reveals = wait("the rows' → buttons are not named by their captions",
               lambda: [n for n in names(practice, pyatspi.ROLE_PUSH_BUTTON) if n.endswith("を表示")])
if len(reveals) != 9:
    fail("%d named → buttons" % len(reveals))
wait("the focus did not move on to the first →", lambda: focused_name(practice) == reveals[0])
record("practice, 食塩水 chosen", practice)
press(find(practice, pyatspi.ROLE_PUSH_BUTTON, "戻る"))
wait("the practice window did not close", lambda: not window(pyatspi.ROLE_DIALOG, "暗記練習"))

step("the About window")
about_item = wait("no About menu item", lambda: find(main, pyatspi.ROLE_MENU_ITEM, "バージョン情報"))
try:
    press(about_item)
except Exception:
    pass  # a menu command runs at once, so the reply waits until About has closed
record("menu bar", find(main, pyatspi.ROLE_MENU_BAR), limit=8)
about = wait("the About window did not open", lambda: window(pyatspi.ROLE_DIALOG, "バージョン情報"))
record("About", about)
press(find(about, pyatspi.ROLE_PUSH_BUTTON, "OK"))
wait("About did not close", lambda: not window(pyatspi.ROLE_DIALOG, "バージョン情報"))

only_windows_on_screen()
write_dump()
step("read as a screen reader reads it")
