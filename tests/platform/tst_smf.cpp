// The song's state at a start point: what the sequencer sends the synthesizer
// before it plays from there, worked out from files the tests write.
#include "platform/mci/Smf.h"
#include "support/MidiWriter.h"

#include <QTest>

namespace {

// A channel event as three bytes (two for a program change or a pressure).
QByteArray Bytes(const Smf::Event& e) {
    QByteArray out(1, char(e.status));
    out += char(e.data1);
    // Masking off the low four bits drops the channel, so 0xc2 is seen as 0xc0, a program change,
    // and gets no second data byte.
    const int kind = e.status & 0xf0;
    if (kind != 0xc0 && kind != 0xd0)
        out += char(e.data2);
    return out;
}

// The bytes are joined without separators in list order, so comparing two results checks the order
// of the events as well as their values.
QByteArray ChannelEvents(const QVector<Smf::Event>& events) {
    QByteArray out;
    for (const Smf::Event& e : events)
        out += Bytes(e);
    return out;
}

// The channel is or-ed into the status byte and must be 0 to 15; a larger one would change the
// kind of message.
QByteArray Cc(int channel, int number, int value) {
    return QByteArray(1, char(0xb0 | channel)) + char(number) + char(value);
}
QByteArray Program(int channel, int program) {
    return QByteArray(1, char(0xc0 | channel)) + char(program);
}
// A bend is a 14-bit value sent low seven bits first: 9000 is 70 * 128 + 40, so the data bytes are
// 40 and then 70.
QByteArray Bend(int channel, int value) {
    return QByteArray(1, char(0xe0 | channel)) + char(value & 0x7f) + char(value >> 7);
}
QByteArray Pressure(int channel, int value) {
    return QByteArray(1, char(0xd0 | channel)) + char(value);
}
QByteArray Note(int channel, int key) {
    return QByteArray(1, char(0x90 | channel)) + char(key) + char(100);
}

// Ticks count from the start of the song, not from the event before.
struct Timed {
    qint64 tick;
    QByteArray bytes;
};

// The events are written out as a MIDI file and parsed back, so the cases go through the parser
// too. They count on events of the same tick keeping their list order.
Smf Song(const QVector<Timed>& events, qint64 end = 960) {
    MidiWriter w(0, 96);
    const int track = w.addTrack();
    for (const Timed& e : events)
        w.raw(track, e.tick, e.bytes);
    w.endAt(track, end);
    return Smf::parse(w.bytes());
}

} // namespace

class TestSmf : public QObject {
    Q_OBJECT
private slots:
    void stateKeepsTheLastOfEachSetting_data();
    void stateKeepsTheLastOfEachSetting();
    void systemExclusiveMessages();
    void stateOfABigSongCostsItsSettings();
};

void TestSmf::stateKeepsTheLastOfEachSetting_data() {
    QTest::addColumn<QVector<Timed>>("song");
    QTest::addColumn<qint64>("tick");
    QTest::addColumn<QByteArray>("state");

    // The order is that of each last value, not of first appearance: controller 7 of channel 0
    // starts ahead of controller 10 but ends after it, at tick 7.
    QTest::newRow("the last value of each controller, per channel")
        << QVector<Timed>{{0, Cc(0, 7, 10)},
                          {0, Cc(1, 7, 40)},
                          {5, Cc(0, 7, 20)},
                          {6, Cc(0, 10, 64)},
                          {7, Cc(0, 7, 30)}}
        << qint64(100) << Cc(1, 7, 40) + Cc(0, 10, 64) + Cc(0, 7, 30);
    QTest::newRow("events at the start tick count, later ones do not")
        << QVector<Timed>{{0, Cc(0, 7, 10)}, {5, Cc(0, 7, 20)}, {6, Cc(0, 7, 30)}} << qint64(5)
        << Cc(0, 7, 20);
    QTest::newRow("notes are left out")
        << QVector<Timed>{{0, Note(0, 60)}, {0, Program(0, 19)}, {1, Note(0, 62)}} << qint64(10)
        << Program(0, 19);
    QTest::newRow("programs, bends and pressures: the last of each channel")
        << QVector<Timed>{{0, Program(0, 1)},   {0, Bend(0, 100)},  {0, Pressure(0, 5)},
                          {0, Program(2, 40)},  {1, Program(0, 2)}, {2, Bend(0, 9000)},
                          {3, Pressure(0, 70)}, {4, Program(0, 3)}}
        << qint64(10) << Program(2, 40) + Bend(0, 9000) + Pressure(0, 70) + Program(0, 3);
    // A bank select acts on the next program change. Both halves, 1 and 3, are therefore sent
    // again right before program 5, and bank 2, chosen later, stays behind it.
    QTest::newRow("a program keeps the bank it was chosen from")
        << QVector<Timed>{{0, Cc(0, 0, 1)}, {0, Cc(0, 32, 3)}, {1, Program(0, 5)}, {2, Cc(0, 0, 2)}}
        << qint64(10) << Cc(0, 32, 3) + Cc(0, 0, 1) + Cc(0, 32, 3) + Program(0, 5) + Cc(0, 0, 2);
    // Controllers 6 and 38 write to whichever parameter is selected at the time, so each kept
    // entry brings its selection along. A high half also brings the last low half sent: 5 comes
    // again before 70, though it was first sent for RPN 1.
    QTest::newRow("a data entry keeps its parameter")
        << QVector<Timed>{{0, Cc(0, 101, 0)}, {0, Cc(0, 100, 0)},   {0, Cc(0, 6, 12)},
                          {1, Cc(0, 101, 0)}, {1, Cc(0, 100, 1)},   {1, Cc(0, 38, 5)},
                          {1, Cc(0, 6, 64)},  {2, Cc(0, 101, 127)}, {2, Cc(0, 100, 127)},
                          {3, Cc(0, 99, 1)},  {3, Cc(0, 98, 8)},    {3, Cc(0, 6, 70)}}
        << qint64(10)
        << Cc(0, 101, 0) + Cc(0, 100, 0) + Cc(0, 6, 12)                      // RPN 0
               + Cc(0, 101, 0) + Cc(0, 100, 1) + Cc(0, 38, 5)                // RPN 1, low half
               + Cc(0, 101, 0) + Cc(0, 100, 1) + Cc(0, 38, 5) + Cc(0, 6, 64) // and high half
               + Cc(0, 101, 127) + Cc(0, 100, 127)                           // none selected
               + Cc(0, 99, 1) + Cc(0, 98, 8)                                 // NRPN 1/8 selected
               + Cc(0, 99, 1) + Cc(0, 98, 8) + Cc(0, 38, 5) + Cc(0, 6, 70);  // and set
    // Controller 1 ends at 7, set after the reset. Sent ahead of controller 121, that 7 would be
    // cleared again.
    QTest::newRow("a reset stays after what it resets, before what follows it")
        << QVector<Timed>{{0, Cc(0, 1, 5)}, {0, Cc(0, 7, 90)}, {1, Cc(0, 121, 0)}, {2, Cc(0, 1, 7)}}
        << qint64(10) << Cc(0, 7, 90) + Cc(0, 121, 0) + Cc(0, 1, 7);
}

