// The wallpaper through the desktop portal (org.freedesktop.portal.Wallpaper)
// where the desktop has no way of its own that the program knows (a Wayland
// desktop other than GNOME, KDE or Xfce) or the program runs sandboxed:
// against a fake portal on a bus of the test's own, which sets the wallpaper,
// lets the user cancel, refuses, or never answers.
//
// The program runs on Qt's offscreen platform: like a Wayland session it is
// not X11, so no root window stands in for the desktop's settings.
#include "desktop/Wallpaper.h"
#include "support/PlaybackSetup.h"
#include "support/PrivateBus.h"
#include "support/ScopedEnv.h"
#include "support/Waits.h"
#include "ui_main_form.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

const QString PortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PortalPath = QStringLiteral("/org/freedesktop/portal/desktop");

// The portal's wallpaper interface as a test sees it: records each call and
// the file it was handed, and answers as told.
class FakeWallpaperPortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Wallpaper")
public:
    enum class Answer {
        Set,        // Response 0, on the request path the caller asked for
        SetOwnPath, // Response 0, on a request path of the portal's own choice
        Cancelled,  // Response 1: the user said no
        Ended,      // Response 2: the portal gave up
        Refused,    // an error reply to the call itself
        Never,      // a request path, and no Response ever
    };

    explicit FakeWallpaperPortal(QDBusConnection bus) : m_bus(bus) {}

    Answer answer = Answer::Set;
    int calls = 0;
    QString parentWindow;
    QVariantMap options;
    QByteArray content; // what the file handed over holds

public slots:
    QDBusObjectPath SetWallpaperFile(const QString& parent, const QDBusUnixFileDescriptor& file,
                                     const QVariantMap& given, const QDBusMessage& message) {
        ++calls;
        parentWindow = parent;
        options = given;
        QFile read;
        if (file.isValid() &&
            read.open(file.fileDescriptor(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
            content = read.readAll();
        if (answer == Answer::Refused) {
            message.setDelayedReply(true);
            m_bus.send(message.createErrorReply(QDBusError::AccessDenied,
                                                QStringLiteral("wallpapers are not allowed")));
            return {};
        }
        QString sender = message.service().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        const QString path =
            answer == Answer::SetOwnPath
                ? PortalPath + QStringLiteral("/request/own/r%1").arg(calls)
                : PortalPath +
                      QStringLiteral("/request/%1/%2")
                          .arg(sender, given.value(QStringLiteral("handle_token")).toString());
        const int code = answer == Answer::Cancelled ? 1 : answer == Answer::Ended ? 2 : 0;
        // The answer comes after the reply, as from the real portal.
        if (answer != Answer::Never)
            QTimer::singleShot(0, this, [this, path, code] {
                QDBusMessage response = QDBusMessage::createSignal(
                    path, QStringLiteral("org.freedesktop.portal.Request"),
                    QStringLiteral("Response"));
                response << uint(code) << QVariantMap();
                m_bus.send(response);
            });
        return QDBusObjectPath(path);
    }

private:
    QDBusConnection m_bus;
};

// Offers a fake portal on the test's bus for as long as it lives.
class PortalOnBus {
public:
    PortalOnBus(QDBusConnection bus, FakeWallpaperPortal::Answer answer) : m_bus(bus), portal(bus) {
        portal.answer = answer;
        published = m_bus.registerObject(PortalPath, &portal, QDBusConnection::ExportAllSlots) &&
                    m_bus.registerService(PortalService);
    }
    ~PortalOnBus() {
        m_bus.unregisterService(PortalService);
        m_bus.unregisterObject(PortalPath);
    }
    PortalOnBus(const PortalOnBus&) = delete;
    PortalOnBus& operator=(const PortalOnBus&) = delete;

private:
    QDBusConnection m_bus;

public:
    FakeWallpaperPortal portal;
    bool published = false;
};

QString WallpaperPath() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/VISTREL.BMP");
}

QByteArray FileContent(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

Q_DECLARE_METATYPE(FakeWallpaperPortal::Answer)

class TstWallpaperPortal : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void requestAnswers_data();
    void requestAnswers();
    void requestWithoutAnswerEnds();
    void requestForAMissingFile();
    void whichWayTheWindowTakes_data();
    void whichWayTheWindowTakes();

private:
    PrivateBus m_bus;
    std::unique_ptr<QDBusConnection> m_portalSide;
    QTemporaryDir m_home;
};

void TstWallpaperPortal::initTestCase() {
    QVERIFY(m_home.isValid());
    QVERIFY2(m_bus.start(), qPrintable(m_bus.error()));
    // The program's session bus is the test's own, and so is every folder
    // and setting it writes.
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus.address().toUtf8());
    qputenv("XDG_DATA_HOME", m_home.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("GSETTINGS_BACKEND", "keyfile");
    qunsetenv("SNAP");
    m_portalSide = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("portal")));
    QVERIFY(m_portalSide->isConnected());
    QVERIFY(QDBusConnection::sessionBus().isConnected());
}

