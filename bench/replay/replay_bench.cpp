// The replay tool against the bare decode of the same clip by the same FFmpeg libraries (the ffmpeg
// command, and a decode in this process), side by side in one run, and the per-frame costs of the
// steps between decoder and detector. The clips (H.264, as recorded movies are) are written at
// start-up.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/capture/zoom.h"
#include "platform/media/av_support.h"
#include "platform/media/decoded_frame.h"
#include "platform/media/movie_probe.h"
#include "platform/media/video_decoder.h"
#include "support/speed_clip.h"

namespace {

namespace fs = std::filesystem;

struct Clip {
    int width, height;
    double rate, seconds;
};
// Indexed by the benchmarks' argument.
const Clip kClips[] = {{1280, 720, 30, 60}, {1920, 1080, 30, 10}, {3840, 2160, 30, 10}};

const std::string& clipFile(int index) {
    static std::map<int, std::string> files;
    auto& file = files[index];
    if (!file.empty()) return file;
    const Clip& c = kClips[index];
    // QUORVEX_BENCH_CLIPS names a folder that keeps the clips between runs (profiling the replay
    // by hand, runs without the writing); otherwise they go at exit. Never destroyed, so the
    // removal at exit still has it.
    static const fs::path& dir = *[] {
        const char* keep = std::getenv("QUORVEX_BENCH_CLIPS");
        auto* d = new fs::path(keep && *keep ? fs::path(keep)
                                             : fs::temp_directory_path() /
                                                   ("quorvex-replay-bench3-" + std::to_string(::getpid())));
        fs::create_directories(*d);
        if (!(keep && *keep))
            std::atexit([] {
                std::error_code ec;
                fs::remove_all(dir, ec);
            });
        return d;
    }();
    clips::BlockClip spec;
    spec.duration = c.seconds;
    spec.rate = c.rate;
    spec.width = c.width;
    spec.height = c.height;
    spec.crossings = {{0.5, 8}, {5.5, -10}};
    spec.mjpeg = false;
    std::string error;
    file = (dir / ("clip" + std::to_string(index) + ".mov")).string();
    if (fs::exists(file)) return file;
    if (!clips::writeBlockClip(file, spec, &error)) std::abort();
    return file;
}

void label(benchmark::State& state) {
    const Clip& c = kClips[state.range(0)];
    state.SetLabel(std::to_string(c.width) + "x" + std::to_string(c.height) + " " +
                   std::to_string(int(c.seconds)) + "s");
}

// What `ffmpeg -f null` does with the clip: demux and decode every frame with the decoder's own
// threads and FFmpeg's own picture buffers, nothing after.
void BM_BareDecode(benchmark::State& state) {
    const std::string& file = clipFile(int(state.range(0)));
    int64_t frames = 0;
    for (auto _ : state) {
        std::string error;
        media::av::FormatPtr format = media::av::openMovie(file, error);
        const int index = format ? media::av::firstVideoStream(format.get()) : -1;
        if (index < 0) {
            state.SkipWithError(("cannot open the clip: " + error).c_str());
            return;
        }
        const AVStream* stream = format->streams[index];
        AVCodecContext* ctx = avcodec_alloc_context3(avcodec_find_decoder(stream->codecpar->codec_id));
        avcodec_parameters_to_context(ctx, stream->codecpar);
        ctx->thread_count = 0;
        if (avcodec_open2(ctx, ctx->codec, nullptr) < 0) {
            avcodec_free_context(&ctx);
            state.SkipWithError("cannot open the decoder");
            return;
        }
        media::av::FramePtr frame(av_frame_alloc());
        media::av::PacketPtr packet(av_packet_alloc());
        auto drain = [&] {
            while (avcodec_receive_frame(ctx, frame.get()) == 0) {
                av_frame_unref(frame.get());
                ++frames;
            }
        };
        while (av_read_frame(format.get(), packet.get()) >= 0) {
            // Every frame is taken after each packet, so the decoder never refuses one as full.
            if (packet->stream_index == index && avcodec_send_packet(ctx, packet.get()) == 0) drain();
            av_packet_unref(packet.get());
        }
        avcodec_send_packet(ctx, nullptr);
        drain();
        avcodec_free_context(&ctx);
    }
    label(state);
    state.counters["frames"] = double(frames) / double(state.iterations());
}

// The same decode through the project's decoder, which gives FFmpeg its own picture buffers.
void BM_DecodeOwnBuffers(benchmark::State& state) {
    const std::string& file = clipFile(int(state.range(0)));
    for (auto _ : state) {
        std::string error;
        auto decoder = media::VideoDecoder::open(file, error, 0);
        if (!decoder) {
            state.SkipWithError(error.c_str());
            return;
        }
        media::av::FramePtr frame(av_frame_alloc());
        while (decoder->next(frame.get(), error) == media::VideoDecoder::Result::frame) av_frame_unref(frame.get());
    }
    label(state);
}

// The bare decode with the steps after it on the decoding thread: what the movie camera's
// conversion and fit cost when nothing overlaps them.
void BM_DecodeConvertInLine(benchmark::State& state) {
    const std::string& file = clipFile(int(state.range(0)));
    for (auto _ : state) {
        std::string error;
        auto decoder = media::VideoDecoder::open(file, error, 0);
        if (!decoder) {
            state.SkipWithError(error.c_str());
            return;
        }
        media::Nv12Converter converter;
        media::av::FramePtr frame(av_frame_alloc());
        while (decoder->next(frame.get(), error) == media::VideoDecoder::Result::frame) {
            auto preset = capture::zoomToPreset(converter.convert(frame.get(), 0, true, error), 1);
            benchmark::DoNotOptimize(preset.get());
            av_frame_unref(frame.get());
        }
    }
    label(state);
}

// The replay tool beside this program.
std::string replayTool() {
    return (fs::read_symlink("/proc/self/exe").parent_path() / "quorvex-replay").string();
}

std::string replayCommand(const std::string& file) {
    return "'" + replayTool() + "' live --movie '" + file + "' --distance 20 --hfov 60 --auto-reset >/dev/null 2>&1";
}

void BM_Replay(benchmark::State& state) {
    const std::string cmd = replayCommand(clipFile(int(state.range(0))));
    for (auto _ : state) {
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("the replay failed");
    }
    label(state);
    state.counters["x_real_time"] =
        benchmark::Counter(kClips[state.range(0)].seconds * double(state.iterations()), benchmark::Counter::kIsRate);
}

// The replay against the ffmpeg command decoding the same clip to nothing (`ffmpeg -i CLIP -f null -`,
// the same FFmpeg libraries, its decoder threads on the same defaults), in turn, A B A B: both are
// whole processes, so each pays its own start. The benchmark's time is the replay's; "ratio" is the
// median of the pairs' replay / ffmpeg times, which holds when the machine's speed drifts.
void BM_ReplayVsFfmpeg(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const std::string& file = clipFile(int(state.range(0)));
    if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) {
        state.SkipWithError("the ffmpeg command is not installed (make bench installs it)");
        return;
    }
    const std::string replay = replayCommand(file);
    const std::string ffmpeg = "ffmpeg -nostdin -loglevel error -i '" + file + "' -f null - >/dev/null 2>&1";
    auto timed = [](const std::string& cmd, bool& ok) {
        const auto t0 = Clock::now();
        ok = std::system(cmd.c_str()) == 0;
        return std::chrono::duration<double>(Clock::now() - t0).count();
    };
    std::vector<double> ratios, replays, decodes;
    for (auto _ : state) {
        bool okDecode = false, okReplay = false;
        const double decode = timed(ffmpeg, okDecode);
        const double replayed = timed(replay, okReplay);
        if (!okDecode || !okReplay) {
            state.SkipWithError(okDecode ? "the replay failed" : "the ffmpeg decode failed");
            return;
        }
        state.SetIterationTime(replayed);
        replays.push_back(replayed);
        decodes.push_back(decode);
        ratios.push_back(replayed / decode);
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    label(state);
    state.counters["ffmpeg_ms"] = 1000 * median(decodes);
    state.counters["replay_ms"] = 1000 * median(replays);
    state.counters["ratio"] = median(ratios);
}

// The tool's process and libraries loading: it refuses missing arguments before doing anything else.
void BM_ToolLoad(benchmark::State& state) {
    const std::string cmd = "'" + replayTool() + "' >/dev/null 2>&1";
    for (auto _ : state) benchmark::DoNotOptimize(std::system(cmd.c_str()));
}

// Opening a clip for decoding (container, stream information, decoder threads), which the bare
// decode pays once and the replay twice: the camera's look at the movie, then its reader.
void BM_OpenMovie(benchmark::State& state) {
    const std::string& file = clipFile(int(state.range(0)));
    for (auto _ : state) {
        std::string error;
        auto decoder = media::VideoDecoder::open(file, error, 0);
        if (!decoder) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(decoder.get());
    }
    label(state);
}

// The movie camera's look at the movie before it plays it.
void BM_ProbeMovie(benchmark::State& state) {
    const std::string& file = clipFile(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(media::MovieProbe::read(file));
    label(state);
}

// Per-frame costs of the steps after the decoder on the clip's first frames: the conversion to
// full-range NV12 and the fit to the 1280 x 720 preset.
void BM_Stages(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const std::string& file = clipFile(int(state.range(0)));
    std::string error;
    auto decoder = media::VideoDecoder::open(file, error, 0);
    if (!decoder) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::vector<media::av::FramePtr> frames;
    const auto d0 = Clock::now();
    for (int i = 0; i < 30; ++i) {
        media::av::FramePtr f(av_frame_alloc());
        if (decoder->next(f.get(), error) != media::VideoDecoder::Result::frame) break;
        frames.push_back(std::move(f));
    }
    const double decodeMs = std::chrono::duration<double, std::milli>(Clock::now() - d0).count() / double(frames.size());
    media::Nv12Converter converter;
    double convertMs = 0, zoomMs = 0;
    int64_t n = 0;
    for (auto _ : state) {
        for (const auto& f : frames) {
            const auto t0 = Clock::now();
            auto nv12 = converter.convert(f.get(), 0, true, error);
            const auto t1 = Clock::now();
            auto preset = capture::zoomToPreset(nv12, 1);
            const auto t2 = Clock::now();
            benchmark::DoNotOptimize(preset.get());
            convertMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
            zoomMs += std::chrono::duration<double, std::milli>(t2 - t1).count();
            ++n;
        }
    }
    label(state);
    state.counters["decode_ms"] = decodeMs;  // first frames, decoder threads warming up included
    state.counters["convert_ms"] = convertMs / double(n);
    state.counters["zoom_ms"] = zoomMs / double(n);
}

}  // namespace

BENCHMARK(BM_ToolLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_OpenMovie)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProbeMovie)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Stages)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
// Each clip's bare decode right before its replay, so both see the machine's same load.
BENCHMARK(BM_DecodeConvertInLine)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
// The replay against the ffmpeg command, pair by pair; then the decodes in this process, which pay
// no process start.
BENCHMARK(BM_ReplayVsFfmpeg)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_DecodeOwnBuffers)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_BareDecode)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Replay)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_BareDecode)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Replay)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_BareDecode)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Replay)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
