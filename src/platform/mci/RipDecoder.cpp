#include "platform/mci/RipDecoder.h"

#include "platform/mci/MciLog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace ripdecoder {

// The demuxers of audio files. Playlists, image sequences, network
// descriptions and the like are left out: they open other files or sockets.
const char AudioFormats[] = "aac,ac3,aiff,amr,ape,asf,au,caf,dsf,dts,eac3,flac,matroska,mov,"
                            "mp3,mpc,mpc8,ogg,shn,tak,truehd,mlp,tta,w64,wav,wv,xwma,voc,oma";

// A jump forward in the file's timestamps longer than this means audio
// is missing (a damaged file whose broken frames were skipped).
constexpr double MissingSeconds = 0.1;
// A move forward by less than this decodes on rather than seeking.
constexpr qint64 DecodeOnSamples = 5 * RipDecoder::Rate;

QString avError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

// FFmpeg writes to the terminal unless told otherwise: its lines go to our
// log instead. (libmpv puts its own handler in place when it starts.)
void logLine(void* avcl, int level, const char* format, va_list args) {
    if (level > AV_LOG_WARNING)
        return;
    char line[1024];
    int prefix = 1;
    av_log_format_line2(avcl, level, format, args, line, sizeof line, &prefix);
    const QString text = QString::fromUtf8(line).trimmed();
    if (level <= AV_LOG_ERROR)
        qCWarning(lcMci).noquote() << "FFmpeg:" << text;
    else
        qCDebug(lcMci).noquote() << "FFmpeg:" << text;
}

} // namespace ripdecoder

struct RipDecoder::Private {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwrContext* swr = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;
    AVRational timeBase{1, Rate};
    qint64 startPts = 0;
    qint64 length = 0;
    int sourceRate = Rate;

    // What stops an operation of FFmpeg's under way.
    const std::atomic<bool>* stop = nullptr;
    QElapsedTimer clock;
    qint64 deadlineMs = 0;

    // Samples decoded and converted, not yet read: the first one is at
    // `next`. -1: nowhere (after an error, or before the first read).
    std::vector<int16_t> pending;
    size_t pendingAt = 0; // samples of `pending` already taken
    qint64 next = -1;
    // A seek is under way to `target`: the first frame's timestamp tells
    // where the decoder stands, and what comes before the target is dropped.
    bool sync = false;
    qint64 target = 0;
    bool fromStart = false; // the seek under way went to the file's start
    // Where the next frame should begin, in samples of the file's own rate.
    qint64 sourceNext = -1;
    bool draining = false;
    bool ended = false;
    // The swr context's input, as it was made for.
    AVChannelLayout swrLayout{};
    int swrFormat = -1;
    int swrRate = 0;

    ~Private();
    static int interrupted(void* self);
    qint64 pendingCount() const { return qint64(pending.size() - pendingAt) / 2; }
    bool seek(qint64 at, bool toStart, QString* why);
    int decodeMore(QString* why);
    bool convert(QString* why);
    void resetSwr();
};

RipDecoder::Private::~Private() {
    swr_free(&swr);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    av_channel_layout_uninit(&swrLayout);
}

int RipDecoder::Private::interrupted(void* self) {
    const auto* d = static_cast<const Private*>(self);
    if (d->stop && d->stop->load())
        return 1;
    return d->deadlineMs > 0 && d->clock.elapsed() > d->deadlineMs ? 1 : 0;
}

RipDecoder::RipDecoder() : d(std::make_unique<Private>()) {}
RipDecoder::~RipDecoder() = default;

