#pragma once

#include <QString>
#include <atomic>
#include <cdio/cdio.h>
#include <condition_variable>
#include <mutex>
#include <thread>

// libcdio reports why an image or a drive failed only through its log: the
// last warning of each thread is kept for the error text, and libcdio never
// writes to the terminal.
namespace CdioLog {
void install();
// Forgets the last warning of this thread.
void clear();
// The last warning of this thread; empty when there was none.
QString last();
} // namespace CdioLog

// A CD drive (/dev/sr0) opened through libcdio.
namespace CdDrive {
bool isBlockDevice(const QString& path);
// Opens the drive and waits, for as long as a drive needs, for a disc just
// put in to spin up. Throws EMCIDeviceError: busy or not a drive, tray open,
// no disc, a disc that does not get ready.
CdIo_t* open(const QString& source);
} // namespace CdDrive

// Watches a drive's tray on a thread of its own, so that trayOpen() never
// waits. The watcher and the disc's reader share the handle: one command at
// a time reaches the drive, under `ioMutex`.
class TrayWatch {
public:
    TrayWatch(CdIo_t* cdio, std::mutex& ioMutex);
    ~TrayWatch();
    TrayWatch(const TrayWatch&) = delete;
    TrayWatch& operator=(const TrayWatch&) = delete;

    // The tray is open, or it was opened and no readable disc has come back
    // since, as last seen.
    bool trayOpen() const { return m_trayOpen; }
    // Looks now, on the calling thread.
    void lookNow() { m_trayOpen = poll(); }

private:
    bool poll();
    void run();

    CdIo_t* m_cdio;
    std::mutex& m_ioMutex;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_quit = false;
    std::atomic<bool> m_trayOpen{false};
    std::thread m_thread;
};
