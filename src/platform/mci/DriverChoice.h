#pragma once

#include "platform/MciDriver.h"

#include <QByteArray>
#include <QString>

// Automatic selection of the MCI device's driver: by the file's content first
// (a Standard MIDI File or a RIFF MIDI file means the sequencer, a CUE sheet
// the CD audio driver), then by its extension (.mid, .rmi, .kar the sequencer;
// .cda and CD images the CD audio driver; .avi video), else the generic driver.
MciDriverFactory::Kind ChooseMciDriver(const QString& fileName);

// The same choice from the first bytes of the file alone; false when they say
// nothing.
bool ChooseMciDriverByContent(const QByteArray& head, MciDriverFactory::Kind* kind);

// Why the file cannot be handed to a driver, or a null string when it is a
// plain, readable file. Looks at the file without opening it, so a named pipe,
// a socket or a device is refused before anything could block on it; a folder,
// a dangling or looping symbolic link and a file that is not there each get
// their own reason.
QString MediaFileProblem(const QString& fileName);
