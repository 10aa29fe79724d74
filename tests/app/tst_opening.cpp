// The Open command, the open routine of each route, the movie control's
// open-complete and error events and the two fatal error reports.
#include "app/TOpenDialog.h"
#include "support/PlaybackSetup.h"
#include "ui_main_form.h"

#include <QtTest>

namespace {

// "1" when every item is on, "0" when every one is off, "?" when they differ.
QString Group(std::initializer_list<QAction*> items) {
    int on = 0;
    for (QAction* item : items)
        on += item->isEnabled();
    // Adding the enabled flags counts the items that are on. Of the six transport items, none on
    // gives 0, six give 1 and five give ?, so an expected line of digits also proves that no group
    // is split.
    return on == 0 ? QStringLiteral("0") : on == int(items.size()) ? QStringLiteral("1") : "?";
}

// The states of the commands an open routine sets, in one line.
QString CommandStates(Ui::TMainForm& ui) {
    // The data rows are compared with this text as a whole, so another group or another order here
    // changes their expected lines too. The size group covers the video size entry and the four
    // speed entries.
    return QStringLiteral("transport %1 cue %2 shuffle %3 capture %4 edit %5 fs %6 size %7")
        .arg(Group({ui.Play1, ui.Pause1, ui.Stop1, ui.Forward1, ui.Rewind1, ui.Loop1}),
             Group({ui.CueReview1, ui.CueForward1}), Group({ui.Shuffle1}),
             Group({ui.Snapshot1, ui.ToWallpaper1, ui.ToPrinter1}),
             ui.Edit1->isEnabled() ? QStringLiteral("1") : QStringLiteral("0"), Group({ui.FS1}),
             Group({ui.CycleVideoSize1, ui.MS05X, ui.MS10X, ui.MS15X, ui.MS20X}));
}

// The entries that show what the player offers and do not agree with it, by
// name; empty when all agree.
QString EntriesAgainstPlayer(FormFixture& f) {
    // Compares the menu entries with what Player itself answers at this moment. Both directions
    // count: an entry that is on but unreachable and one that is off but reachable are both named.
    const Player& player = f->player();
    Ui::TMainForm& ui = f.ui();
    using C = Player::Command;
    const std::pair<QAction*, bool> entries[] = {
        {ui.Open1, player.reachable(C::Open)},
        {ui.Exit1, player.reachable(C::Exit)},
        {ui.Play1, player.reachable(C::Play)},
        {ui.Pause1, player.reachable(C::Pause)},
        {ui.Stop1, player.reachable(C::Stop)},
        {ui.Forward1, player.reachable(C::Forward)},
        {ui.Rewind1, player.reachable(C::Rewind)},
        {ui.CueForward1, player.reachable(C::CueForward)},
        {ui.CueReview1, player.reachable(C::CueReview)},
        {ui.MS05X, player.speedsReachable()},
        {ui.MS10X, player.speedsReachable()},
        {ui.MS15X, player.speedsReachable()},
        {ui.MS20X, player.speedsReachable()},
    };
    QStringList differ;
    for (const auto& [entry, reachable] : entries) {
        if (entry->isEnabled() != reachable)
            differ << entry->objectName();
    }
    return differ.join(QLatin1Char(' '));
}

// The line <D> is a slot for the error description of the movie control. With an empty description
// the line stays in the message as a blank one.
const QStringList MovieMessage = {
    "caused the following error:",
    "<D>",
    "",
    "The hardware or software drivers to play this file",
    "type may be not installed or may not be supported.",
    "",
    "If you have successfully opened this file type before, ",
    "there may be a DirectMedia device driver problem.",
    "",
    "Vistrel will now close to clear memory and preserve",
    "system integrity.",
    "You may restart Vistrel to try a different media type.",
};

// There is no slot here: the text the device gives, such as "no disc", is not part of the expected
// message.
const QStringList MciMessage = {
    "caused an error when Vistrel",
    "tried to open the file. The file is corrupted, or",
    "the hardware or software drivers required to play files of",
    "this type may be not installed or may not be supported.",
    "",
    "If you have successfully opened this file type before, ",
    "there may be an MCI device driver problem.",
    "",
    "Vistrel will now close to clear memory and preserve",
    "system integrity.",
    "You may restart Vistrel to try a different media type.",
};

// Builds the expected box text: fills the slot, puts the file type line on top and joins the lines
// with newlines. For .mpg and "read error" it begins "This file type, .mpg", "caused the following
// error:", "read error". With an empty extension the first line ends after the comma and its
// space.
QString Message(const QStringList& lines, const QString& extension,
                const QString& description = QString()) {
    QStringList all = lines;
    all.replaceInStrings(QStringLiteral("<D>"), description);
    all.prepend(QStringLiteral("This file type, ") + extension);
    return all.join(QLatin1Char('\n'));
}

} // namespace

