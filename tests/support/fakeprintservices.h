#pragma once

#include "baHtmlPrint.h"

#include <QPrinter>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

// The print dialog for tests: installs itself for its lifetime and answers every dialog by
// printing to a PDF file, or cancels it while no file is given. Nothing is ever shown.
class TFakePrintDialogService : public TPrintDialogService {
public:
    TFakePrintDialogService() { SetPrintDialogService(this); }
    ~TFakePrintDialogService() override { SetPrintDialogService(nullptr); }

    QString pdfFile;                     // empty: the dialog is cancelled
    std::function<void(QPrinter&)> setup; // further choices, as a page range
    int calls = 0;
    QString documentName; // the printer's document name when the dialog last came up

    bool ExecutePrintDialog(QPrinter& printer) override
    {
        ++calls;
        documentName = printer.docName();
        if (pdfFile.isEmpty()) return false;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdfFile);
        if (setup) setup(printer);
        return true;
    }
};

// The number of pages of a PDF file that Qt wrote.
inline int PdfPageCount(const QByteArray& pdf)
{
    int count = 0;
    for (qsizetype at = pdf.indexOf("/Type /Page"); at >= 0; at = pdf.indexOf("/Type /Page", at + 1))
        if (pdf.mid(at + 11, 1) != "s") ++count;
    return count;
}

// The title a PDF file declares, as an outside reader reads it.
inline QString PdfTitle(const QString& fileName)
{
    QProcess reader;
    reader.start(QStringLiteral("pdfinfo"), {fileName});
    reader.waitForFinished(60000);
    for (const QString& line : QString::fromUtf8(reader.readAllStandardOutput()).split(u'\n'))
        if (line.startsWith(QLatin1String("Title:"))) return line.mid(6).trimmed();
    return QString();
}

// A PDF file as an outside reader reads it: the text of each page in their order, and what the
// reader complained of (nothing for a sound file).
struct TPdfReading {
    QStringList pages;
    QString complaints;
};

inline TPdfReading ReadPdf(const QString& fileName)
{
    QProcess reader;
    reader.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), fileName, QStringLiteral("-")});
    reader.waitForFinished(60000);
    TPdfReading reading;
    reading.complaints = QString::fromUtf8(reader.readAllStandardError());
    if (reader.exitStatus() != QProcess::NormalExit || reader.exitCode() != 0)
        reading.complaints += QStringLiteral("pdftotext failed: %1").arg(reader.errorString());
    // Each page ends with a form feed.
    reading.pages = QString::fromUtf8(reader.readAllStandardOutput()).split(u'\f');
    if (!reading.pages.isEmpty() && reading.pages.back().isEmpty()) reading.pages.removeLast();
    return reading;
}
