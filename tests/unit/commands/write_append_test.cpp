// Write, Append and Bridge by scripted keys: the bytes written to a file and
// to the printer, the kept name, the end mark, appended files with and
// without a Ctrl-Z, and ranges bridged from the other open files.
#include "commands/write_append.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "key_script.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/report.h"
#include "platform/terminal.h"
#include "settings/setup_values.h"
#include "several_files.h"
#include "store/check.h"
#include "store/load.h"
#include "store/store.h"
#include "ui/chooser.h"
#include "ui/keycodes.h"

namespace {

// Plays whole command sessions from scripted keys and judges them by the files left on disk and
// the messages in report_state().errors. The helpers return key words instead of running them, so
// a test can join several commands with + into one script and hand it to run. Append and Bridge
// change the text being edited, so their scripts end in save() where the result is read from disk;
// Write makes its file directly and needs no save.
class WriteAppendTest : public SeveralFilesTest {
   protected:
    void SetUp() override {
        SeveralFilesTest::SetUp();
        set_report_hooks(ReportHooks{});
    }
    // The printer variable belongs to the process, so it is removed here and a later test doesn't
    // inherit it.
    void TearDown() override {
        unsetenv("TOQ_PRINTER");
        SeveralFilesTest::TearDown();
    }
    // T and B answer the range prompt with the top and the bottom; the name prompt comes after it.
    static std::vector<uint16_t> write_all_to(const std::string& name) {
        return script_keys({KEY_ALT_W, 'T', 'B'}) + chosen(name);
    }
    static std::vector<uint16_t> append(const std::string& name) {
        return script_keys({KEY_ALT_A}) + chosen(name);
    }
    static std::vector<uint16_t> save() { return script_keys({KEY_ALT_Q, 'W'}); }
};

// The cursor starts on w1, so after one Down the range from T to C is exactly "w1\r\n". The part
// gets the Ctrl-Z too when the source had one, and the shorter result must replace the 30 lines
// already in copy.txt, with nothing of them left behind it.
TEST_F(WriteAppendTest, WriteTopToBottomCopiesTheFileAndItsMarkOnlyWhenItHadOne) {
    const std::string text = lines_of("w", 30);
    for (const std::string& ending : {std::string(), std::string("\x1A")}) {
        write_file("a.txt", text + ending);
        open_first("a.txt");
        run(write_all_to("copy.txt"));
        EXPECT_EQ(read_file("copy.txt"), text + ending) << ending.size();
        // A part of the text, to an existing file.
        run(script_keys({KEY_DOWN, KEY_ALT_W, 'T', 'C'}) + chosen("copy.txt"));
        EXPECT_EQ(read_file("copy.txt"), "w1\r\n" + ending);
    }
    EXPECT_TRUE(report_state().errors.empty());
}

TEST_F(WriteAppendTest, WriteToThePrinterSendsTheRangeAlone) {
    // The variable names a file that takes the printer's bytes. The source ends in a Ctrl-Z, so a
    // plain comparison with text shows that the mark isn't sent.
    setenv("TOQ_PRINTER", (dir_ + "printer.out").c_str(), 1);
    const std::string text = lines_of("p", 5);
    write_file("a.txt", text + "\x1A");
    open_first("a.txt");
    run(write_all_to("prn"));
    EXPECT_EQ(read_file("printer.out"), text);
}

TEST_F(WriteAppendTest, WriteOffersAnEmptyFieldForTheFileItself) {
    write_file("a.txt", "abc\r\n");
    open_first("a.txt");
    setup().file_name_keep = 1;
    std::snprintf(path_state().kept_name, sizeof path_state().kept_name, "a.txt");
    run(write_all_to("b"));  // typed over "a.txt" it would have been "b.txt"
    EXPECT_EQ(read_file("b"), "abc\r\n");
    EXPECT_FALSE(file_exists("b.txt"));
    EXPECT_EQ(read_file("a.txt"), "abc\r\n");
}

TEST_F(WriteAppendTest, PasteIntoTheFileNameIsTypedText) {
    write_file("a.txt", "abc\r\n");
    open_first("a.txt");
    // The paste is stored first and enters at the place of kScriptPasteWord in the script; it
    // holds no Enter, so the key that confirms the name comes separately.
    keyboard_script_paste("pasted.txt");
    run(script_keys({KEY_ALT_W, 'T', 'B'}) + std::vector<uint16_t>{kScriptPasteWord} +
        script_keys({KEY_ENTER}));
    EXPECT_EQ(read_file("pasted.txt"), "abc\r\n");
    EXPECT_EQ(read_file("a.txt"), "abc\r\n");
}

TEST_F(WriteAppendTest, WriteToAPathThatCannotBeMadeSaysWhy) {
    write_file("a.txt", "abc\r\n");
    open_first("a.txt");
    run(write_all_to("nodir/x.txt") + script_keys({KEY_ESC}));
    ASSERT_FALSE(report_state().errors.empty());
    EXPECT_FALSE(file_exists("nodir/x.txt"));
}

TEST_F(WriteAppendTest, AFailedWriteSaysDiskIsFullAndKeepsTheOldFile) {
    write_file("a.txt", "abc\r\n");
    write_file("copy.txt", "old");
    open_first("a.txt");
    files_fail_io_after(1);  // the range's first piece
    run(write_all_to("copy.txt"));
    files_fail_io_after(0);
    ASSERT_EQ(report_state().errors.size(), 1u);
    EXPECT_EQ(report_state().errors[0], "Disk is full");
    EXPECT_EQ(read_file("copy.txt"), "old");
}

TEST_F(WriteAppendTest, AppendInsertsTheFileAtTheCursor) {
    const std::string text = "first\r\nsecond\r\n";
    // With 1023 x's the CR is byte 1024 and the LF byte 1025, so a cut after 1024 bytes separates
    // them.
    const std::string long_one = std::string(1023, 'x') + "\r\n" + lines_of("y", 200);
    struct Case {
        std::string file;
        std::string inserted;
    };
    const Case cases[] = {
        {"", ""},
        {"abc\r\n\x1A", "abc\r\n"},     // a final Ctrl-Z stays out
        {long_one, long_one},           // a CR LF across two pieces
        {long_one + "\x1A", long_one},  // the Ctrl-Z alone in its piece
    };
    for (const Case& c : cases) {
        write_file("a.txt", text);
        write_file("in.txt", c.file);
        open_first("a.txt");
        // Down puts the cursor at the start of "second", so the inserted bytes belong between the
        // two lines.
        run(script_keys({KEY_DOWN}) + append("in.txt") + save());
        EXPECT_EQ(read_file("a.txt"), "first\r\n" + c.inserted + "second\r\n") << c.file.size();
        std::string why;
        EXPECT_TRUE(check_store(&why)) << why;
    }
    EXPECT_TRUE(report_state().errors.empty());
}

TEST_F(WriteAppendTest, AppendRefusesAFileWithACtrlZBeforeItsEnd) {
    write_file("a.txt", "text\r\n");
    write_file("in.txt", "one\x1Atwo\r\n");
    open_first("a.txt");
    // Saving after the refusal shows that not even the part before the Ctrl-Z went into the text.
    run(append("in.txt") + save());
    EXPECT_EQ(read_file("a.txt"), "text\r\n");
    ASSERT_EQ(report_state().errors.size(), 1u);
    EXPECT_EQ(report_state().errors[0], "can't append a file with a Ctrl-Z before its end");
}

TEST_F(WriteAppendTest, AppendRefusesWhatTheTextCannotTakeBeforeReadingIt) {
    write_file("a.txt", "text\r\n");
    // Sparse files: reading one whole would keep the editor busy for minutes.
    // The second, with a.txt's 6 bytes, is one byte too many.
    const std::string big = write_file("big.txt", "");
    const uint64_t sizes[] = {uint64_t{20} << 30, kMaxFileBytes - 5};
    for (const uint64_t size : sizes) {
        ASSERT_EQ(truncate(big.c_str(), static_cast<off_t>(size)), 0);
        reset_report();
        open_first("a.txt");
        const uint32_t pieces = files_state().read_pieces;
        run(append("big.txt"));
        EXPECT_EQ(files_state().read_pieces, pieces) << size;
        run(save());
        EXPECT_EQ(read_file("a.txt"), "text\r\n");
        EXPECT_EQ(report_state().errors, std::vector<std::string>{kFileTooLargeText}) << size;
    }
}

// A signal that comes while Append reads is served between its pieces, with
// nothing of the file taken for typed text. The editor runs on a pty in a
// child, whose scripted keys never serve signals themselves.
TEST_F(WriteAppendTest, AppendServesASignalBetweenItsPieces) {
    write_file("a.txt", "text\r\n");
    write_file("in.txt", lines_of("i", 2000));
    open_first("a.txt");
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master) | unlockpt(master), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
        if (slave < 0 || !term_begin_fds(slave, slave)) _exit(90);
        term_set_exit_hook([](int) {
            const StoreState& s = store_state();
            const bool clean = s.pending.last < 0 && !s.slots[0].changed;
            _exit(clean ? 92 : 93);
        });
        raise(SIGTERM);  // only flagged while the editor is busy
        run(append("in.txt"));
        _exit(91);
    }
    int status = 0;
    char drained[4096];
    while (waitpid(pid, &status, WNOHANG) != pid) {
        struct pollfd p = {master, POLLIN, 0};
        if (poll(&p, 1, 50) > 0) (void)!read(master, drained, sizeof drained);
    }
    close(master);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 92);  // 91: the whole file was read first
}

