// The program's switches, run as a real process.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {
// Standard output and error together, and the exit status.
std::string run(const std::string& args, int* status = nullptr) {
    std::string out;
    FILE* p = popen((std::string(TOQ_BINARY) + " " + args + " 2>&1 </dev/null").c_str(), "r");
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
