#pragma once

#include "unAutomation.h"

#include <memory>

// This layer's "Excel.Application": builds its workbook as an .xlsx file.
std::unique_ptr<TExcelApplication> CreateWorkbookExcel();
