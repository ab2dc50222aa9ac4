// The log file, and what may not get into any sink.
#include "qmlib/sinks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

namespace {

using namespace qmio::qmlib;

std::string without_credentials(std::string text) {
    text.resize(hide_credentials(text.data(), text.size()));
    return text;
}

class LogFile : public testing::Test {
  protected:
    ~LogFile() override { close_log(); }

    static void log(std::string_view text) {
        const SinkLock lock;
        write_log(lock, text);
    }
    std::string text() const { return qmio::test::content_of(path_); }

    const qmio::test::TempDir folder_;
    const std::filesystem::path path_ = folder_ / qmio::test::path_of("\xd0\xb6.log");
};

TEST_F(LogFile, IsMadeByTheFirstWrite) {
    set_log_path(qmio::test::utf8(path_));
    EXPECT_FALSE(std::filesystem::exists(path_));
    log("one\n");
    log("two\n");
    EXPECT_EQ(text(), "one\ntwo\n");
}

TEST_F(LogFile, IsAppendedTo) {
    std::ofstream(path_, std::ios::binary) << "old\n";
    set_log_path(qmio::test::utf8(path_));
    log("new\n");
    EXPECT_EQ(text(), "old\nnew\n");
}

TEST_F(LogFile, ThatCannotBeOpenedIsNoFailure) {
    set_log_path(qmio::test::utf8(folder_ / "no such folder" / "x.log"));
    log("lost\n");
    EXPECT_TRUE(std::filesystem::is_empty(folder_.path()));
}

TEST_F(LogFile, IsClosedForGood) {
    set_log_path(qmio::test::utf8(path_));
    log("before\n");
    close_log();
    log("after\n");
    EXPECT_EQ(text(), "before\n");
}

TEST_F(LogFile, WithoutANameIsNoFailure) {
    set_log_path("");
    log("lost\n");
    EXPECT_TRUE(std::filesystem::is_empty(folder_.path()));
}

TEST_F(LogFile, LinesOfSeveralThreadsStayWhole) {
    constexpr int kThreads = 4;
    constexpr int kLines = 200;
    set_log_path(qmio::test::utf8(path_));
    std::vector<std::thread> threads;
    for (int thread = 0; thread < kThreads; ++thread) {
        threads.emplace_back([thread] {
            for (int line = 0; line < kLines; ++line) {
                const SinkLock lock;
                write_log(lock, "thread ");
                write_log(lock, std::to_string(thread));
                write_log(lock, "\n");
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    std::istringstream content(text());
    std::vector<int> counts(kThreads);
    for (std::string line; std::getline(content, line);) {
        ASSERT_EQ(line.size(), 8u) << line;
        ++counts.at(static_cast<std::size_t>(line[7] - '0'));
    }
    EXPECT_EQ(counts, std::vector<int>(kThreads, kLines));
}

TEST(Credentials, AreTakenOutOfUrls) {
    EXPECT_EQ(without_credentials("open [ftp://me:secret@host/file] now"), "open [ftp://host/file] now");
    EXPECT_EQ(without_credentials("http://user@host"), "http://host");
}

TEST(Credentials, AreTakenOutOfEveryUrl) {
    EXPECT_EQ(without_credentials("ftp://a:b@x/1 ftp://c:d@y/2"), "ftp://x/1 ftp://y/2");
}

TEST(Credentials, MayHoldAnAtSign) {
    EXPECT_EQ(without_credentials("ftp://me:se@cr:et@host/f@1"), "ftp://host/f@1");
}

TEST(Credentials, TextWithoutThemStaysAsItIs) {
    for (const char* text : {"", "://", "ftp://host/a@b", "ftp://host?x=a@b", "mail me@home", "ftp://host me@home",
                             "C:\\me@home://", "ftp://@"}) {
        const std::string expected = std::string_view(text) == "ftp://@" ? "ftp://" : text;
        EXPECT_EQ(without_credentials(text), expected);
    }
}

}  // namespace
