#pragma once

#include "baHtmlPrint.h"

#include <QPrinter>
#include <QString>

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

    bool ExecutePrintDialog(QPrinter& printer) override
    {
        ++calls;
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
