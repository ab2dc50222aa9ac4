#include "core/process/why.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "core/handle/entry.h"
#include "ffmpeg/ffmpeg.h"
#include "platform/thread_block.h"
#include "support/why.h"

namespace qmio::why {
namespace {

using test::Why;
using test::why;

template <class Routine>
int call(int result, Routine&& routine) {
    return told(-77, [&] {
        routine();
        return result;
    });
}

class Reason : public testing::Test {
  protected:
    void SetUp() override { why(); }
};

TEST_F(Reason, IsNoneWhereNothingFailed) {
    call(1, [] {});
    const Why told = why();
    EXPECT_EQ(told.code, 0);
    EXPECT_EQ(told.text, "");
}

TEST_F(Reason, IsTheInnermostCauseWithTheStepsAroundIt) {
    call(-1, [] {
        failed(AVERROR(ENOENT), "its index");
        failed(AVERROR(EIO), "something that follows from it");
        within("cannot open %s", "a.mp4");
    });
    const Why told = why();
    EXPECT_EQ(told.code, AVERROR(ENOENT));
    EXPECT_EQ(told.text, "cannot open a.mp4: its index: No such file or directory");
}

TEST_F(Reason, IsToldOnce) {
    call(-1, [] { failed(AVERROR(ENOENT)); });
    EXPECT_EQ(why().code, AVERROR(ENOENT));
    const Why told = why();
    EXPECT_EQ(told.code, 0);
    EXPECT_EQ(told.text, "");
}

TEST_F(Reason, StaysWhenCallsGoWellAfterIt) {
    call(-1, [] { failed(AVERROR(ENOENT)); });
    call(1, [] { failed(AVERROR(EIO), "what does not matter"); });
    call(1, [] { remark("what may be known"); });
    EXPECT_EQ(why().text, "No such file or directory");
}

TEST_F(Reason, GivesWayToTheNextFailure) {
    call(-1, [] { failed(AVERROR(ENOENT)); });
    call(0, [] { failed(AVERROR(EIO)); });
    EXPECT_EQ(why().code, AVERROR(EIO));
}

TEST_F(Reason, OfWhatIsForgivenIsARemark) {
    call(1, [] {
        failed(AVERROR(ENOENT), "sound");
        forgive();
        EXPECT_FALSE(has_failed());
    });
    const Why told = why();
    EXPECT_EQ(told.code, 0);
    EXPECT_EQ(told.text, "sound: No such file or directory");
}

TEST_F(Reason, IsToldWithTheRemarks) {
    call(-1, [] {
        remark("unused options: %s", "a, b");
        failed(AVERROR(ENOENT));
        remark("and more");
    });
    EXPECT_EQ(why().text, "No such file or directory; unused options: a, b; and more");
}

TEST_F(Reason, IsToldWithWhatFfmpegSaidLastBeforeIt) {
    call(-1, [] {
        heard("first\n");
        heard("moov atom not found\n");
        failed(AVERROR_INVALIDDATA);
        heard("closing\n");
    });
    EXPECT_EQ(why().text, "Invalid data found when processing input (moov atom not found)");
}

TEST_F(Reason, OfACallInsideOfAnotherBelongsToThatOne) {
    call(1, [] { call(-1, [] { failed(AVERROR(ENOENT)); }); });
    EXPECT_EQ(why().code, 0);
    call(-1, [] { call(1, [] { failed(AVERROR(ENOENT)); }); });
    EXPECT_EQ(why().code, AVERROR(ENOENT));
}

TEST_F(Reason, OutsideOfCallsIsNobodys) {
    failed(AVERROR(ENOENT));
    call(-1, [] {});
    EXPECT_EQ(why().code, 0);
}

TEST_F(Reason, OfAnExceptionIsMemoryWhereItIsThat) {
    call(-1, []() -> void { throw std::bad_alloc(); });
    EXPECT_EQ(why().code, AVERROR(ENOMEM));
    call(-1, []() -> void { throw 5; });
    EXPECT_EQ(why().code, AVERROR_UNKNOWN);
}

TEST_F(Reason, OfANumberThatIsNoneIsUnknown) {
    call(-1, [] { failed(0, "step"); });
    EXPECT_EQ(why().code, AVERROR_UNKNOWN);
}

TEST_F(Reason, KeepsPasswordsOut) {
    call(-1, [] {
        failed(AVERROR(ENOENT));
        within("cannot open %s", "ftp://me:secret@host/a.mp4");
    });
    EXPECT_EQ(why().text, "cannot open ftp://host/a.mp4: No such file or directory");
}

TEST_F(Reason, OfAnotherThreadIsItsOwn) {
    call(-1, [] { failed(AVERROR(ENOENT)); });
    std::thread([] {
        EXPECT_EQ(why().code, 0);
        call(-1, [] { failed(AVERROR(EIO)); });
        EXPECT_EQ(why().code, AVERROR(EIO));
        call(-1, [] { failed(AVERROR(EIO)); });
    }).join();
    EXPECT_EQ(why().code, AVERROR(ENOENT));
}

TEST_F(Reason, IsCutAtACharacter) {
    const std::string text = "\xC3\xA4\xE2\x82\xAC";  // two bytes, three bytes
    for (const int size : {5, 6, 7}) {
        call(-1, [&] {
            failed(AVERROR(ENOENT));
            within("%s", text.c_str());
        });
        char buffer[16];
        std::memset(buffer, '?', sizeof buffer);
        EXPECT_EQ(qmio_why(buffer, size), AVERROR(ENOENT));
        EXPECT_EQ(std::string(buffer), size == 5 ? "\xC3\xA4" : size == 6 ? text : text + ":");
        EXPECT_EQ(buffer[size], '?');
    }
}

TEST_F(Reason, MayBeAskedForWithoutAPlaceForTheText) {
    for (const int size : {0, -1, 10}) {
        call(-1, [] { failed(AVERROR(ENOENT)); });
        EXPECT_EQ(qmio_why(nullptr, size), AVERROR(ENOENT));
    }
    call(-1, [] { failed(AVERROR(ENOENT)); });
    char byte = '?';
    EXPECT_EQ(qmio_why(&byte, 0), AVERROR(ENOENT));
    EXPECT_EQ(byte, '?');
}

TEST_F(Reason, OfAnyLengthIsWholeCharacters) {
    const std::string euros = [] {
        std::string text;
        for (int i = 0; i < 2000; ++i)
            text += "\xE2\x82\xAC";
        return text;
    }();
    call(-1, [&] {
        remark("%s", euros.c_str());
        heard(euros.c_str());
        failed(AVERROR(ENOENT), "%s", euros.c_str());
        within("%s", euros.c_str());
    });
    std::string text = why().text;
    EXPECT_GT(text.size(), 2000U);
    for (std::size_t at = text.find("\xE2\x82\xAC"); at != text.npos; at = text.find("\xE2\x82\xAC"))
        text.erase(at, 3);
    EXPECT_EQ(text.find_first_of("\xE2\x82\xAC"), text.npos) << text;
}

TEST(ReasonWithoutMemory, IsNone) {
    why();
    platform::give_up_thread_blocks();
    const int result = call(-1, [] {
        remark("a");
        heard("b");
        failed(AVERROR(ENOENT), "c");
        within("d");
        forgive();
        EXPECT_FALSE(has_failed());
    });
    EXPECT_EQ(result, -1);
    EXPECT_EQ(why().code, 0);
    platform::reserve_thread_blocks();
}

}  // namespace
}  // namespace qmio::why
