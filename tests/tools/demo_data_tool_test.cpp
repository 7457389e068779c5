// trivia-demo-data on the command line: its help, and a folder that holds
// tables already is left alone unless --force.
#include <sys/wait.h>

#include <cstdlib>

#include "tests/tools/tables_fixture.h"

namespace {

namespace fs = std::filesystem;

// The tool is built beside trivia-db.
fs::path demo_binary() {
    // Two steps up from the binary and down again: /b/tools/trivia-db/trivia-db leads to
    // /b/tools/demo-data/trivia-demo-data.
    return fs::path(TRIVIA_DB_BINARY).parent_path().parent_path() / "demo-data" / "trivia-demo-data";
}

struct TOOL_RUN {
    int status;
    std::string out;
    std::string err;
};

TOOL_RUN run_demo(const fs::path& folder, const std::string& args) {
    // The captured output goes beside the folder, not into it; otherwise the checks that the
    // folder is still empty would fail.
    const std::string out = folder.string() + ".out", err = folder.string() + ".err";
    // The paths are quoted for the shell but args is not, so the shell splits it into words and an
    // empty string passes no argument.
    const std::string command = "cd '" + folder.string() + "' && '" + demo_binary().string() + "' " + args + " >'" +
                                out + "' 2>'" + err + "'";
    const int status = std::system(command.c_str());
    // system() returns a wait status, not an exit code; -1 stands for a shell that did not exit
    // normally. Both files are read here, before they are removed.
    TOOL_RUN result{WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(out), read_file(err)};
    fs::remove(out);
    fs::remove(err);
    return result;
}

class DemoDataTool : public ::testing::Test {
protected:
    fs::path folder;
    void SetUp() override {
        // The skip leaves SetUp before a folder is made, and TearDown still runs, with an empty
        // path.
        if (!fs::exists(demo_binary())) GTEST_SKIP() << "not built: " << demo_binary();
        folder = make_folder();
    }
    void TearDown() override { remove_folder(folder); }
};

TEST_F(DemoDataTool, HelpWritesNothing) {
    const TOOL_RUN help = run_demo(folder, "--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--force"), std::string::npos);
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_EQ(run_demo(folder, "--frobnicate").status, 2);
    EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(DemoDataTool, AFolderWithTablesIsLeftAloneUnlessForced) {
    ASSERT_EQ(run_demo(folder, "").status, 0);
    EXPECT_EQ(run_trivia_db(folder, {"check"}).status, 0);
    // One file of one table is enough to refuse.
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename() != "qvx.idx" && entry.path().filename() != "QVX.IDX") fs::remove(entry.path());
    // Text that is no index shows below whether the file was touched.
    write_file(folder / "QVX.IDX", "an operator's file");
    const TOOL_RUN refused = run_demo(folder, "");
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("this directory holds tables already (QVX.IDX); nothing was written"), std::string::npos)
        << refused.err;
    EXPECT_EQ(read_file(folder / "QVX.IDX"), "an operator's file");
    EXPECT_EQ(run_demo(folder, "--force").status, 0);
    // The check can pass only if --force replaced the text in QVX.IDX with a real index.
    EXPECT_EQ(run_trivia_db(folder, {"check"}).status, 0);
}

}  // namespace
