#!/usr/bin/env python3
"""Writes miretonadata.csv beside this script from the texts below.

The program reads the file in the Japanese ANSI code page (CP932) with CR LF line ends, ten
fields to a record: the heading record first, then the seven solutions in the order the windows
expect (their record numbers are fixed). Every field is quoted, so a comma typed into a text
later cannot shift the records after it. Edit the texts here and run the script again.
"""
from pathlib import Path

RECORDS = [
    ["水溶液の名前", "溶質（状態）", "色", "におい", "性質",
     "リトマス紙", "BTB溶液", "加熱してかわかすと", "炎色反応", "その他の性質"],
    ["食塩水", "塩化ナトリウム（固体）", "無色透明", "なし", "中性",
     "変化なし", "緑色", "白い固体（食塩）が残る。", "黄色",
     "硝酸銀水溶液を加えると、白くにごる。電流が流れる。"],
    ["砂糖水", "砂糖（固体）", "無色透明", "なし", "中性",
     "変化なし", "緑色", "ねばりけのある物質が残る。強く加熱すると黒くこげる。", "変化なし",
     "電流が流れない。"],
    ["炭酸水", "二酸化炭素（気体）", "無色透明", "なし", "酸性",
     "青→赤色", "黄色", "何も残らない。", "変化なし",
     "あたためると二酸化炭素のあわが出る。出てきた気体を石灰水に通すと、白くにごる。"],
    ["硫酸銅水溶液", "硫酸銅（固体）", "青色透明", "なし", "酸性",
     "青→赤色", "黄色", "青い固体（硫酸銅）が残る。", "緑色",
     "鉄くぎを入れると、表面に赤い銅が付く。"],
    ["塩酸", "塩化水素（気体）", "無色透明", "鼻をさすようなにおい（刺激臭）", "酸性",
     "青→赤色", "黄色", "何も残らない。", "変化なし",
     "アルミニウムや鉄などの金属を入れると、水素が発生して金属が溶ける。"],
    ["アンモニア水", "アンモニア（気体）", "無色透明", "鼻をさすようなにおい（刺激臭）", "アルカリ性",
     "赤→青色", "青色", "何も残らない。", "変化なし",
     "加熱すると、アンモニアが発生する。"],
    ["石灰水", "水酸化カルシウム（固体）", "無色透明", "なし", "アルカリ性",
     "赤→青色", "青色", "白い固体（水酸化カルシウム）が残る。", "オレンジ色",
     "二酸化炭素を通すと、白くにごる。硝酸銀水溶液を加えると、褐色ににごる。"],
]


def main() -> None:
    lines = []
    for record in RECORDS:
        assert len(record) == 10, record
        for field in record:
            # The reader knows no escape for a quote inside quotes.
            assert '"' not in field, field
        lines.append(",".join(f'"{field}"' for field in record))
    text = "".join(line + "\r\n" for line in lines)
    out = Path(__file__).with_name("miretonadata.csv")
    out.write_bytes(text.encode("cp932"))


if __name__ == "__main__":
    main()
