#pragma once

// The media kind chosen, by the Media menu or the file's extension: which open
// routine serves the media and which engine it is meant for.
enum MediaRoute { mrNone, mrMovie, mrCD, mrWavAudio, mrAudio, mrOther };

// The kinds the movie control can serve. The Other kind counts only while the
// movie control is its engine.
inline bool MovieControlRoute(MediaRoute route) {
    return route == mrMovie || route == mrWavAudio || route == mrOther;
}
