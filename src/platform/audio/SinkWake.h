#pragma once

// Playing starts at once on an idle sound server.
//
// A PulseAudio sink that nothing plays on may sleep in long blocks (a null
// sink works in blocks of two seconds): a stream that starts then is not
// heard, and its clock does not move, until the sink's block is over. A sink
// that was suspended starts afresh when a stream plays. So, when playing
// starts, the default sink, if nothing but this program plays on it, is
// suspended and resumed at once: it then serves the new stream from the
// start. A sink another program plays on, or one already suspended (it starts
// afresh anyway), is left alone.
//
// Runs on a thread of its own; every wait on the server is bounded, and a
// server that cannot be reached is simply not woken.
void WakeIdleSoundSink();
