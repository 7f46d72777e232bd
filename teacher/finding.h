#pragma once

#include <QString>

namespace teacher {

enum class Severity { Information, Warning, Error };

// What the check can say about a data file, one kind per cause a teacher fixes in one way.
enum class FindingKind {
    CannotOpen,      // missing, no permission, a folder, not a plain file
    Empty,           // nothing in the file
    EncodingTaken,   // which encoding the program reads the file in
    ForeignEncoding, // UTF-16, UTF-32, EUC-JP, JIS: the program cannot read it
    Undecodable,     // bytes that do not decode in the encoding taken
    StoppedEarly,    // reading ended before the file did, or inside a record
    FieldCount,      // a line whose field count is not ten
    TextDropped,     // text after a field's closing quote, which reading drops
    StrayQuote,      // a quote inside a field not in quotes, kept as it is but read otherwise elsewhere
    WrongName,       // a solution record's field 1 is not the name its place requires
    MissingRecord,   // one of records 1 to 8 is not in the file
    EmptyField,      // a heading or property field holds nothing
    TooLong,         // a text the practice window or a quiz card cannot show whole
    GivesAway,       // a hint holds the answer
    SameHints,       // two solutions the quiz cannot tell apart
    ExtraRecords,    // records 9 to 22: allowed, never shown
    BlankLinesAtEnd, // blank lines after the last record: harmless
    Unwritable,      // the editor cannot write a cell so that it reads back the same
    NewerShipped,    // an upgrade brought other shipped texts for this cell
};

// line and column are 1-based, the column counted in characters of the decoded text; 0 when
// the finding concerns the file as a whole. record and field are 0 when it concerns no cell.
struct Finding {
    Severity severity = Severity::Information;
    FindingKind kind = FindingKind::EncodingTaken;
    int line = 0;
    int column = 0;
    int record = 0;
    int field = 0;
    QString message;
    bool operator==(const Finding&) const = default;
};

// "エラー", "警告", "情報": the words gcc and most tools use in Japanese.
[[nodiscard]] QString severityWord(Severity severity);

} // namespace teacher
