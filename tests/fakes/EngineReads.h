#pragma once

#include "fakes/FakeMciDriver.h"
#include "fakes/FakeMovie.h"

#include <utility>

// How often the fake engines have been read so far: the movie control's
// getters and the last MCI driver's.
inline int EngineReads(const FakeMovie& movie, const FakeMciDriverFactory& drivers) {
    int reads = drivers.last() ? drivers.last()->reads() : 0;
    for (int n : std::as_const(movie.reads))
        reads += n;
    return reads;
}
