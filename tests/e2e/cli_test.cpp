// The program's switches, run as a real process.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {
std::string run(const std::string& args) {
    std::string out;
    FILE* p = popen((std::string(TOQ_BINARY) + " " + args).c_str(), "r");
    if (!p) return out;
    char buf[256];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}
}  // namespace

TEST(Cli, VersionAndHelp) {
    EXPECT_EQ(run("--version"), "TOQ 5.02\n");
    EXPECT_NE(run("--help").find("toq --keys"), std::string::npos);
}