void TestSmf::stateKeepsTheLastOfEachSetting() {
    QFETCH(QVector<Timed>, song);
    QFETCH(qint64, tick);
    QFETCH(QByteArray, state);
    // Compared as spaced hex, so that a failure prints readable bytes.
    QCOMPARE(ChannelEvents(Song(song).stateAt(tick)).toHex(' '), state.toHex(' '));
}

// Each different message counts once, at its last place; a repeated one
// does not come twice.
void TestSmf::systemExclusiveMessages() {
    // The byte after 0xf0 is the file's length count, which includes the closing 0xf7. The sizes
    // are given outright because the volume message contains a zero byte, which would end a plain
    // C string.
    const QByteArray gmOn("\xf0\x05\x7e\x7f\x09\x01\xf7", 7);
    const QByteArray volume("\xf0\x07\x7f\x7f\x04\x01\x00\x40\xf7", 9);
    const Smf smf = Song({{0, gmOn}, {0, Cc(0, 7, 10)}, {1, volume}, {2, gmOn}, {3, Cc(0, 7, 20)}});
    const QVector<Smf::Event> state = smf.stateAt(100);
    QCOMPARE(state.size(), 3);
    QCOMPARE(state[0].status, quint8(0xf0));
    // An event holds an offset and a length into the song's shared data, which leaves out the
    // 0xf0, the count and the 0xf7: six of the nine bytes here.
    QCOMPARE(smf.sysexData().mid(state[0].sysexOffset, state[0].sysexLength),
             volume.mid(2, volume.size() - 3));
    QCOMPARE(state[1].status, quint8(0xf0));
    QCOMPARE(smf.sysexData().mid(state[1].sysexOffset, state[1].sysexLength),
             gmOn.mid(2, gmOn.size() - 3));
    QCOMPARE(Bytes(state[2]), Cc(0, 7, 20));
}

// A song whose first tick holds a million program changes on every channel:
// the state at any start point is one program a channel, and working it out
// looks at a bounded number of events however many came before.
void TestSmf::stateOfABigSongCostsItsSettings() {
    constexpr int Changes = 1'000'000;
    MidiWriter w(0, 96);
    const int track = w.addTrack();
    // The last sixteen rounds, 999,984 to 999,999, leave programs 48 to 63 on channels 0 to 15.
    for (int i = 0; i < Changes; ++i)
        w.program(track, 0, i % 16, i % 128);
    w.note(track, 0, 0, 60, 100, 96);
    w.program(track, 48, 3, 99);
    w.endAt(track, 960);
    const Smf smf = Smf::parse(w.bytes());
    QVERIFY(smf.events().size() > Changes);

    // Ticks 47 and 48 stand on either side of channel 3's later change.
    for (const qint64 tick : {qint64(0), qint64(47), qint64(48), qint64(960)}) {
        // Starts at -1, so a count that is never filled in fails the check below.
        qint64 examined = -1;
        const QVector<Smf::Event> state = smf.stateAt(tick, &examined);
        QCOMPARE(state.size(), 16);
        QByteArray expected;
        for (int i = Changes - 16; i < Changes; ++i) {
            const int channel = i % 16;
            // From tick 48 on, channel 3's program 51 gives way to 99, which moves to the end as
            // the latest change.
            if (channel != 3 || tick < 48)
                expected += Program(channel, i % 128);
        }
        if (tick >= 48)
            expected += Program(3, 99);
        QCOMPARE(ChannelEvents(state).toHex(' '), expected.toHex(' '));
        // Counting events instead of measuring time gives the same verdict on a slow machine. A
        // walk through the whole first tick would exceed the limit of 100,000 tenfold.
        QVERIFY2(examined >= 0 && examined < Changes / 10,
                 qPrintable(QStringLiteral("%1 events looked at").arg(examined)));
    }
}

QTEST_GUILESS_MAIN(TestSmf)
#include "tst_smf.moc"
