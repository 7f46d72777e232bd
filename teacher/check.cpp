#include "check.h"

#include "boxes.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#include <algorithm>
#include <climits>
#include <optional>

namespace teacher {

QString severityWord(Severity severity)
{
    switch (severity) {
    case Severity::Error:
        return QStringLiteral("エラー");
    case Severity::Warning:
        return QStringLiteral("警告");
    case Severity::Information:
        break;
    }
    return QStringLiteral("情報");
}

QString expectedName(int record)
{
    if (!data::isSolutionRecord(record))
        return {};
    return QString::fromUtf8(data::kSolutionNames[record - data::kFirstSolutionRecord]);
}

int CheckResult::completeRecords() const
{
    switch (report.stop) {
    case data::StopReason::EndOfFile:
        return report.records;
    case data::StopReason::TooManyRecords:
        return data::DataTable::kRecords;
    case data::StopReason::NotOpened:
        return 0;
    case data::StopReason::RecordCutShort:
    case data::StopReason::UnterminatedQuote:
    case data::StopReason::ReadError:
    case data::StopReason::SizeLimit:
        break;
    }
    return std::max(0, report.records - 1);
}

Severity CheckResult::worst() const
{
    Severity w = Severity::Information;
    for (const Finding& f : findings)
        w = std::max(w, f.severity);
    return w;
}

QString cellName(const data::DataTable& table, int record, int field)
{
    QString s = QStringLiteral("記録%1").arg(record);
    if (const QString name = expectedName(record); !name.isEmpty())
        s += QStringLiteral("（%1）").arg(name);
    else if (record == 1)
        s += QStringLiteral("（見出し）");
    s += QStringLiteral("の項目%1").arg(field);
    if (record != 1 && field >= 1 && field <= data::kFieldsPerRecord) {
        const QString heading = table.cell(1, field).trimmed();
        if (!heading.isEmpty() && heading.size() <= 20)
            s += QStringLiteral("「%1」").arg(heading);
    }
    return s;
}

namespace {

constexpr qsizetype kSniff = 4096;

// A cell's text quoted in a message: a name, seldom long; a long one is cut, so that a message
// stays a sentence the findings list lays out at once.
QString shown(const QString& text)
{
    constexpr qsizetype kShown = 40;
    if (text.size() <= kShown)
        return text;
    const qsizetype cut = text.at(kShown - 1).isHighSurrogate() ? kShown - 1 : kShown;
    return text.left(cut) + QChar(0x2026);
}

// Characters in bytes, as decoding them would count them, without holding their text: a line
// can be as long as what the reader consumed. UTF-8 is decoded in pieces cut after an ASCII
// byte, which ends any sequence; CP932 is walked the way the reader walks it.
qint64 characterCount(QByteArrayView bytes, data::Encoding encoding)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    qint64 count = 0;
    if (encoding == data::Encoding::Cp932) {
        for (qsizetype i = 0; i < n; ++count) {
            const unsigned char b = p[i];
            const bool pair = ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) && i + 1 < n &&
                              p[i + 1] >= 0x40 && p[i + 1] <= 0xFC && p[i + 1] != 0x7F;
            i += pair ? 2 : 1;
        }
        return count;
    }
    constexpr qsizetype kPiece = 64 * 1024;
    for (qsizetype i = 0; i < n;) {
        qsizetype end = std::min(n, i + kPiece);
        while (end < n && p[end - 1] >= 0x80)
            ++end;
        const QString text = data::decodeText(bytes.sliced(i, end - i), encoding);
        count +=
            text.size() - std::count_if(text.begin(), text.end(), [](QChar c) { return c.isLowSurrogate(); });
        i = end;
    }
    return count;
}

// Lines and columns of byte offsets in the bytes the reader consumed, found for all findings
// at once in one pass, so that neither a table of every line nor a walk per finding grows with
// the file. Lines end as the reader ends them (CR LF, CR, LF); a column counts the decoded
// characters before it on its line.
class Lines {
public:
    Lines(const QByteArray& bytes, data::Encoding encoding, qint64 bodyStart)
        : m_bytes(bytes), m_encoding(encoding), m_bodyStart(bodyStart)
    {
    }

    // The finding at `index` stands at `offset`, then `moreLines` further down; its column is
    // `column` counted from its line's start when `fromLineStart`, else `column` past offset's.
    struct Place {
        std::size_t index;
        qint64 offset;
        int moreLines = 0;
        int column = 0;
        bool fromLineStart = false;
    };
    void add(const Place& p) { m_places.push_back(p); }

