#pragma once

// Bringing a form over fake engines into a route, for the tests of opening,
// transport, cue stepping, CD tracks and the status display.

#include "support/FormFixture.h"
#include "ui_main_form.h"

#include <QFile>
#include <QTemporaryDir>
#include <QVector>
#include <random>

// A file that exists under this name (the MCI device opens only existing
// files); the fake engines never read it.
inline QString MediaFile(const QString& name) {
    static QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write("fake media");
    return path;
}

// The Open command with the dialog answering `name`.
inline void OpenThroughDialog(FormFixture& f, const QString& name) {
    f.answerDialog(MediaFile(name));
    f->Open1Click();
}

// A MIDI file of lengthMs, opened and waiting for Play.
inline void OpenMidi(FormFixture& f, qint64 lengthMs = 60000) {
    f.drivers->setScript(MciDriverFactory::Sequencer, FakeMciDriver::Script::file(lengthMs));
    OpenThroughDialog(f, QStringLiteral("song.mid"));
}

// A disc of tracks of these lengths in seconds, opened through the Media menu
// (it starts playing at once).
inline void OpenDisc(FormFixture& f, const QVector<int>& trackSeconds) {
    f.drivers->setScript(MciDriverFactory::CDAudio, FakeMciDriver::Script::cd(trackSeconds));
    f->CDAudio1Click();
}

// A file of another kind that the movie control cannot open, so that the MCI
// device takes it (lengthMs long, with or without video).
inline void OpenOtherOnDevice(FormFixture& f, qint64 lengthMs = 60000, bool video = false) {
    f.drivers->setScript(FakeMciDriver::Script::file(lengthMs, video));
    f.movie->openFails = true;
    OpenThroughDialog(f, QStringLiteral("clip.xyz"));
    f.movie->openFails = false;
}

// The routes as the tests open them: on the movie control (a 10 s movie), or on
// the MCI device (a 60 s MIDI file or other file, a disc).
enum TestRoute { Video, Wave, OtherMovie, Midi, Disc, OtherAudioDevice, OtherVideoDevice };

inline bool OnMovieControl(TestRoute route) {
    return route == Video || route == Wave || route == OtherMovie;
}

// Opens media of the route (the disc starts playing at once).
inline void OpenRoute(FormFixture& f, TestRoute route,
                      const QVector<int>& discTracks = {200, 185, 240}) {
    switch (route) {
    case Video:
        OpenThroughDialog(f, QStringLiteral("clip.avi"));
        break;
    case Wave:
        OpenThroughDialog(f, QStringLiteral("tone.wav"));
        break;
    case OtherMovie:
        OpenThroughDialog(f, QStringLiteral("clip.webm"));
        break;
    case Midi:
        OpenMidi(f, 60000);
        break;
    case Disc:
        OpenDisc(f, discTracks);
        break;
    case OtherAudioDevice:
        OpenOtherOnDevice(f, 60000, false);
        break;
    case OtherVideoDevice:
        OpenOtherOnDevice(f, 60000, true);
        break;
    }
}

// A seed of the shuffle pick that draws `track` of `count`, as the player
// draws.
inline unsigned SeedPicking(int track, int count) {
    for (unsigned seed = 0;; ++seed) {
        std::mt19937 generator(seed);
        if (std::uniform_int_distribution<int>(0, count - 1)(generator) == track - 1)
            return seed;
    }
}

// Runs the queued engine events (the device's completion notices).
inline void DeliverNotices() {
    QCoreApplication::sendPostedEvents();
}
