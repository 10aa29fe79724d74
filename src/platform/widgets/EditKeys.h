#pragma once

class QLineEdit;

// While `edit` has the keyboard focus, plain letters, digits and the
// navigation keys (arrows, Home, End) edit the box instead of firing the
// window's shortcuts that use the same keys. Keys with Ctrl or Alt, and the
// function keys, still reach the shortcuts unless the box itself uses them.
void KeepTypingKeys(QLineEdit* edit);
