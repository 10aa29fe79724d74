// Choosing the media kind from the Media menu and from a file's extension.
#include "app/TOpenDialog.h"
#include "support/FormFixture.h"
#include "ui_main_form.h"

#include <QtTest>

namespace {
// Object names of the nine media entries, in the order checkedMediaItems reports them. A name here
// must match its action exactly: findChild gives null for an unknown one, and checkedMediaItems
// dereferences the result.
const char* const MediaItems[] = {"CDAudio1",  "MIDI1",           "WAV1",
                                  "VideoAVI1", "MPEGVideo1",      "MPEGAudio1",
                                  "AIFF1",     "QuickTimeVideo1", "Other1"};

// Collects the names of the entries that are ticked. Tests compare the result with a one-element
// list, which proves two things at once: the expected entry is ticked, and no other one stayed
// ticked beside it.
QStringList checkedMediaItems(const FormFixture& f) {
    QStringList checked;
    for (const char* name : MediaItems) {
        if (f->findChild<QAction*>(QString::fromLatin1(name))->isChecked())
            checked.append(QString::fromLatin1(name));
    }
    return checked;
}

QAction* item(const FormFixture& f, const QString& name) {
    return f->findChild<QAction*>(name);
}

// Marker text put in the labels before an entry runs. A row that expects it says that the entry
// must leave that label alone, since other text would replace the marker.
const QString Unchanged = QStringLiteral("(as before)");
} // namespace

// Lets MediaRoute be a column type for addColumn and QFETCH. The macro has to stand at global
// scope, so it comes after the unnamed namespace is closed.
Q_DECLARE_METATYPE(MediaRoute)

class TstMediaSelection : public QObject {
    Q_OBJECT
private slots:
    void mediaItem_data();
    void mediaItem();
    void displayModeReset_data();
    void displayModeReset();
    void extension_data();
    void extension();
    void extensionReplacesTheMenuChoice();
};

void TstMediaSelection::mediaItem_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("filterIndex");
    QTest::addColumn<bool>("hidesMovie");
    QTest::addColumn<MediaRoute>("route");
    QTest::addColumn<int>("deviceType"); // -1: left as it was
    QTest::addColumn<bool>("enablesCueBox");
    QTest::addColumn<QString>("totalFrames");
    QTest::addColumn<QString>("intervalLabel");
    QTest::addColumn<QString>("intTypeLabel");

    const QString length = QStringLiteral("Length in ");
    const QString audio = QStringLiteral("Audio Cue Interval");
    const QString video = QStringLiteral("Video Cue Interval");
    const QString inSeconds = QStringLiteral("in Seconds");
    const QString seconds = QStringLiteral("Seconds");

    QTest::newRow("MIDI") << "MIDI1" << 1 << true << mrAudio << int(dtSequencer) << false << length
                          << audio << inSeconds;
    QTest::newRow("WAV") << "WAV1" << 2 << false << mrWavAudio << -1 << false << Unchanged << audio
                         << inSeconds;
    QTest::newRow("AVI") << "VideoAVI1" << 3 << false << mrMovie << int(dtAVIVideo) << true
                         << length << video << seconds;
    QTest::newRow("MPEG video") << "MPEGVideo1" << 4 << false << mrMovie << -1 << true << length
                                << video << seconds;
    QTest::newRow("MPEG audio") << "MPEGAudio1" << 5 << false << mrWavAudio << -1 << false
                                << Unchanged << audio << inSeconds;
    QTest::newRow("QuickTime") << "QuickTimeVideo1" << 6 << false << mrMovie << -1 << true << length
                               << video << seconds;
    // The CD entry goes on to open the disc, which writes the labels itself.
    QTest::newRow("CD audio") << "CDAudio1" << 7 << true << mrCD << int(dtCDAudio) << false
                              << QString() << QString() << QString();
    QTest::newRow("AIFF") << "AIFF1" << 8 << false << mrWavAudio << -1 << false << Unchanged
                          << audio << inSeconds;
    QTest::newRow("Other") << "Other1" << 9 << false << mrOther << -1 << false << Unchanged
                           << Unchanged << Unchanged;
}

