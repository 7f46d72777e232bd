#include "writer.h"

#include "check.h"

#include <QHash>

namespace teacher {
namespace {

struct LookAlike {
    char32_t from, to;
};
constexpr LookAlike kLookAlikes[] = {
    {0x301C, 0xFF5E}, // WAVE DASH as FULLWIDTH TILDE, 0x8160
    {0x2016, 0x2225}, // DOUBLE VERTICAL LINE as PARALLEL TO, 0x8161
    {0x2212, 0xFF0D}, // MINUS SIGN as FULLWIDTH HYPHEN-MINUS, 0x817C
    {0x00A2, 0xFFE0}, // CENT SIGN, 0x8191
    {0x00A3, 0xFFE1}, // POUND SIGN, 0x8192
    {0x00AC, 0xFFE2}, // NOT SIGN, 0x81CA
    {0x2014, 0x2015}, // EM DASH as HORIZONTAL BAR, 0x815C
};

// Characters to CP932 bytes, built from the reader's own decoding so that whatever is written
// reads back as the same character. Where several byte pairs stand for one character, the
// pair Windows writes wins: JIS X 0208 and NEC row 13 before the IBM extensions (FA-FC), and
// those before NEC's copies of them (ED-EE).
const QHash<char32_t, QByteArray>& cp932Bytes()
{
    static const QHash<char32_t, QByteArray> map = [] {
        QHash<char32_t, QByteArray> m;
        auto add = [&m](int leadFrom, int leadTo) {
            for (int lead = leadFrom; lead <= leadTo; ++lead)
                for (int trail = 0x40; trail <= 0xFC; ++trail) {
                    if (trail == 0x7F)
                        continue;
                    const char pair[2] = {char(lead), char(trail)};
                    const QString s = data::decodeText(QByteArrayView(pair, 2), data::Encoding::Cp932);
                    if (s.size() == 1 && s.front() != QChar::ReplacementCharacter &&
                        !m.contains(s.front().unicode()))
                        m.insert(s.front().unicode(), QByteArray(pair, 2));
                }
        };
        add(0x81, 0x9F);
        add(0xE0, 0xEC);
        add(0xFA, 0xFC);
        add(0xED, 0xEE);
        add(0xEF, 0xF9); // the user-defined area
        // Characters that look like ones in the code page and that other systems' input methods
        // and converters give for them (〜 for ～, − for －, ...): written as Windows writes them,
        // read back as the code page's own.
        for (const LookAlike& l : kLookAlikes)
            m.insert(l.from, m.value(l.to));
        return m;
    }();
    return map;
}

QString describe(char32_t c)
{
    const QString shown = QString::fromUcs4(&c, 1);
    return QStringLiteral("「%1」（U+%2）")
        .arg(shown, QString::number(uint(c), 16).toUpper().rightJustified(4, u'0'));
}

// Encodes one cell; the first character that will not go is returned in `bad`.
QByteArray encode(const QString& text, data::Encoding encoding, char32_t& bad)
{
    bad = 0;
    if (encoding == data::Encoding::Utf8) {
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
                ++i;
            } else if (c.isSurrogate()) {
                bad = c.unicode();
                return {};
            }
        }
        return text.toUtf8();
    }
    const auto& map = cp932Bytes();
    QByteArray out;
    out.reserve(text.size() * 2);
    for (const char32_t c : text.toUcs4()) {
        if (c < 0x80) {
            out += char(c);
        } else if (c >= 0xFF61 && c <= 0xFF9F) {
            out += char(0xA1 + (c - 0xFF61)); // half-width katakana
        } else if (const auto it = map.constFind(c); it != map.constEnd()) {
            out += *it;
        } else {
            bad = c;
            return {};
        }
    }
    return out;
}

} // namespace

QString asRead(const QString& text, data::Encoding encoding)
{
    if (encoding == data::Encoding::Utf8)
        return text;
    QString out = text;
    for (QChar& c : out)
        for (const LookAlike& l : kLookAlikes)
            if (c.unicode() == l.from)
                c = QChar(char16_t(l.to));
    return out;
}

namespace {

WrittenCell writeCell(const QString& text, data::Encoding encoding)
{
    WrittenCell c;
    c.text = text;
    c.encoding = encoding;
    const QByteArray bytes = encode(text, encoding, c.bad);
    if (c.bad)
        return c;
    // Every byte between two quotes is the field's; a quote inside is written twice, as the
    // reader and spreadsheet programs take it.
    c.field = '"' + QByteArray(bytes).replace('"', "\"\"") + '"';
    // What the program will read back must be the cell itself, look-alikes apart.
    c.readsBack = data::decodeText(bytes, encoding) == asRead(text, encoding);
    return c;
}

} // namespace

Written writeRecords(const data::DataTable& table, int records, data::Encoding encoding, WriteMemo* memo)
{
    Written w;
    if (encoding == data::Encoding::Utf8)
        w.bytes = "\xEF\xBB\xBF";
    if (memo)
        memo->resize(std::size_t(data::DataTable::kRecords) * data::kFieldsPerRecord);
    for (int r = 1; r <= records; ++r) {
        for (int f = 1; f <= data::kFieldsPerRecord; ++f) {
            const QString& text = table.cell(r, f);
            WrittenCell fresh;
            const WrittenCell* c = &fresh;
            if (memo) {
                WrittenCell& kept = (*memo)[std::size_t(r - 1) * data::kFieldsPerRecord + std::size_t(f - 1)];
                if (kept.encoding != encoding || kept.text != text || (kept.field.isEmpty() && !kept.bad))
                    kept = writeCell(text, encoding);
                c = &kept;
            } else {
                fresh = writeCell(text, encoding);
            }
            if (c->bad) {
                w.refusals.push_back(
                    {r, f, c->bad,
                     encoding == data::Encoding::Utf8
                         ? QStringLiteral("%1の%2は UTF-8 では書けません（文字の半分だけが残っています）。"
                                          "消すか、ほかの文字に置き換えてください。")
                               .arg(cellName(table, r, f), describe(c->bad))
                         : QStringLiteral(
                               "%1の%2は Shift_JIS では書けません。「編集」の「置換」でファイル全体の"
                               "%2をほかの文字に置き換えるか、「ファイル」の「UTF-8（BOM 付き）で保存」"
                               "で保存してください（プログラムは UTF-8 のファイルも読めます）。")
                               .arg(cellName(table, r, f), describe(c->bad))});
                continue;
            }
            w.bytes += c->field;
            if (!c->readsBack) {
                w.refusals.push_back(
                    {r, f, 0,
                     QStringLiteral("%1には、このファイルに書くと別の文字として読まれる文字があります。")
                         .arg(cellName(table, r, f))});
            }
            w.bytes += f < data::kFieldsPerRecord ? "," : "\r\n";
        }
    }
    return w;
}

} // namespace teacher
