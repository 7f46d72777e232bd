"""A pupil and a teacher who cannot see the screen, using the program through Orca.

Starts Orca (its debug file written line by line) and the program, presses keys as a hand does
(each chord held about 0.15 s: an instant Alt+F opens and closes a menu while Orca listens),
waits for Orca to fall quiet after each, and reads what Orca sent to speech from its debug log.
Writes the transcript (keys → what Orca said) and fails, saying why, when something a pupil
or teacher needs is not heard.
Usage: orca_driver.py <program folder> <transcript file> <work folder> <orca wrapper>
   or: orca_driver.py <program folder> <transcript file> <work folder> <orca wrapper> explore WHAT KEY...
"""
import os
import re
import signal
import subprocess
import sys
import time

out_dir, transcript_file, work, wrapper = sys.argv[1:5]
explore = sys.argv[5:6] == ["explore"]
log_file = os.path.join(work, "orca-debug.log")
transcript = []
failures = []
procs = []


def note(line):
    print("orca: " + line, flush=True)


def fail(why):
    failures.append(why)
    note("FAIL: " + why)


def finish():
    for p in reversed(procs):
        if p.poll() is None:
            p.send_signal(signal.SIGTERM)
    end = time.time() + 5
    for p in reversed(procs):
        try:
            p.wait(max(0.1, end - time.time()))
        except subprocess.TimeoutExpired:
            p.kill()  # Orca acts on SIGTERM late, or not at all
            p.wait()
    with open(transcript_file, "w", encoding="utf-8") as f:
        f.write("\n".join(transcript) + "\n")
        if failures:
            f.write("\nFAILED:\n" + "\n".join("  " + w for w in failures) + "\n")


def log_size():
    try:
        return os.path.getsize(log_file)
    except OSError:
        return 0


def log_since(offset):
    with open(log_file, "rb") as f:
        f.seek(offset)
        return f.read().decode("utf-8", "replace")


SPOKEN = re.compile(r"SPEECH OUTPUT: '(.*?)'\s*(?:voice=|\{|$)", re.M)


def spoken(text):
    return [s for s in SPOKEN.findall(text) if s.strip()]


def quiet(for_seconds=0.6, at_most=12.0):
    """Waits until Orca's log has not grown for a while."""
    end = time.time() + at_most
    size, since = log_size(), time.time()
    while time.time() < end:
        time.sleep(0.05)
        now = log_size()
        if now != size:
            size, since = now, time.time()
        elif time.time() - since >= for_seconds:
            return


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True)


ECHO = {"tab", "return", "escape", "space", "up", "down", "left", "right", "home", "end", "left alt",
        "left shift", "left control", "h", "f", "a", "f4"}
last_offset = 0


def press(chord, settle=0.6):
    """Presses one chord as a hand does; returns what Orca said about it (its echo of the keys
    left out), and whatever it was still saying about the key before."""
    global last_offset
    quiet()
    start = last_offset
    keys = chord.split("+")
    for k in keys:
        xdotool("keydown", k)
        time.sleep(0.05)
    time.sleep(0.1)
    for k in reversed(keys):
        xdotool("keyup", k)
        time.sleep(0.05)
    quiet(settle)
    end = log_size()
    said = [t for t in spoken(log_since(start)[: end - start]) if t.strip().lower() not in ECHO]
    last_offset = end
    transcript.append("  %-14s → %s" % (chord, " | ".join(said) if said else "(silence)"))
    return said


def keys(*chords):
    return [press(c) for c in chords]


def heard(said, *phrases):
    text = " ".join(said)
    return all(p in text for p in phrases)


def expect(said, why, *phrases):
    if not heard(said, *phrases):
        fail("%s: %s not heard (heard: %s)" % (why, " / ".join(phrases), " | ".join(said) or "silence"))


def refuse(said, why, *phrases):
    text = " ".join(said)
    for p in phrases:
        if p in text:
            fail("%s: %s heard (heard: %s)" % (why, p, " | ".join(said)))


def wait_for(what, phrase, offset, seconds=30):
    end = time.time() + seconds
    while time.time() < end:
        if phrase in " ".join(spoken(log_since(offset))):
            return True
        time.sleep(0.1)
    fail(what)
    return False


def section(title):
    transcript.append("== " + title)
    note(title)


