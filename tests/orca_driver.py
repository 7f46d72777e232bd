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


def press(chord, settle=0.6):
    """Presses one chord as a hand does; returns what Orca said about it."""
    quiet()
    start = log_size()
    keys = chord.split("+")
    for k in keys:
        xdotool("keydown", k)
        time.sleep(0.05)
    time.sleep(0.1)
    for k in reversed(keys):
        xdotool("keyup", k)
        time.sleep(0.05)
    quiet(settle)
    said = spoken(log_since(start))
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
    offset = log_size()
    p = subprocess.Popen([os.path.join(out_dir, program), *args], cwd=cwd or out_dir,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    procs.append(p)
    return p, offset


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
    import orca_scenarios  # noqa: E402  the walks themselves
    orca_scenarios.run(sys.modules[__name__])
finally:
    if not explore:
        finish()
if failures:
    sys.exit(1)