std::unique_ptr<RipDecoder> RipDecoder::open(const QByteArray& path, QString* why, int timeoutMs,
                                             const std::atomic<bool>* stop) {
    static std::once_flag logOnce;
    std::call_once(logOnce, [] { av_log_set_callback(ripdecoder::logLine); });

    std::unique_ptr<RipDecoder> decoder(new RipDecoder);
    Private* d = decoder->d.get();
    d->stop = stop;
    d->deadlineMs = timeoutMs;
    d->clock.start();
    d->format = avformat_alloc_context();
    if (!d->format) {
        *why = QStringLiteral("out of memory");
        return nullptr;
    }
    d->format->interrupt_callback = {&Private::interrupted, d};
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "format_whitelist", ripdecoder::AudioFormats, 0);
    // "file:" before the path: a name with a colon is not taken for a protocol.
    const QByteArray url = "file:" + path;
    int err = avformat_open_input(&d->format, url.constData(), nullptr, &options);
    av_dict_free(&options);
    if (err < 0) {
        // avformat_open_input frees the context when it fails.
        d->format = nullptr;
        *why = err == AVERROR_INVALIDDATA || err == AVERROR(EINVAL)
                   ? QStringLiteral("not an audio file FFmpeg reads (%1)")
                         .arg(ripdecoder::avError(err))
                   : ripdecoder::avError(err);
        return nullptr;
    }
    err = avformat_find_stream_info(d->format, nullptr);
    if (err < 0) {
        *why = QStringLiteral("its streams cannot be read (%1)").arg(ripdecoder::avError(err));
        return nullptr;
    }
    const AVCodec* codec = nullptr;
    d->stream = av_find_best_stream(d->format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (d->stream < 0 || !codec) {
        *why = d->stream == AVERROR_DECODER_NOT_FOUND ? QStringLiteral("its audio has no decoder")
                                                      : QStringLiteral("it holds no audio");
        return nullptr;
    }
    for (unsigned i = 0; i < d->format->nb_streams; ++i) {
        if (int(i) != d->stream)
            d->format->streams[i]->discard = AVDISCARD_ALL;
    }
    AVStream* st = d->format->streams[d->stream];
    d->codec = avcodec_alloc_context3(codec);
    if (!d->codec || avcodec_parameters_to_context(d->codec, st->codecpar) < 0) {
        *why = QStringLiteral("its decoder cannot be set up");
        return nullptr;
    }
    // One thread: nothing of the decoder outlives it, and frames come in order.
    d->codec->thread_count = 1;
    // A damaged frame is an error, as an unreadable sector is: lossless
    // audio has checksums to tell, and a frame that fails them is not played.
    d->codec->err_recognition |= AV_EF_CRCCHECK;
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get(codec->id);
    if (descriptor && (descriptor->props & AV_CODEC_PROP_LOSSLESS))
        d->codec->err_recognition |= AV_EF_EXPLODE;
    err = avcodec_open2(d->codec, codec, nullptr);
    if (err < 0) {
        *why = QStringLiteral("its decoder cannot be opened (%1)").arg(ripdecoder::avError(err));
        return nullptr;
    }
    d->sourceRate = d->codec->sample_rate;
    if (d->sourceRate <= 0 || d->codec->ch_layout.nb_channels <= 0) {
        *why = QStringLiteral("its audio has no sample rate or no channels");
        return nullptr;
    }
    d->timeBase = st->time_base;
    d->startPts = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
    if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
        d->length = av_rescale_q(st->duration, st->time_base, AVRational{1, Rate});
    else if (d->format->duration != AV_NOPTS_VALUE && d->format->duration > 0)
        d->length = av_rescale(d->format->duration, Rate, AV_TIME_BASE);
    // The first sample decoded is at the start time: for MP3 the encoder's
    // delay, which the stream's duration counts and the decoder skips.
    if (st->start_time != AV_NOPTS_VALUE && st->start_time > 0)
        d->length -= av_rescale_q(st->start_time, st->time_base, AVRational{1, Rate});
    if (d->length <= 0) {
        *why = QStringLiteral("its length is not known");
        return nullptr;
    }
    d->packet = av_packet_alloc();
    d->frame = av_frame_alloc();
    if (!d->packet || !d->frame) {
        *why = QStringLiteral("out of memory");
        return nullptr;
    }
    d->deadlineMs = 0;
    d->stop = nullptr;
    return decoder;
}

qint64 RipDecoder::length() const {
    return d->length;
}

QString RipDecoder::description() const {
    return QStringLiteral("%1, %2, %3 Hz, %4 channels")
        .arg(QString::fromLatin1(d->format->iformat->name),
             QString::fromLatin1(d->codec->codec->name))
        .arg(d->sourceRate)
        .arg(d->codec->ch_layout.nb_channels);
}

