#pragma once

// Hands the record exporter the writers of the Excel file, the dBASE III file and the two
// formats written through the office programs' automation (unAutomation.h). The program
// calls it once at start-up.
void InstallOfficeExportWriters();
