// The whole program seen from outside, for bench/movie/program.sh: nothing
// here takes the program's own word for what it shows or where it is.
//   bench_outside first-picture RRGGBB COMMAND [ARG...]
//       starts COMMAND, grabs the screen every 10 ms and prints
//       "first_picture_ms N": from the start to the first grab that holds a
//       patch of the colour RRGGBB (the clip's picture). Ends COMMAND then.
//   bench_outside play
//       waits for the player on the session bus (MPRIS) to have its file
//       open and be able to play, as a desktop's media keys would find it,
//       and sends Play.
//   bench_outside stall [DELAY_MS]
//       the same, Play 0.1 s (or DELAY_MS) after the file is open, then reads the
//       position over the bus every 20 ms for 1.5 s; prints "stall_at_0.2 S",
//       "stall_at_1.2 S" (seconds played 0.2 s and 1.2 s after Play) and
//       "stall_backwards N" (how often a reading was below the one before).
//   bench_outside quit
//       asks the player to quit, over the bus.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QThread>

#include <cstdio>

namespace {

const QString Service = QStringLiteral("org.mpris.MediaPlayer2.vistrel");
const QString Path = QStringLiteral("/org/mpris/MediaPlayer2");
const QString PlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

int fail(const char* what) {
    std::fprintf(stderr, "bench_outside: %s\n", what);
    return 1;
}

// Whether a grab of the screen holds a patch of `colour` (each channel within
// 24): at least 64 of the pixels looked at, one in every 4 x 4.
bool holdsColour(const QImage& grab, QRgb colour) {
    int found = 0;
    for (int y = 0; y < grab.height(); y += 4) {
        const auto* line = reinterpret_cast<const QRgb*>(grab.constScanLine(y));
        for (int x = 0; x < grab.width(); x += 4) {
            const QRgb p = line[x];
            if (qAbs(qRed(p) - qRed(colour)) <= 24 && qAbs(qGreen(p) - qGreen(colour)) <= 24 &&
                qAbs(qBlue(p) - qBlue(colour)) <= 24 && ++found >= 64)
                return true;
        }
    }
    return false;
}

int firstPicture(const QString& colourName, const QStringList& command) {
    const QColor colour(QLatin1Char('#') + colourName);
    if (!colour.isValid() || command.isEmpty())
        return fail("usage: bench_outside first-picture RRGGBB COMMAND [ARG...]");
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return fail("no screen");
    if (holdsColour(screen->grabWindow(0).toImage(), colour.rgb()))
        return fail("the colour is on the screen before the start");
    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    QElapsedTimer clock;
    clock.start();
    program.start(command.first(), command.mid(1));
    int status = 1;
    while (clock.elapsed() < 20000) {
        if (holdsColour(screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32),
                        colour.rgb())) {
            std::printf("first_picture_ms %.1f\n", double(clock.nsecsElapsed()) / 1e6);
            status = 0;
            break;
        }
        if (program.state() == QProcess::NotRunning && clock.elapsed() > 1000)
            break;
        QThread::msleep(10);
    }
    if (status)
        fail("the picture never came");
    program.terminate();
    if (!program.waitForFinished(5000)) {
        program.kill();
        program.waitForFinished(5000);
    }
    return status;
}

QDBusInterface* player() {
    static QDBusInterface* interface = nullptr;
    if (!interface)
        interface = new QDBusInterface(Service, Path, PlayerInterface);
    return interface;
}

QVariant property(const char* name) {
    QDBusInterface properties(Service, Path, QStringLiteral("org.freedesktop.DBus.Properties"));
    const QDBusReply<QDBusVariant> reply =
        properties.call(QStringLiteral("Get"), PlayerInterface, QString::fromLatin1(name));
    return reply.isValid() ? reply.value().variant() : QVariant();
}

// Whether the player has a file open: its track has a length.
bool hasTrack() {
    const QVariant metadata = property("Metadata");
    if (!metadata.canConvert<QDBusArgument>())
        return false;
    return qdbus_cast<QVariantMap>(metadata.value<QDBusArgument>())
        .contains(QStringLiteral("mpris:length"));
}

// Waits, bounded, for the player to be on the bus with a file open that it
// can play.
bool awaitCanPlay() {
    QElapsedTimer clock;
    clock.start();
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    while (clock.elapsed() < 20000) {
        if (bus && bus->isServiceRegistered(Service) && property("CanPlay").toBool() && hasTrack())
            return true;
        QThread::msleep(10);
    }
    return false;
}

double positionSeconds() {
    return double(property("Position").toLongLong()) / 1e6;
}

int play(bool watchStall, int delayMs) {
    if (!awaitCanPlay())
        return fail("the player never could play");
    QElapsedTimer clock;
    if (watchStall)
        QThread::msleep(delayMs);
    clock.start();
    player()->call(QStringLiteral("Play"));
    if (!watchStall)
        return 0;
    double at02 = -1;
    double at12 = -1;
    double last = -1;
    int backwards = 0;
    while (clock.elapsed() < 1500) {
        const qint64 now = clock.elapsed();
        const double position = positionSeconds();
        if (position < last - 1e-6)
            ++backwards;
        last = position;
        if (at02 < 0 && now >= 200)
            at02 = position;
        if (at12 < 0 && now >= 1200)
            at12 = position;
        QThread::msleep(20);
    }
    std::printf("stall_at_0.2 %.3f\nstall_at_1.2 %.3f\nstall_backwards %d\n", at02, at12,
                backwards);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const QString mode = arguments.value(1);
    if (mode == QLatin1String("first-picture"))
        return firstPicture(arguments.value(2), arguments.mid(3));
    if (mode == QLatin1String("play") || mode == QLatin1String("stall"))
        return play(mode == QLatin1String("stall"),
                    arguments.value(2, QStringLiteral("100")).toInt());
    if (mode == QLatin1String("quit")) {
        QDBusInterface root(Service, Path, QStringLiteral("org.mpris.MediaPlayer2"));
        const QDBusMessage reply = root.call(QStringLiteral("Quit"));
        return reply.type() == QDBusMessage::ErrorMessage ? fail("Quit was refused") : 0;
    }
    return fail("usage: bench_outside first-picture|play|stall|quit ...");
}
