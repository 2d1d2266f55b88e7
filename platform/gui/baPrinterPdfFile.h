#pragma once

#include <QString>

class QPrinter;

// The PDF file a printer writes, written under another name beside it and given its own only
// once whole, so that a print that fails (a full disk, a file-size limit, an allocation that
// fails) or is still running leaves nothing half written under the name the user chose. Qt's
// printer tells of no failed write: the file is taken as whole when its cross-reference table
// stands where its end says, which a write lost on the way moves.
class TPrinterPdfFile {
public:
    // For a printer that writes a PDF file; any other printer is left as it is.
    explicit TPrinterPdfFile(QPrinter& printer);
    // Gives the printer its file name back; the file written so far goes unless committed.
    ~TPrinterPdfFile();
    TPrinterPdfFile(const TPrinterPdfFile&) = delete;
    TPrinterPdfFile& operator=(const TPrinterPdfFile&) = delete;

    // Points the printer at a new file beside its own: false when it cannot be made.
    bool Open();
    // After the printer ended, gives the whole file its name: false when it is not whole or
    // cannot be renamed.
    bool Commit();
    // The system's reason of the last failure.
    const QString& ErrorString() const { return m_error; }

private:
    // The system's reason why the file stopped short: a write at its end fails again as the
    // one lost did (no room, beyond the size limit).
    QString WhyShort() const;

    QPrinter& m_printer;
    QString m_target;    // empty when the printer writes no PDF file
    QString m_path;      // the file replaced in the end: through a link, the file it points to
    QString m_temporary; // empty until open, and once committed
    QString m_error;
};

// Whether the PDF document that Qt wrote to the file is whole: its cross-reference table
// stands where its last line says.
bool IsWholePdfFile(const QString& fileName);
