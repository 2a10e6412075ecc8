#pragma once

// The item an editable list box names at the moment a frame is built. A box takes typed text
// only when it loses focus; a send that comes without that (a tool button, which takes no focus,
// a chained click, a shortcut) would otherwise use the previous item while the box shows the
// typed text, and a command would go to an address or channel the screen does not show.

#include "commands/entry_refused.h"

class QComboBox;

// Text that names an item exactly, or only its number ("5" for "地址5", "9" for "通道9"),
// selects that item and gives its index. Text that names none raises EntryRefused for field,
// naming the list's first and last item; the box is left as it is.
int resolveComboEntry(QComboBox* box, EntryField field);

// The same without selecting: the index the text names, or -1.
int comboEntryIndex(const QComboBox* box);
