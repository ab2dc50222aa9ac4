// The configuration file beside the library, seen through a host that loads a copy of the library.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <regex>

#include "support/dynamic_library.h"
#include "support/made_file.h"
#include "support/media.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {

using namespace qmio::test;

// A picture of one pixel that every build of FFmpeg opens by its content, with one decoder for it.
constexpr std::string_view kPicture("P6 1 1 255\nabc");

// A container without content, of which FFmpeg complains at its level "error", in the name of the container.
constexpr std::string_view kEmptyContainer(
    "\0\0\0\x18"
    "ftypisom\0\0\0\0isomiso2",
    24);

// A bitmap that claims a compression that does not exist; the decoder complains at the level "error".
constexpr std::string_view kBadBitmap(
    "BM\x42\0\0\0\0\0\0\0\x36\0\0\0"
    "\x28\0\0\0\x01\0\0\0\x01\0\0\0\x01\0\x18\0\x63\0\0\0\x0c\0\0\0"
    "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0"
    "abcdefghijkl",
    66);

bool holds(const std::string& text, const std::string& part) {
    return text.find(part) != text.npos;
}

class Configuration : public testing::Test {
  protected:
    Configuration() { copy_library_as(library_file_name("qmio")); }

    void copy_library_as(const std::string& name) {
        library_ = folder_ / name;
        std::filesystem::copy_file(QMIO_LIBRARY_FILE, library_, std::filesystem::copy_options::overwrite_existing);
    }
    void configure(const std::string& entries) const { write_configuration("<library>" + entries + "</library>"); }
    void write_configuration(const std::string& text) const {
        auto path = folder_ / library_file_name("qmio");
        std::ofstream(path.replace_extension(".cfx"), std::ios::binary) << text;
    }
    std::string write(const std::string& name, std::string_view bytes) const {
        const auto path = folder_ / path_of(name);
        std::ofstream(path, std::ios::binary) << bytes;
        return utf8(path);
    }

    // A host that has loaded the library.
    void start(const Environment& environment = {}) {
        host_.emplace(host_program("config_host"), Arguments{}, environment);
        EXPECT_EQ(ask("load " + utf8(library_)), "loaded");
    }
    std::string ask(const std::string& command) {
        host_->write_line(command);
        return host_->read_line().value_or("the host has ended");
    }
    // Ends the host; what it wrote to the console.
    std::string console() {
        EXPECT_EQ(host_->wait(), 0);
        std::string text = host_->error_text();
        host_.reset();
        return text;
    }

    // Each ended as on Linux.
    std::string console_lines() {
        std::string text = console();
        std::erase(text, '\r');
        return text;
    }

    void TearDown() override {
        if (host_.has_value())
            console();
    }
    std::string log() const { return content_of(library_.string() + ".log"); }

    // Opens a name under the configuration and gives back the console.
    std::string console_of_opening(const std::string& name) {
        start({{"QMIO_LOG", ""}});
        ask("open " + name);
        return console();
    }

    const TempDir folder_;
    std::filesystem::path library_;
    std::optional<Process> host_;
};

TEST_F(Configuration, WithoutAFileNothingIsTraced) {
    EXPECT_EQ(console_of_opening(write("a.ppm", kPicture)), "");
    EXPECT_EQ(log(), "");
    EXPECT_FALSE(std::filesystem::exists(library_.string() + ".log"));
}

TEST_F(Configuration, WithoutAFileFFmpegsErrorsAreShown) {
    EXPECT_TRUE(holds(console_of_opening(write("a.mp4", kEmptyContainer)), "av_log: [AVFormatContext] "));
}

TEST_F(Configuration, WithoutAFileNarrowNamesMayBeOfAnyScript) {
    start();
    EXPECT_EQ(ask("open " + write("plain.ppm", kPicture)), "opened");
    EXPECT_EQ(ask("open " + utf8(folder_ / "missing.ppm")), "null");
}

TEST_F(Configuration, TraceSwitchWritesToConsoleAndLog) {
    configure("<trace><open>1</open></trace>");
    const std::string lines = console_of_opening(write("a.ppm", kPicture));
    EXPECT_TRUE(holds(lines, "qmio_open_u8: VIDEO\n")) << lines;
    EXPECT_EQ(log(), lines);
}

