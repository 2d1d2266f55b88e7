#pragma once

// The two programs are built from the same sources; they differ only in this constant,
// which main() sets before anything else runs.
enum class TEdition {
    Installed, // settings in the user's application-data folder
    Portable,  // settings beside the program file; " Portable" in the version texts
};

TEdition Edition();
void SetEdition(TEdition edition);
