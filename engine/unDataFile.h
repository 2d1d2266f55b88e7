#pragma once

#include "unDelimitedText.h"

#include <QChar>
#include <QString>

#include <memory>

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

// Appends the delimited form of a record's values: every value through
// AppendDelimitedValue, the separator between them.
void WriteDelimitedFields(const TFieldValues& values, QString& line, QChar separator, bool quoteAll);

// Raises EStreamError naming the record and the column when a value is longer than the
// reader accepts (kMaxValueLength), so that a save never writes a file that cannot be read
// back.
void CheckDataFileValues(const TRecords& records);

// Writes the records as the data file fileName: the values are checked first (nothing is
// touched when one is too long), then the lines go, one at a time, into a temporary file
// beside fileName, with the separator that the name implies or else the option's. The
// stream comes back uncommitted; committing it replaces the file (TSafeFileStream), dropping
// it leaves the old file as it was.
std::unique_ptr<TSafeFileStream> WriteDataFile(const TRecords& records, const QString& fileName, bool progress);

// Fills the list with the records of the delimited text from the stream's position, as
// TRecords::LoadFromText does (which reads with DefaultTextThreads), spread over threads as
// threads says. The records are the same however they are spread.
int LoadDataText(TRecords& records, TStream& stream, QChar separator, int minFieldCount, TTextThreads threads);

// The binary record stream: the version written, and the range of versions read (from
// kOldestRecordStreamVersion up to this program's version; versions up to 199 are newer
// versions of the same stream and raise message 3232).
inline constexpr quint16 kRecordStreamVersion = 102;
inline constexpr quint16 kOldestRecordStreamVersion = 100;
