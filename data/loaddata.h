#pragma once

#include "datatable.h"

#include <QString>
#include <QtGlobal>

class QIODevice;

namespace data {

inline constexpr int kFieldsPerRecord = 10;

// Why reading stopped. The windows ignore it; tools for teachers and tests read it.
enum class StopReason {
    EndOfFile,         // the file ended cleanly between two records
    TooManyRecords,    // a 23rd record began
    RecordCutShort,    // the file ended inside a record
    UnterminatedQuote, // the file ended inside a quoted field
    ReadError,         // the device reported an error
    NotOpened,         // the file could not be opened (missing, a folder, no permission)
};

enum class Encoding { Cp932, Utf8 };

struct ReadReport {
    StopReason stop = StopReason::NotOpened;
    Encoding encoding = Encoding::Cp932;
    int records = 0;       // records begun (nrec at the end of reading)
    int fields = 0;        // fields written in the record where reading stopped
    qint64 byteOffset = 0; // where in the file reading stopped
};

// Reads records of ten fields from the device into the table, records from 1 upward,
// overwriting cells without clearing the table first; nrec counts the records begun.
ReadReport readRecords(QIODevice& device, DataTable& table, qint16& nrec);

// The data file's name and the folder it is looked up in: the folder of this program's
// executable, unless a test or a tool names another.
inline constexpr char kDataFileName[] = "miretonadata.csv";
[[nodiscard]] QString dataFolder();
void setDataFolder(const QString& folder); // empty: the program's folder again
[[nodiscard]] QString dataFilePath();

// Reads the data file. When it cannot be opened, the table is left untouched and the
// report's stop is NotOpened; what that means is the caller's to decide.
ReadReport loaddata(DataTable& table, qint16& nrec);

} // namespace data