void TstMediaSelection::mediaItem() {
    QFETCH(QString, name);
    QFETCH(int, filterIndex);
    QFETCH(bool, hidesMovie);
    QFETCH(MediaRoute, route);
    QFETCH(int, deviceType);
    QFETCH(bool, enablesCueBox);
    QFETCH(QString, totalFrames);
    QFETCH(QString, intervalLabel);
    QFETCH(QString, intTypeLabel);

    FormFixture f;
    // A previous choice, and values that show what the entry leaves alone.
    const QString previous = name == QLatin1String("Other1") ? "MIDI1" : "Other1";
    // The starting choice must differ from the entry under test, or its tick could be right
    // without any work. Other1 serves eight rows; the row for Other1 itself starts from MIDI1.
    item(f, previous)->trigger();
    QCOMPARE(checkedMediaItems(f), QStringList{previous});
    // These values are set after the starting choice because that choice writes some of them too.
    // For the Other row, MIDI1 has just set filter index 1 and dtSequencer; the reset to 0 and
    // dtAutoSelect lets the row show that the device type is left alone. No row expects index 0.
    f.dialog()->SetFilterIndex(0);
    f.player->SetDeviceType(dtAutoSelect);
    f.movie->show();
    f.ui().Edit1->setEnabled(false);
    f.ui().TotalFrames->setText(Unchanged);
    f.ui().IntervalLabel->setText(Unchanged);
    f.ui().IntTypeLabel->setText(Unchanged);

    item(f, name)->trigger(); // as from the menu

    QCOMPARE(f->player().route(), route);
    QCOMPARE(checkedMediaItems(f), QStringList{name});
    QCOMPARE(f.dialog()->FilterIndex(), filterIndex);
    if (hidesMovie)
        QVERIFY(f.movie->isHidden());
    else
        QVERIFY(!f.movie->isHidden());
    // A negative deviceType stands for the dtAutoSelect set above. For WAV, -1 becomes
    // dtAutoSelect, so a type written by the entry would fail the check; for AVI, dtAVIVideo is
    // compared directly.
    QCOMPARE(int(f.player->DeviceType()), deviceType < 0 ? int(dtAutoSelect) : deviceType);
    if (enablesCueBox)
        QVERIFY(f.ui().Edit1->isEnabled());
    // isNull, not isEmpty, decides whether a label is compared. The CD audio row holds QString(),
    // which is null, and skips the three comparisons; the marker is ordinary text and is compared.
    if (!totalFrames.isNull())
        QCOMPARE(f.ui().TotalFrames->text(), totalFrames);
    if (!intervalLabel.isNull())
        QCOMPARE(f.ui().IntervalLabel->text(), intervalLabel);
    if (!intTypeLabel.isNull())
        QCOMPARE(f.ui().IntTypeLabel->text(), intTypeLabel);
}

void TstMediaSelection::displayModeReset_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("resets");

    // Mode 1 is the display in frames and 0 the one in seconds. An audio entry has to bring 1 back
    // to 0 and leaves 0 as it is; a video entry keeps 1.
    for (const char* audio : {"WAV1", "MPEGAudio1", "AIFF1"}) {
        QTest::addRow("%s in frames", audio) << audio << 1 << true;
        QTest::addRow("%s in seconds", audio) << audio << 0 << false;
    }
    for (const char* video : {"VideoAVI1", "MPEGVideo1", "QuickTimeVideo1"})
        QTest::addRow("%s in frames", video) << video << 1 << false;
}

void TstMediaSelection::displayModeReset() {
    QFETCH(QString, name);
    QFETCH(int, mode);
    QFETCH(bool, resets);

    FormFixture f;
    // The mode is written straight into the fake's field, so this preparation is not itself a
    // SetDisplayMode call, which the last check counts.
    f.movie->displayMode = mode;
    // Both controls start disabled, so finding them disabled at the end shows that the entry
    // restored their state after the toggle.
    f.ui().FS1->setEnabled(false);
    f.ui().FSBtn->setEnabled(false);

    item(f, name)->trigger();

    QVERIFY(f.errors.isEmpty());
    if (resets) {
        // The frames/seconds toggle ran once, enabled for the moment.
        QCOMPARE(f.movie->displayMode, 0);
        QCOMPARE(f.state().PositionUnitText, QStringLiteral("Seconds: "));
        QCOMPARE(f.ui().IntTypeLabel->text(), QStringLiteral("in Seconds"));
        QVERIFY(!f.ui().FS1->isEnabled());
        QVERIFY(!f.ui().FSBtn->isEnabled());
    } else {
        // Two kinds of rows come here: audio already in seconds (mode 0) and video in frames (mode
        // 1). Comparing the mode alone would miss a switch there and back, so the calls are
        // counted as well.
        QCOMPARE(f.movie->displayMode, mode);
        QCOMPARE(f.movie->callCount(QStringLiteral("SetDisplayMode")), 0);
    }
}