def start_orca():
    prefs = os.path.join(work, "orca")
    os.makedirs(prefs, exist_ok=True)
    env = dict(os.environ)
    p = subprocess.Popen(["/usr/bin/python3", wrapper, "-u", prefs, "--debug-file", log_file],
                         env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    procs.append(p)
    end = time.time() + 40
    while time.time() < end:
        if os.path.exists(log_file) and spoken(log_since(0)):
            quiet(1.0)
            return
        time.sleep(0.2)
    fail("Orca did not start speaking")
    finish()
    sys.exit(1)


def start(program, *args, cwd=None):
    global last_offset
    offset = log_size()
    p = subprocess.Popen([os.path.join(out_dir, program), *args], cwd=cwd or out_dir,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    procs.append(p)
    last_offset = offset
    return p, offset


def opened(what, phrase, offset):
    """Waits for the program's first window; returns what Orca said as it came."""
    global last_offset
    wait_for(what, phrase, offset)
    quiet(1.0)
    last_offset = log_size()
    said = spoken(log_since(offset)[: last_offset - offset])
    transcript.append("  %-14s → %s" % ("(opens)", " | ".join(said)))
    return said


SOLUTIONS = ["食塩水", "砂糖水", "炭酸水", "硫酸銅水溶液", "塩酸", "アンモニア水", "石灰水"]
SOLUTES = {"塩化ナトリウム": "食塩水", "砂糖": "砂糖水", "二酸化炭素": "炭酸水", "硫酸銅": "硫酸銅水溶液",
           "塩化水素": "塩酸", "アンモニア": "アンモニア水", "水酸化カルシウム": "石灰水"}
MARKS = ["times", "white circle", "×", "○", "multiplication"]


def pupil():
    section("main window")
    prog, offset = start("miretona")
    said = opened("the main window was not heard", "ミレトナ", offset)
    expect(said, "the main window", "ミレトナ", "暗記練習")

    section("chart: one Tab stop, walked cell by cell")
    expect(press("Tab"), "Tab to the quiz button", "４ヒントクイズ")
    expect(press("Tab"), "Tab to the chart", "水溶液の性質の表")
    # The walk starts on the first row's name.
    expect(press("Right"), "Right into the first row", "塩化ナトリウム（固体）")
    expect(press("Right"), "Right to the colour column", "色", "無色透明")
    expect(press("Right"), "Right to the smell column", "におい", "なし")
    # におい's なし spans the first four rows: Down passes it once, to 塩酸's row. A new row is
    # read cell by cell, its solution's name first.
    expect(press("Down"), "Down past a merged cell, naming the solution", "塩　酸", "塩化水素（気体）")
    expect(press("Down"), "Down to the last row, naming the solution", "石灰水", "水酸化カルシウム（固体）")
    expect(press("Home"), "Home of the row: its solution", "石灰水")
    expect(press("Up"), "Up the names' column, reading the row", "アンモニア水", "アンモニア（気体）")
    expect(press("Right"), "Right from the name to the solute", "溶質（状態）", "アンモニア（気体）")
    expect(press("End"), "End of the row", "その他の性質")
    expect(press("ctrl+Home"), "Ctrl+Home to the first cell", "食塩水", "塩化ナトリウム（固体）")
    expect(press("Tab"), "one Tab leaves the chart", "暗記練習")

    section("quiz: one question by ear")
    expect(press("Tab"), "Tab to the quiz button", "４ヒントクイズ")
    said = press("Return")
    expect(said, "the quiz opens", "４ヒントクイズ", "スタート")
    expect(said, "the quiz's guide text as it opens", "４つのヒントから、水溶液の名前を当てよう。")
    expect(press("Return"), "スタート", "第１ヒント")
    # Every Tab stop says something: no masks, blank boxes or captions on the way round.
    silent = 0
    for _ in range(5):
        said = press("Tab")
        if not said:
            silent += 1
        if heard(said, "第１ヒント"):
            break
    if silent:
        fail("quiz: %d silent Tab stops after スタート" % silent)
    if not heard(said, "第１ヒント"):
        fail("quiz: Tab did not come round to 第１ヒント in 5 stops")
    for n in range(1, 5):
        said = press("Return")
        expect(said, "hint %d" % n, "開いたヒント")
    first = said
    # The fourth hint's note was heard on the first answer button; it is not said again there.
    press("Tab")
    said = press("shift+Tab")
    expect(said, "back to the first answer button", "push button")
    refuse(said, "the fourth hint's note heard again on coming back", "開いたヒント")
    # The fourth hint is always the solute, which names the answer: one wrong answer first, so
    # that both results are heard.
    solute = " ".join(first).partition("溶質（状態）：")[2]
    answer = next((n for k, n in SOLUTES.items() if solute.startswith(k)), None)
    if answer is None:
        fail("quiz: the fourth hint did not name a solute (heard: %s)" % " | ".join(first))
    elif heard(first, answer + " push button"):
        press("Tab")
    result = None
    wrong = 0
    for _ in range(len(SOLUTIONS)):
        said = press("Return", settle=1.8)
        refuse(said, "the popup's mark", *MARKS)
        if heard(said, "正解"):
            result = said
            break
        wrong += 1
        expect(said, "a wrong answer told after the popup closed", "push button", "残念")
        after = said[said.index(next(t for t in said if "push button" in t)):] if said else []
        expect(after, "a wrong answer on the control the focus goes to", "残念")
    if not wrong:
        fail("quiz: no wrong answer was given, so 残念 was never checked")
    if result is None:
        fail("quiz: no answer was heard as 正解 (first answer heard: %s)" % " | ".join(first))
    else:
        refuse(result, "正解 announced as a warning", "alert", "警告")
        expect(result, "a correct answer told on スタート after the popup closed", "スタート", "正解")
    said = press("Escape")
    expect(said, "Esc leaves the quiz", "ミレトナ")

    section("practice: one round by ear")
    if not heard(said, "暗記練習"):
        expect(press("shift+Tab"), "back to the practice button", "暗記練習")
    said = press("Return")
    expect(said, "the practice window opens", "暗記練習", "ランダム暗記")
    expect(said, "the practice window's guide text as it opens", "「→」ボタンを押して確かめよう")
    said = press("Return")
    if not any(s in " ".join(said) for s in SOLUTIONS):
        fail("practice: ランダム暗記 did not say which solution (heard: %s)" % " | ".join(said))
    values = []
    for _ in range(9):
        said = press("Return")
        got = [t for t in said if "：" in t]
        if not got:
            fail("practice: a → revealed nothing heard (heard: %s)" % " | ".join(said))
            break
        values.append(got[0])
    if len(values) == 9 and not all(v.split("：")[1].strip(" .") for v in values[:8]):
        fail("practice: an empty value heard: " + " / ".join(values))
    expect(press("Tab"), "on to the solutions", "食塩水")
    expect(press("Return"), "choosing 食塩水 says so", "：食塩水")
    expect(press("Escape"), "Esc leaves the practice window", "ミレトナ")

    section("names")
    said = press("alt+h")
    expect(said, "the help menu by its full-width name", "ヘルプ")
    refuse(said, "a half-width name", "ﾍﾙﾌﾟ")
    said = press("Down")
    expect(said, "the About item by its full-width name", "バージョン情報")
    section("About")
    said = press("Return")
    expect(said, "About's texts as it opens", "理科の学習ソフト　ミレトナ制作室", "Ver.")
    press("Return")

    section("help viewer")
    press("alt+h")
    said = press("Return", settle=1.5)
    expect(said, "the help viewer opens on its first page", "ミレトナ ヘルプ", "ページ")
    lines = [press("Down") for _ in range(3)]
    if sum(1 for s in lines if s) < 2:
        fail("help: the page cannot be read line by line (heard: %s)" % " / ".join(" | ".join(s) for s in lines))
    said = press("Escape")
    expect(said, "Esc closes the help viewer", "ミレトナ frame")

    section("the 終了 box")
    expect(press("alt+f"), "the file menu opens on its one item", "終了")
    said = press("Return", settle=1.5)
    # The box's question, not only its title, and the buttons as words.
    expect(said, "the question as the box opens", "alert 終了", "終了しますか？", "はい push button")
    asked = sum(t.count("終了しますか") for t in said)
    if asked != 1:
        fail("終了: the question was heard %d times as the box opened (heard: %s)" % (asked, " | ".join(said)))
    expect(press("Escape"), "Esc answers いいえ and the program stays", "ミレトナ frame")


def teacher():
    section("data editor: a file with findings")
    bad = os.path.join(work, "bad.csv")
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "data", "check", "missing_comma.csv"),
              "rb") as f, open(bad, "wb") as to:
        to.write(f.read())
    prog, offset = start("miretona-data", bad)
    said = opened("the editor was not heard", "データの表", offset)
    expect(said, "opening a file with findings tells how many and of which level", "見つかったこと：", "件")
    said = press("Tab")
    expect(said, "Tab from the grid to the findings", "見つかったこと")
    said = press("Down")
    finding = [t for t in said if "：" in t or "エラー" in t or "警告" in t]
    if not finding:
        fail("editor: no finding heard in the list (heard: %s)" % " | ".join(said))
    expect(press("Tab"), "Tab on to the cell box", "選んだ欄の内容")
    expect(press("shift+Tab"), "Shift+Tab back to the findings", "見つかったこと")
    said = press("Return")
    expect(said, "a chosen finding takes the focus to the grid", "データの表")
    press("Right")
    said = press("Left")
    expect(said, "a marked cell tells its finding", "エラー", "項目")


try:
    section("Orca starts")
    start_orca()
    transcript.append("  (start)        → " + " | ".join(spoken(log_since(0))))
    if explore:
        program, *chords = sys.argv[6:]
        prog, offset = start(*program.split(":"))
        time.sleep(6)
        quiet(1.0)
        transcript.append("  (opened)       → " + " | ".join(spoken(log_since(offset))))
        for c in chords:
            if c.startswith("sleep"):
                time.sleep(float(c[5:]))
            else:
                press(c)
        finish()
        sys.exit(0)
    pupil()
    teacher()
finally:
    if not explore:
        finish()
if failures:
    sys.exit(1)
