#pragma once

#include "unDelimitedText.h"

#include <QChar>
#include <QString>
#include <QStringView>

#include <memory>

class TColumns;
class TFieldValues;
class TRecords;
class TSafeFileStream;
class TStream;

// The table's data file and the binary record stream. The readers and writers themselves
// are members of TRecord and TRecords (unRecord.h, unRecords.h) and are defined with these
// routines in unDataFile.cpp.

// The separator a file name's extension implies, letters of any case: TAB for "tsv" and
// "tab", '|' for "psv"; otherwise 0, which means the option's separator on writing and
// detection on reading.
QChar SeparatorForFile(const QString& fileName);

// The separator of the option "SeparatorIndex" (category "Main").
QChar OptionSeparator();

// Appends the delimited form of a record's values as the data file holds them: every value
// through AppendDataFileValue, the separator between them, and empty values after the
// record's own up to count values, so that every line of a table splits alike. A line of one
// empty value is written as two quotes: the reader takes a text of nothing but empty lines for
// no records at all.
void WriteDelimitedFields(const TFieldValues& values, QString& line, QChar separator, bool quoteAll, int count);

// The value without the character U+0000, which a data file would hold as a NUL byte, the
// mark of a binary file that the reader refuses. Editors take the text of their values through
// it, so that their checks see what will be stored.
QString WithoutNul(QString value);

// The value as a record stores it, so that the data file saved holds it and reads it back:
// WithoutNul. A value longer than the reader accepts (kMaxValueLength) is refused with an
// Exception naming the real column of dataIndex; nothing is cut.
QString StorableValue(QStringView value, const TColumns& columns, int dataIndex);

// Raises EStreamError naming the record and the column when a value is longer than the
// reader accepts (kMaxValueLength), so that a save never writes a file that cannot be read
// back.
void CheckDataFileValues(const TRecords& records);
// The same for the record at index alone.
void CheckRecordValues(const TRecords& records, int index);

// Writes the records as the data file fileName into a temporary file beside it, with the
// separator that the name implies or else the option's: the lines are built in blocks on
// every core and written as they are done. A value too long for the reader raises
// CheckRecordValues' error for the first record that holds one, and the temporary file goes
// (nothing is touched). The stream comes back uncommitted; committing it replaces the file
// (TSafeFileStream), dropping it leaves the old file as it was.
std::unique_ptr<TSafeFileStream> WriteDataFile(const TRecords& records, const QString& fileName, bool progress);

// The records of a block of the data file that one thread builds; its bytes are a few
// hundred kilobytes.
inline constexpr int kRecordsPerBlock = 2048;
// Tables of fewer records are written on the calling thread: starting threads would cost more.
inline constexpr int kParallelRecords = 4 * kRecordsPerBlock;

// The threads that build the lines of that many records: every core for a large table, else 1.
int DefaultWriteThreads(int records);

// The data text of the records as TRecords::SaveToStream writes it, but without the check
// beforehand: the byte-order mark, then the lines, built in blocks on threads threads (1: the
// calling thread alone) and written to the stream in order as they are done. The bytes are
// the same however many threads build them. A value too long for the reader raises
// CheckRecordValues' error at its record; what was written before stays in the stream.
void WriteDataText(const TRecords& records, TStream& stream, QChar separator, bool progress, int threads);

// Fills the list with the records of the delimited text from the stream's position, as
// TRecords::LoadFromText does (which reads with DefaultTextThreads), spread over threads as
// threads says. The records are the same however they are spread. knownFieldCount is the
// detection's preference (ChooseDataSeparator).
int LoadDataText(TRecords& records, TStream& stream, QChar separator, int minFieldCount, TTextThreads threads,
                 int knownFieldCount = 0);

// The binary record stream: the version written, and the range of versions read (from
// kOldestRecordStreamVersion up to this program's version; versions up to 199 are newer
// versions of the same stream and raise message 3232).
inline constexpr quint16 kRecordStreamVersion = 102;
inline constexpr quint16 kOldestRecordStreamVersion = 100;
