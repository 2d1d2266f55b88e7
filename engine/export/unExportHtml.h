#pragma once

// The HTML page of the record exporter: the page of an HTML export (the columns flagged for
// export, one table of all records) and the page the print dialog prints (the columns flagged
// for print, the print font and options, pictures, and optionally one table per record).

// Hands the page writer to the record exporter as its HTML format. The program calls it at
// start-up; until then an HTML export raises that the format is not available.
void InstallHtmlExportWriter();

// The ANSI code page of a font's character-set id, the Windows id a stored font names
// (0 for the western set, 204 for Cyrillic, 128 for Japanese and so on): true and the code
// page for the national sets; false and 0 for the others. The default set (1) names no code
// page of its own, and neither do the symbol, OEM and Mac sets.
bool CharsetToCodePage(int charset, int& codePage);