TEST_F(Configuration, OtherTraceSwitchesDoNotTraceOpening) {
    configure("<trace><seek>1</seek><read>1</read><audio>1</audio></trace>");
    EXPECT_FALSE(holds(console_of_opening(write("a.ppm", kPicture)), "qmio_open_u8"));
}

TEST_F(Configuration, EncodingSelectsTheCodePageOfNames) {
    configure("<trace><open>1</open></trace><encoding>Win1251</encoding>");
    EXPECT_TRUE(holds(console_of_opening("missing"), "enc 1251 [missing]"));
    configure("<trace><open>1</open></trace><encoding>ACP</encoding>");
    EXPECT_TRUE(holds(console_of_opening("missing"), "enc 0 [missing]"));
    configure("<trace><open>1</open></trace>");
    EXPECT_TRUE(holds(console_of_opening("missing"), "enc 65001 [missing]"));
}

TEST_F(Configuration, RootElementMayHaveAnyName) {
    write_configuration("<whatever><trace><open>1</open></trace></whatever>");
    EXPECT_TRUE(holds(console_of_opening("missing"), "qmio_open_u8"));
}

TEST_F(Configuration, MalformedFileLeavesEveryDefault) {
    write_configuration("<library><trace><open>1</open></trace><log>debug</log>");
    EXPECT_EQ(console_of_opening(write("a.ppm", kPicture)), "");
}

TEST_F(Configuration, IsSharedByAllVersionsOfTheLibraryFile) {
    configure("<trace><open>1</open></trace>");
    const auto stem = (folder_ / library_file_name("qmio")).stem().string();
    copy_library_as(stem + ".so.3");
    EXPECT_TRUE(holds(console_of_opening("missing"), "qmio_open_u8"));
}

TEST_F(Configuration, LogLevelQuietSilencesFFmpeg) {
    configure("<log>quiet</log>");
    EXPECT_EQ(console_of_opening(write("a.mp4", kEmptyContainer)), "");
}

TEST_F(Configuration, LogLevelNamesAreCaseSensitive) {
    const std::string name = write("a.ppm", kPicture);
    configure("<log>Debug</log>");
    EXPECT_EQ(console_of_opening(name), "");
    configure("<log>debug</log>");
    EXPECT_TRUE(holds(console_of_opening(name), "av_log: ["));
}

TEST_F(Configuration, ContainerMessagesNameTheFile) {
    const std::string name = write("a.mp4", kEmptyContainer);
    EXPECT_TRUE(holds(console_of_opening(name), "av_log: [AVFormatContext] [" + name + "] "));
}

TEST_F(Configuration, DecoderMessagesHaveNoObject) {
    configure("<log>debug</log>");
    const std::string lines = console_of_opening(write("a.bmp", kBadBitmap));
    EXPECT_TRUE(holds(lines, "av_log: [AVCodecContext] [-] ")) << lines;
}

TEST_F(Configuration, OnlyTheLogHasTimeStamps) {
    const std::string lines = console_of_opening(write("a.mp4", kEmptyContainer));
    EXPECT_TRUE(lines.starts_with("av_log: ")) << lines;
    const std::regex stamped(R"(^\d\d/\d\d/\d\d \d\d:\d\d:\d\d\.\d\d\d\tav_log: )");
    EXPECT_TRUE(std::regex_search(log(), stamped)) << log();
}

TEST_F(Configuration, LogFileIsNamedInTheConfigurationFirst) {
    const auto configured = folder_ / "configured.log";
    const auto environment = folder_ / "environment.log";
    configure("<trace><open>1</open></trace><log_file>" + utf8(configured) + "</log_file>");
    start({{"QMIO_LOG", utf8(environment)}});
    ask("open missing");
    EXPECT_EQ(content_of(configured), console());
    EXPECT_FALSE(std::filesystem::exists(environment));
}

TEST_F(Configuration, LogFileIsNamedInTheEnvironmentNext) {
    const auto environment = folder_ / "environment.log";
    configure("<trace><open>1</open></trace>");
    start({{"QMIO_LOG", utf8(environment)}});
    ask("open missing");
    EXPECT_EQ(content_of(environment), console());
    EXPECT_EQ(log(), "");
}