class TstOpening : public QObject {
    Q_OBJECT
private slots:
    void routeOpens_data();
    void routeOpens();
    void openClosesThePlayingDevice();
    void cancelledDialogAfterDevice_data();
    void cancelledDialogAfterDevice();
    void cancelledDialogAfterMovieKeepsCommands();
    void openCompleteLaterThanTheOpen();
    void cdaFileOpensTheDiscTwice();
    void otherRouteFallsBack_data();
    void otherRouteFallsBack();
    void otherRouteBothEnginesFail();
    void deviceOpenEndsLater_data();
    void deviceOpenEndsLater();
    void errorMessages_data();
    void errorMessages();
    void movieErrorDuringPlaybackEndsTheProgram();
};

void TstOpening::routeOpens_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("movieFails");
    QTest::addColumn<int>("route");
    QTest::addColumn<bool>("movieEngine");
    QTest::addColumn<QString>("commands");
    QTest::addColumn<QString>("speedLabel");

    // Video is the one row with capture and fs on. The two other rows played by the movie control
    // get transport, cue, edit and size without them.
    QTest::newRow("video") << "clip.avi" << false << int(mrMovie) << true
                           << "transport 1 cue 1 shuffle 0 capture 1 edit 1 fs 1 size 1"
                           << "Video Speed";
    QTest::newRow("sampled audio") << "tone.wav" << false << int(mrWavAudio) << true
                                   << "transport 1 cue 1 shuffle 0 capture 0 edit 1 fs 0 size 1"
                                   << "Audio Speed";
    QTest::newRow("midi") << "song.mid" << false << int(mrAudio) << false
                          << "transport 1 cue 1 shuffle 0 capture 0 edit 1 fs 0 size 0"
                          << "Movie Speed";
    // The disc is the one row with shuffle on and cue off.
    QTest::newRow("disc") << "Track01.cda" << false << int(mrCD) << false
                          << "transport 1 cue 0 shuffle 1 capture 0 edit 0 fs 0 size 0"
                          << "Movie Speed";
    QTest::newRow("other, movie control")
        << "clip.mkv" << false << int(mrOther) << true
        << "transport 1 cue 1 shuffle 0 capture 0 edit 1 fs 0 size 1"
        << "Audio Speed";
    // The same file as in the row above, but the movie control refuses it. The route stays Other
    // while the device takes over, and edit and size go off.
    QTest::newRow("other, device") << "clip.mkv" << true << int(mrOther) << false
                                   << "transport 1 cue 1 shuffle 0 capture 0 edit 0 fs 0 size 0"
                                   << "Audio Speed";
}

void TstOpening::routeOpens() {
    QFETCH(QString, file);
    QFETCH(bool, movieFails);
    QFETCH(int, route);
    QFETCH(bool, movieEngine);
    QFETCH(QString, commands);
    QFETCH(QString, speedLabel);

    FormFixture f;
    // The fakes are scripted before the open, because the opening itself runs inside
    // OpenThroughDialog.
    f.drivers->setScript(MciDriverFactory::CDAudio, FakeMciDriver::Script::cd({200, 185, 240}));
    f.movie->openFails = movieFails;
    OpenThroughDialog(f, file);

    QCOMPARE(int(f->player().route()), route);
    QCOMPARE(CommandStates(f.ui()), commands);
    QCOMPARE(EntriesAgainstPlayer(f), QString());
    QCOMPARE(f.ui().msCapLabel->text(), speedLabel);
    QVERIFY(f.errors.isEmpty());
    QCOMPARE(f.terminations, 0);

    // Exactly one engine is switched on, and it holds the file.
    QCOMPARE(f.movie->Enabled(), movieEngine);
    QCOMPARE(f.player->Enabled(), !movieEngine);
    if (movieEngine) {
        QVERIFY(!f.movie->isHidden());
        QCOMPARE(f.movie->fileName, MediaFile(file));
        QVERIFY(f->player().movieOpen());
        // Open complete came inside the open: the file label is set from the control.
        QCOMPARE(f.ui().FilePlaying->text(), file);
        QCOMPARE(f.ui().TotalFrames->text(), QStringLiteral("Length in "));
        // Waiting paused, the dialog's name emptied.
        QCOMPARE(f.movie->calls.last(), QStringLiteral("Pause"));
        QCOMPARE(f.dialog()->FileName(), QString());
    } else {
        QVERIFY(f.player->IsOpen());
    }
    if (route == mrAudio) {
        // Waits for Play; one display ran.
        QCOMPARE(f.player->Mode(), mpStopped);
        QCOMPARE(f.ui().FilePlaying->text(), file);
        QCOMPARE(f.ui().NowPlayLabel->text(), QStringLiteral("Now Stopped: "));
        QVERIFY(!f.player->Notify());
    }
    if (route == mrCD) {
        // Plays at once.
        QCOMPARE(f.player->Mode(), mpPlaying);
        QVERIFY(f.player->Notify());
        QCOMPARE(f->player().currentTrack(), 1);
        QCOMPARE(f->player().playTrack(), 1);
        QCOMPARE(f.ui().FilePlaying->text(), QStringLiteral("CD Audio File"));
    }
}

