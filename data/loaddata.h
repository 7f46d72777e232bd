#pragma once

#include "datatable.h"

#include <QString>
#include <QtGlobal>

#include <vector>

class QFile;
class QIODevice;

namespace data {

inline constexpr int kFieldsPerRecord = 10;

// A field's bytes beyond this many are dropped (reading goes on after them by the field rules),
// so that reading any file costs at most 22 records of ten such fields. No property text comes
// near it: the longest in the shipped file is under 100 bytes.
inline constexpr qsizetype kMaxFieldBytes = 64 * 1024;

// Reading stops after this many bytes: all that 22 records of ten fields could keep at the cap,
// with their quotes and line ends, and the byte-order mark. Past it no further field could be
// kept whole, so a file's size beyond it costs nothing; no real data file comes near it.
inline constexpr qint64 kMaxReadBytes =
    qint64(DataTable::kRecords) * kFieldsPerRecord * (kMaxFieldBytes + 4) + 3;

// Why reading stopped. The windows ignore it; tools for teachers and tests read it.
enum class StopReason {
    EndOfFile,         // the file ended cleanly between two records
    TooManyRecords,    // a 23rd record began
    RecordCutShort,    // the file ended inside a record
    UnterminatedQuote, // the file ended inside a quoted field
    ReadError,         // the device reported an error
    SizeLimit,         // the data ran on past kMaxReadBytes
    NotOpened,         // the file could not be opened (missing, a folder, no permission)
};

enum class Encoding { Cp932, Utf8 };

struct ReadReport {
    StopReason stop = StopReason::NotOpened;
    Encoding encoding = Encoding::Cp932;
    int records = 0;       // records begun (nrec at the end of reading)
    int fields = 0;        // fields written in the record where reading stopped
    qint64 byteOffset = 0; // where in the file reading stopped
    int cutFields = 0;     // fields longer than kMaxFieldBytes, kept cut short
};

// Where a field stood in the data, in bytes from the device's position at the start of reading.
// The windows never ask; the teachers' check points at places in the file with it.
struct FieldPlace {
    int record = 0;
    int field = 0;
    qint64 begin = 0; // its first byte, the opening quote if quoted; blanks in front skipped
    qint64 end = 0;   // just past the comma or line end that ended it
    bool quoted = false;
    bool endsLine = false; // ended by a line end or by the end of the data, not by a comma
    qint64 dropped = -1;   // the first byte after the closing quote that reading dropped; -1: none
};

// Reads records of ten fields from the device into the table, records from 1 upward,
// overwriting cells without clearing the table first; nrec counts the records begun.
// When `places` is given, each field written is appended to it.
ReadReport readRecords(QIODevice& device, DataTable& table, qint16& nrec,
                       std::vector<FieldPlace>* places = nullptr);

// Text from bytes, decoded exactly as the reader decodes a field.
[[nodiscard]] QString decodeText(QByteArrayView bytes, Encoding encoding);

// Opens the file named by `file` for reading the way the program opens its data file: only a
// regular file (or a link to one) counts.
[[nodiscard]] bool openDataFile(QFile& file);

// The data file's name and the folder it is looked up in: the folder of this program's
// executable, unless a test or a tool names another.
inline constexpr char kDataFileName[] = "miretonadata.csv";
[[nodiscard]] QString dataFolder();
void setDataFolder(const QString& folder); // empty: the program's folder again
[[nodiscard]] QString dataFilePath();

// Reads the data file. When it cannot be opened or is no regular file (a folder, a FIFO, a
// device), the table is left untouched and the report's stop is NotOpened; what that means is
// the caller's to decide.
ReadReport loaddata(DataTable& table, qint16& nrec);

} // namespace data