    void resolve(std::vector<Finding>& findings)
    {
        for (Place& p : m_places)
            p.offset = std::clamp<qint64>(p.offset, m_bodyStart, m_bytes.size());
        std::stable_sort(m_places.begin(), m_places.end(),
                         [](const Place& a, const Place& b) { return a.offset < b.offset; });
        const char* d = m_bytes.constData();
        const qint64 size = m_bytes.size();
        qint64 pos = m_bodyStart;     // scanned up to here
        qint64 counted = m_bodyStart; // characters counted up to here on the current line
        qint64 line = 1, column = 0;
        for (const Place& p : m_places) {
            for (; pos < p.offset; ++pos) {
                const bool ends =
                    d[pos] == '\n' || (d[pos] == '\r' && (pos + 1 >= size || d[pos + 1] != '\n'));
                if (ends) {
                    ++line;
                    column = 0;
                    counted = pos + 1;
                }
            }
            column += characterCount(QByteArrayView(m_bytes).sliced(counted, p.offset - counted), m_encoding);
            counted = p.offset;
            Finding& f = findings[p.index];
            f.line = int(std::min<qint64>(line + p.moreLines, INT_MAX));
            f.column = int(std::min<qint64>(p.fromLineStart ? p.column + 1 : column + 1 + p.column, INT_MAX));
        }
        m_places.clear();
    }

private:
    const QByteArray& m_bytes;
    data::Encoding m_encoding;
    qint64 m_bodyStart;
    std::vector<Place> m_places;
};

// Encodings the program cannot read, when the bytes say so plainly.
std::optional<QString> foreignEncoding(QByteArrayView head)
{
    if (head.startsWith(QByteArrayView("\xFF\xFE\x00\x00", 4)) ||
        head.startsWith(QByteArrayView("\x00\x00\xFE\xFF", 4)))
        return QStringLiteral("UTF-32");
    if (head.startsWith("\xFF\xFE"))
        return QStringLiteral("UTF-16（リトルエンディアン）");
    if (head.startsWith("\xFE\xFF"))
        return QStringLiteral("UTF-16（ビッグエンディアン）");
    // UTF-16 without a mark: Japanese and ASCII text in it has a zero byte in nearly every
    // other place.
    int zeroEven = 0, zeroOdd = 0;
    const qsizetype n = std::min<qsizetype>(head.size(), kSniff);
    for (qsizetype i = 0; i < n; ++i)
        if (head.at(i) == 0)
            ++(i % 2 ? zeroOdd : zeroEven);
    const int more = std::max(zeroEven, zeroOdd), fewer = std::min(zeroEven, zeroOdd);
    if (n >= 8 && more * 8 >= n && fewer * 10 <= more)
        return QStringLiteral("UTF-16");
    if (head.contains("\x1B$B") || head.contains("\x1B$@"))
        return QStringLiteral("JIS（ISO-2022-JP）");
    return std::nullopt;
}

// EUC-JP reads as CP932 without an error more often than not, as half-width katakana and odd
// kanji; what gives it away is valid EUC-JP throughout with its kana rows in use.
bool looksLikeEucJp(QByteArrayView bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = std::min<qsizetype>(bytes.size(), 64 * 1024);
    int pairs = 0, kana = 0;
    for (qsizetype i = 0; i < n;) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            ++i;
        } else if (b == 0x8E && i + 1 < n && p[i + 1] >= 0xA1 && p[i + 1] <= 0xDF) {
            i += 2;
        } else if (b >= 0xA1 && b <= 0xFE && i + 1 < n && p[i + 1] >= 0xA1 && p[i + 1] <= 0xFE) {
            ++pairs;
            if (b == 0xA4 || b == 0xA5)
                ++kana;
            i += 2;
        } else {
            return false;
        }
    }
    return pairs >= 4 && kana * 4 >= pairs;
}

// The cells whose texts the windows show in their boxes: the heading and the solutions, read
// whole, but for the solutions' names, which are checked against the answers instead.
template <class Each>
void forEachMeasured(const data::DataTable& table, int completeRecords, Each each)
{
    const int complete = std::min(data::kLastSolutionRecord, completeRecords);
    for (int r = data::kHeadingRecord; r <= complete; ++r)
        for (int f = 1; f <= data::kFieldsPerRecord; ++f)
            if (!table.cell(r, f).isEmpty() && !(data::isSolutionRecord(r) && f == data::kNameField) &&
                !boxesFor(r, f).empty())
                each(r, f);
}

// Measures cells' texts in their boxes and says what a teacher should know about them; the
// boxes are built only for a text that memo does not know, as building them costs too. Off the
// GUI thread it only recalls what memo knows.
class Fits {
public:
    enum Mode { Measure, Recall };
    Fits(FitMemo* memo, Mode mode) : m_memo(memo), m_mode(mode) {}
    Fits(const Fits&) = delete;
    Fits& operator=(const Fits&) = delete;