void TstOpening::openClosesThePlayingDevice() {
    FormFixture f;
    OpenMidi(f, 30000);
    f->PlayBtnClick();
    // The clock moves on partway so that the device is caught in the middle of playing; the next
    // check makes sure that it still is.
    f.drivers->clock().advance(5000);
    QVERIFY(f.drivers->last()->isPlaying());

    // A video while the MIDI file plays: stopped and closed before the dialog,
    // which finds every command off.
    bool closedBeforeDialog = false;
    // Answer runs inside Open1Click at the point where the dialog would ask, so the state is
    // recorded there and checked afterwards. QVERIFY does not fit in this lambda, because on
    // failure it returns without a value.
    f.dialog()->Answer = [&](const TOpenDialog&) -> std::optional<QString> {
        // The last term expects last() to be null, which shows that the device object is gone and
        // not merely stopped.
        closedBeforeDialog = !f.player->IsOpen() && !f.player->Enabled() &&
                             !f.ui().Play1->isEnabled() && !f.ui().PlayBtn->isEnabled() &&
                             !f.drivers->last();
        return MediaFile(QStringLiteral("clip.avi"));
    };
    f->Open1Click();
    QVERIFY(closedBeforeDialog);
    QVERIFY(!f.player->IsOpen());
    QVERIFY(!f.player->Notify());
    QCOMPARE(int(f->player().route()), int(mrMovie));
    QVERIFY(f.movie->Enabled());
}

void TstOpening::cancelledDialogAfterDevice_data() {
    QTest::addColumn<bool>("disc");
    QTest::newRow("midi") << false;
    QTest::newRow("disc") << true;
}

// Open has already closed the device when the dialog asks, so cancelling does not bring it back:
// the route stays, but no file is open and the transport commands are off.
void TstOpening::cancelledDialogAfterDevice() {
    QFETCH(bool, disc);
    FormFixture f;
    if (disc)
        OpenDisc(f, {200, 185, 240});
    else
        OpenMidi(f);
    const MediaRoute route = f->player().route();
    const int shown = f.dialogsShown;

    f.cancelDialog();
    f->Open1Click();

    QCOMPARE(f.dialogsShown, shown + 1);
    QCOMPARE(f->player().route(), route);
    QVERIFY(!f.player->IsOpen());
    QVERIFY(!f.player->Enabled());
    for (QAction* item : {f.ui().Play1, f.ui().Pause1, f.ui().Stop1, f.ui().Loop1})
        QVERIFY(!item->isEnabled());
    QVERIFY(!f.ui().PlayBtn->isEnabled());
    QCOMPARE(EntriesAgainstPlayer(f), QString());
    // Play, even run by code, finds no engine switched on.
    f->PlayBtnClick();
    QVERIFY(!f.player->IsOpen());
}

// Unlike a device, an open movie is not closed before the dialog. After the cancel it is still
// switched on and running, and its commands are still on.
void TstOpening::cancelledDialogAfterMovieKeepsCommands() {
    FormFixture f;
    OpenThroughDialog(f, QStringLiteral("clip.avi"));
    f->PlayBtnClick();
    f.cancelDialog();
    f->Open1Click();
    QVERIFY(f.ui().Play1->isEnabled());
    QCOMPARE(EntriesAgainstPlayer(f), QString());
    QVERIFY(f.movie->Enabled());
    QCOMPARE(f.movie->state, int(TActiveMovie::Running));
}

