#include "loaddata.h"

#include "cp932pairs.h"

#include <QCoreApplication>
#include <QFile>
#include <QIODevice>
#include <QStringDecoder>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace data {
namespace {

// Bytes are split into fields before anything is decoded. That is safe for both encodings we read:
// no byte of a UTF-8 multibyte sequence is ASCII, and a CP932 trail byte (0x40-0x7E, 0x80-0xFC)
// is never a comma, quote, line end or blank. It can be 0x5C, the backslash, which is why nothing
// here gives the backslash a meaning.

// The encoding is chosen from the file's non-ASCII bytes: this many settle it, and no more than
// kSniffLimit bytes are read ahead to find them.
constexpr qsizetype kSniffNonAscii = 64 * 1024;
constexpr qsizetype kSniffLimit = 1024 * 1024;
constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";

[[nodiscard]] constexpr bool isBlank(int c) { return c == ' ' || c == '\t'; }

// Pulls the device through a buffer of our own, so a field is gathered in spans rather than byte
// by byte, and counts what has been consumed. Nothing is read beyond the window asked for or the
// chunk in use, so a long file costs only as much as reading stopped short of. A device may hand
// out fewer bytes per read than asked (a pipe, a slow file system); nothing here relies on more.
class ByteStream {
public:
    explicit ByteStream(QIODevice& device) : m_device(device) {}

    // Reads ahead until `count` bytes are buffered or the data ends; returns what is buffered.
    QByteArrayView lookAhead(qsizetype count)
    {
        if (m_pos > 0) {
            m_buf.remove(0, m_pos);
            m_pos = 0;
        }
        while (m_buf.size() < count && !m_done)
            readMore(std::min(kChunk, count - m_buf.size()));
        return buffered();
    }
    // What is buffered now, refilled when used up; empty at the end of the data or after an error.
    QByteArrayView available()
    {
        if (m_pos == m_buf.size()) {
            m_buf.resize(0);
            m_pos = 0;
            readMore(kChunk);
        }
        return buffered();
    }
    void consume(qsizetype n)
    {
        m_pos += n;
        m_consumed += n;
    }
    // The next byte (0-255) or -1 at the end.
    int peek()
    {
        const QByteArrayView a = available();
        return a.isEmpty() ? -1 : static_cast<unsigned char>(a.front());
    }
    int get()
    {
        const int c = peek();
        if (c >= 0)
            consume(1);
        return c;
    }
    [[nodiscard]] bool atEnd() { return available().isEmpty(); }
    // An error the device reported while reading ahead counts only once the bytes before it are used up.
    [[nodiscard]] bool failed() const { return m_failed && m_pos == m_buf.size(); }
    [[nodiscard]] qint64 consumed() const { return m_consumed; }
    // Whether reading ended at kMaxReadBytes with more data behind it.
    [[nodiscard]] bool limited() const { return m_limited; }

private:
    static constexpr qsizetype kChunk = 16 * 1024;

    QByteArrayView buffered() const { return QByteArrayView(m_buf).sliced(m_pos); }

    void readMore(qsizetype want)
    {
        if (m_done)
            return;
        if (m_read >= kMaxReadBytes) {
            // Whether the data goes on past the bound decides between a clean end and a stop;
            // one byte says so, and is not kept.
            char probe;
            m_limited = m_device.read(&probe, 1) > 0;
            m_done = true;
            return;
        }
        want = qsizetype(std::min<qint64>(want, kMaxReadBytes - m_read));
        const qsizetype had = m_buf.size();
        m_buf.resize(had + want);
        // A plain file returns 0 only at its end; that is the only kind of device we are given.
        const qint64 got = m_device.read(m_buf.data() + had, want);
        if (got < 0) {
            m_failed = true;
            m_done = true;
        } else if (got == 0) {
            m_done = true;
        }
        m_buf.resize(had + qsizetype(std::max<qint64>(got, 0)));
        m_read += std::max<qint64>(got, 0);
    }

