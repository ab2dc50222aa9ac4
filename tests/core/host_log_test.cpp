// Messages that go to the host instead of the console and the log file.
#include "ffmpeg/ffmpeg.h"
// Its formats come first.
#include <gtest/gtest.h>
#include <qmio.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <thread>

#include "core/process/settings.h"
#include "core/process/trace.h"
#include "support/temp_dir.h"
#include "support/trace_lines.h"

namespace qmio {
namespace {

using test::TraceLines;

struct Message {
    int level;
    std::string text;
    bool operator==(const Message&) const = default;
};

void PrintTo(const Message& message, std::ostream* out) {
    *out << message.level << " [" << message.text << "]";
}

// A host that keeps what it is told.
class Listener {
  public:
    explicit Listener(int level) { EXPECT_EQ(qmio_set_log(take, this, level), 1); }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;
    ~Listener() { qmio_set_log(nullptr, nullptr, 0); }

    std::vector<Message> messages() {
        const std::lock_guard lock(mutex_);
        return messages_;
    }

  private:
    static void take(void* opaque, int level, const char* text) {
        auto& listener = *static_cast<Listener*>(opaque);
        const std::lock_guard lock(listener.mutex_);
        listener.messages_.push_back({level, text});
    }

    std::mutex mutex_;
    std::vector<Message> messages_;
};

using Messages = std::vector<Message>;

TEST(HostLog, GetsFfmpegsMessagesUpToItsLevel) {
    Listener listener(QMIO_LOG_WARNING);
    av_log(nullptr, AV_LOG_ERROR, "an error\n");
    av_log(nullptr, AV_LOG_WARNING, "a warning\n");
    av_log(nullptr, AV_LOG_INFO, "what is not asked for\n");
    EXPECT_EQ(listener.messages(), (Messages{{QMIO_LOG_ERROR, "av_log: [-] [-] an error"},
                                             {QMIO_LOG_WARNING, "av_log: [-] [-] a warning"}}));
}

TEST(HostLog, GetsMoreOrLessThanTheConfigurationSays) {
    {
        Listener listener(QMIO_LOG_DEBUG);
        EXPECT_EQ(av_log_get_level(), QMIO_LOG_DEBUG);
        av_log(nullptr, AV_LOG_DEBUG, "a detail\n");
        EXPECT_EQ(listener.messages().size(), 1U);
    }
    EXPECT_EQ(av_log_get_level(), settings().log_level);
    Listener listener(QMIO_LOG_QUIET);
    av_log(nullptr, AV_LOG_PANIC, "the end\n");
    EXPECT_EQ(listener.messages(), Messages());
}

TEST(HostLog, GetsTheLibrarysOwnLinesWhereTheirSwitchIsOn) {
    const TraceLines lines(TraceSwitch::seek);
    Listener listener(QMIO_LOG_QUIET);
    trace(TraceSwitch::seek, L"tag", L"frame %d\n", 5);
    trace(TraceSwitch::read, L"tag", L"whose switch is off\n");
    report(L"tag", L"whatever the switches say\n");
    print_to_console<>(L"for the console\n");
    EXPECT_EQ(listener.messages(), (Messages{{QMIO_LOG_TRACE, "tag: frame 5"},
                                             {QMIO_LOG_TRACE, "tag: whatever the switches say"},
                                             {QMIO_LOG_TRACE, "for the console"}}));
}

TEST(HostLog, TakesThePlaceOfConsoleAndFile) {
    const TraceLines lines(TraceSwitch::seek);
    testing::internal::CaptureStderr();
    {
        Listener listener(QMIO_LOG_ERROR);
        report(L"tag", L"for the host\n");
        av_log(nullptr, AV_LOG_ERROR, "an error for the host\n");
    }
    report(L"tag", L"for all\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "tag: for all\n");
    EXPECT_EQ(lines.read(), std::vector<std::string>{"tag: for all"});
}

TEST(HostLog, HearsNoPasswords) {
    Listener listener(QMIO_LOG_ERROR);
    av_log(nullptr, AV_LOG_ERROR, "ftp://me:secret@host/a\n");
    report(L"tag", L"%S\n", "ftp://me:secret@host/a");
    EXPECT_EQ(listener.messages(),
              (Messages{{QMIO_LOG_ERROR, "av_log: [-] [-] ftp://host/a"}, {QMIO_LOG_TRACE, "tag: ftp://host/a"}}));
}

TEST(HostLog, MayBeGivenToAnother) {
    Listener first(QMIO_LOG_ERROR);
    Listener second(QMIO_LOG_ERROR);
    report(L"tag", L"line\n");
    EXPECT_EQ(first.messages(), Messages());
    EXPECT_EQ(second.messages().size(), 1U);
}

TEST(HostLog, IsSilentAboutWhatItDoesItself) {
    static std::atomic<int> calls;
    calls = 0;
    qmio_set_log(
        [](void*, int, const char*) {
            ++calls;
            EXPECT_EQ(qmio_open_u8("no such file", nullptr), nullptr);
            report(L"tag", L"from inside\n");
        },
        nullptr, QMIO_LOG_DEBUG);
    report(L"tag", L"from outside\n");
    EXPECT_EQ(calls, 1);
    qmio_set_log(nullptr, nullptr, 0);
}

TEST(HostLog, MayGiveItselfUp) {
    static std::atomic<int> calls;
    calls = 0;
    const auto once = [](void*, int, const char*) {
        ++calls;
        EXPECT_EQ(qmio_set_log(nullptr, nullptr, 0), 1);
    };
    testing::internal::CaptureStderr();
    EXPECT_EQ(qmio_set_log(once, nullptr, QMIO_LOG_ERROR), 1);
    report(L"tag", L"first\n");
    report(L"tag", L"second\n");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "tag: second\n");
}

// A function that is being called on several threads at once, and an opaque value that ends with the asking.
TEST(HostLog, IsNotCalledOnceItIsGivenUp) {
    struct Host {
        std::atomic<bool> is_there{true};
        std::atomic<int> calls{0};
    };
    static std::atomic<int> late;
    late = 0;
    std::atomic<bool> done{false};
    std::vector<std::thread> threads;
    testing::internal::CaptureStderr();
    threads.reserve(4);
    for (int thread = 0; thread < 4; ++thread)
        threads.emplace_back([&] {
            while (!done)
                av_log(nullptr, AV_LOG_ERROR, "message\n");
        });
    for (int round = 0; round < 200; ++round) {
        Host host;
        qmio_set_log(
            [](void* opaque, int, const char*) {
                auto& called = *static_cast<Host*>(opaque);
                ++called.calls;
                std::this_thread::yield();
                late += called.is_there ? 0 : 1;
            },
            &host, QMIO_LOG_ERROR);
        while (host.calls < 2)
            std::this_thread::yield();
        qmio_set_log(nullptr, nullptr, 0);
        host.is_there = false;
    }
    done = true;
    for (std::thread& thread : threads)
        thread.join();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(late, 0);
}

}  // namespace
}  // namespace qmio