TEST_F(Configuration, LogFileCanBeSwitchedOff) {
    const auto named = folder_ / "named.log";
    configure("<trace><open>1</open></trace><log_to_file>0</log_to_file><log_file>" + utf8(named) + "</log_file>");
    start({{"QMIO_LOG", utf8(named)}});
    EXPECT_EQ(ask("open " + write("a.ppm", kPicture)), "opened");
    EXPECT_TRUE(holds(console(), "qmio_open_u8"));
    EXPECT_FALSE(std::filesystem::exists(named));
    EXPECT_EQ(log(), "");
    configure("<trace><open>1</open></trace><log_to_file>1</log_to_file>");
    start({{"QMIO_LOG", ""}});
    ask("open missing");
    EXPECT_EQ(log(), console());
}

TEST_F(Configuration, LogThatCannotBeOpenedIsNoFailure) {
    configure("<trace><open>1</open></trace><log_file>" + utf8(folder_ / "no folder" / "x.log") + "</log_file>");
    start();
    EXPECT_EQ(ask("open " + write("a.ppm", kPicture)), "opened");
    EXPECT_TRUE(holds(console(), "qmio_open_u8"));
}

TEST_F(Configuration, VetoedDecoderMakesItsFilesFail) {
    const std::string name = write("a.ppm", kPicture);
    configure("<decoder>ppm</decoder><decoder>no such decoder</decoder><decoder/>");
    start();
    EXPECT_EQ(ask("open " + name), "null");
    EXPECT_EQ(ask("open " + write("a.pgm", "P5 1 1 255\na")), "opened");
}

TEST_F(Configuration, VetoedDecoderGivesWayToTheNextForTheSameCodec) {
    const std::string name = utf8(media_path("raw.m2v"));
    configure("<decoder>mpeg2video</decoder>");
    start();
    EXPECT_EQ(ask("open " + name), "opened");
    ask("unload");
    configure(
        "<decoder>mpeg2video</decoder><decoder>mpegvideo</decoder><decoder>mpeg2_v4l2m2m</decoder>"
        "<decoder>mpeg2_qsv</decoder><decoder>mpeg2_cuvid</decoder>");
    ask("load " + utf8(library_));
    EXPECT_EQ(ask("open " + name), "null");
}

TEST_F(Configuration, VetoedEncoderDoesNotTouchDecoding) {
    configure("<encoder>ppm</encoder>");
    start();
    EXPECT_EQ(ask("open " + write("a.ppm", kPicture)), "opened");
}

// Where the linked FFmpeg has the hole; elsewhere the file opens both ways.
TEST_F(Configuration, ADecoderWithAnOpenHoleIsUsedOnlyWhereThatIsAllowed) {
    const auto film = folder_ / "film.avi";
    ASSERT_TRUE(make_file(film, video_options("avi", "magicyuv"), 3));
    start();
    if (ask("open " + utf8(film)) == "opened")
        GTEST_SKIP() << "this FFmpeg has no such hole";
    EXPECT_TRUE(
        holds(ask("why"), "there is no decoder of magicyuv for video stream 0: FFmpeg's has an open hole, CVE-"));
    EXPECT_EQ(ask("unload"), "unloaded");
    configure("<unsafe_decoder>magicyuv</unsafe_decoder>");
    ask("load " + utf8(library_));
    EXPECT_EQ(ask("open " + utf8(film)), "opened");
    const std::string lines = console();
    EXPECT_TRUE(holds(lines, "stream 0 is not decoded: FFmpeg's decoder of magicyuv has an open hole, CVE-")) << lines;
    EXPECT_TRUE(holds(lines, "Codec (magicyuv) not on whitelist 'none'")) << "probing has used it";
}

TEST_F(Configuration, FormatOptionsReachTheDemuxer) {
    const std::string name = write("a.ppm", kPicture);
    configure("<format option='format_whitelist'>wav</format>");
    start();
    EXPECT_EQ(ask("open " + name), "null");
}

