#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <utility>

// The one way work reaches the UI thread from the engines' threads (and from
// the UI thread itself, when something must happen from the event loop).
//
// A UiPost belongs to an object living on the UI thread, its owner, and counts
// generations. Work is posted bound to a generation and runs on the owner's
// thread only if the owner still exists and no newer generation began
// (renew()) in between: a stop, a new file or a new stream makes everything
// posted for the old one stale, and it is dropped on arrival.
//
// once() is for callbacks that only say "something changed" (libmpv's wakeup
// and frame callbacks): it queues one call however often it is called until
// that call runs.
class UiPost {
public:
    explicit UiPost(QObject* owner) : m_owner(owner) {}
    UiPost(const UiPost&) = delete;
    UiPost& operator=(const UiPost&) = delete;

    // UI thread: everything posted so far, and every poster handed out so
    // far, goes stale.
    void renew() { ++m_generation; }

    // A callable another thread may keep and call with any fn(): each call
    // queues fn for the UI thread, bound to the generation current when the
    // poster was made.
    class Poster {
    public:
        template <typename Fn> void operator()(Fn fn) const {
            if (!m_owner)
                return;
            queue(m_owner.data(),
                  [post = m_post, generation = m_generation, fn = std::move(fn)]() mutable {
                      if (generation == post->m_generation)
                          fn();
                  });
        }

    private:
        friend class UiPost;
        Poster(QObject* owner, const UiPost* post, quint64 generation)
            : m_owner(owner), m_post(post), m_generation(generation) {}
        QPointer<QObject> m_owner;
        const UiPost* m_post;
        quint64 m_generation;
    };

    // UI thread: a poster for the generation now current.
    Poster poster() const { return Poster(m_owner, this, m_generation); }

    // UI thread: runs fn from the event loop, unless renew() comes first.
    template <typename Fn> void later(Fn fn) const { poster()(std::move(fn)); }

    // Any thread: queues fn on owner's thread unless a call queued through
    // `queued` waits already. `queued` is cleared just before fn runs, so
    // nothing that comes meanwhile is missed. Touches nothing else.
    template <typename Fn> static void once(std::atomic<bool>& queued, QObject* owner, Fn fn) {
        if (queued.exchange(true))
            return;
        queue(owner, [&queued, fn = std::move(fn)]() mutable {
            queued = false;
            fn();
        });
    }

    // Any thread: queues fn on owner's thread, to run from its event loop;
    // dropped if owner is gone by then. The plain form of the calls above,
    // for work that belongs to no generation.
    template <typename Fn> static void queue(QObject* owner, Fn fn) {
        QMetaObject::invokeMethod(owner, std::move(fn), Qt::QueuedConnection);
    }

private:
    QObject* m_owner;
    quint64 m_generation = 0;
};
