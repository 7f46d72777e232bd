"""Debian's Orca, run from its own /usr/bin/orca, with its debug file written line by line.

Orca opens the debug file block-buffered, so what it says shows up in the file only kilobytes
later; a test that waits for a phrase needs each line as it is written. The only change is the
buffering of the file Orca opens for writing.
"""
import builtins
import sys

_open = builtins.open


def _line_buffered(file, mode="r", *args, **kwargs):
    if "w" in mode and not args and "buffering" not in kwargs:
        return _open(file, mode, buffering=1, **kwargs)
    return _open(file, mode, *args, **kwargs)


with _open("/usr/bin/orca", encoding="utf-8") as f:
    code = compile(f.read(), "/usr/bin/orca", "exec")
sys.argv[0] = "/usr/bin/orca"
exec(code, {"__name__": "__main__", "__file__": "/usr/bin/orca", "open": _line_buffered})
