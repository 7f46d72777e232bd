#!/usr/bin/env python3
"""Writes the data-file check's fixtures beside this script: the shipped file with one fault
each. Run it again after changing the shipped texts."""
import csv
from pathlib import Path

here = Path(__file__).resolve().parent
shipped = (here / "../../../assets/miretonadata.csv").resolve()
RECORDS = [list(r) for r in csv.reader(shipped.read_bytes().decode("cp932").splitlines())]


def line(fields):
    return ",".join('"%s"' % f for f in fields)


def write(name, text, encoding="cp932"):
    data = text.encode(encoding) if isinstance(text, str) else text
    (here / name).write_bytes(data)


def records(recs):
    return "".join(line(r) + "\r\n" for r in recs)


base = RECORDS[:8]
write("ok_utf8_bom.csv", "\ufeff" + records(base), "utf-8")
write("utf16.csv", "\ufeff" + records(base), "utf-16-le")
write("utf16_no_mark.csv", records(base), "utf-16-le")
write("eucjp.csv", records(base), "euc_jp")

# Record 4, field 3 ("無色透明"): a byte no Shift_JIS character has, after two characters.
r = records(base).encode("cp932")
at = r.index('"炭酸水","二酸化炭素（気体）","無'.encode("cp932")) + len('"炭酸水","二酸化炭素（気体）","無色'.encode("cp932"))
write("undecodable.csv", r[:at] + b"\xff" + r[at:])

# Record 8 ends after its seventh field.
write("cut_short.csv", records(base[:7]) + ",".join('"%s"' % f for f in base[7][:7]) + "\r\n")
# Record 8's last field opens a quote it never closes.
write("unterminated_quote.csv", records(base[:7]) + line(base[7])[:-1] + "\r\n")
# 23 records.
extra = [["記録%d" % n] + ["x"] * 9 for n in range(9, 24)]
write("records23.csv", records(base + extra))
# 砂糖水's line without its comma after field 4.
sugar = line(base[2]).replace('"なし","中性"', '"なし""中性"')
write("missing_comma.csv", records(base[:2]) + sugar + "\r\n" + records(base[3:]))
# An unquoted field with a comma in 砂糖水's line.
sugar = line(base[2]).replace('"電流が流れない。"', "電流が、流れない,ので")
write("unquoted_comma.csv", records(base[:2]) + sugar + "\r\n" + records(base[3:]))
# A blank line between 炭酸水 and 硫酸銅水溶液.
write("blank_line.csv", records(base[:4]) + "\r\n" + records(base[4:]))
# Record 3's name misspelt.
bad = [list(r) for r in base]
bad[2][0] = "砂糖"
write("wrong_name.csv", records(bad))
# 塩酸 and 炭酸水 swapped.
bad = [list(r) for r in base]
bad[3], bad[5] = bad[5], bad[3]
write("swapped.csv", records(bad))
# Only records 1 to 7.
write("missing_record.csv", records(base[:7]))
# Record 5, field 4 empty.
bad = [list(r) for r in base]
bad[4][3] = ""
write("empty_field.csv", records(bad))
# Record 2, field 3 too long for its row and card.
bad = [list(r) for r in base]
bad[1][2] = "無色透明で、光にすかして見てもにごりはまったく見えず、においもなく、なめると塩からい味がする"
write("too_long.csv", records(bad))
# Record 6 (塩酸), field 8 gives the answer away.
bad = [list(r) for r in base]
bad[5][7] = "塩酸は何も残らない。"
write("gives_away.csv", records(bad))
# Record 4's hints all the same as record 3's.
bad = [list(r) for r in base]
bad[3][1:9] = bad[2][1:9]
write("same_hints.csv", records(bad))
# A ninth record.
write("extra_records.csv", records(base + [["予備", "a", "b", "c", "d", "e", "f", "g", "h", "i"]]))
# Blank lines after the last record.
write("blank_lines_at_end.csv", records(base) + "\r\n\r\n")
# A teacher typed "透明" inside 炭酸水's quoted field 3: reading keeps "無色" and drops the rest.
r = records(base)
write("text_dropped.csv", r.replace('"炭酸水","二酸化炭素（気体）","無色透明"', '"炭酸水","二酸化炭素（気体）","無色"透明""', 1))
# A quote in 砂糖水's field 4, which is not in quotes.
write("stray_quote.csv", r.replace('"砂糖水","砂糖（固体）","無色透明","なし"', '"砂糖水","砂糖（固体）","無色透明",な"し', 1))
# 炭酸水's line deleted: the records after it move up, and 炭酸水 is the one missing.
write("missing_middle.csv", records(base[:3] + base[4:]))
# An empty column after the last on every line, as a spreadsheet saves it.
write("empty_column.csv", "".join(line(r) + ",\r\n" for r in base))
# 炭酸水's line twice.
write("doubled.csv", records(base[:4] + base[3:]))
# A line break in 砂糖水's field 5, where the windows show one line.
bad = [list(r) for r in base]
bad[2][4] = "中\r\n性"
write("line_break.csv", records(bad))
