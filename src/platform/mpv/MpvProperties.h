#pragma once

// The names of the mpv options, properties, commands and values the movie
// control and the generic driver use, in one place so that a misspelt name is a compile error
// instead of a silently ignored request.
namespace MpvName {

// Options set before the player starts.
inline constexpr char Vo[] = "vo";
inline constexpr char Ao[] = "ao";
inline constexpr char KeepOpen[] = "keep-open";
inline constexpr char KeepOpenPause[] = "keep-open-pause";
inline constexpr char Idle[] = "idle";
inline constexpr char Config[] = "config";
inline constexpr char LoadScripts[] = "load-scripts";
inline constexpr char LoadStatsOverlay[] = "load-stats-overlay";
inline constexpr char LoadOsdConsole[] = "load-osd-console";
inline constexpr char LoadAutoProfiles[] = "load-auto-profiles";
inline constexpr char Ytdl[] = "ytdl";
inline constexpr char InputDefaultBindings[] = "input-default-bindings";
inline constexpr char InputVoKeyboard[] = "input-vo-keyboard";
inline constexpr char Osc[] = "osc";
inline constexpr char OsdLevel[] = "osd-level";
inline constexpr char Terminal[] = "terminal";
inline constexpr char AudioDisplay[] = "audio-display";
inline constexpr char SubAuto[] = "sub-auto";
inline constexpr char VideoTimingOffset[] = "video-timing-offset";
inline constexpr char AudioPitchCorrection[] = "audio-pitch-correction";
inline constexpr char HrSeek[] = "hr-seek";
inline constexpr char HrSeekDemuxerOffset[] = "hr-seek-demuxer-offset";
inline constexpr char AudioClientName[] = "audio-client-name";
inline constexpr char Hwdec[] = "hwdec";
inline constexpr char GpuHwdecInterop[] = "gpu-hwdec-interop";
inline constexpr char LoadUnsafePlaylists[] = "load-unsafe-playlists";
inline constexpr char AccessReferences[] = "access-references";
inline constexpr char DemuxerLavfOptions[] = "demuxer-lavf-o";
// The generic driver's own window.
inline constexpr char ForceWindow[] = "force-window";
inline constexpr char GpuApi[] = "gpu-api";
inline constexpr char GpuContext[] = "gpu-context";
inline constexpr char GpuSw[] = "gpu-sw";
inline constexpr char Title[] = "title";

// Values of those options.
inline constexpr char VoLibmpv[] = "libmpv";
// The generic driver's video outputs, best first; the null output keeps the
// audio playing with no display at all.
inline constexpr char VoWindowChain[] = "gpu,xv,x11,null";
inline constexpr char GpuApiOpenGl[] = "opengl";
inline constexpr char GpuContextChain[] = "wayland,x11egl,x11";
// Pulse first, ALSA next, and the null output last: without it a machine with
// no sound device cannot even open an audio-only file.
inline constexpr char AoChain[] = "pulse,alsa,null";
// The protocols the demuxer (libavformat) may open: local files only. The
// player hands it the file itself, so nothing it plays needs more; formats
// that name network streams (a session description opens RTP over UDP) fail
// instead of listening on the network.
inline constexpr char LavfLocalFilesOnly[] = "protocol_whitelist=file";
inline constexpr char Yes[] = "yes";
inline constexpr char No[] = "no";
inline constexpr char Zero[] = "0";
// The name the sound server shows for the player's stream.
inline constexpr char ClientName[] = "Vistrel";

// Properties observed or written while a file is open.
inline constexpr char Pause[] = "pause";
inline constexpr char TimePos[] = "time-pos";
inline constexpr char Duration[] = "duration";
inline constexpr char EofReached[] = "eof-reached";
inline constexpr char VideoDisplayWidth[] = "video-params/dw";
inline constexpr char VideoDisplayHeight[] = "video-params/dh";
// The size the video is shown at (after its filters), and how the software
// view's drawing thread has libmpv draw only a part of the picture.
inline constexpr char DisplayWidth[] = "dwidth";
inline constexpr char DisplayHeight[] = "dheight";
inline constexpr char VideoUnscaled[] = "video-unscaled";
inline constexpr char VideoZoom[] = "video-zoom";
inline constexpr char VideoPanX[] = "video-pan-x";
inline constexpr char VideoPanY[] = "video-pan-y";
inline constexpr char VideoAlignX[] = "video-align-x";
inline constexpr char VideoAlignY[] = "video-align-y";
// The size the decoder gives the video's frames, before any scaling.
inline constexpr char VideoWidth[] = "width";
inline constexpr char VideoHeight[] = "height";
// How the software renderer converts the frames to the screen's pixels: with
// the zimg library (a picture scaled well), or with FFmpeg's own converter,
// whose fast mode turns a frame of the screen's size into pixels in one pass.
inline constexpr char SwsAllowZimg[] = "sws-allow-zimg";
inline constexpr char SwsFast[] = "sws-fast";
inline constexpr char ContainerFps[] = "container-fps";
inline constexpr char EstimatedVfFps[] = "estimated-vf-fps";
inline constexpr char Vid[] = "vid";
inline constexpr char Speed[] = "speed";
inline constexpr char FrameDropCount[] = "frame-drop-count";
inline constexpr char DecoderFrameDropCount[] = "decoder-frame-drop-count";
inline constexpr char FileFormat[] = "file-format";
// The audio output in use: "null" once the player fell back to silence.
inline constexpr char CurrentAo[] = "current-ao";
inline constexpr char AoNull[] = "null";
// The current video track's id (empty without one), and whether it is a
// picture attached to an audio file.
inline constexpr char CurrentVideoId[] = "current-tracks/video/id";
inline constexpr char CurrentVideoAlbumArt[] = "current-tracks/video/albumart";

// libavformat's name for MPEG program streams (MPEG-1 and MPEG-2 .mpg).
inline constexpr char FormatMpegPs[] = "mpeg";
// How far before an exact seek target the demuxer seeks in an MPEG program
// stream, in seconds: its index is coarse, and without the offset exact seeks
// land several frames after the target.
inline constexpr double MpegPsSeekOffset = 1.0;

// Commands.
inline constexpr char LoadFile[] = "loadfile";
inline constexpr char Stop[] = "stop";
// Sets a property to a value given as text.
inline constexpr char Set[] = "set";
// Opens the audio output again, trying the list from its start.
inline constexpr char AoReload[] = "ao-reload";
inline constexpr char Seek[] = "seek";
inline constexpr char SeekAbsoluteExact[] = "absolute+exact";

// Keys of the loadfile result.
inline constexpr char PlaylistEntryId[] = "playlist_entry_id";

} // namespace MpvName
