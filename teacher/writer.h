#pragma once

#include "data/datatable.h"
#include "data/loaddata.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace teacher {

// A cell that cannot be written so that the program reads it back as it is, and why.
struct Refusal {
    int record = 0;
    int field = 0;
    char32_t character = 0; // 0 when no one character is to blame
    QString message;
};

struct Written {
    QByteArray bytes;
    std::vector<Refusal> refusals; // when not empty, bytes must not be written anywhere
};

// The text the program reads back from a cell written in this encoding: in Shift_JIS, the
// look-alikes of the code page's characters (〜 U+301C, ‖, −, ¢, £, ¬, —) become the code page's
// own (～ U+FF5E, ∥, －, ￠, ￡, ￢, ―), which look the same.
[[nodiscard]] QString asRead(const QString& text, data::Encoding encoding);

// One cell's text as written: what the editor keeps from one re-check to the next, so that only
// the cells that changed are encoded again.
struct WrittenCell {
    QString text;
    data::Encoding encoding = data::Encoding::Cp932;
    QByteArray field;      // quoted, as it goes into the file
    char32_t bad = 0;      // a character the encoding cannot write
    bool readsBack = true; // read back, it is the text itself, look-alikes apart
};
using WriteMemo = std::vector<WrittenCell>;

// Records 1 to `records` of the table as a data file: ten fields a line, CR LF, every field in
// double quotes (a quote inside written twice), so that no comma, quote or line break in a cell
// can shift anything. UTF-8 files get a byte-order mark, which the reader takes as certain. Each
// field is read back with the program's own decoding before it is accepted. memo, if given, keeps
// each cell as written for the next call; the result is the same.
[[nodiscard]] Written writeRecords(const data::DataTable& table, int records, data::Encoding encoding,
                                   WriteMemo* memo = nullptr);

} // namespace teacher