void TstWallpaperPortal::cleanupTestCase() {
    m_portalSide.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
}

void TstWallpaperPortal::requestAnswers_data() {
    using Answer = FakeWallpaperPortal::Answer;
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<bool>("set");
    QTest::addColumn<QString>("logged");
    QTest::newRow("set") << Answer::Set << true << QString();
    QTest::newRow("set, answered on a path of the portal's own")
        << Answer::SetOwnPath << true << QString();
    QTest::newRow("cancelled by the user")
        << Answer::Cancelled << false << QStringLiteral("the user cancelled it");
    QTest::newRow("ended by the portal")
        << Answer::Ended << false
        << QStringLiteral("the portal ended the request \\(response 2\\)");
    QTest::newRow("refused") << Answer::Refused << false
                             << QStringLiteral("the call failed: "
                                               "org.freedesktop.DBus.Error.AccessDenied");
}

void TstWallpaperPortal::requestAnswers() {
    QFETCH(FakeWallpaperPortal::Answer, answer);
    QFETCH(bool, set);
    QFETCH(QString, logged);
    PortalOnBus fake(*m_portalSide, answer);
    QVERIFY(fake.published);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("picture.bmp"));
    {
        QFile picture(file);
        QVERIFY(picture.open(QIODevice::WriteOnly));
        picture.write("BM and the rest of a picture");
    }
    if (!logged.isEmpty())
        QTest::ignoreMessage(
            QtWarningMsg,
            QRegularExpression(QStringLiteral("desktop portal did not set .*") + logged));

    WallpaperPortalRequest request(QDBusConnection::sessionBus(), file, EventWaitMs);
    QSignalSpy finished(&request, &WallpaperPortalRequest::finished);
    request.start();
    // Never at once: the answer comes from the event loop.
    QCOMPARE(finished.count(), 0);
    QVERIFY(finished.wait(EventWaitMs));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toBool(), set);

    // The window is nobody's, the picture is the background's alone, set
    // without asking to see it first, and the portal reads the file itself.
    QCOMPARE(fake.portal.calls, 1);
    QCOMPARE(fake.portal.parentWindow, QString());
    QCOMPARE(fake.portal.options.value(QStringLiteral("show-preview")), QVariant(false));
    QCOMPARE(fake.portal.options.value(QStringLiteral("set-on")),
             QVariant(QStringLiteral("background")));
    QCOMPARE(fake.portal.content, FileContent(file));
}

void TstWallpaperPortal::requestWithoutAnswerEnds() {
    PortalOnBus fake(*m_portalSide, FakeWallpaperPortal::Answer::Never);
    QVERIFY(fake.published);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("picture.bmp"));
    QFile picture(file);
    QVERIFY(picture.open(QIODevice::WriteOnly));
    picture.close();
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("no answer within 300 ms")));
    WallpaperPortalRequest request(QDBusConnection::sessionBus(), file, 300);
    QSignalSpy finished(&request, &WallpaperPortalRequest::finished);
    request.start();
    QVERIFY(finished.wait(EventWaitMs));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QCOMPARE(fake.portal.calls, 1);
}

