/*
 * Imitates an MCI device with plain members, and moves the position only when a FakeClock reports
 * time passed. The factory gives each driver it creates a copy of a script and connects it to the
 * factory's one clock; tick() then turns milliseconds into the script's units and calls reachEnd()
 * at the script's length. open() and play() log themselves before they can throw, so a refused
 * command still shows in calls().
 */
#include "fakes/FakeMciDriver.h"

#include "platform/VistrelError.h"

FakeMciDriver::Script FakeMciDriver::Script::cd(const QVector<int>& trackSeconds) {
    Script s;
    s.unitsPerSecond = 75;
    s.length = 0;
    // The running length is the start of the next track: {200, 185} gives (0, 15000) and (15000,
    // 13875), and a length of 28875.
    for (int seconds : trackSeconds) {
        s.tracks.append(MciDriver::Track{s.length, qint64(seconds) * 75});
        s.length += qint64(seconds) * 75;
    }
    return s;
}

FakeMciDriver::Script FakeMciDriver::Script::file(qint64 lengthMs, bool video) {
    Script s;
    s.length = lengthMs;
    s.hasVideo = video;
    return s;
}

FakeMciDriver::Script FakeMciDriver::Script::failing(const QString& openError) {
    Script s;
    s.openError = openError;
    return s;
}

FakeMciDriver::FakeMciDriver(MciDriverFactory::Kind kind, const Script& script, FakeClock* clock)
    : m_kind(kind), m_script(script), m_clock(clock) {
    if (clock)
        connect(clock, &FakeClock::advanced, this, &FakeMciDriver::tick);
}

void FakeMciDriver::open(const QString& fileName) {
    m_calls << QStringLiteral("open:") + fileName;
    if (!m_script.openError.isEmpty())
        throw EMCIDeviceError(m_script.openError);
    m_fileName = fileName;
    m_open = true;
    m_opening = m_script.opensLater;
    m_position = 0;
}

void FakeMciDriver::finishOpen() {
    m_opening = false;
    emit opened();
}

void FakeMciDriver::failOpen(const QString& reason) {
    m_opening = false;
    m_open = false;
    emit openFailed(reason);
}

void FakeMciDriver::close() {
    m_calls << QStringLiteral("close");
    m_open = false;
    m_opening = false;
    m_playing = false;
}

QVector<MciDriver::Track> FakeMciDriver::tracks() const {
    ++m_reads;
    if (m_script.tracks.isEmpty())
        return MciDriver::tracks();
    return m_script.tracks;
}

void FakeMciDriver::seek(qint64 pos) {
    m_calls << QStringLiteral("seek:%1").arg(pos);
    m_playing = false;
    m_position = pos;
    m_carryMs = 0;
}

void FakeMciDriver::play() {
    m_calls << QStringLiteral("play");
    if (m_script.refusePlay)
        throw EMCIDeviceError(QStringLiteral("The device refused to play."));
    m_playing = true;
}

void FakeMciDriver::pause() {
    m_calls << QStringLiteral("pause");
    m_playing = false;
}

void FakeMciDriver::fail(const QString& reason) {
    m_playing = false;
    emit failed(reason);
}

void FakeMciDriver::reachEnd() {
    // The state is settled before the signal, so a slot that seeks or plays again is not
    // overwritten afterwards.
    m_position = m_script.length;
    m_playing = false;
    emit endOfMedia();
}

void FakeMciDriver::tick(qint64 ms) {
    if (!m_playing)
        return;
    // The carry keeps fractions of a unit between ticks. At 75 units a second, 10 ms gives 750, so
    // no unit yet; the next 10 ms gives 1500, which is one unit with 500 carried on.
    m_carryMs += ms * m_script.unitsPerSecond;
    m_position += m_carryMs / 1000;
    m_carryMs %= 1000;
    if (m_position >= m_script.length)
        reachEnd();
}

FakeMciDriverFactory::FakeMciDriverFactory() : m_clock(std::make_unique<FakeClock>()) {}

FakeMciDriverFactory::~FakeMciDriverFactory() = default;

void FakeMciDriverFactory::setScript(Kind kind, const FakeMciDriver::Script& script) {
    for (auto& entry : m_scripts)
        if (entry.first == kind) {
            entry.second = script;
            return;
        }
    m_scripts.append({kind, script});
}

void FakeMciDriverFactory::setUnavailable(Kind kind, bool unavailable) {
    // Removing first keeps the list free of duplicates and makes the call with false bring the
    // kind back.
    m_unavailable.removeAll(kind);
    if (unavailable)
        m_unavailable.append(kind);
}

std::unique_ptr<MciDriver> FakeMciDriverFactory::create(Kind kind) {
    // Noted before the availability check, so kinds() and created() count refused requests too.
    m_kinds.append(kind);
    if (m_unavailable.contains(kind))
        return nullptr;
    FakeMciDriver::Script script = m_default;
    for (const auto& entry : m_scripts)
        if (entry.first == kind)
            script = entry.second;
    auto driver = std::make_unique<FakeMciDriver>(kind, script, m_clock.get());
    // The caller owns the driver; the QPointer kept here turns null when it is deleted.
    m_made.append(driver.get());
    return driver;
}
