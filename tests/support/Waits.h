#pragma once

// How long a test waits for something it expects to happen: an engine's
// answer, a frame on the screen, a window, a sound server, a program or a
// call on the bus. The suite runs with AddressSanitizer on a machine whose
// cores are all busy with other work, where any of these can take ten times
// as long as on a quiet machine; a wait ends at its event, so a long bound
// costs a passing test nothing. Only a failing test waits this long.
//
// A wait for something that must NOT happen is HoldsFor (support/HoldsFor.h),
// with a window of its own. How soon a thing happens is measured in bench/,
// not here: a test asserts such a latency only against a mark the machine's
// load cannot move (the sound server's own clock, the program's own
// deadlines, an order of events).
constexpr int EventWaitMs = 30000;
