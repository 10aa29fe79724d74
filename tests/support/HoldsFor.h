#pragma once

#include <QTest>

// The one kind of fixed wait the tests keep: the proof that something does
// NOT happen (a paused position that must not move, a signal that must not
// come). True when `holds` stays true while the event loop runs for `ms`;
// false as soon as it fails, so a fault ends the wait at once. Anything that
// is expected to happen is waited for by its event instead.
template <typename Predicate> bool HoldsFor(int ms, Predicate holds) {
    return !QTest::qWaitFor([&] { return !holds(); }, ms);
}