void TstOpening::openCompleteLaterThanTheOpen() {
    FormFixture f;
    // Manual timing holds open complete back until finishOpen is called, so the time between the
    // two can be tested.
    f.movie->openTiming = FakeMovie::Timing::Manual;
    OpenThroughDialog(f, QStringLiteral("first clip.mov"));
    // The label already has the name while movieOpen is still false, so a filled label is no sign
    // that the file can be played.
    QVERIFY(!f->player().movieOpen());
    QCOMPARE(f.ui().FilePlaying->text(), QStringLiteral("first clip.mov"));
    // Before open complete, Play does nothing and the tick shows nothing.
    f->PlayBtnClick();
    QCOMPARE(f.movie->callCount(QStringLiteral("Run")), 0);
    // A tick that wrote the display would replace this marker, so finding it afterwards proves
    // that the label was left alone.
    f.ui().NowPlayLabel->setText(QStringLiteral("untouched"));
    f->Timer1Timer();
    QCOMPARE(f.ui().NowPlayLabel->text(), QStringLiteral("untouched"));

    // Clearing the log first makes the list below exact: open complete makes one call on the
    // control, Pause, and nothing else. The Run count after it also starts from zero.
    f.movie->clearLog();
    QVERIFY(f.movie->finishOpen());
    QVERIFY(f->player().movieOpen());
    QCOMPARE(f.movie->calls, QStringList{QStringLiteral("Pause")});
    QCOMPARE(f.dialog()->FileName(), QString());
    f->PlayBtnClick();
    QCOMPARE(f.movie->callCount(QStringLiteral("Run")), 1);
}

void TstOpening::cdaFileOpensTheDiscTwice() {
    FormFixture f;
    f.drivers->setScript(MciDriverFactory::CDAudio, FakeMciDriver::Script::cd({200, 185}));
    OpenThroughDialog(f, QStringLiteral("Track02.CDA"));
    // Two devices are created for one file: recognising .CDA chooses the disc, which opens it at
    // once, and the open routine then opens it again.
    QCOMPARE(f.drivers->created(), 2);
    QCOMPARE(f.drivers->kinds().last(), MciDriverFactory::CDAudio);
    QCOMPARE(f.player->Mode(), mpPlaying);
    QCOMPARE(f->player().extension(), QStringLiteral(".CDA"));
    QVERIFY(f.ui().CDAudio1->isChecked());
}

void TstOpening::otherRouteFallsBack_data() {
    // 0 fails inside the open, 1 fails when finishOpen is called, and 2 opens well and raises an
    // error afterwards.
    QTest::addColumn<int>("order");
    QTest::addColumn<int>("devicesOpened");
    QTest::addColumn<bool>("deviceHoldsFile");
    // The error comes while the file name is being set: the nested fallback
    // opens the device, and the outer routine opens it once more.
    QTest::newRow("error inside the open") << 0 << 2 << true;
    // The error comes later, from the event loop.
    QTest::newRow("error after the open") << 1 << 1 << true;
    // Open complete came first and emptied the dialog's name: the fallback
    // switches the device on but has nothing to open.
    QTest::newRow("error after open complete") << 2 << 0 << false;
}