    struct Found {
        Severity severity;
        QString message;
    };
    // False when a fit of the text is not known and may not be measured here.
    bool finding(const data::DataTable& table, int r, int f, std::optional<Found>& found)
    {
        found.reset();
        const QString& text = table.cell(r, f);
        QStringList problems;
        Severity worst = Severity::Information;
        bool onlyLineBreaks = true;
        for (const Box& box : boxesFor(r, f)) {
            const std::optional<Fit> fit = fitOf(box, text);
            if (!fit)
                return false;
            if (*fit == Fit::Whole)
                continue;
            QString where = QString::fromUtf8(box.where);
            if (*fit == Fit::Scrolls) {
                problems << QStringLiteral("%1ではスクロールしないと全部は見えません").arg(where);
                onlyLineBreaks = false;
            } else if (*fit == Fit::LineHidden) {
                problems << QStringLiteral("%1は1行だけなので、改行から後は見えません").arg(where);
                worst = Severity::Warning;
            } else {
                problems << QStringLiteral("%1に入りきらず、一部が見えません").arg(where);
                worst = Severity::Warning;
                onlyLineBreaks = false;
            }
        }
        if (!problems.isEmpty())
            found = Found{worst,
                          (onlyLineBreaks ? QStringLiteral("%1に改行があります: %2。改行を消してください。")
                                          : QStringLiteral("%1の文が長すぎます: %2。短くしてください。"))
                              .arg(cellName(table, r, f), problems.join(QStringLiteral("、")))};
        return true;
    }

private:
    std::optional<Fit> fitOf(const Box& box, const QString& text)
    {
        if (m_memo)
            if (const std::optional<Fit> known = m_memo->known(box, text))
                return known;
        if (m_mode == Recall)
            return std::nullopt;
        if (!m_meter)
            m_meter.emplace();
        const Fit fit = m_meter->measure(box, text);
        if (m_memo)
            m_memo->keep(box, text, fit);
        return fit;
    }

    FitMemo* m_memo;
    Mode m_mode;
    std::optional<BoxMeter> m_meter;
};

class Checker {
public:
    Checker(CheckResult& r, Measure measure, FitMemo* memo)
        : m_r(r), m_measure(measure), m_memo(memo),
          m_lines(r.bytes, r.report.encoding, r.byteOrderMark ? 3 : 0), m_table(*r.table)
    {
    }

    void run()
    {
        encoding();
        if (!m_foreign)
            body();
        m_lines.resolve(m_r.findings);
    }

private:
    void body()
    {
        undecodable();
        quotes();
        fieldCounts();
        stopped();
        records();
        if (m_measure != Measure::Skip)
            fits();
        hints();
    }

    const data::FieldPlace* place(int record, int field) const
    {
        for (const data::FieldPlace& p : m_r.places)
            if (p.record == record && p.field == field)
                return &p;
        return nullptr;
    }
    // Where a field's text begins: past its opening quote.
    static qint64 textBegin(const data::FieldPlace& p) { return p.begin + (p.quoted ? 1 : 0); }

    void add(Severity s, FindingKind k, qint64 offset, int record, int field, const QString& message)
    {
        m_lines.add({m_r.findings.size(), offset});
        m_r.findings.push_back({s, k, 0, 0, record, field, message});
    }
    void addAtCell(Severity s, FindingKind k, int record, int field, const QString& message, int charsIn = 0)
    {
        const data::FieldPlace* p = place(record, field);
        if (!p) {
            m_r.findings.push_back({s, k, 0, 0, record, field, message});
            return;
        }
        // A character inside the cell: count on from the cell's start, over any line breaks in it.
        Lines::Place at{m_r.findings.size(), textBegin(*p)};
        const QString text = m_table.cell(record, field).left(charsIn);
        const qsizetype lastBreak =
            std::max(text.lastIndexOf(QLatin1Char('\n')), text.lastIndexOf(QLatin1Char('\r')));
        if (lastBreak >= 0) {
            at.moreLines = int(text.count(QLatin1Char('\n')) + text.count(QLatin1Char('\r')) -
                               text.count(QLatin1String("\r\n")));
            at.column = int(text.sliced(lastBreak + 1).toUcs4().size());
            at.fromLineStart = true;
        } else {
            at.column = int(text.toUcs4().size());
        }
        m_lines.add(at);
        m_r.findings.push_back({s, k, 0, 0, record, field, message});
    }

