#pragma once

#include <QMetaObject>
#include <QObject>

#include <atomic>

// For libmpv's callbacks, which come on libmpv's own threads: queues one call
// of `method` on `receiver`'s thread unless one is queued already. The method
// clears `queued` first thing, so nothing that arrives meanwhile is missed.
// Touches nothing else, and never a widget.
template <typename Receiver>
void queueOnce(std::atomic<bool>& queued, Receiver* receiver, void (Receiver::*method)()) {
    if (!queued.exchange(true))
        QMetaObject::invokeMethod(receiver, method, Qt::QueuedConnection);
}