    QIODevice& m_device;
    QByteArray m_buf;
    qsizetype m_pos = 0;
    qint64 m_consumed = 0;
    qint64 m_read = 0; // taken from the device, at most kMaxReadBytes
    bool m_done = false;
    bool m_limited = false;
    bool m_failed = false;
};

enum class FieldResult {
    Read,         // a field, ended by a comma, a line end or the end of the data
    AtEnd,        // no field left: the data ended before one began
    Unterminated, // the data ended inside quotes; the bytes so far are the field
    DeviceError,
};

// The field rules. Blanks (space, tab) in front of a field are skipped. A quoted field runs to
// its closing quote, commas and line ends inside it kept; two quotes in a row inside it stand for
// one quote, as spreadsheet programs write a cell holding one. Whatever follows the closing
// quote up to the next delimiter is dropped (the teachers' check points at it). An unquoted field runs to a
// comma or a line end and loses its trailing blanks, as spreadsheet programs pad cells. CR LF, a bare CR and
// a bare LF each end a line, since a file passed between systems may carry any of them. A line holding
// nothing is one empty field: that is what an unquoted field between two line ends is, and it makes blank
// lines after the last record begin a record that the end of the file then cuts short.
class Tokenizer {
public:
    explicit Tokenizer(ByteStream& in) : m_in(in) {}

    // The raw bytes of the field last read, at most kMaxFieldBytes of them.
    [[nodiscard]] QByteArrayView bytes() const { return m_bytes; }
    // Where the field last read began (past the blanks in front), whether it was quoted, and
    // whether a line end or the end of the data, rather than a comma, ended it.
    [[nodiscard]] qint64 start() const { return m_start; }
    [[nodiscard]] bool quoted() const { return m_quoted; }
    [[nodiscard]] bool endedLine() const { return !m_afterComma; }
    // Whether the field last read was longer than kMaxFieldBytes.
    [[nodiscard]] bool cut() const { return m_cut; }
    // Where the first byte dropped after the closing quote of the field last read was; -1 when
    // nothing but blanks stood between that quote and the delimiter.
    [[nodiscard]] qint64 dropped() const { return m_dropped; }

    FieldResult next()
    {
        m_bytes.resize(0); // keeps the capacity for the next field
        m_cut = false;
        m_dropped = -1;
        while (isBlank(m_in.peek()))
            m_in.consume(1);
        m_start = m_in.consumed();
        m_quoted = false;
        if (m_in.failed())
            return FieldResult::DeviceError;
        if (m_in.atEnd()) {
            // A comma promises one more field, so "a,b," ends with an empty third field; a line
            // end promises nothing, which keeps a final line end from counting as a field.
            const bool promised = m_afterComma;
            m_afterComma = false;
            return promised ? FieldResult::Read : FieldResult::AtEnd;
        }
        m_afterComma = false;
        if (m_in.peek() == '"') {
            m_quoted = true;
            m_in.consume(1);
            if (!gatherUntilQuote())
                return m_in.failed() ? FieldResult::DeviceError : FieldResult::Unterminated;
            // Whatever stands between the closing quote and the next delimiter is not part of the
            // field.
            return skipToDelimiter();
        }
        const FieldResult r = gatherUnquoted();
        qsizetype end = m_bytes.size();
        while (end > 0 && isBlank(m_bytes.at(end - 1)))
            --end;
        m_bytes.truncate(end);
        return r;
    }

private:
    void keep(QByteArrayView span)
    {
        const qsizetype room = kMaxFieldBytes - m_bytes.size();
        if (span.size() > room) {
            m_cut = true;
            span.truncate(std::max<qsizetype>(room, 0));
        }
        m_bytes.append(span);
    }

    // Gathers up to the closing quote and consumes it, a doubled quote kept as one; false if the
    // data ended first.
    bool gatherUntilQuote()
    {
        for (;;) {
            const QByteArrayView a = m_in.available();
            if (a.isEmpty())
                return false;
            const void* q = std::memchr(a.data(), '"', size_t(a.size()));
            const qsizetype n = q ? static_cast<const char*>(q) - a.data() : a.size();
            keep(a.first(n));
            m_in.consume(n);
            if (q) {
                m_in.consume(1);
                if (m_in.peek() != '"')
                    return true;
                keep("\"");
                m_in.consume(1);
            }
        }
    }

    FieldResult gatherUnquoted()
    {
        for (;;) {
            const QByteArrayView a = m_in.available();
            if (a.isEmpty())
                return m_in.failed() ? FieldResult::DeviceError : FieldResult::Read;
            const auto* d =
                std::find_if(a.begin(), a.end(), [](char c) { return c == ',' || c == '\r' || c == '\n'; });
            const qsizetype n = d - a.begin();
            keep(a.first(n));
            m_in.consume(n);
            if (d != a.end())
                return endAtDelimiter();
        }
    }