    void encoding()
    {
        if (m_r.bytes.size() == (m_r.byteOrderMark ? 3 : 0))
            return; // an empty file has no encoding to speak of
        const QByteArrayView head =
            QByteArrayView(m_r.bytes).first(std::min<qsizetype>(m_r.bytes.size(), kSniff));
        if (const auto foreign = foreignEncoding(head)) {
            m_foreign = true;
            m_r.findings.push_back(
                {Severity::Error, FindingKind::ForeignEncoding, 1, 1, 0, 0,
                 QStringLiteral("このファイルは %1 で保存されているようです。プログラムが読めるのは "
                                "Shift_JIS と UTF-8 だけなので、文字化けして表示されます。"
                                "Shift_JIS（または UTF-8）で保存し直してください。")
                     .arg(*foreign)});
            return;
        }
        QString taken;
        if (m_r.report.encoding == data::Encoding::Utf8)
            taken = m_r.byteOrderMark ? QStringLiteral("UTF-8（BOM 付き）") : QStringLiteral("UTF-8");
        else
            taken = QStringLiteral("Shift_JIS");
        m_r.findings.push_back({Severity::Information, FindingKind::EncodingTaken, 1, 1, 0, 0,
                                QStringLiteral("文字コードは %1として読みました。").arg(taken)});
        if (m_r.report.encoding == data::Encoding::Cp932 && looksLikeEucJp(m_r.bytes)) {
            m_foreign = true;
            m_r.findings.push_back(
                {Severity::Error, FindingKind::ForeignEncoding, 1, 1, 0, 0,
                 QStringLiteral("このファイルは EUC-JP で保存されているようです。プログラムは "
                                "Shift_JIS として読むので、文字化けして表示されます。"
                                "Shift_JIS（または UTF-8）で保存し直してください。")});
        }
    }

    void undecodable()
    {
        const QString encoding = m_r.report.encoding == data::Encoding::Utf8 ? QStringLiteral("UTF-8")
                                                                             : QStringLiteral("Shift_JIS");
        for (const data::FieldPlace& p : m_r.places) {
            const QString& text = m_table.cell(p.record, p.field);
            const qsizetype at = text.indexOf(QChar::ReplacementCharacter);
            if (at < 0)
                continue;
            addAtCell(
                Severity::Error, FindingKind::Undecodable, p.record, p.field,
                QStringLiteral("%1に、%2 として読めないバイトが %3 個あります（「\uFFFD」と表示されます）。"
                               "別の文字コードで保存された部分が混じっていないか確かめてください。")
                    .arg(cellName(m_table, p.record, p.field), encoding)
                    .arg(text.count(QChar::ReplacementCharacter)),
                int(at));
        }
    }

    // Quotes that a spreadsheet or a teacher typing by hand put where reading does not take them
    // as meant: text after a closing quote is dropped, and a quote in a field without quotes is
    // kept as it is, where other programs may start a quoted field at it.
    void quotes()
    {
        for (const data::FieldPlace& p : m_r.places) {
            if (p.dropped >= 0) {
                QByteArrayView rest =
                    QByteArrayView(m_r.bytes).sliced(p.dropped, std::max<qint64>(0, p.end - p.dropped));
                while (!rest.isEmpty() && (rest.back() == ',' || rest.back() == '\r' || rest.back() == '\n' ||
                                           rest.back() == ' ' || rest.back() == '\t'))
                    rest.chop(1);
                add(Severity::Error, FindingKind::TextDropped, p.dropped, p.record, p.field,
                    QStringLiteral("%1の閉じる引用符（\"）の後ろにある「%2」は読まれず、消えてしまいます。"
                                   "項目の中の引用符は \"\" と2つ重ねて書きます"
                                   "（例: \"「\"\"水素\"\"」\" は「\"水素\"」と読まれます）。")
                        .arg(cellName(m_table, p.record, p.field),
                             data::decodeText(rest, m_r.report.encoding)));
            }
            if (!p.quoted) {
                const qsizetype at = m_table.cell(p.record, p.field).indexOf(u'"');
                if (at >= 0)
                    addAtCell(Severity::Warning, FindingKind::StrayQuote, p.record, p.field,
                              QStringLiteral("%1は引用符で囲まれていないのに、中に引用符（\"）があります。"
                                             "このプログラムはそのまま読みますが、表計算ソフトでは読み方が"
                                             "変わります。項目全体を \"…\" で囲み、中の \" は \"\" と書いて"
                                             "ください（データ編集で保存すると、そう書き直されます）。")
                                  .arg(cellName(m_table, p.record, p.field)),
                              int(at));
            }
        }
    }

