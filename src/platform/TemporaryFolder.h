#pragma once

#include <QString>

// Where the program keeps its temporary files and folders: TMPDIR when it
// names a folder the program can write to, else the system's /tmp. Empty
// when neither is usable: the caller then fails with a clear message and
// never builds a path on it (which would land at the root). Why TMPDIR was
// passed over goes to the log. Any thread.
QString TemporaryFolder();