void RipDecoder::Private::resetSwr() {
    swr_free(&swr);
    av_channel_layout_uninit(&swrLayout);
    swrFormat = -1;
    swrRate = 0;
}

bool RipDecoder::Private::seek(qint64 at, bool toStart, QString* why) {
    pending.clear();
    pendingAt = 0;
    draining = false;
    ended = false;
    sourceNext = -1;
    resetSwr();
    const qint64 sourceAt = toStart ? 0 : av_rescale(at, sourceRate, Rate);
    const qint64 ts = startPts + av_rescale_q(sourceAt, AVRational{1, sourceRate}, timeBase);
    int err = av_seek_frame(format, stream, ts, AVSEEK_FLAG_BACKWARD);
    if (err < 0 && !toStart)
        err = av_seek_frame(format, stream, startPts, AVSEEK_FLAG_BACKWARD);
    if (err < 0)
        err = avformat_seek_file(format, stream, INT64_MIN, startPts, startPts, 0);
    if (err < 0) {
        *why = QStringLiteral("it cannot be sought (%1)").arg(ripdecoder::avError(err));
        next = -1;
        return false;
    }
    avcodec_flush_buffers(codec);
    sync = true;
    target = at;
    fromStart = toStart;
    next = -1;
    return true;
}

// Converts the frame decoded into samples at `next` on, the first frame
// after a seek placing `next` by its timestamp.
bool RipDecoder::Private::convert(QString* why) {
    const qint64 pts = frame->best_effort_timestamp;
    const qint64 sourcePos =
        pts == AV_NOPTS_VALUE ? -1
                              : av_rescale_q(pts - startPts, timeBase, AVRational{1, sourceRate});
    if (sync) {
        if (sourcePos == AV_NOPTS_VALUE || sourcePos < 0) {
            // No timestamp to go by: only the file's start is a known place.
            if (!fromStart) {
                return seek(target, true, why);
            }
            next = 0;
            sourceNext = 0;
        } else {
            next = av_rescale(sourcePos, Rate, sourceRate);
            sourceNext = sourcePos;
        }
        if (next > target && !fromStart) {
            // The seek went past the target: come from the start instead.
            return seek(target, true, why);
        }
        sync = false;
    } else if (sourcePos >= 0 && sourceNext >= 0 &&
               sourcePos - sourceNext > qint64(ripdecoder::MissingSeconds * sourceRate)) {
        *why = QStringLiteral("audio is missing from %1 s to %2 s")
                   .arg(double(sourceNext) / sourceRate, 0, 'f', 3)
                   .arg(double(sourcePos) / sourceRate, 0, 'f', 3);
        return false;
    }
    sourceNext += frame->nb_samples;

    if (!swr || swrFormat != frame->format || swrRate != frame->sample_rate ||
        av_channel_layout_compare(&swrLayout, &frame->ch_layout) != 0) {
        resetSwr();
        AVChannelLayout in{};
        if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || frame->ch_layout.nb_channels <= 0)
            av_channel_layout_default(&in, std::max(frame->ch_layout.nb_channels, 1));
        else
            av_channel_layout_copy(&in, &frame->ch_layout);
        AVChannelLayout out{};
        av_channel_layout_default(&out, 2);
        const int err =
            swr_alloc_set_opts2(&swr, &out, AV_SAMPLE_FMT_S16, Rate, &in,
                                AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&out);
        av_channel_layout_uninit(&in);
        if (err < 0 || swr_init(swr) < 0) {
            *why = QStringLiteral("its audio cannot be converted");
            resetSwr();
            return false;
        }
        av_channel_layout_copy(&swrLayout, &frame->ch_layout);
        swrFormat = frame->format;
        swrRate = frame->sample_rate;
    }
    const int room = swr_get_out_samples(swr, frame->nb_samples);
    if (room < 0) {
        *why = QStringLiteral("its audio cannot be converted");
        return false;
    }
    if (pendingAt > 0) {
        pending.erase(pending.begin(), pending.begin() + qsizetype(pendingAt));
        pendingAt = 0;
    }
    const size_t had = pending.size();
    pending.resize(had + size_t(room) * 2);
    auto* outData = reinterpret_cast<uint8_t*>(pending.data() + had);
    const int got = swr_convert(
        swr, &outData, room, const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
    if (got < 0) {
        pending.resize(had);
        *why = QStringLiteral("its audio cannot be converted");
        return false;
    }
    pending.resize(had + size_t(got) * 2);
    return true;
}

