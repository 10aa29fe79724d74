#include "platform/mci/CdDrive.h"

#include "platform/VistrelError.h"
#include "platform/mci/MciLog.h"

#include <cdio/logging.h>
#include <cdio/mmc.h>
#include <cdio/mmc_ll_cmds.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>

namespace {

// The last warning of this thread, for the error text. Process-wide on
// purpose, and only here: libcdio has one log handler for the whole process,
// a plain C function that gets no pointer of ours. Per thread, because a
// warning belongs to the call that caused it, and discs are read and drives
// watched on threads of their own. Only CdioLog's functions touch it.
thread_local QString t_cdioMessage;

void cdioLog(cdio_log_level_t level, const char* message) {
    if (level >= CDIO_LOG_WARN && message)
        t_cdioMessage = QString::fromLocal8Bit(message).trimmed();
}

} // namespace

void CdioLog::install() {
    static std::once_flag once;
    std::call_once(once, [] { cdio_log_set_handler(&cdioLog); });
}

void CdioLog::clear() {
    t_cdioMessage.clear();
}

QString CdioLog::last() {
    return t_cdioMessage;
}

namespace {

// The sense code of the drive's last command: 0x3A no medium, 0x04 not ready.
int lastSenseCode(const CdIo_t* cdio) {
    cdio_mmc_request_sense_t* sense = nullptr;
    int code = -1;
    if (mmc_last_cmd_sense(cdio, &sense) > 0 && sense)
        code = sense->asc;
    std::free(sense);
    return code;
}

constexpr int SenseNoMedium = 0x3A;
// How long a disc just put in may take to spin up before the open gives up.
constexpr qint64 SpinUpMs = 8000;
constexpr int SenseNotReady = 0x04;

} // namespace

bool CdDrive::isBlockDevice(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISBLK(st.st_mode);
}

CdIo_t* CdDrive::open(const QString& source) {
    const QByteArray dev = QFile::encodeName(source);
    CdIo_t* cdio = cdio_open(dev.constData(), DRIVER_DEVICE);
    if (!cdio) {
        const QString logged = CdioLog::last();
        const QString why =
            logged.isEmpty()
                ? QCoreApplication::translate("CdDrive", "it is busy or not a CD drive")
                : logged;
        throw EMCIDeviceError(
            QCoreApplication::translate("CdDrive", "The CD drive \"%1\" cannot be opened: %2.")
                .arg(source, why));
    }
    // The handle goes with an exception.
    std::unique_ptr<CdIo_t, void (*)(CdIo_t*)> owned(cdio, &cdio_destroy);
    if (mmc_get_tray_status(cdio) == 1)
        throw EMCIDeviceError(
            QCoreApplication::translate("CdDrive", "The tray of the CD drive \"%1\" is open.")
                .arg(source));
    // A disc just put in takes a few seconds to spin up; wait for it, but
    // not for longer than a drive needs. Each question to the drive has its
    // own time limit, shorter than what is left.
    const QDeadlineTimer deadline(SpinUpMs);
    for (;;) {
        const int timeout = int(std::clamp<qint64>(deadline.remainingTime(), 100, 1000));
        if (mmc_test_unit_ready(cdio, timeout) == DRIVER_OP_SUCCESS)
            break;
        const int sense = lastSenseCode(cdio);
        if (sense == SenseNoMedium)
            throw EMCIDeviceError(
                QCoreApplication::translate("CdDrive", "There is no disc in the CD drive \"%1\".")
                    .arg(source));
        if (sense != SenseNotReady)
            break;
        if (deadline.hasExpired()) {
            qCWarning(lcMci) << "The drive" << source << "was not ready after" << SpinUpMs << "ms";
            throw EMCIDeviceError(QCoreApplication::translate(
                                      "CdDrive", "The disc in the CD drive \"%1\" is not ready.")
                                      .arg(source));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    return owned.release();
}

TrayWatch::TrayWatch(CdIo_t* cdio, std::mutex& ioMutex)
    : m_cdio(cdio), m_ioMutex(ioMutex), m_thread([this] { run(); }) {}

TrayWatch::~TrayWatch() {
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

// A tray that is open, or a drive without a medium, counts as open.
bool TrayWatch::poll() {
    std::lock_guard lock(m_ioMutex);
    if (mmc_get_tray_status(m_cdio) == 1)
        return true;
    if (mmc_test_unit_ready(m_cdio, 1000) == DRIVER_OP_SUCCESS)
        return false;
    return lastSenseCode(m_cdio) == SenseNoMedium;
}

void TrayWatch::run() {
    std::unique_lock lock(m_mutex);
    while (!m_quit) {
        lock.unlock();
        m_trayOpen = poll();
        lock.lock();
        m_wake.wait_for(lock, std::chrono::milliseconds(500), [this] { return m_quit; });
    }
}
