/*
 * Holds the program-wide edition, which is Installed until SetEdition replaces it.
 */
#include "cuEdition.h"

namespace {

TEdition g_edition = TEdition::Installed;

} // namespace

TEdition Edition()
{
    return g_edition;
}

void SetEdition(TEdition edition)
{
    g_edition = edition;
}