    FieldResult skipToDelimiter()
    {
        for (;;) {
            const int c = m_in.peek();
            if (c < 0)
                return m_in.failed() ? FieldResult::DeviceError : FieldResult::Read;
            if (c == ',' || c == '\r' || c == '\n')
                return endAtDelimiter();
            if (m_dropped < 0 && !isBlank(c))
                m_dropped = m_in.consumed();
            m_in.consume(1);
        }
    }

    // Consumes the delimiter under the cursor. CR LF, a bare CR and a bare LF each end one line.
    // The field is complete with its delimiter; a device error just after it belongs to the next.
    FieldResult endAtDelimiter()
    {
        const int c = m_in.get();
        if (c == ',')
            m_afterComma = true;
        else if (c == '\r' && m_in.peek() == '\n')
            m_in.consume(1);
        return FieldResult::Read;
    }

    ByteStream& m_in;
    QByteArray m_bytes;
    qint64 m_start = 0;
    bool m_quoted = false;
    bool m_cut = false;
    bool m_afterComma = false;
    qint64 m_dropped = -1;
};

// How far `bytes` is UTF-8: `valid` bytes of whole, valid characters, followed by an invalid
// sequence (`bad`), by the end, or by a character that the end cuts and that may go on after it.
// Of the valid bytes, `nonAscii` are not ASCII, and `japanese` tells whether they hold a
// three-byte character of the ranges Japanese text is written in (kana, kanji, full-width forms)
// or a four-byte one: text in Shift_JIS, read as UTF-8, almost never does.
struct Utf8Scan {
    qsizetype valid = 0;
    bool bad = false;
    qsizetype nonAscii = 0;
    bool japanese = false;
};

[[nodiscard]] constexpr bool isJapanese(char32_t cp)
{
    return (cp >= 0x3000 && cp <= 0x30FF) || (cp >= 0x3400 && cp <= 0x9FFF) || (cp >= 0xFF00 && cp <= 0xFFEF);
}

Utf8Scan scanUtf8(QByteArrayView bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    qsizetype nonAscii = 0;
    bool japanese = false;
    while (i < n) {
        if (i + 8 <= n) {
            quint64 word;
            std::memcpy(&word, p + i, sizeof word);
            if ((word & 0x8080808080808080ULL) == 0) {
                i += 8;
                continue;
            }
        }
        const unsigned char b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        int len;
        char32_t cp;
        char32_t lowest;
        if ((b & 0xE0) == 0xC0) {
            len = 2, cp = b & 0x1F, lowest = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            len = 3, cp = b & 0x0F, lowest = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            len = 4, cp = b & 0x07, lowest = 0x10000;
        } else {
            return {i, true, nonAscii, japanese};
        }
        const qsizetype have = std::min<qsizetype>(len, n - i);
        for (int k = 1; k < have; ++k) {
            const unsigned char t = p[i + k];
            if ((t & 0xC0) != 0x80)
                return {i, true, nonAscii, japanese};
            cp = (cp << 6) | (t & 0x3F);
        }
        if (have < len)
            return {i, false, nonAscii, japanese};
        if (cp < lowest || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return {i, true, nonAscii, japanese};
        nonAscii += len;
        japanese = japanese || len == 4 || (len == 3 && isJapanese(cp));
        i += len;
    }
    return {n, false, nonAscii, japanese};
}

// UTF-8 when the non-ASCII bytes ahead are valid UTF-8 and hold characters that Japanese text in
// UTF-8 always has; CP932 otherwise. Valid UTF-8 alone proves nothing: pairs of half-width
// katakana in CP932 are often valid two-byte sequences. The bytes are looked at until
// kSniffNonAscii of them are not ASCII, so a long ASCII start does not decide; a file with no
// non-ASCII byte there reads the same either way. A character that the look-ahead's edge cuts is
// judged whole, with the bytes after it; the file itself ending inside a character counts
// against UTF-8.
Encoding sniffEncoding(ByteStream& in)
{
    constexpr qsizetype kChunk = 16 * 1024;
    qsizetype checked = 0;
    qsizetype ahead = 0;
    qsizetype nonAscii = 0;
    bool japanese = false;
    for (;;) {
        ahead = std::min(ahead + kChunk, kSniffLimit + 3);
        const QByteArrayView head = in.lookAhead(ahead);
        const Utf8Scan scan = scanUtf8(head.sliced(checked));
        checked += scan.valid;
        nonAscii += scan.nonAscii;
        japanese = japanese || scan.japanese;
        if (scan.bad)
            return Encoding::Cp932;
        if (head.size() < ahead) {
            if (checked != head.size())
                return Encoding::Cp932;
            break;
        }
        if (nonAscii >= kSniffNonAscii || checked >= kSniffLimit || ahead == kSniffLimit + 3)
            break;
    }
    return nonAscii == 0 || japanese ? Encoding::Utf8 : Encoding::Cp932;
}

using cp932::isCp932Lead;
using cp932::isCp932Trail;

// The double-byte characters of CP932 (60 lead bytes by 188 trail bytes), decoded with Qt's codec
// when the program is built (cp932gen) and kept in the program's read-only data: looking a pair
// up is all reading does, one converter call per run of characters cost more than all the rest
// of reading a file, and no pupil's copy on a terminal server builds a table or loads the
// converter of its own.
constexpr char16_t kCp932Pairs[] = {
#include "cp932pairs.inc"
};
static_assert(std::size(kCp932Pairs) == size_t(cp932::kLeads * cp932::kTrails));

[[nodiscard]] constexpr char16_t cp932Pair(unsigned char lead, unsigned char trail)
{
    return kCp932Pairs[size_t(cp932::leadIndex(lead) * cp932::kTrails + cp932::trailIndex(trail))];
}

// Turns a field's bytes into text. Bad input never stops reading: what cannot be decoded shows
// as U+FFFD, and so does a NUL byte, which has no place in a text file and which much of the
// text handling downstream would take for the end of the string.
class FieldDecoder {
public:
    explicit FieldDecoder(Encoding encoding) : m_encoding(encoding) {}

    QString decode(QByteArrayView bytes)
    {
        if (m_encoding == Encoding::Cp932)
            return decodeCp932(bytes);
        QString text = m_utf8.decode(bytes);
        if (text.contains(QChar(0)))
            text.replace(QChar(0), QChar::ReplacementCharacter);
        return text;
    }

private:
    // We walk the character structure ourselves rather than hand the field to Qt's codec: Qt
    // drops a lead byte left over at the end without a trace, where we want U+FFFD, and ICU's
    // table for this code page swaps the control bytes 0x1A, 0x1C and 0x7F, where Windows maps
    // every byte below 0x80 to itself.
    QString decodeCp932(QByteArrayView bytes) const
    {
        QString out(bytes.size(), Qt::Uninitialized);
        char16_t* d = reinterpret_cast<char16_t*>(out.data());
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
        const qsizetype n = bytes.size();
        qsizetype i = 0;
        while (i < n) {
            const unsigned char b = p[i];
            if (b < 0x80) {
                *d++ = b == 0 ? char16_t(QChar::ReplacementCharacter) : char16_t(b);
                ++i;
            } else if (b >= 0xA1 && b <= 0xDF) {
                *d++ = char16_t(0xFF61 + (b - 0xA1)); // half-width katakana
                ++i;
            } else if (isCp932Lead(b) && i + 1 < n && isCp932Trail(p[i + 1])) {
                *d++ = cp932Pair(b, p[i + 1]);
                i += 2;
            } else {
                // A lead byte without its trail (half a character), or 0x80, 0xA0, 0xFD-0xFF,
                // which are no characters at all.
                *d++ = char16_t(QChar::ReplacementCharacter);
                ++i;
            }
        }
        out.truncate(d - reinterpret_cast<const char16_t*>(out.constData()));
        return out;
    }

    Encoding m_encoding;
    // Without ConvertInitialBom the decoder would drop a U+FEFF that begins any field.
    QStringDecoder m_utf8{QStringConverter::Utf8,
                          QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom};
};

// A field cut at kMaxFieldBytes loses the character the cut went through, rather than showing
// half of it.
QByteArrayView wholeCharacters(QByteArrayView bytes, Encoding encoding)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    if (encoding == Encoding::Utf8) {
        qsizetype start = n;
        while (start > 0 && n - start < 4 && (p[start - 1] & 0xC0) == 0x80)
            --start;
        if (start == 0)
            return bytes;
        const unsigned char lead = p[start - 1];
        const int len = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        return len > n - (start - 1) ? bytes.first(start - 1) : bytes;
    }
    qsizetype i = 0;
    while (i < n) {
        const qsizetype len = isCp932Lead(p[i]) ? 2 : 1;
        if (i + len > n)
            return bytes.first(i);
        i += len;
    }
    return bytes;
}

QString& chosenFolder()
{
    static QString folder;
    return folder;
}

} // namespace