TEST_F(WriteAppendTest, BridgeNeedsAnotherFile) {
    write_file("a.txt", "text\r\n");
    open_first("a.txt");
    run(script_keys({KEY_ALT_B}));
    ASSERT_EQ(report_state().errors.size(), 1u);
    EXPECT_EQ(report_state().errors[0], "must have Other file loaded to use Bridge");
}

TEST_F(WriteAppendTest, BridgeCopiesFromTheChosenFileWhichStaysAsItWas) {
    write_file("a.txt", lines_of("a", 3));
    write_file("b.txt", lines_of("b", 3));
    write_file("c.txt", lines_of("c", 3) + "\x1A");
    open_first("a.txt");
    run(open_other("b.txt") + open_other("c.txt") + script_keys({KEY_ALT_O, '1'}));
    // Slot 1 current: the items are 0 and 2; the second copies from c.
    run(script_keys({KEY_ALT_B, KEY_DOWN, KEY_ENTER, 'T', 'B'}) + save());
    // The Ctrl-Z of c isn't copied, and b's cursor was at its top, so c's lines come first.
    EXPECT_EQ(read_file("b.txt"), lines_of("c", 3) + lines_of("b", 3));
    // A part of a, from its top to its cursor moved down a line.
    run(script_keys({KEY_ALT_O, '0', KEY_DOWN, KEY_ALT_O, '1', KEY_ALT_B, '0', 'T', 'C'}) + save());
    // C meant the cursor of a, one line down, which gives "a1\r\n". It lands behind c's lines
    // because the first bridge left b's cursor after what it inserted.
    EXPECT_EQ(read_file("b.txt"), lines_of("c", 3) + "a1\r\n" + lines_of("b", 3));
    EXPECT_EQ(read_file("a.txt"), lines_of("a", 3));
    EXPECT_EQ(read_file("c.txt"), lines_of("c", 3) + "\x1A");
    std::string why;
    EXPECT_TRUE(check_store(&why)) << why;
}

}  // namespace