TEST_F(Configuration, PicturesMayBeLimited) {
    const std::string name = write("a.ppm", kPicture), film = utf8(media_path("small_h264_aac.mp4"));
    configure("<max_pixels>15359</max_pixels>");
    start();
    EXPECT_EQ(ask("open " + name), "opened");
    EXPECT_EQ(ask("open " + film), "null") << "160 x 96 are more";
    EXPECT_TRUE(holds(ask("why"), "Picture size 160x96 exceeds specified max pixel count 15359"));
    EXPECT_EQ(ask("unload"), "unloaded");
    configure("<max_pixels>15360</max_pixels>");
    EXPECT_EQ(ask("load " + utf8(library_)), "loaded");
    EXPECT_EQ(ask("open " + film), "opened");
}

TEST_F(Configuration, StreamsMayBeLimited) {
    const std::string name = utf8(media_path("two_audio_tracks.mp4"));
    configure("<max_streams>1</max_streams>");
    start();
    EXPECT_EQ(ask("open " + name), "null");
    EXPECT_EQ(ask("unload"), "unloaded");
    configure("<max_streams>3</max_streams>");
    EXPECT_EQ(ask("load " + utf8(library_)), "loaded");
    EXPECT_EQ(ask("open " + name), "opened");
}

TEST_F(Configuration, LoadingAgainStartsAfresh) {
    const std::string name = write("a.ppm", kPicture);
    configure("<decoder>ppm</decoder><trace><open>1</open></trace>");
    start();
    EXPECT_EQ(ask("open " + name), "null");
    EXPECT_EQ(ask("unload"), "unloaded");
    configure("");
    EXPECT_EQ(ask("load " + utf8(library_)), "loaded");
    EXPECT_EQ(ask("open " + name), "opened");
}

TEST_F(Configuration, LoadingManyTimesLeavesNothingBehind) {
    const std::string name = write("a.mp4", kEmptyContainer);
    configure("<decoder>ppm</decoder><trace><open>1</open></trace><log>debug</log>");
    start();
    for (int round = 0; round < 10; ++round) {
        EXPECT_EQ(ask("open " + name), "null");
        EXPECT_EQ(ask("unload"), "unloaded");
        EXPECT_EQ(ask("load " + utf8(library_)), "loaded");
    }
}

TEST_F(Configuration, HostsKeepTheirOwnFFmpegAfterUnloading) {
    configure("<log>quiet</log>");
    start();
    EXPECT_EQ(ask("message while loaded"), "level -8");
    EXPECT_EQ(ask("unload"), "unloaded");
    EXPECT_EQ(ask("demuxers"), "all named");
    EXPECT_EQ(ask("message after unloading"), "level 32");
    std::string text = console();
    std::erase(text, '\r');  // FFmpeg's own messages end as the system has it
    EXPECT_EQ(text, "after unloading\n");
}

TEST_F(Configuration, FFmpegsLogMayBeLeftToTheHost) {
    configure("<log>quiet</log><ffmpeg_log>0</ffmpeg_log>");
    start();
    EXPECT_EQ(ask("message while loaded"), "level 32");
    EXPECT_EQ(ask("unload"), "unloaded");
    EXPECT_EQ(ask("message after unloading"), "level 32");
    EXPECT_EQ(console_lines(), "while loaded\nafter unloading\n");
}

TEST_F(Configuration, ACallbackThatTheHostHasSetSinceStaysAfterUnloading) {
    start();
    EXPECT_EQ(ask("callback"), "set");
    EXPECT_EQ(ask("unload"), "unloaded");
    EXPECT_EQ(ask("message to the callback"), "level 32");
    EXPECT_EQ(console_lines(), "heard\n");
}

TEST_F(Configuration, CredentialsAreNeverTraced) {
    configure("<trace><open>1</open><options>1</options></trace><log>debug</log>");
    // Nobody listens there.
    const std::string lines = console_of_opening("ftp://somebody:hidden@127.0.0.1:1/clip.mp4");
    EXPECT_TRUE(holds(lines, "127.0.0.1")) << lines;
    EXPECT_FALSE(holds(lines, "hidden")) << lines;
    EXPECT_FALSE(holds(log(), "hidden")) << log();
}

}  // namespace