ReadReport readRecords(QIODevice& device, DataTable& table, qint16& nrec, std::vector<FieldPlace>* places)
{
    ReadReport report;
    nrec = 0;
    const qint64 start = device.isSequential() ? 0 : device.pos();
    if (!device.isReadable()) {
        report.stop = StopReason::ReadError;
        report.byteOffset = start;
        return report;
    }

    ByteStream in(device);
    if (in.lookAhead(3).startsWith(kUtf8Bom)) {
        report.encoding = Encoding::Utf8;
        in.consume(3);
    } else {
        report.encoding = sniffEncoding(in);
    }
    Tokenizer tokens(in);
    FieldDecoder decoder(report.encoding);

    int fields = 0;
    for (;;) {
        if (in.atEnd()) {
            report.stop = in.failed() ? StopReason::ReadError : StopReason::EndOfFile;
            break;
        }
        ++nrec;
        if (nrec > DataTable::kRecords) {
            report.stop = StopReason::TooManyRecords;
            fields = 0;
            break;
        }
        fields = 0;
        bool stopped = false;
        for (int field = 1; field <= kFieldsPerRecord && !stopped; ++field) {
            const FieldResult r = tokens.next();
            switch (r) {
            case FieldResult::AtEnd:
                report.stop = StopReason::RecordCutShort;
                stopped = true;
                break;
            case FieldResult::DeviceError:
                // The field in progress may be missing bytes the device never gave us; leave its
                // cell as it was.
                report.stop = StopReason::ReadError;
                stopped = true;
                break;
            case FieldResult::Unterminated:
            case FieldResult::Read:
                // An unterminated quote still keeps its text: that is all the file has for the
                // field, and seeing it tells whoever edits the file where the quote is missing.
                if (tokens.cut())
                    ++report.cutFields;
                table.setCell(nrec, field,
                              decoder.decode(tokens.cut() ? wholeCharacters(tokens.bytes(), report.encoding)
                                                          : tokens.bytes()));
                fields = field;
                if (places)
                    places->push_back({nrec, field, start + tokens.start(), start + in.consumed(),
                                       tokens.quoted(), tokens.endedLine(),
                                       tokens.dropped() < 0 ? -1 : start + tokens.dropped()});
                if (r == FieldResult::Unterminated) {
                    report.stop = StopReason::UnterminatedQuote;
                    stopped = true;
                }
                break;
            }
        }
        if (stopped)
            break;
    }

    // However the last field ended, it ended because the bound cut the data short.
    if (in.limited())
        report.stop = StopReason::SizeLimit;
    report.records = nrec;
    report.fields = fields;
    report.byteOffset = start + in.consumed();
    return report;
}

QString dataFolder()
{
    const QString& chosen = chosenFolder();
    return chosen.isEmpty() ? QCoreApplication::applicationDirPath() : chosen;
}

void setDataFolder(const QString& folder) { chosenFolder() = folder; }

QString decodeText(QByteArrayView bytes, Encoding encoding) { return FieldDecoder(encoding).decode(bytes); }

bool openDataFile(QFile& file)
{
    // Opened first, without blocking, and only then looked at: a name checked before the open
    // can be swapped for a FIFO in between, whose open would wait for a writer for ever. A FIFO,
    // a device or a folder is no data file; the descriptor says what was really opened.
    const int fd =
        ::open(QFile::encodeName(file.fileName()).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    return true;
}

QString dataFilePath() { return dataFolder() + QLatin1Char('/') + QLatin1String(kDataFileName); }

ReadReport loaddata(DataTable& table, qint16& nrec)
{
    QFile file(dataFilePath());
    if (!openDataFile(file)) {
        ReadReport report;
        report.stop = StopReason::NotOpened;
        return report;
    }
    return readRecords(file, table, nrec);
}

} // namespace data