void TstOpening::otherRouteFallsBack() {
    QFETCH(int, order);
    QFETCH(int, devicesOpened);
    QFETCH(bool, deviceHoldsFile);

    FormFixture f;
    // The length 20000 is in milliseconds; the Time label shows it as 20.00 seconds.
    f.drivers->setScript(FakeMciDriver::Script::file(20000));
    // The two settings together give the three orders: Nested with a failure, Manual with a
    // failure and Manual with success. They must be in place before the open.
    f.movie->openTiming = order == 0 ? FakeMovie::Timing::Nested : FakeMovie::Timing::Manual;
    f.movie->openFails = order != 2;
    OpenThroughDialog(f, QStringLiteral("clip.ogg"));
    if (order == 1)
        QVERIFY(f.movie->finishOpen());
    if (order == 2) {
        QVERIFY(f.movie->finishOpen());
        QVERIFY(f->player().movieOpen());
        f.movie->raiseError(-1, QStringLiteral("decoding failed"));
    }

    QVERIFY(f.errors.isEmpty());
    QCOMPARE(f.terminations, 0);
    // The device is reported as loaded in all three orders, even after open complete, when it is
    // switched on without a file.
    QCOMPARE(f->player().loaded(), Player::Loaded::Device);
    QVERIFY(!f.movie->Enabled());
    QVERIFY(f.player->Enabled());
    QCOMPARE(f.drivers->created(), devicesOpened);
    QCOMPARE(f.player->IsOpen(), deviceHoldsFile);
    if (deviceHoldsFile) {
        QCOMPARE(f.player->FileName(), MediaFile(QStringLiteral("clip.ogg")));
        QCOMPARE(CommandStates(f.ui()),
                 QStringLiteral("transport 1 cue 1 shuffle 0 capture 0 edit 0 fs 0 size 0"));
        // The device display ran: the file label and the lengths.
        QCOMPARE(f.ui().Time->text(), QStringLiteral("Seconds: 20.00 "));
    }

    // Play drives the device; the next Open clears the fallback.
    if (deviceHoldsFile) {
        f->PlayBtnClick();
        QCOMPARE(f.player->Mode(), mpPlaying);
    }
    // The control goes back to a normal open for the second file, to show that the fallback does
    // not outlast its file and that the movie control is tried first again.
    f.movie->openFails = false;
    f.movie->openTiming = FakeMovie::Timing::Nested;
    OpenThroughDialog(f, QStringLiteral("next.ogg"));
    QCOMPARE(f->player().loaded(), Player::Loaded::Movie);
    QVERIFY(f.errors.isEmpty());
    QVERIFY(f.movie->Enabled());
    QVERIFY(!f.player->Enabled());
}

// Neither engine can play the file. The movie control's failure starts the fallback and is not
// reported itself, so the first message is the one for the device.
void TstOpening::otherRouteBothEnginesFail() {
    FormFixture f;
    f.drivers->setScript(FakeMciDriver::Script::failing(QStringLiteral("unplayable")));
    f.movie->openFails = true;
    OpenThroughDialog(f, QStringLiteral("data.bin"));
    // The nested fallback and the outer routine each report the device.
    QVERIFY(!f.errors.isEmpty());
    QCOMPARE(f.errors.first(), Message(MciMessage, QStringLiteral(".bin")));
    // The number of reports is left open; what must hold is one end of the program for each
    // report.
    QCOMPARE(f.terminations, f.errors.size());
}

void TstOpening::deviceOpenEndsLater_data() {
    QTest::addColumn<bool>("opens");
    QTest::addColumn<bool>("playFirst"); // Play while the device still opens
    QTest::newRow("opens") << true << false;
    QTest::newRow("opens, played at once") << true << true;
    QTest::newRow("fails") << false << false;
    QTest::newRow("fails, played at once") << false << true;
}

// The device's generic driver tells what the file holds after its open has
// returned: the display shows it then, a Play given meanwhile plays it, and a
// failure is reported as an open that fails at once: the same box, and the
// program ends.
void TstOpening::deviceOpenEndsLater() {
    QFETCH(bool, opens);
    QFETCH(bool, playFirst);
    FormFixture f;
    // Both callbacks write to one list, so comparing it checks the order too: the box must come
    // before the end.
    QStringList order;
    f.setErrorBox([&](const QString& message) { order << QStringLiteral("box:") + message; });
    f.setTerminate([&] { order << QStringLiteral("end"); });
    FakeMciDriver::Script script = FakeMciDriver::Script::file(20000);
    // With opensLater the device's open returns before its outcome is known; finishOpen or
    // failOpen delivers the outcome afterwards.
    script.opensLater = true;
    f.drivers->setScript(script);
    // A late failure of the movie control starts the fallback once, from the finishOpen call, so a
    // single device is opened and last() is that device.
    f.movie->openTiming = FakeMovie::Timing::Manual;
    f.movie->openFails = true;
    OpenThroughDialog(f, QStringLiteral("clip.ogg"));
    QVERIFY(f.movie->finishOpen());
    QCOMPARE(f->player().loaded(), Player::Loaded::Device);
    // Open but not ready is a valid state: IsOpen is already true while Mode is mpNotReady.
    QVERIFY(f.player->IsOpen());
    QCOMPARE(f.player->Mode(), mpNotReady);
    // An early Play raises no error. It takes effect after finishOpen, as the last two checks
    // show.
    if (playFirst)
        f->PlayBtnClick();
    QCOMPARE(order, QStringList{});

    if (!opens) {
        f.drivers->last()->failOpen(QStringLiteral("not a media file"));
        QCOMPARE(order, (QStringList{QStringLiteral("box:") + Message(MciMessage, ".ogg"),
                                     QStringLiteral("end")}));
        QVERIFY(f->player().ending());
        QVERIFY(!f.player->IsOpen());
        return;
    }
    f.drivers->last()->finishOpen();
    QCOMPARE(order, QStringList{});
    QCOMPARE(f.ui().Time->text(), QStringLiteral("Seconds: 20.00 "));
    QCOMPARE(f.ui().NowPlayLabel->text(),
             playFirst ? QStringLiteral("Now Playing: ") : QStringLiteral("Now Stopped: "));
    QCOMPARE(f.player->Mode(), playFirst ? mpPlaying : mpStopped);
}

