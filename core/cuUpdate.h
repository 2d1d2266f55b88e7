#pragma once

// Runs body between target.BeginUpdate() and target.EndUpdate(); the bracket is closed also
// when body raises, so a failed bulk change still ends with its one notification.
template <typename Target, typename Body>
void InUpdate(Target& target, Body&& body)
{
    target.BeginUpdate();
    try {
        body();
    } catch (...) {
        target.EndUpdate();
        throw;
    }
    target.EndUpdate();
}