// Decodes until more samples are pending. Returns 1 when there are, 0 at the
// end of the file, -1 on an error.
int RipDecoder::Private::decodeMore(QString* why) {
    while (!ended) {
        int err = avcodec_receive_frame(codec, frame);
        if (err == 0) {
            const bool ok = convert(why);
            av_frame_unref(frame);
            if (!ok)
                return -1;
            if (pendingCount() > 0 && !sync)
                return 1;
            continue;
        }
        if (err == AVERROR_EOF) {
            // What the converter still holds (a resampler's last samples).
            if (swr && next >= 0) {
                const int room = swr_get_out_samples(swr, 0);
                if (room > 0) {
                    const size_t had = pending.size();
                    pending.resize(had + size_t(room) * 2);
                    auto* outData = reinterpret_cast<uint8_t*>(pending.data() + had);
                    const int got = swr_convert(swr, &outData, room, nullptr, 0);
                    pending.resize(had + size_t(std::max(got, 0)) * 2);
                }
            }
            ended = true;
            break;
        }
        if (err != AVERROR(EAGAIN)) {
            *why = QStringLiteral("its audio cannot be decoded (%1)").arg(ripdecoder::avError(err));
            return -1;
        }
        if (draining) {
            ended = true;
            break;
        }
        err = av_read_frame(format, packet);
        if (err == AVERROR_EOF) {
            draining = true;
            avcodec_send_packet(codec, nullptr);
            continue;
        }
        if (err < 0) {
            *why = err == AVERROR_EXIT
                       ? QStringLiteral("stopped")
                       : QStringLiteral("it cannot be read (%1)").arg(ripdecoder::avError(err));
            return -1;
        }
        if (packet->stream_index != stream) {
            av_packet_unref(packet);
            continue;
        }
        err = avcodec_send_packet(codec, packet);
        av_packet_unref(packet);
        if (err < 0 && err != AVERROR(EAGAIN)) {
            *why = QStringLiteral("its audio cannot be decoded (%1)").arg(ripdecoder::avError(err));
            return -1;
        }
    }
    return pendingCount() > 0 ? 1 : 0;
}

qint64 RipDecoder::read(qint64 at, int16_t* out, qint64 count, const std::atomic<bool>* stop,
                        QString* why) {
    d->stop = stop;
    const auto done = [this](qint64 result) {
        d->stop = nullptr;
        if (result < 0)
            d->next = -1;
        return result;
    };
    if (at < 0 || count <= 0)
        return done(0);
    if (d->next < 0 || at < d->next || at - d->next >= ripdecoder::DecodeOnSamples) {
        if (!d->seek(at, at == 0, why))
            return done(-1);
    } else {
        d->target = at;
    }
    qint64 produced = 0;
    while (produced < count) {
        if (stop && stop->load()) {
            *why = QStringLiteral("stopped");
            return done(-1);
        }
        // Drop what lies before the position asked for.
        if (!d->sync && d->next >= 0 && d->next < d->target) {
            const qint64 drop = std::min(d->pendingCount(), d->target - d->next);
            d->pendingAt += size_t(drop) * 2;
            d->next += drop;
        }
        const qint64 have = d->sync || d->next < d->target ? 0 : d->pendingCount();
        if (have > 0) {
            const qint64 n = std::min(have, count - produced);
            std::memcpy(out + produced * 2, d->pending.data() + d->pendingAt,
                        size_t(n) * 2 * sizeof(int16_t));
            d->pendingAt += size_t(n) * 2;
            d->next += n;
            d->target = d->next;
            produced += n;
            continue;
        }
        const int more = d->decodeMore(why);
        if (more < 0)
            return done(-1);
        if (more == 0 && (d->pendingCount() == 0 || d->next < d->target)) {
            if (d->next < d->target)
                d->next = std::max(d->next, qint64(0)) + d->pendingCount();
            d->pending.clear();
            d->pendingAt = 0;
            break;
        }
    }
    return done(produced);
}