    // Lines as the reader ends them: a field closed by a line end closes its line, so a line
    // break inside quotes does not count.
    void fieldCounts()
    {
        struct Line {
            std::size_t first; // index into places
            int count;
            bool closed;
            int shift; // fields before it, modulo ten: 0 when it begins a record
        };
        std::vector<Line> lines;
        int total = 0;
        for (std::size_t i = 0; i < m_r.places.size(); ++i) {
            if (lines.empty() || lines.back().closed)
                lines.push_back({i, 0, false, total % data::kFieldsPerRecord});
            ++lines.back().count;
            ++total;
            lines.back().closed = m_r.places[i].endsLine;
        }
        const std::size_t trailingBlanks = trailingBlankLines(lines.size(), [&](std::size_t k) {
            const Line& l = lines[k];
            return l.count == 1 && isBlankField(m_r.places[l.first]);
        });
        // One cause for every line: an empty column after the last, as a spreadsheet saves a
        // sheet with something once typed in its eleventh column. One finding, not one a line.
        const std::size_t body = lines.size() - trailingBlanks;
        bool emptyColumn = body >= 2;
        for (std::size_t k = 0; k < body && emptyColumn; ++k) {
            const Line& l = lines[k];
            emptyColumn = l.closed && l.count == data::kFieldsPerRecord + 1 &&
                          isBlankField(m_r.places[l.first + std::size_t(l.count) - 1]);
        }
        if (emptyColumn) {
            const data::FieldPlace& p = m_r.places[lines.front().first + data::kFieldsPerRecord];
            add(Severity::Error, FindingKind::FieldCount, p.begin - 1, 1, 0,
                QStringLiteral("どの行も、終わりに空の項目（余分なカンマ）が1つあります。表計算ソフトで11列目"
                               "に何かを入れて消した表を保存すると、こうなります。このままでは記録がずれて"
                               "読まれます。データ編集の「記録」の「行ごとに読み直す」で直せます。"));
            return;
        }
        for (std::size_t k = 0; k + trailingBlanks < lines.size(); ++k) {
            const Line& l = lines[k];
            const bool last = k + 1 == lines.size();
            if (l.count == data::kFieldsPerRecord)
                continue;
            // The last line, where reading stopped short of its end, is the stop's to report.
            if (last && m_r.report.stop != data::StopReason::EndOfFile && (l.count < 10 || !l.closed))
                continue;
            const data::FieldPlace& first = m_r.places[l.first];
            if (l.count % data::kFieldsPerRecord == 0) {
                add(Severity::Information, FindingKind::FieldCount, first.begin, first.record, first.field,
                    QStringLiteral(
                        "この行には %1 個の記録が続けて書かれています（1行に1記録が読みやすい書き方です）。")
                        .arg(l.count / data::kFieldsPerRecord));
                continue;
            }
            // The records the line puts out of step: one that begins on it but not at its start,
            // or at its start but runs on into the next line; then every record that begins on a
            // later line, until a line begins a record again.
            QList<int> shifted;
            auto note = [&](const data::FieldPlace& p) {
                if (p.field == data::kNameField && p.record >= data::kFirstSolutionRecord &&
                    p.record <= std::max(data::kLastSolutionRecord, m_r.completeRecords()))
                    shifted.push_back(p.record);
            };
            for (int f = 0; f < l.count; ++f)
                if (f > 0 || l.count < data::kFieldsPerRecord)
                    note(m_r.places[l.first + std::size_t(f)]);
            for (std::size_t j = k + 1; j < lines.size() && lines[j].shift != 0; ++j)
                for (int f = 0; f < lines[j].count; ++f)
                    note(m_r.places[lines[j].first + std::size_t(f)]);
            QString message;
            const bool blank = l.count == 1 && isBlankField(first);
            if (blank)
                message = QStringLiteral("空の行があります。空の行も1つの項目として数えられるので、");
            else
                message = QStringLiteral("この行の項目は %1 個で、10 個ではありません。").arg(l.count);
            if (!blank && l.count < data::kFieldsPerRecord)
                message += QStringLiteral(
                    "項目の区切りのカンマが足りないようです。足りないと次の行の項目が続きに読まれ、");
            else if (!blank)
                message += QStringLiteral(
                    "カンマが多すぎるか、引用符（\"）で囲んでいない項目の中にカンマがあります。"
                    "カンマを含む項目は \"…\" で囲みます。多いと、");
            if (shifted.isEmpty()) {
                message += QStringLiteral("後ろの項目が1つずつずれます。");
            } else {
                const int a = shifted.front(), b = shifted.back();
                message +=
                    a == b ? QStringLiteral("記録%1").arg(a) : QStringLiteral("記録%1〜%2").arg(a).arg(b);
                message += QStringLiteral("の項目がずれて読まれています。");
                for (int r : shifted)
                    if (r <= data::kLastSolutionRecord &&
                        m_table.cell(r, data::kNameField) != expectedName(r)) {
                        message += QStringLiteral("たとえば記録%1の名前が「%2」になります。")
                                       .arg(r)
                                       .arg(shown(m_table.cell(r, data::kNameField)));
                        break;
                    }
            }
            add(Severity::Error, FindingKind::FieldCount, first.begin, first.record, first.field, message);
        }
    }

