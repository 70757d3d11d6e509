// The console at the host edge: Shift-JIS in, the locale's text out.
#include <gtest/gtest.h>

#include <unistd.h>
#include <clocale>
#include <csignal>
#include <string>

#include "host/io/console.h"
#include "host/io/encoding.h"
#include "machine/host_port.h"
#include "support/sjis.h"

using testing_support::sjis;

namespace {

// Puts a test under a UTF-8 locale, which decides the text the console code writes and reads. The
// locale belongs to the whole process, so it is put back afterwards.
class Utf8Locale : public ::testing::Test {
protected:
    void SetUp() override {
        // A null locale only asks for the current one. The answer is copied because a later
        // setlocale call may overwrite the string it points to.
        previous_ = std::setlocale(LC_ALL, nullptr);
        if (!std::setlocale(LC_ALL, "C.UTF-8")) GTEST_SKIP() << "no C.UTF-8 locale";
    }
    void TearDown() override { std::setlocale(LC_ALL, previous_.c_str()); }

private:
    std::string previous_;
};

// Reads until the end of the pipe, which comes only once every write end is closed. A caller must
// close its own write end first, or this blocks.
std::string drain(int fd) {
    std::string out;
    char buffer[512];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) out.append(buffer, n);
    return out;
}

}  // namespace

TEST_F(Utf8Locale, ReportReachesTheConsoleAsUtf8EvenWhenSplitMidCharacter) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const std::string report = "\r\n" + sjis("メモリが足りません(ERR=7)") + "\r\nmodule=KELWIN_5\r\n";
    {
        // The inner scope ends the writer while its descriptor is still open. Nothing here calls
        // flush, so all of the text must have gone out by then.
        host::ConsoleWriter writer(fds[1]);
        // One byte at a time, as the machine's console hands them over.
        for (char ch : report) {
            // A double-byte character arrives in two writes, so the writer has to keep the first
            // byte until the second one comes.
            const auto byte = static_cast<std::uint8_t>(ch);
            writer.write(std::span<const std::uint8_t>(&byte, 1));
        }
    }
    close(fds[1]);
    EXPECT_EQ(drain(fds[0]), "\r\nメモリが足りません(ERR=7)\r\nmodule=KELWIN_5\r\n");
    close(fds[0]);
}

TEST_F(Utf8Locale, HeldOutputComesOutOnRelease) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    {
        host::ConsoleWriter writer(fds[1]);
        // The text is written and flushed while output is held, and must be in the pipe exactly
        // once after the release.
        writer.hold();
        const std::string text = sjis("何かキーを押してください") + "\r\n";
        writer.write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
        writer.flush();
        writer.release();
    }
    close(fds[1]);
    EXPECT_EQ(drain(fds[0]), "何かキーを押してください\r\n");
    close(fds[0]);
}

TEST(ConsoleWriter, AReaderThatWentAwayDoesNotKillTheProgram) {
    // Without this, writing to a pipe that has no reader raises SIGPIPE, which ends the process by
    // default. Ignored, the write fails with an error instead.
    std::signal(SIGPIPE, SIG_IGN);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);
    host::ConsoleWriter writer(fds[1]);
    const std::string text(100000, 'x');
    writer.write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    writer.flush();
    // A further write after the failed one must also return. Getting to the end of the test is the
    // whole check.
    writer.write(std::span(reinterpret_cast<const std::uint8_t*>("\n"), 1));
    close(fds[1]);
    SUCCEED();
}

TEST_F(Utf8Locale, CommandTailFromArgumentsIsShiftJisAndFitsTheTail) {
    EXPECT_EQ(host::commandTailFromArguments({"１２"}), (std::vector<std::uint8_t>{0x82, 0x50, 0x82, 0x51}));
    // Separate arguments are joined with one space each.
    EXPECT_EQ(host::commandTailFromArguments({"-", "1", "2"}), (std::vector<std::uint8_t>{'-', ' ', '1', ' ', '2'}));
    // No Shift-JIS form: a character that ends any number.
    EXPECT_EQ(host::commandTailFromArguments({"1😀"}), (std::vector<std::uint8_t>{'1', '?'}));
    // 127 bytes at most, and never half a double-byte character.
    const auto longTail = host::commandTailFromArguments({std::string(126, '7') + "あ"});
    // The 126 digits and a two-byte character make 128 bytes, one too many, so the character is
    // dropped whole and 126 remain.
    EXPECT_EQ(longTail.size(), 126u);
    EXPECT_EQ(host::commandTailFromArguments({std::string(300, '1')}).size(), 127u);
}

// An open pipe with nothing in it gives no byte at once; what the writer
// sends comes next, and closing the pipe is the end.
TEST(InputReader, AnEmptyPipeIsNothingYetNotABlock) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    host::InputReader reader(fds[0]);
    std::uint8_t byte = 0;
    // The test itself holds the write end and has sent nothing, so a reader that blocked here
    // would hang for good.
    EXPECT_EQ(reader.readByte(byte), machine::InputRead::NothingYet);
    ASSERT_EQ(write(fds[1], "AB", 2), 2);
    EXPECT_EQ(reader.readByte(byte), machine::InputRead::Byte);
    EXPECT_EQ(byte, 'A');
    EXPECT_EQ(reader.readByte(byte), machine::InputRead::Byte);
    EXPECT_EQ(byte, 'B');
    // Both bytes are used up but the write end is still open, so this is not yet the end.
    EXPECT_EQ(reader.readByte(byte), machine::InputRead::NothingYet);
    close(fds[1]);
    EXPECT_EQ(reader.readByte(byte), machine::InputRead::End);
    // The end is lasting: asking again gives the same answer.
    EXPECT_EQ(reader.readByte(byte), machine::InputRead::End);
    close(fds[0]);
}

TEST(Descriptor, FilesAndPipesAreRedirectedDevicesAreNot) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    EXPECT_FALSE(host::describeDescriptor(fds[0]).isDevice);
    close(fds[0]);
    close(fds[1]);
    FILE* devnull = fopen("/dev/null", "r");
    ASSERT_NE(devnull, nullptr);
    // /dev/null is a character device, unlike the pipe above and the regular file below.
    EXPECT_TRUE(host::describeDescriptor(fileno(devnull)).isDevice);
    fclose(devnull);
    FILE* file = tmpfile();
    EXPECT_FALSE(host::describeDescriptor(fileno(file)).isDevice);
    fclose(file);
}
