#pragma once

#include "unAutomation.h"

#include <memory>

// This layer's "Excel.Application": builds its workbook as an .xlsx file.
std::unique_ptr<TExcelApplication> CreateWorkbookExcel();
// Whether a cell of the workbook cuts the text: its file holds kExcelCellCharacters
// characters as it spells them, and a CR and the form "_xHHHH_" take 6 characters more
// there.
bool ExcelCellCuts(const QString& text);