void TstMediaSelection::extension_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("checked");
    QTest::addColumn<MediaRoute>("route");

    struct Form {
        const char* ext;
        const char* item;
        MediaRoute route;
    };
    // Fifteen extensions with the entry and route they choose. Several share an entry: .MP3, .MP2
    // and .MPA tick MPEGAudio1. The loop below turns them into thirty rows.
    const Form forms[] = {
        {".CDA", "CDAudio1", mrCD},          {".MID", "MIDI1", mrAudio},
        {".RMI", "MIDI1", mrAudio},          {".MP3", "MPEGAudio1", mrWavAudio},
        {".MP2", "MPEGAudio1", mrWavAudio},  {".MPA", "MPEGAudio1", mrWavAudio},
        {".AIFF", "AIFF1", mrWavAudio},      {".WAV", "WAV1", mrWavAudio},
        {".AVI", "VideoAVI1", mrMovie},      {".MPG", "MPEGVideo1", mrMovie},
        {".MPE", "MPEGVideo1", mrMovie},     {".MPV", "MPEGVideo1", mrMovie},
        {".MPEG", "MPEGVideo1", mrMovie},    {".MOV", "QuickTimeVideo1", mrMovie},
        {".QT", "QuickTimeVideo1", mrMovie},
    };
    // Each row has exactly two forms: all capitals and all small letters.
    for (const Form& form : forms) {
        for (const QString& ext :
             {QString::fromLatin1(form.ext), QString::fromLatin1(form.ext).toLower()}) {
            QTest::addRow("%s", qPrintable(ext))
                << QStringLiteral("/home/user/media/clip") + ext << ext << form.item << form.route;
        }
    }

    auto other = [](const char* tag, const QString& fileName, const QString& ext) {
        QTest::newRow(tag) << fileName << ext << "Other1" << mrOther;
    };
    // Mixed case counts as unknown: .MP3 and .mp3 are recognised, .Mp3 is not. A comparison that
    // ignores case would break these four rows.
    other("mixed .Mp3", "/m/song.Mp3", ".Mp3");
    other("mixed .Avi", "/m/clip.Avi", ".Avi");
    other("mixed .Wav", "/m/beep.Wav", ".Wav");
    other("mixed .Mpeg", "/m/clip.Mpeg", ".Mpeg");
    other(".aif", "/m/a.aif", ".aif");
    other(".AIF", "/m/a.AIF", ".AIF");
    other(".aifc", "/m/a.aifc", ".aifc");
    other(".AIFC", "/m/a.AIFC", ".AIFC");
    // From here the rows fix how the extension is cut out. A dot counts only when no slash,
    // backslash or colon follows it, so /m/take.avi:2 gives an empty extension and not .avi:2.
    other("no dot", "/m/README", "");
    other("dot only in a folder", "/m/dir.avi/clip", "");
    other("dot only in a backslash folder", "C:\\media.avi\\clip", "");
    other("dot before a colon", "/m/take.avi:2", "");
    other("trailing dot", "/m/clip.", ".");
    other("unknown", "/m/notes.txt", ".txt");
    QTest::newRow("last of two dots") << "/m/clip.txt.avi"
                                      << ".avi"
                                      << "VideoAVI1" << mrMovie;
    QTest::newRow("spaces and letters") << QStringLiteral("/m/Ünïcode dir/my clip.mov") << ".mov"
                                        << "QuickTimeVideo1" << mrMovie;
    QTest::newRow("dot file") << "/m/.mid"
                              << ".mid"
                              << "MIDI1" << mrAudio;
}

void TstMediaSelection::extension() {
    QFETCH(QString, fileName);
    QFETCH(QString, extension);
    QFETCH(QString, checked);
    QFETCH(MediaRoute, route);

    FormFixture f;
    // The disc's kind opens the disc at once.
    f.drivers->setScript(MciDriverFactory::CDAudio, FakeMciDriver::Script::cd({200}));
    // The extension is compared first, so that a wrong cut is reported as such and not as a wrong
    // route further down.
    QCOMPARE(Player::ExtensionOf(fileName), extension);
    f->player().choose(Player::KindOfExtension(extension));

    QCOMPARE(f->player().route(), route);
    QCOMPARE(checkedMediaItems(f), QStringList{checked});
}

void TstMediaSelection::extensionReplacesTheMenuChoice() {
    FormFixture f;
    f.ui().MIDI1->trigger();
    QCOMPARE(f->player().route(), mrAudio);

    f->player().choose(Player::KindOfExtension(Player::ExtensionOf(QStringLiteral("/m/clip.avi"))));
    QCOMPARE(f->player().route(), mrMovie);
    QCOMPARE(checkedMediaItems(f), QStringList{QStringLiteral("VideoAVI1")});
    // The device keeps the type the AVI entry gave it.
    QCOMPARE(f.player->DeviceType(), dtAVIVideo);

    // Other after MIDI leaves the device at the sequencer.
    f.ui().MIDI1->trigger();
    // KindOfExtension turns .txt into Other, which sets no device type, so the dtSequencer written
    // by the MIDI entry just before is still there.
    f->player().choose(
        Player::KindOfExtension(Player::ExtensionOf(QStringLiteral("/m/notes.txt"))));
    QCOMPARE(f->player().route(), mrOther);
    QCOMPARE(f.player->DeviceType(), dtSequencer);
}

QTEST_MAIN(TstMediaSelection)
#include "tst_mediaselection.moc"
