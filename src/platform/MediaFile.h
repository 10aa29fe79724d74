#pragma once

#include <QString>

// Checks made on a file before any engine is given it.

// Why the file cannot be handed to an engine, or a null string when it is a
// plain, readable file. Looks at the file without opening it, so a named pipe,
// a socket or a device is refused before anything could block on it; a folder,
// a dangling or looping symbolic link and a file that is not there each get
// their own reason.
QString MediaFileProblem(const QString& fileName);

// Why the content of a plain, readable file must not reach the media engine,
// or a null string when nothing speaks against it: an empty file; a session
// description of a network stream (with it the demuxer would listen on the
// network); an MP4 or QuickTime index that claims more samples than the file
// could hold (the demuxer would build an index of that size first). Reads the
// file's head and, for MP4, its index boxes. The reason is for the log.
QString MediaContentProblem(const QString& fileName);
