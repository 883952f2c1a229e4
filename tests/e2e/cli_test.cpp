// The program's switches, run as a real process.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {
// Standard output and error together, and the exit status; env is put
// before the command ("NAME=value ...").
std::string run(const std::string& args, int* status = nullptr, const std::string& env = "") {
    std::string out;
    FILE* p = popen((env + " " + TOQ_BINARY + " " + args + " 2>&1 </dev/null").c_str(), "r");
    if (!p) return out;
    char buf[256];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int st = pclose(p);
    if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return out;
}
}  // namespace

TEST(Cli, VersionAndHelp) {
    EXPECT_EQ(run("--version"), "TOQ 5.02\n");
    EXPECT_EQ(run("-V"), "TOQ 5.02\n");
    EXPECT_NE(run("--help").find("toq --keys"), std::string::npos);
    // Several names are taken, as the manual page's synopsis says.
    EXPECT_EQ(run("--help").rfind("usage: toq [--] [[+LINE] FILE ...]", 0), 0u) << run("--help");
    EXPECT_EQ(run("-h"), run("--help"));
    EXPECT_NE(run("--help").find("TOQ_SCREEN=ROWSxCOLUMNS"), std::string::npos);
}

// A TOQ_SCREEN that is no size in range stops the start with its reason,
// before the terminal is touched; its control bytes are shown, never sent.
TEST(Cli, ABadScreenSizeIsRefused) {
    for (const char* bad : {"25", "25x80x", "23x80", "24x79", "201x80", "25x401", "x", "25x 80",
                            "+25x80", "25x00080"}) {
        int status = 0;
        const std::string out = run("f.txt", &status, std::string("TOQ_SCREEN='") + bad + "'");
        EXPECT_EQ(status, 2) << bad;
        EXPECT_EQ(out, std::string("toq: TOQ_SCREEN=") + bad +
                           " is not ROWSxCOLUMNS from 24x80 to 200x400\n");
    }
    EXPECT_EQ(run("f.txt", nullptr, "TOQ_SCREEN=\"$(printf '25\\033]2;x\\007')\""),
              "toq: TOQ_SCREEN=25\\x1B]2;x\\x07 is not ROWSxCOLUMNS from 24x80 to 200x400\n");
    int status = 0;
    const std::string good = run("f.txt", &status, "TOQ_SCREEN=24x80");
    EXPECT_EQ(status, 1);  // taken: only the missing terminal stops it
    EXPECT_NE(good.find("must be a terminal"), std::string::npos) << good;
}

// An unknown option is refused with the usage, never opened as a file; after
// "--" a name that starts with "-" is a file name.
TEST(Cli, UnknownOptionIsRefused) {
    int status = 0;
    const std::string out = run("--bogus", &status);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(out.rfind("toq: unknown option --bogus\nusage: toq", 0), 0u) << out;
    // Its control bytes are shown, never sent: this one would set the title.
    EXPECT_EQ(run("\"$(printf -- '--t\\033]2;x\\007')\"")
                  .rfind("toq: unknown option --t\\x1B]2;x\\x07\n", 0),
              0u);
    const std::string file = run("-- --bogus", &status);
    EXPECT_EQ(status, 1);  // no terminal here: the editor itself refuses to start
    EXPECT_NE(file.find("must be a terminal"), std::string::npos) << file;
}
