// Trace lines, FFmpeg's messages among them, and the last error, as far as they need no configuration file.
#include "core/process/trace.h"

#include <gtest/gtest.h>

#include <array>
#include <regex>
#include <thread>

#include "core/process/ffmpeg_log.h"
#include "core/process/last_error.h"
#include "ffmpeg/ffmpeg.h"
#include "ffmpeg/owners.h"
#include "qmlib/sinks.h"
#include "support/temp_dir.h"

namespace {

using namespace qmio;

// A text that notices being read.
struct Watched {
    int* reads;
    operator std::string_view() const {
        ++*reads;
        return "text";
    }
};

class TraceLog : public testing::Test {
  protected:
    TraceLog() { qmlib::set_log_path(test::utf8(path_)); }
    ~TraceLog() override { qmlib::close_log(); }

    std::string text() const { return test::content_of(path_); }
    // The log with every time stamp replaced by "<time>", since no two runs have the same.
    std::string text_without_times() const {
        static const std::regex stamp(R"(\d\d/\d\d/\d\d \d\d:\d\d:\d\d\.\d\d\d\t)");
        return std::regex_replace(text(), stamp, "<time>");
    }

    const test::TempDir folder_;
    const std::filesystem::path path_ = folder_ / "trace.log";
};

TEST_F(TraceLog, ReportsBeginWithTheirTag) {
    report(L"some_routine", L"error %d in [%S]\n", 5, "file");
    EXPECT_EQ(text(), "some_routine: error 5 in [file]\n");
}

TEST_F(TraceLog, LinesMayLackTheirEnd) {
    report(L"a", L"one");
    report(L"b", L"two\n");
    EXPECT_EQ(text(), "a: oneb: two\n");
}

TEST_F(TraceLog, NothingIsFormattedWhileTheSwitchIsOff) {
    int reads = 0;
    ASSERT_FALSE(tracing(TraceSwitch::open));
    trace(TraceSwitch::open, L"tag", L"%S\n", Watched{&reads});
    EXPECT_EQ(reads, 0);
    EXPECT_FALSE(std::filesystem::exists(path_));
}

TEST_F(TraceLog, CredentialsAreLeftOut) {
    report(L"tag", L"[%S]\n", "ftp://me:secret@host/file");
    EXPECT_EQ(text(), "tag: [ftp://host/file]\n");
}

TEST_F(TraceLog, LinesOfSeveralThreadsStayWhole) {
    std::vector<std::thread> threads;
    for (int thread = 0; thread < 4; ++thread) {
        threads.emplace_back([] {
            for (int line = 0; line < 100; ++line) {
                report(L"thread", L"%d\n", 1);
                av_log(nullptr, AV_LOG_ERROR, "%d\n", 2);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    std::istringstream lines(text_without_times());
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count)
        ASSERT_TRUE(line == "thread: 1" || line == "<time>av_log: [-] [-] 2") << line;
    EXPECT_EQ(count, 800);
}

TEST_F(TraceLog, FFmpegMessageWithoutAContextHasNoNames) {
    av_log(nullptr, AV_LOG_ERROR, "message %d\n", 3);
    EXPECT_EQ(text_without_times(), "<time>av_log: [-] [-] message 3\n");
}

TEST_F(TraceLog, FFmpegMessageOfADecoderShowsItsClassAndNoObject) {
    const ffmpeg::CodecContextPtr context(avcodec_alloc_context3(nullptr));
    av_log(context.get(), AV_LOG_ERROR, "bad picture\n");
    EXPECT_EQ(text_without_times(), "<time>av_log: [AVCodecContext] [-] bad picture\n");
}

TEST_F(TraceLog, FFmpegMessageOfAContainerNamesItsFile) {
    const ffmpeg::FormatContextPtr context(avformat_alloc_context());
    context->url = av_strdup("folder/clip.mp4");
    av_log(context.get(), AV_LOG_ERROR, "bad box\n");
    EXPECT_EQ(text_without_times(), "<time>av_log: [AVFormatContext] [folder/clip.mp4] bad box\n");
}

TEST_F(TraceLog, FFmpegMessageOfAnUnopenedContainerHasNoObject) {
    const ffmpeg::FormatContextPtr context(avformat_alloc_context());
    av_log(context.get(), AV_LOG_ERROR, "early\n");
    EXPECT_EQ(text_without_times(), "<time>av_log: [AVFormatContext] [-] early\n");
}

TEST_F(TraceLog, FFmpegMessageKeepsItsOwnLineEnd) {
    av_log(nullptr, AV_LOG_ERROR, "half ");
    EXPECT_EQ(text_without_times(), "<time>av_log: [-] [-] half ");
}

TEST_F(TraceLog, FFmpegMessagesAboveTheLevelAreDropped) {
    av_log(nullptr, AV_LOG_WARNING, "unimportant\n");
    EXPECT_FALSE(std::filesystem::exists(path_));
}

TEST_F(TraceLog, TheColourOfAnFFmpegMessageIsNoPartOfItsLevel) {
    av_log(nullptr, AV_LOG_ERROR | AV_LOG_C(134), "coloured\n");
    EXPECT_EQ(text_without_times(), "<time>av_log: [-] [-] coloured\n");
}

TEST_F(TraceLog, LongFFmpegMessagesAreCut) {
    const ffmpeg::FormatContextPtr context(avformat_alloc_context());
    context->url = av_strdup(std::string(9000, 'u').c_str());
    av_log(context.get(), AV_LOG_ERROR, "%s\n", std::string(9000, 'm').c_str());
    const std::string line = text_without_times();
    EXPECT_GT(line.size(), 4096u);
    EXPECT_LT(line.size(), 8192u);
    EXPECT_NE(line.find("mmmm"), std::string::npos);
}

TEST_F(TraceLog, FFmpegMessagesShowNoCredentials) {
    const ffmpeg::FormatContextPtr context(avformat_alloc_context());
    context->url = av_strdup("ftp://me:secret@host/x");
    av_log(context.get(), AV_LOG_ERROR, "cannot open ftp://me:secret@host/x\n");
    EXPECT_EQ(text_without_times(), "<time>av_log: [AVFormatContext] [ftp://host/x] cannot open ftp://host/x\n");
}

TEST(LogTimeStamp, IsDayMonthYearAndTimeInMilliseconds) {
    EXPECT_EQ(log_time_stamp({2024, 3, 5, 9, 7, 3, 45}), "05/03/24 09:07:03.045\t");
    EXPECT_EQ(log_time_stamp({2009, 12, 31, 23, 59, 59, 999}), "31/12/09 23:59:59.999\t");
}

class KeptError : public testing::Test {
  protected:
    KeptError() { take_last_error(nullptr); }

    std::array<char, kLastErrorSize> text_{};
};

TEST_F(KeptError, IsGivenOnce) {
    set_last_error(AV_LOG_ERROR, L"No codec found for audio stream %d (%d)", 0, 3);
    EXPECT_EQ(take_last_error(text_.data()), 1);
    EXPECT_STREQ(text_.data(), "No codec found for audio stream 0 (3)");
    EXPECT_EQ(take_last_error(text_.data()), 0);
    EXPECT_STREQ(text_.data(), "");
}

TEST_F(KeptError, IsForgottenEvenWithoutABuffer) {
    set_last_error(AV_LOG_ERROR, L"message");
    EXPECT_EQ(take_last_error(nullptr), 1);
    EXPECT_EQ(take_last_error(text_.data()), 0);
    EXPECT_STREQ(text_.data(), "");
}

TEST_F(KeptError, IsReplacedByANewerOne) {
    set_last_error(AV_LOG_ERROR, L"a longer old message");
    set_last_error(AV_LOG_ERROR, L"new");
    EXPECT_EQ(take_last_error(text_.data()), 1);
    EXPECT_STREQ(text_.data(), "new");
}

TEST_F(KeptError, IsCutToItsRoomBetweenCharacters) {
    set_last_error(AV_LOG_ERROR, L"%S", std::string(2000, 'x'));
    EXPECT_EQ(take_last_error(text_.data()), 1);
    EXPECT_EQ(std::string(text_.data()), std::string(511, 'x'));

    std::string letters;
    for (int letter = 0; letter < 400; ++letter)
        letters += "\xd0\xb6";
    set_last_error(AV_LOG_ERROR, L"%S", letters);
    take_last_error(text_.data());
    EXPECT_EQ(std::string(text_.data()), letters.substr(0, 510));
}

TEST_F(KeptError, FFmpegMessagesAreNotKept) {
    av_log(nullptr, AV_LOG_ERROR, "not for the host\n");
    EXPECT_EQ(take_last_error(text_.data()), 0);
}

TEST_F(KeptError, MayBeSetAndTakenByManyThreads) {
    std::vector<std::thread> threads;
    for (int thread = 0; thread < 4; ++thread) {
        threads.emplace_back([thread] {
            std::array<char, kLastErrorSize> text;
            for (int round = 0; round < 200; ++round) {
                set_last_error(AV_LOG_ERROR, L"error of thread %d", thread);
                const bool taken = take_last_error(text.data()) == 1;
                EXPECT_EQ(std::string_view(text.data()).substr(0, 16), taken ? "error of thread " : "");
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
}

}  // namespace