void TstWallpaperPortal::requestForAMissingFile() {
    PortalOnBus fake(*m_portalSide, FakeWallpaperPortal::Answer::Set);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot open .*")));
    WallpaperPortalRequest request(QDBusConnection::sessionBus(),
                                   m_home.filePath(QStringLiteral("nothing.bmp")), EventWaitMs);
    QSignalSpy finished(&request, &WallpaperPortalRequest::finished);
    request.start();
    QCOMPARE(finished.count(), 0);
    QVERIFY(finished.wait(EventWaitMs));
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QCOMPARE(fake.portal.calls, 0);
}

void TstWallpaperPortal::whichWayTheWindowTakes_data() {
    using Answer = FakeWallpaperPortal::Answer;
    QTest::addColumn<QByteArray>("desktop");
    QTest::addColumn<QByteArray>("snap");
    QTest::addColumn<bool>("portalThere");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<int>("portalCalls");
    QTest::addColumn<bool>("failed");
    QTest::newRow("Wayland desktop of its own, the portal sets it")
        << QByteArray("sway") << QByteArray() << true << Answer::Set << 1 << false;
    QTest::newRow("no desktop named, the portal sets it")
        << QByteArray() << QByteArray() << true << Answer::Set << 1 << false;
    QTest::newRow("sandboxed on GNOME, the portal sets it")
        << QByteArray("GNOME") << QByteArray("/snap/vistrel/1") << true << Answer::Set << 1
        << false;
    QTest::newRow("GNOME's own settings, the portal left alone")
        << QByteArray("GNOME") << QByteArray() << true << Answer::Set << 0 << false;
    QTest::newRow("the user cancels")
        << QByteArray("sway") << QByteArray() << true << Answer::Cancelled << 1 << true;
    QTest::newRow("no portal on the bus")
        << QByteArray("sway") << QByteArray() << false << Answer::Set << 0 << true;
}

void TstWallpaperPortal::whichWayTheWindowTakes() {
    QFETCH(QByteArray, desktop);
    QFETCH(QByteArray, snap);
    QFETCH(bool, portalThere);
    QFETCH(FakeWallpaperPortal::Answer, answer);
    QFETCH(int, portalCalls);
    QFETCH(bool, failed);
    ScopedEnv current("XDG_CURRENT_DESKTOP", desktop);
    ScopedEnv sandbox("SNAP", snap);
    std::optional<PortalOnBus> fake;
    if (portalThere) {
        fake.emplace(*m_portalSide, answer);
        QVERIFY(fake->published);
    }
    FormFixture f;
    f.movie->frame = QImage(f.movie->pictureSize, QImage::Format_RGB32);
    f.movie->frame.fill(Qt::darkCyan);
    OpenThroughDialog(f, QStringLiteral("clip.avi"));
    QFile::remove(WallpaperPath());
    if (failed)
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("desktop portal did not set")));

    f.ui().ToWallpaper1->trigger();
    QVERIFY(QFile::exists(WallpaperPath()));
    if (failed) {
        // The message comes when the portal's answer does; the log says why.
        QTRY_COMPARE_WITH_TIMEOUT(f.errors,
                                  QStringList{QStringLiteral("Failed to set data for "
                                                             "'Wallpaper'")},
                                  EventWaitMs);
    } else if (portalCalls > 0) {
        QTRY_COMPARE_WITH_TIMEOUT(fake->portal.calls, portalCalls, EventWaitMs);
        // The request is done when its object goes.
        QTRY_VERIFY_WITH_TIMEOUT(f->findChildren<WallpaperPortalRequest*>().isEmpty(), EventWaitMs);
        QVERIFY2(f.errors.isEmpty(), qPrintable(f.errors.join('\n')));
    } else {
        QVERIFY2(f.errors.isEmpty(), qPrintable(f.errors.join('\n')));
        QVERIFY(f->findChildren<WallpaperPortalRequest*>().isEmpty());
    }
    if (fake) {
        QCOMPARE(fake->portal.calls, portalCalls);
        if (portalCalls > 0)
            QCOMPARE(fake->portal.content, FileContent(WallpaperPath()));
    }
    QCOMPARE(f.terminations, 0);
}

int main(int argc, char** argv) {
    // Not X11, as a Wayland session is not: see the top of the file.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TstWallpaperPortal test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_wallpaper_portal.moc"
