// File services on a real temporary directory: handles and the printer name,
// pieces of reads and writes, error codes, the directory search, the printer
// stream and the line reader.
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/reset.h"
#include "platform/memory.h"
#include "platform/report.h"

namespace {

// Checks the file layer against real files in a temporary directory made afresh for each test.
// SetUp resets the units and creates the directory; TearDown resets them again, then deletes it.
// put, get and exists go through the standard library and the system rather than the layer under
// test, so each side checks the other. dir_ ends in a slash because path() joins by plain
// concatenation.
class Files : public ::testing::Test {
   protected:
    void SetUp() override {
        reset_all_units();
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array, and it
        // holds the real path afterwards.
        char tmpl[] = "/tmp/toq_files_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = std::string(tmpl) + "/";
    }
    void TearDown() override {
        reset_all_units();
        // The environment belongs to the whole process, so a printer set by one test would
        // otherwise carry over into the next.
        unsetenv("TOQ_PRINTER");
        std::string cmd = "rm -rf '" + dir_ + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    std::string path(const std::string& name) const { return dir_ + name; }
    void put(const std::string& name, const std::string& bytes) const {
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before the caller goes on.
        std::ofstream(path(name), std::ios::binary) << bytes;
    }
    std::string get(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    bool exists(const std::string& name) const { return access(path(name).c_str(), F_OK) == 0; }

    std::string dir_;
};

// The name is matched whole and by case: "LST:" gives the fixed printer handle and leaves nothing
// on disk, while "lst:" is an ordinary file with an ordinary handle.
TEST_F(Files, PrinterNameExactlyGivesHandle4AndNoFile) {
    int err = -1;
    EXPECT_EQ(create_file(dir_.c_str(), "LST:", &err), kPrinterHandle);
    EXPECT_EQ(err, 0);
    EXPECT_FALSE(exists("LST:"));
    EXPECT_TRUE(close_file(kPrinterHandle));
    EXPECT_EQ(test_open("LST:"), 0);

    Handle h = create_file(dir_.c_str(), "lst:", &err);
    EXPECT_GE(h, kFirstFileHandle);
    EXPECT_TRUE(exists("lst:"));
    EXPECT_TRUE(close_file(h));
    EXPECT_FALSE(close_file(h));  // closed once only
}

// Fills the handle table to kMaxOpenFiles. Putting the handles in a set proves them distinct, and
// one create more must return 0 with an error set.
TEST_F(Files, HandlesNeverCollideWithTheStandardOnes) {
    std::vector<Handle> hs;
    for (int i = 0; i < kMaxOpenFiles; ++i) {
        int err = -1;
        std::string name = std::to_string(i);
        Handle h = create_file(dir_.c_str(), name.c_str(), &err);
        ASSERT_GE(h, kFirstFileHandle) << err;
        hs.push_back(h);
    }
    EXPECT_EQ(std::set<Handle>(hs.begin(), hs.end()).size(), hs.size());
    int err = 0;
    EXPECT_EQ(create_file(dir_.c_str(), "one-too-many", &err), 0);
    EXPECT_NE(err, 0);
    for (Handle h : hs) EXPECT_TRUE(close_file(h));
}

// 30000 bytes are 28672 + 1328, so the write takes two pieces. A short piece does not end a read:
// after 1328 bytes, 30000 of the 60000 asked for are still open, so a third piece is tried and
// finds the end of the file.
TEST_F(Files, ReadsAndWritesGoInPiecesOf28672) {
    std::string data(30000, '\0');
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
    int err = -1;
    Handle h = create_file(dir_.c_str(), "data", &err);
    ASSERT_NE(h, 0);
    uint32_t before = files_state().write_pieces;
    EXPECT_EQ(write_block(h, reinterpret_cast<const uint8_t*>(data.data()), 30000), 1);
    EXPECT_EQ(files_state().write_pieces - before, 2u);
    ASSERT_TRUE(close_file(h));
    EXPECT_EQ(get("data"), data);

    h = open_file(dir_.c_str(), "data", &err);
    ASSERT_NE(h, 0);
    // The filler shows that nothing is stored past the data: buf[30000], the first byte after it,
    // must still be 0xEE.
    std::vector<uint8_t> buf(60000, 0xEE);
    before = files_state().read_pieces;
    EXPECT_EQ(read_block(h, buf.data(), 60000), 30000u);
    EXPECT_EQ(files_state().read_pieces - before, 3u);  // 28672, 1328, then nothing
    EXPECT_EQ(std::memcmp(data.data(), buf.data(), data.size()), 0);
    EXPECT_EQ(buf[30000], 0xEE);

    // One byte is left from here, so a request for 10 returns 1: the result counts the bytes
    // delivered, not those asked for.
    ASSERT_TRUE(seek_file(h, 29999));
    EXPECT_EQ(read_block(h, buf.data(), 10), 1u);
    EXPECT_EQ(buf[0], static_cast<uint8_t>(data[29999]));
    EXPECT_TRUE(close_file(h));
}

// Code 2 means the last part of the path is missing, 3 that a directory on the way to it is.
// Opening and creating return 0 and put the code in err; test_open takes one full path and returns
// the code itself.
TEST_F(Files, ErrorCodes) {
    int err = -1;
    EXPECT_EQ(open_file(dir_.c_str(), "missing", &err), 0);
    EXPECT_EQ(err, 2);
    EXPECT_EQ(open_file(dir_.c_str(), "nodir/missing", &err), 0);
    EXPECT_EQ(err, 3);
    EXPECT_EQ(create_file(dir_.c_str(), "nodir/new", &err), 0);
    EXPECT_EQ(err, 3);
    EXPECT_EQ(test_open(path("nodir/x").c_str()), 3);
    EXPECT_EQ(test_open(path("missing").c_str()), 2);

    // A directory is never a file: not to open, not to create over.
    ASSERT_EQ(mkdir(path("sub").c_str(), 0755), 0);
    EXPECT_EQ(open_file(dir_.c_str(), "sub", &err), 0);
    EXPECT_EQ(err, 5);
    EXPECT_EQ(create_file(dir_.c_str(), "sub", &err), 0);
    EXPECT_EQ(err, 5);
    EXPECT_EQ(test_open(path("sub").c_str()), 5);
    put("plain", "x");
    EXPECT_EQ(test_open(path("plain/x").c_str()), 3);  // a file as a directory

    // A file we may read but not write passes the test (it opens for
    // viewing); opening it for writing is a permission error, not a
    // directory's. Root may write anything, so that half is for others.
    put("ro", "x");
    ASSERT_EQ(chmod(path("ro").c_str(), 0444), 0);
    EXPECT_EQ(test_open(path("ro").c_str()), 0);
    if (geteuid() != 0) {
        EXPECT_EQ(open_file(dir_.c_str(), "ro", &err), 0);
        EXPECT_EQ(err, kPermissionDenied);
    }
    // The link points to itself and can never be resolved; the system's own error number comes
    // through unchanged.
    ASSERT_EQ(symlink("loop", path("loop").c_str()), 0);
    EXPECT_EQ(test_open(path("loop").c_str()), ELOOP);

    // Two limits lead to code 99: this name alone is kPathMax long before the directory is added,
    // while the next is just one byte over what a single path component may have.
    std::string longname(kPathMax, 'a');
    EXPECT_EQ(create_file(dir_.c_str(), longname.c_str(), &err), 0);
    EXPECT_EQ(err, 99);
    EXPECT_EQ(create_file(dir_.c_str(), std::string(NAME_MAX + 1, 'a').c_str(), &err), 0);
    EXPECT_EQ(err, 99);  // ENAMETOOLONG from the system

    EXPECT_EQ(delete_file(dir_.c_str(), "plain"), 0);
    EXPECT_EQ(delete_file(dir_.c_str(), "plain"), 2);
}

// On Linux every write to /dev/full fails for lack of space, which gives a full disk without
// filling one.
TEST_F(Files, FullDiskIsAShortWrite) {
    int err = -1;
    Handle h = open_file("/dev/", "full", &err);
    ASSERT_NE(h, 0) << err;
    uint8_t byte = 'x';
    EXPECT_EQ(write_block(h, &byte, 1), 0);
    EXPECT_TRUE(close_file(h));
}

// 70000 bytes are pieces of 28672, 28672 and 12656. Failing the second leaves a read with the
// first piece's count; failing the third makes a write return 0, although two pieces went before
// it.
TEST_F(Files, InjectedFaultsFailTheNthPiece) {
    std::string data(70000, 'q');
    put("big", data);
    int err = -1;
    Handle h = open_file(dir_.c_str(), "big", &err);
    ASSERT_NE(h, 0);
    std::vector<uint8_t> buf(70000);
    files_fail_io_after(2);
    EXPECT_EQ(read_block(h, buf.data(), 70000), kIoPiece);  // what came before the failure
    ASSERT_TRUE(seek_file(h, 0));
    EXPECT_EQ(read_block(h, buf.data(), 70000), 70000u);  // only that one failed

    files_fail_io_after(3);
    ASSERT_TRUE(seek_file(h, 0));
    EXPECT_EQ(write_block(h, buf.data(), 70000), 0);
    EXPECT_TRUE(close_file(h));
}

TEST_F(Files, DiskErrorTexts) {
    struct Case {
        int code;
        const char* text;
    } cases[] = {{0, "Disk is full"},
                 {2, "File not found"},
                 {3, "Invalid path"},
                 {5, "Can't open subdirectory"},
                 {15, "Invalid drive"},
                 {19, "Disk is write protected"},
                 {21, "Drive not ready"},
                 {99, "Invalid file name"},
                 {kPermissionDenied, "Permission denied"},
                 {ELOOP, "Too many symbolic links"},
                 {EMFILE, "Too many open files"},
                 {EDQUOT, "Disk quota exceeded"},
                 {EFBIG, "File too large"},
                 {30, "Read fault"},
                 {kNotRegularFile, "Not a regular file"},
                 {6, "error # 6"},
                 {121, "error # 121"}};
    for (const Case& c : cases) {
        // The longest texts here have 23 characters, so 24 bytes have room for them and the
        // terminator.
        char buf[24];
        EXPECT_STREQ(disk_error_text(c.code, buf, sizeof buf), c.text);
    }
    // The reset in SetUp emptied the error list, so it must hold just these two texts, in call
    // order.
    show_disk_error(6);
    show_disk_error(0);
    EXPECT_EQ(report_state().errors, (std::vector<std::string>{"error # 6", "Disk is full"}));
}

TEST_F(Files, SearchListsFilesAndAskedForDirectoriesWithTheirCase) {
    put("Notes.TXT", "");
    put("readme", "");
    put(".hidden", "");
    put("a.c", "");
    ASSERT_EQ(mkdir(path("Src").c_str(), 0755), 0);
    ASSERT_EQ(symlink("Src", path("link").c_str()), 0);

    // Gathers a whole search, marking directories with a slash. A set is used because the system
    // lists a directory in no fixed order.
    auto list = [&](const std::string& mask, uint8_t attr) {
        std::set<std::string> names;
        FindEntry e;
        for (int rc = find_first(path(mask).c_str(), attr, &e); rc == 0; rc = find_next(&e))
            names.insert(std::string(e.name) + (e.attr == kAttrDirectory ? "/" : ""));
        return names;
    };
    // "*.*" also takes names without a dot, such as readme, but not .hidden. A link to a directory
    // counts as a directory, so without the attribute both Src and link drop out.
    EXPECT_EQ(list("*.*", kAttrDirectory),
              (std::set<std::string>{"Notes.TXT", "readme", "a.c", "Src/", "link/"}));
    EXPECT_EQ(list("*", 0), (std::set<std::string>{"Notes.TXT", "readme", "a.c"}));
    EXPECT_EQ(list("*.TXT", kAttrDirectory), (std::set<std::string>{"Notes.TXT"}));
    EXPECT_EQ(list("Src", kAttrDirectory), (std::set<std::string>{"Src/"}));

    FindEntry e;
    // 18 means that nothing, or nothing more, matches; 3 means that the directory to search is
    // missing. Asking for the next entry after a failed search gives 18 again.
    EXPECT_EQ(find_first(path("*.none").c_str(), kAttrDirectory, &e), 18);
    EXPECT_EQ(find_first(path("nodir/*.*").c_str(), kAttrDirectory, &e), 3);
    EXPECT_EQ(find_next(&e), 18);
}

TEST_F(Files, SearchWithoutADirectoryLooksInTheCurrentOne) {
    char cwd[kPathMax];
    ASSERT_TRUE(current_dir(cwd, sizeof cwd));
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    put("only", "");
    FindEntry e;
    int rc = find_first("*", 0, &e);
    char here[kPathMax];
    EXPECT_TRUE(current_dir(here, sizeof here));
    // The current directory is shared by the whole process, so it is put back before the results
    // are checked and before TearDown deletes the one in use.
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_EQ(rc, 0);
    EXPECT_STREQ(e.name, "only");
    EXPECT_EQ(std::string(here) + "/", dir_);
}

// The job holds control bytes and a zero, which must all arrive unchanged. Closing the handle does
// not keep a later write from being added after the first; printer_close comes before the output
// is read back.
TEST_F(Files, PrinterStreamAppendsToAFileOrFeedsACommand) {
    const uint8_t job[] = {'a', '\n', '\r', 0x0C, 0x1A, 0};
    setenv("TOQ_PRINTER", path("out.prn").c_str(), 1);
    put("out.prn", "old|");
    EXPECT_EQ(write_block(kPrinterHandle, job, sizeof job), 1);
    EXPECT_TRUE(close_file(kPrinterHandle));
    EXPECT_EQ(write_block(kPrinterHandle, job, 1), 1);
    EXPECT_TRUE(printer_close());
    EXPECT_EQ(get("out.prn"), "old|" + std::string(job, job + sizeof job) + "a");

    // A leading bar makes the rest a command that gets the job on its standard input.
    setenv("TOQ_PRINTER", ("|cat > '" + path("piped") + "'").c_str(), 1);
    EXPECT_EQ(write_block(kPrinterHandle, job, sizeof job), 1);
    EXPECT_TRUE(printer_close());
    EXPECT_EQ(get("piped"), std::string(job, job + sizeof job));

    // A command that reads nothing breaks the pipe: the write fails, the
    // editor lives on.
    setenv("TOQ_PRINTER", "|exit 3", 1);
    // One mebibyte is far more than a pipe holds by default, so the write cannot finish in the
    // pipe's buffer before the command exits.
    std::vector<uint8_t> lots(1 << 20, 'z');
    EXPECT_EQ(write_block(kPrinterHandle, lots.data(), static_cast<uint32_t>(lots.size())), 0);
    EXPECT_FALSE(printer_close());
}

TEST_F(Files, PrinterWithoutTheVariableUsesLpOrElseToqPrn) {
    char cwd[kPathMax];
    ASSERT_TRUE(current_dir(cwd, sizeof cwd));
    // Copied into a string, since the pointer from getenv may no longer be valid once setenv has
    // changed the variable.
    std::string saved_path = getenv("PATH") ? getenv("PATH") : "";
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    const uint8_t line[] = {'p', '\n', '\r'};

    // With PATH naming a directory that does not exist, no lp can be found, and the output goes to
    // TOQ.PRN in the current directory.
    setenv("PATH", path("nobin").c_str(), 1);
    EXPECT_EQ(write_block(kPrinterHandle, line, sizeof line), 1);
    EXPECT_TRUE(printer_close());

    put("lp", "#!/bin/sh\nexec /bin/cat > '" + path("spooled") + "'\n");
    ASSERT_EQ(chmod(path("lp").c_str(), 0755), 0);
    setenv("PATH", dir_.c_str(), 1);
    EXPECT_EQ(write_block(kPrinterHandle, line, sizeof line), 1);
    EXPECT_TRUE(printer_close());

    // PATH has to be back before TearDown, whose shell command looks up rm through it.
    setenv("PATH", saved_path.c_str(), 1);
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_EQ(get("TOQ.PRN"), "p\n\r");
    EXPECT_EQ(get("spooled"), "p\n\r");
}

// Each refill takes up to 1024 bytes and sets last to the index of the final one: 1500 bytes give
// 1023, then 475 for the other 476. At the end of the file the refill returns false with last at
// -1.
TEST_F(Files, RefillReaderFillsTheLentBuffer) {
    reset_memory();
    uint32_t base = take_block(256);
    ASSERT_NE(base, 0u);
    put("text", std::string(1500, 'r'));
    int err = -1;
    Handle h = open_file(dir_.c_str(), "text", &err);
    ASSERT_NE(h, 0);
    LineBuffer reader;
    reader.buffer = base + 16;
    reader.insert_at = 7;
    EXPECT_TRUE(refill_reader(h, &reader));
    EXPECT_EQ(reader.last, 1023);
    EXPECT_EQ(reader.insert_at, 0);
    EXPECT_TRUE(refill_reader(h, &reader));
    EXPECT_EQ(reader.last, 1500 - 1024 - 1);
    EXPECT_FALSE(refill_reader(h, &reader));
    EXPECT_EQ(reader.last, -1);

    reader.buffer = block_last() - 10;  // would run past the block
    // Back at the start there is data again, so the refusal comes from the lack of room and not
    // from the end of the file.
    ASSERT_TRUE(seek_file(h, 0));
    EXPECT_FALSE(refill_reader(h, &reader));
    EXPECT_TRUE(close_file(h));
    reset_memory();
}

// The first call replaces the old backup. The second has no source left, and must fail without
// touching the backup.
TEST_F(Files, ReplaceFileRenamesOverTheOldBackup) {
    put("a.txt", "new");
    put("a.BAK", "old");
    EXPECT_TRUE(replace_file(path("a.txt").c_str(), path("a.BAK").c_str()));
    EXPECT_EQ(get("a.BAK"), "new");
    EXPECT_FALSE(exists("a.txt"));
    EXPECT_FALSE(replace_file(path("a.txt").c_str(), path("a.BAK").c_str()));
    EXPECT_EQ(get("a.BAK"), "new");
}

TEST_F(Files, ExclusiveCreateRefusesWhatIsThere) {
    int err = -1;
    Handle h = create_exclusive_file(dir_.c_str(), "TOQSWAP.TMP", &err);
    ASSERT_NE(h, 0);
    struct stat st;
    ASSERT_EQ(stat(path("TOQSWAP.TMP").c_str(), &st), 0);
    // The mask drops the file type bits; what remains lets the owner alone read and write.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(close_file(h));
    EXPECT_EQ(create_exclusive_file(dir_.c_str(), "TOQSWAP.TMP", &err), 0);
    // A link whose target is missing still occupies the name, so creation must fail and must not
    // create the target through it.
    ASSERT_EQ(symlink("elsewhere", path("planted").c_str()), 0);
    EXPECT_EQ(create_exclusive_file(dir_.c_str(), "planted", &err), 0);
    EXPECT_FALSE(exists("elsewhere"));
}

TEST(FilesClock, TimeAndDateTexts) {
    char t[9], d[9];
    time_text(t);
    date_text(d);
    ASSERT_EQ(std::string(t).size(), 8u);
    ASSERT_EQ(std::string(d).size(), 8u);
    EXPECT_EQ(t[2], ':');
    EXPECT_EQ(t[5], ':');
    EXPECT_EQ(d[2], '/');
    EXPECT_EQ(d[5], '/');
    // atoi stops at the slash and d + 3 skips the first field, so "07/04/25" gives month 7 and day
    // 4.
    int mon = std::atoi(d), day = std::atoi(d + 3);
    EXPECT_TRUE(mon >= 1 && mon <= 12 && day >= 1 && day <= 31) << d;
}

// Loading takes regular files only, and finds out before any read: a FIFO
// without a writer would block the read forever.
TEST_F(Files, OpenForReadingTakesRegularFilesOnly) {
    put("plain", "12345");
    // Without write permission the file must still open, since loading needs to read it and no
    // more.
    ASSERT_EQ(chmod(path("plain").c_str(), 0444), 0);
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    ASSERT_EQ(mkdir(path("sub").c_str(), 0755), 0);
    uint64_t size = 0;
    int err = -1;
    Handle h = open_for_reading(dir_.c_str(), "plain", &size, &err);
    ASSERT_NE(h, 0);
    EXPECT_EQ(size, 5u);
    uint8_t buf[8];
    EXPECT_EQ(read_block(h, buf, 8), 5u);
    // A short count alone does not tell the end of the file from a failure; a zero here says it
    // was the end.
    EXPECT_EQ(read_block_error(), 0);
    EXPECT_TRUE(close_file(h));
    struct Case {
        const char* dir;
        const char* name;
        int err;
    };
    for (Case c :
         {Case{dir_.c_str(), "fifo", kNotRegularFile}, Case{"/dev/", "null", kNotRegularFile},
          Case{dir_.c_str(), "sub", 5}, Case{dir_.c_str(), "missing", 2}}) {
        EXPECT_EQ(open_for_reading(c.dir, c.name, &size, &err), 0) << c.name;
        EXPECT_EQ(err, c.err) << c.name;
    }
    // A free slot holds -1, so a descriptor kept by a refused open would show up here.
    for (int fd : files_state().fds) EXPECT_EQ(fd, -1);  // nothing left open
}

}  // namespace
