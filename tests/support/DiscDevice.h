#pragma once

// The real MCI device as the disc tests use it: positions packed as the
// device returns them, the drive (or image) it is pointed at, and the device
// made ready for a disc.
#include "platform/Engines.h"
#include "platform/TMediaPlayer.h"
#include "support/ScopedEnv.h"

#include <QFile>
#include <QString>
#include <memory>

// Packed values, byte 0 least significant: a length as minutes, seconds,
// frames; a position as track, minutes, seconds, frames into the track.
inline qint64 packedLength(qint64 frames) {
    return frames / (60 * 75) | (frames / 75 % 60) << 8 | (frames % 75) << 16;
}
inline qint64 packedTmsf(int track, qint64 framesIntoTrack) {
    return track | (framesIntoTrack / (60 * 75)) << 8 | (framesIntoTrack / 75 % 60) << 16 |
           (framesIntoTrack % 75) << 24;
}
inline int tmsfTrack(qint64 pos) {
    return int(pos & 0xFF);
}
inline int tmsfSeconds(qint64 pos) {
    return int((pos >> 8) & 0xFF) * 60 + int((pos >> 16) & 0xFF);
}
inline qint64 tmsfFrames(qint64 pos) {
    return ((pos >> 8) & 0xFF) * 60 * 75 + ((pos >> 16) & 0xFF) * 75 + ((pos >> 24) & 0xFF);
}

// VISTREL_CD_DEVICE for the life of the object; a null name unsets it.
class CdDevice : public ScopedEnv {
public:
    explicit CdDevice(const QString& device)
        : ScopedEnv("VISTREL_CD_DEVICE",
                    device.isNull() ? QByteArray() : QFile::encodeName(device)) {}
};

// The device with its real drivers, set for the disc.
inline std::unique_ptr<TMediaPlayer> cdPlayer() {
    auto player = std::make_unique<TMediaPlayer>(CreateMciDriverFactory(CreateMpvLibrary()));
    player->SetDeviceType(dtCDAudio);
    player->SetFileName(QString());
    return player;
}