void TstOpening::errorMessages_data() {
    // Colons separate the action, the file and the description. "movie:clip.avi:unrecognized file
    // format" splits into three parts; "movie:tone.wav:" keeps an empty third part and "menu
    // movie::loading failed" an empty second one.
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("expected");

    QTest::newRow("movie control, video")
        << "movie:clip.avi:unrecognized file format"
        << Message(MovieMessage, ".avi", "unrecognized file format");
    QTest::newRow("movie control, empty description")
        << "movie:tone.wav:" << Message(MovieMessage, ".wav", "");
    QTest::newRow("movie control, no file chosen yet")
        << "menu movie::loading failed" << Message(MovieMessage, "", "loading failed");
    QTest::newRow("device, disc before any file") << "disc" << Message(MciMessage, "");
    // Choosing the disc from the menu leaves the extension of the last file in place, so the
    // message names .mid although it is the disc that failed.
    QTest::newRow("device, disc after a MIDI file")
        << "midi then disc" << Message(MciMessage, ".mid");
    QTest::newRow("device, MIDI file") << "bad midi" << Message(MciMessage, ".mid");
}

void TstOpening::errorMessages() {
    QFETCH(QString, setup);
    QFETCH(QString, expected);

    FormFixture f;
    QStringList order;
    f.setErrorBox([&](const QString& message) { order << QStringLiteral("box:") + message; });
    f.setTerminate([&] { order << QStringLiteral("end"); });
    const QStringList parts = setup.split(QLatin1Char(':'));
    // The text before the first colon picks the branch. Only the two movie setups have further
    // parts to index; the other three contain no colon and split into one part.
    if (parts[0] == QLatin1String("movie")) {
        f.movie->openFails = true;
        f.movie->errorDescription = parts[2];
        OpenThroughDialog(f, parts[1]);
    } else if (parts[0] == QLatin1String("menu movie")) {
        f->VideoAVI1Click();
        f.movie->raiseError(-1, parts[2]);
    } else if (parts[0] == QLatin1String("disc")) {
        f.drivers->setScript(MciDriverFactory::CDAudio,
                             FakeMciDriver::Script::failing(QStringLiteral("no disc")));
        f.ui().CDAudio1->trigger();
    } else if (parts[0] == QLatin1String("midi then disc")) {
        OpenMidi(f);
        // The script is set after the MIDI file has opened, and for the CD kind alone, so that the
        // first open succeeds.
        f.drivers->setScript(MciDriverFactory::CDAudio,
                             FakeMciDriver::Script::failing(QStringLiteral("no disc")));
        f.ui().CDAudio1->trigger();
    } else if (parts[0] == QLatin1String("bad midi")) {
        f.drivers->setScript(MciDriverFactory::Sequencer,
                             FakeMciDriver::Script::failing(QStringLiteral("not a MIDI file")));
        OpenThroughDialog(f, QStringLiteral("song.mid"));
    }
    // One comparison covers number, text and order: exactly one box, then exactly one end.
    QCOMPARE(order, (QStringList{QStringLiteral("box:") + expected, QStringLiteral("end")}));
}

// On the video route an error after a good open is fatal. The Other route, given the same event,
// falls back to the device instead.
void TstOpening::movieErrorDuringPlaybackEndsTheProgram() {
    FormFixture f;
    OpenThroughDialog(f, QStringLiteral("clip.mpg"));
    f->PlayBtnClick();
    f.movie->raiseError(-1, QStringLiteral("read error"));
    QCOMPARE(f.errors, QStringList{Message(MovieMessage, ".mpg", "read error")});
    QCOMPARE(f.terminations, 1);
}

QTEST_MAIN(TstOpening)
#include "tst_opening.moc"