    template <class IsBlank>
    static std::size_t trailingBlankLines(std::size_t n, IsBlank isBlank)
    {
        std::size_t blanks = 0;
        while (blanks < n && isBlank(n - 1 - blanks))
            ++blanks;
        return blanks;
    }
    bool isBlankField(const data::FieldPlace& p) const
    {
        return !p.quoted && m_table.cell(p.record, p.field).isEmpty();
    }

    void stopped()
    {
        const data::ReadReport& rep = m_r.report;
        switch (rep.stop) {
        case data::StopReason::EndOfFile:
        case data::StopReason::NotOpened:
            return;
        case data::StopReason::TooManyRecords:
            add(Severity::Warning, FindingKind::StoppedEarly, rep.byteOffset, 0, 0,
                QStringLiteral("ここから23番目の記録が始まるので、読み込みはここで止まります。"
                               "プログラムが読むのは22番目の記録までです。"));
            return;
        case data::StopReason::ReadError:
            add(Severity::Error, FindingKind::StoppedEarly, rep.byteOffset, rep.records, rep.fields + 1,
                QStringLiteral("ここでファイルの読み込みにエラーが起き、読み込みが止まりました。"));
            return;
        case data::StopReason::UnterminatedQuote: {
            const data::FieldPlace* p = place(rep.records, rep.fields);
            add(Severity::Error, FindingKind::StoppedEarly, p ? p->begin : rep.byteOffset, rep.records,
                rep.fields,
                QStringLiteral(
                    "ここで始まる引用符（\"）が閉じられていません。ファイルの終わりまでが1つの項目として"
                    "読まれ、読み込みはそこで止まりました。"));
            return;
        }
        case data::StopReason::SizeLimit: {
            // Where it stopped is no help: the cause is the field that never ends, or the
            // padding, before it.
            const data::FieldPlace* p = place(rep.records, rep.fields);
            add(Severity::Error, FindingKind::StoppedEarly, p ? p->begin : rep.byteOffset, rep.records,
                rep.fields,
                QStringLiteral("ファイルが大きすぎます。プログラムは %1 MB を読んだところで読み込みを止め、"
                               "その先は読みません。ここから始まる項目がとても長いか、終わりのない項目"
                               "（閉じられていない引用符（\"）など）です。")
                    .arg(data::kMaxReadBytes / (1000 * 1000)));
            return;
        }
        case data::StopReason::RecordCutShort:
            break;
        }
        const int record = rep.records;
        bool allBlank = true;
        for (int f = 1; f <= rep.fields; ++f)
            if (const data::FieldPlace* p = place(record, f); !p || !isBlankField(*p))
                allBlank = false;
        const data::FieldPlace* p = place(record, 1);
        const qint64 at = p ? p->begin : rep.byteOffset;
        if (allBlank) {
            add(Severity::Information, FindingKind::BlankLinesAtEnd, at, 0, 0,
                QStringLiteral(
                    "ファイルの終わりに空の行があります。読み込みはここで止まりますが、問題はありません。"));
            return;
        }
        add(record <= data::kLastSolutionRecord ? Severity::Error : Severity::Warning,
            FindingKind::StoppedEarly, at, record, 1,
            QStringLiteral(
                "記録%1の途中でファイルが終わりました。項目は %2 個しかありません（10 個必要です）。")
                .arg(record)
                .arg(rep.fields));
    }

