#pragma once

#include "unMainActions.h"

#include <Qt>

class TTable;

// The work of the main window's record commands and keys over the open table, apart from
// the window itself: what the enabling rules see, the Undo and Redo captions, the record
// commands that ask first, and the window's own Ctrl+Shift keys.

// The state the enabling rules look at; no table gives the empty state.
TActionContext MainActionContext(const TTable* table);
// Captions Undo and Redo after the operations they would run and enables them; for a
// read-only table only for operations that do not modify the document.
void UpdateUndoRedo(TMainActions& actions, const TTable* table);

// Adds records in the card: with Shift copying the current record, with Alt inserting at
// the current place of "All". "All" becomes current once records were added.
void AddRecords(TTable& table, Qt::KeyboardModifiers modifiers);
// Deletes the current record, asking first when the options say so.
void DeleteCurrentRecord(TTable& table);
// Deletes every chosen record in one operation once the user confirmed it.
void DeleteChosenRecords(TTable& table);
// Shows the current record in "All".
void ShowInAll(TTable& table);
// Toggles the current record's choice and moves the list's current record one down.
void ToggleChoice(TTable& table);

// The window's own keys: only with both Ctrl and Shift held; true when the key was handled
// (its condition held), so that no action sees it.
bool FormShortCut(TTable* table, int key, Qt::KeyboardModifiers modifiers);
