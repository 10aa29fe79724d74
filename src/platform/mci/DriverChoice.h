#pragma once

#include "platform/MciDriver.h"
#include "platform/MediaFile.h" // the checks on a file every driver relies on

#include <QByteArray>
#include <QString>

// Automatic selection of the MCI device's driver: by the file's content first
// (a Standard MIDI File or a RIFF MIDI file means the sequencer, a CUE sheet
// the CD audio driver), then by its extension (.mid, .rmi, .kar the sequencer;
// .cda and CD images the CD audio driver), else the generic driver (which
// shows video, AVI or other, in a window of its own).
MciDriverFactory::Kind ChooseMciDriver(const QString& fileName);

// The same choice from the first bytes of the file alone; false when they say
// nothing.
bool ChooseMciDriverByContent(const QByteArray& head, MciDriverFactory::Kind* kind);