    void records()
    {
        const int complete = m_r.completeRecords();
        const int begun = m_r.report.records;
        if (m_r.bytes.size() == (m_r.byteOrderMark ? 3 : 0)) {
            m_r.findings.push_back(
                {Severity::Error, FindingKind::Empty, 1, 1, 0, 0,
                 QStringLiteral("ファイルが空です。暗記練習とクイズには何も表示されません。")});
            return;
        }
        // Names first: a wrong one usually says the records are out of place.
        for (int r = data::kFirstSolutionRecord; r <= std::min(data::kLastSolutionRecord, begun); ++r) {
            const QString want = expectedName(r);
            const QString got = m_table.cell(r, data::kNameField);
            if (got == want || !place(r, data::kNameField))
                continue;
            QString message =
                QStringLiteral("記録%1の名前（項目1）は「%2」のはずですが、「%3」になっています。")
                    .arg(r)
                    .arg(want, shown(got));
            if (got.trimmed() == want || QString(got).remove(QChar(0x3000)).trimmed() == want)
                message += QStringLiteral("前後の空白を消してください。");
            else if (int other = otherPlace(got); other)
                message += QStringLiteral("「%1」は記録%2に置きます。記録%3〜%4は %5 の順に並べます。")
                               .arg(got, QString::number(other), QString::number(data::kFirstSolutionRecord),
                                    QString::number(data::kLastSolutionRecord), namesInOrder());
            else
                message += QStringLiteral("クイズの答えのボタンと同じ名前でないと、正解になりません。");
            addAtCell(Severity::Error, FindingKind::WrongName, r, data::kNameField, message);
        }
        const qint64 end = m_r.bytes.size();
        // A record begun but cut short is the stop's to report.
        // The records there are have moved up: what is missing is the name no record has, not
        // the name of the place left empty at the end.
        if (begun < data::kHeadingRecord)
            add(Severity::Error, FindingKind::MissingRecord, end, data::kHeadingRecord, 0,
                QStringLiteral("見出しの記録（記録%1）がありません。").arg(data::kHeadingRecord));
        if (begun < data::kLastSolutionRecord) {
            QList<int> missing;
            for (int r = data::kFirstSolutionRecord; r <= data::kLastSolutionRecord; ++r) {
                bool found = false;
                for (int k = data::kFirstSolutionRecord; k <= begun && !found; ++k)
                    found = m_table.cell(k, data::kNameField).trimmed() == expectedName(r);
                if (!found)
                    missing << r;
            }
            // Names no longer telling (all of them wrong), the places at the end are what is short.
            const int places = data::kLastSolutionRecord - std::max(begun, data::kHeadingRecord);
            if (int(missing.size()) > places)
                missing = missing.mid(missing.size() - places);
            for (int r : missing)
                add(Severity::Error, FindingKind::MissingRecord, end, r, 0,
                    QStringLiteral("「%1」の記録がありません（記録%2に置く記録です）。"
                                   "「記録」の「記録を名前の順に並べ直す」で、名前だけの記録を作れます。")
                        .arg(expectedName(r))
                        .arg(r));
        }
        for (int r = data::kHeadingRecord; r <= std::min(data::kLastSolutionRecord, complete); ++r)
            for (int f = r == data::kHeadingRecord ? data::kNameField : data::kNameField + 1;
                 f <= data::kFieldsPerRecord; ++f)
                if (isEmptyText(m_table.cell(r, f)))
                    addAtCell(Severity::Warning, FindingKind::EmptyField, r, f,
                              QStringLiteral("%1が空です。%2には何も表示されません。")
                                  .arg(cellName(m_table, r, f), r == data::kHeadingRecord
                                                                    ? QStringLiteral("この見出し")
                                                                    : QStringLiteral("この欄")));
        if (constexpr int extra = data::kLastSolutionRecord + 1; complete >= extra)
            addAtCell(Severity::Information, FindingKind::ExtraRecords, extra, data::kNameField,
                      QStringLiteral("記録%1%2があります。読み込まれますが、プログラムには表示されません。")
                          .arg(QString::number(extra),
                               complete > extra ? QStringLiteral("〜%1").arg(complete) : QString()));
    }

    static bool isEmptyText(const QString& s)
    {
        return std::all_of(s.begin(), s.end(), [](QChar c) { return c.isSpace(); });
    }
    static int otherPlace(const QString& name)
    {
        for (int r = data::kFirstSolutionRecord; r <= data::kLastSolutionRecord; ++r)
            if (expectedName(r) == name)
                return r;
        return 0;
    }
    static QString namesInOrder()
    {
        QStringList names;
        for (const char* n : data::kSolutionNames)
            names << QString::fromUtf8(n);
        return names.join(QStringLiteral("・"));
    }

    void fits()
    {
        if (m_measure == Measure::Later) {
            // Each text not known keeps its place among the findings, so that measuring it
            // later puts its finding where this check would have.
            Fits fits(m_memo, Fits::Recall);
            forEachMeasured(m_table, m_r.completeRecords(), [&](int r, int f) {
                std::optional<Fits::Found> found;
                if (!fits.finding(m_table, r, f, found))
                    addAtCell(Severity::Information, FindingKind::TooLong, r, f, QString());
                else if (found)
                    addAtCell(found->severity, FindingKind::TooLong, r, f, found->message);
            });
            m_r.unmeasured = true;
            return;
        }
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            return;
        Fits fits(m_memo, Fits::Measure);
        forEachMeasured(m_table, m_r.completeRecords(), [&](int r, int f) {
            std::optional<Fits::Found> found;
            if (fits.finding(m_table, r, f, found) && found)
                addAtCell(found->severity, FindingKind::TooLong, r, f, found->message);
        });
        if (m_memo)
            m_memo->endCheck();
    }

