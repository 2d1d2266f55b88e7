// Reads arbitrary bytes as the binary record stream of a password-protected table and checks
// that a stream that cannot be read raises a stream error ("Stream read error", or message
// 3232 for a newer version) and leaves the list as it was, that a stream that reads appends
// records of the stored column count (version 100: at most a table's columns), that the
// records written again as version 102 read back the same, and that written as a table's
// data file they read back the same too, or refuse the save for a value too long for it.

#include "baException.h"
#include "baStream.h"
#include "cuLocalization.h"
#include "unColumns.h"
#include "unDataFile.h"
#include "unRecord.h"
#include "unRecords.h"
#include "fuzzCheck.h"
#include "fuzzUtf8.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// The values of the records from index first on, each padded or cut to count values.
QList<QStringList> Values(const TRecords& records, int first, int count)
{
    QList<QStringList> values;
    for (int i = first; i < records.Count(); ++i) {
        QStringList record = records[i]->Values().ToStringList();
        while (record.size() < count) record << QString();
        values << record.mid(0, count);
    }
    return values;
}

bool HasValueLongerThan(const TRecords& records, qsizetype length)
{
    for (const TRecord* record : records)
        for (int i = 0; i < record->Values().Count(); ++i)
            if (record->Values().Length(i) > length) return true;
    return false;
}

QList<QStringList> AsWrittenInUtf8(QList<QStringList> values)
{
    for (QStringList& record : values)
        for (QString& value : record) value = AsWrittenInUtf8(value);
    return values;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TColumns columns;
    TRecords records(columns);
    records.Add(std::make_unique<TRecord>(TFieldValues(QStringList{QStringLiteral("kept")})));
    TMemoryStream stream(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    int columnCount = 0;
    try {
        columnCount = records.LoadFromBinary(stream);
    } catch (const EStreamError& e) {
        Check(e.Message() == QStringLiteral("Stream read error") || e.Message() == LoadMessage(3232));
        Check(records.Count() == 1 && records[0]->Values().ToStringList() == QStringList{QStringLiteral("kept")});
        return 0;
    }
    Check(columnCount >= 1 && columnCount <= kMaxColumns);
    const quint16 version = quint16(data[0] | data[1] << 8);
    for (int i = 1; i < records.Count(); ++i)
        Check(version == 100 ? records[i]->Values().Count() <= kMaxColumns : records[i]->Values().Count() == columnCount);

    columns.EnsureRealColumns(columnCount);
    TMemoryStream written;
    records.SaveToBinary(written);
    written.SetPosition(0);
    TRecords again(columns);
    Check(again.LoadFromBinary(written) == columnCount);
    Check(Values(again, 0, columnCount) == Values(records, 0, columnCount));

    // The data file of the table once its password is taken away, read as an open reads it.
    TMemoryStream text;
    try {
        again.SaveToStream(text, QChar(), false);
    } catch (const EStreamError&) {
        Check(HasValueLongerThan(again, kMaxValueLength));
        return 0;
    }
    text.SetPosition(0);
    TRecords reread(columns);
    Check(reread.LoadFromText(text, QChar(), columnCount) == columnCount);
    Check(Values(reread, 0, columnCount) == AsWrittenInUtf8(Values(again, 0, columnCount)));
    return 0;
}