    void hints()
    {
        const int complete = std::min(data::kLastSolutionRecord, m_r.completeRecords());
        for (int r = data::kFirstSolutionRecord; r <= complete; ++r) {
            const QString name = expectedName(r);
            // A record under another name is out of place, and the name finding says so.
            if (m_table.cell(r, data::kNameField) != name)
                continue;
            for (int f = data::kFirstHintField; f <= data::kLastHintField; ++f) {
                const qsizetype at = m_table.cell(r, f).indexOf(name);
                if (at >= 0)
                    addAtCell(
                        Severity::Warning, FindingKind::GivesAway, r, f,
                        QStringLiteral(
                            "%1に答えの「%2」が書かれています。クイズのヒントで答えがわかってしまいます。")
                            .arg(cellName(m_table, r, f), name),
                        int(at));
            }
        }
        for (int b = data::kFirstSolutionRecord + 1; b <= complete; ++b)
            for (int a = data::kFirstSolutionRecord; a < b; ++a) {
                bool same = true;
                for (int f = data::kFirstHintField; f <= data::kLastHintField && same; ++f)
                    same = m_table.cell(a, f) == m_table.cell(b, f);
                if (same)
                    addAtCell(
                        Severity::Warning, FindingKind::SameHints, b, data::kFirstHintField,
                        QStringLiteral("記録%1（%2）のヒント（項目%3〜%4）が、記録%5（%6）とすべて同じです。"
                                       "クイズでは2つを見分けられません。")
                            .arg(QString::number(b), expectedName(b), QString::number(data::kFirstHintField),
                                 QString::number(data::kLastHintField), QString::number(a), expectedName(a)));
            }
    }

    CheckResult& m_r;
    Measure m_measure;
    FitMemo* m_memo;
    Lines m_lines;
    const data::DataTable& m_table;
    bool m_foreign = false;
};

} // namespace

CheckResult checkDevice(QIODevice& device, Measure measure, FitMemo* memo)
{
    CheckResult r;
    r.opened = true;
    const qint64 start = device.pos();
    r.report = data::readRecords(device, *r.table, r.nrec, &r.places);
    // The places count from where reading began; read back what was consumed to find lines.
    if (device.seek(start))
        r.bytes = device.read(r.report.byteOffset);
    r.byteOrderMark = r.report.encoding == data::Encoding::Utf8 && r.bytes.startsWith("\xEF\xBB\xBF");
    Checker(r, measure, memo).run();
    std::stable_sort(r.findings.begin(), r.findings.end(), [](const Finding& a, const Finding& b) {
        return std::pair(a.line, a.column) < std::pair(b.line, b.column);
    });
    return r;
}

void measureLater(CheckResult& result, FitMemo* memo)
{
    if (!result.unmeasured)
        return;
    result.unmeasured = false;
    const bool canMeasure = qobject_cast<QApplication*>(QCoreApplication::instance());
    Fits fits(memo, Fits::Measure);
    for (Finding& f : result.findings) {
        if (f.kind != FindingKind::TooLong || !f.message.isEmpty() || !canMeasure)
            continue;
        std::optional<Fits::Found> found;
        if (fits.finding(*result.table, f.record, f.field, found) && found) {
            f.severity = found->severity;
            f.message = found->message;
        }
    }
    // A text that fits says nothing.
    std::erase_if(result.findings,
                  [](const Finding& f) { return f.kind == FindingKind::TooLong && f.message.isEmpty(); });
}

CheckResult checkFile(const QString& path, Measure measure)
{
    QFile file(path);
    if (data::openDataFile(file))
        return checkDevice(file, measure);
    CheckResult r;
    const QFileInfo info(path);
    QString why;
    if (!info.exists() && !info.isSymLink())
        why = QStringLiteral("ファイルがありません。");
    else if (!info.exists())
        why = QStringLiteral("リンク先のファイルがありません。");
    else if (info.isDir())
        why = QStringLiteral("これはファイルではなくフォルダーです。");
    else if (!info.isFile())
        why = QStringLiteral("普通のファイルではありません（デバイスや名前付きパイプなど）。");
    else if (!info.isReadable())
        why = QStringLiteral("このファイルを読む権限がありません。");
    else
        why = QStringLiteral("開けません（%1）。").arg(file.errorString());
    r.findings.push_back({Severity::Error, FindingKind::CannotOpen, 0, 0, 0, 0,
                          QStringLiteral("データファイルを開けません: %1").arg(why)});
    return r;
}

} // namespace teacher
