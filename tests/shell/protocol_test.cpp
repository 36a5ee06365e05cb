// Drives the built programs through standard input and checks what they answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "editions/edition.h"
#include "tests/shell/run_engine.h"

namespace zelmar {
namespace {

using testing::ProgramRun;
using testing::RunOptions;
using testing::TemporaryFolder;
using testing::readWholeFile;
using testing::runProgram;
using testing::splitLines;

const std::string kMainProgram = ZELMAR_BUILD_DIR "/zelmar12mp";
const std::string kSecondProgram = ZELMAR_BUILD_DIR "/zelmarvs07mp";
// The data folder name looked for under APPDATA, XDG_DATA_HOME or ~/.local/share; EngineDataFolder
// shows it is used only when it already exists.
const std::string kFolderName = "ZELMAR Chess";

// Runs a program with its data folder in a fresh temporary directory, so files it
// writes land there and nowhere else.
class EngineProtocol : public ::testing::Test {
protected:
    // Created before any run, because with APPDATA set and this folder missing the engine writes
    // its files to the start directory instead.
    EngineProtocol() { std::filesystem::create_directory(dataFolder()); }

    std::string dataFolder() const { return appData.path() + "/" + kFolderName; }

    // Only APPDATA is replaced and the rest of the environment is inherited; all of the input is
    // written at once, so standard input closes after it.
    ProgramRun run(const std::string& input, const std::string& program = kMainProgram) {
        RunOptions options;
        options.environment = {{"APPDATA", appData.path()}};
        return runProgram(program, input, options);
    }

    // The answer lines after the two banner lines, without the option list of
    // "uci" (whose lines depend on the machine and have tests of their own).
    static std::vector<std::string> answers(const ProgramRun& run) {
        std::vector<std::string> lines = splitLines(run.output);
        EXPECT_GE(lines.size(), 2u) << run.output;
        // Returning early keeps the erase below from reaching past the end when the banner is
        // missing.
        if (lines.size() < 2) return {};
        lines.erase(lines.begin(), lines.begin() + 2);
        // An edition's option lines vary with the machine (UCI_Elo's maximum is measured at
        // start-up), so they are left out of every comparison here.
        std::erase_if(lines, [](const std::string& line) { return line.starts_with("option name "); });
        return lines;
    }

    // googletest builds a fixture for each test, so each test gets a fresh, empty folder that is
    // removed afterwards.
    TemporaryFolder appData;
};

// The three lines "uci" leaves once answers() has removed the option list.
std::vector<std::string> identification(const char* engineName) {
    return {std::string("id name ") + engineName, std::string("id author ") + kAuthorText, "uciok"};
}

TEST_F(EngineProtocol, BannerComesFirstAndUciIdentifiesEachEdition) {
    struct Case {
        const std::string& program;
        const char* engineName;
    };
    for (const Case& c : {Case{kMainProgram, "ZELMAR 12 MP"}, Case{kSecondProgram, "ZELMAR Vessland 2007 MP"}}) {
        SCOPED_TRACE(c.program);
        const ProgramRun result = run("uci\nisready\nquit\n", c.program);
        EXPECT_EQ(result.exitStatus, 0);
        const std::vector<std::string> lines = splitLines(result.output);
        ASSERT_GE(lines.size(), 2u);
        // Only the first banner line is checked; answers() skips the second without looking at it.
        EXPECT_EQ(lines[0], std::string("ZELMAR by ") + kAuthorText);
        std::vector<std::string> expected = identification(c.engineName);
        expected.push_back("readyok");
        EXPECT_EQ(answers(result), expected);
    }
}

TEST_F(EngineProtocol, CommandsBeforeUciAreIgnoredSilently) {
    // Nothing before "uci" is answered, not even "isready", so only the identification remains.
    const ProgramRun result = run("isready\nfoo bar\n\nposition startpos\nsetoption name Hash value 1\nuci\nquit\n");
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(answers(result), identification("ZELMAR 12 MP"));
}

TEST_F(EngineProtocol, QuitWorksBeforeUci) {
    const ProgramRun result = run("quit\n");
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_TRUE(answers(result).empty()) << result.output;
    // "quit" leaves no game file, unlike end of input, which appends a line to it (see
    // EndOfInputIsRecordedInTheGameFileAndEndsNormally).
    EXPECT_FALSE(std::filesystem::exists(dataFolder() + "/Z12MP.pgn"));
}

// Each case is sent after "uci" and followed by "quit"; the expected lines are
// those after "uciok".
TEST_F(EngineProtocol, AnswersAfterUci) {
    struct Case {
        const char* name;
        std::string input;
        std::vector<std::string> expected;
    };
    // 100000 characters, to show that no line length cuts a command in two.
    const std::string longWord(100000, 'x');
    const std::vector<Case> cases = {
        {"unknown command quoted from its first word", "foo bar\n", {"info string unknown UCI <foo bar> command"}},
        {"empty line", "\n", {"info string unknown UCI <> command"}},
        {"leading spaces are not quoted", "   foo\n", {"info string unknown UCI <foo> command"}},
        {"debug is not a command here", "debug on\n", {"info string unknown UCI <debug on> command"}},
        {"stop alone without a search", "stop\n", {}},
        {"stop with a trailing space", "stop \n", {"info string unknown UCI <stop > command"}},
        {"stop with a carriage return", "stop\r\n", {}},
        {"line ends with carriage returns", "isready\r\nfoo\tbar\r\n", {"readyok", "info string unknown UCI <foo bar> command"}},
        {"stop is matched in lower case only", "Stop\n", {"info string unknown UCI <Stop> command"}},
        {"command words in any case", "IsReady\n  ISREADY\n", {"readyok", "readyok"}},
        {"keyword glued to more text", "isreadyx\nucinewgamer\n",
         {"info string unknown UCI <isreadyx> command", "info string unknown UCI <ucinewgamer> command"}},
        {"keyword followed by a tab", "isready\tnow\n", {"readyok"}},
        {"setoption without name", "setoption   Hash value 1\n",
         {"info string unknown UCI <Hash value 1> command"}},
        {"setoption with an unknown name", "setoption name No Such Option value 3\n", {}},
        {"position and ucinewgame answer nothing", "ucinewgame\nposition startpos\nPosition StartPos\n", {}},
        {"uci again", "uci\n", identification("ZELMAR 12 MP")},
        {"a line of any length is one command", longWord + "\n", {"info string unknown UCI <" + longWord + "> command"}},
        {"a rejected FEN says why", "position fen 4k3/8/8/8/8/8/4K3 b - - 0 1\n",
         {"info string FEN rejected: the board is not eight ranks"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case runs in a new process, so one case's input cannot affect another's answers.
        const ProgramRun result = run("uci\n" + c.input + "quit\n");
        EXPECT_EQ(result.exitStatus, 0);
        std::vector<std::string> expected = identification("ZELMAR 12 MP");
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(answers(result), expected);
    }
}

TEST_F(EngineProtocol, ArgumentsChangeNothing) {
    const std::string input = "uci\nfoo\nisready\nquit\n";
    RunOptions options;
    options.environment = {{"APPDATA", appData.path()}};
    const ProgramRun plain = runProgram(kMainProgram, input, options);
    // "quit" as an argument must not be read as a command; the full output is compared, option
    // lines included.
    options.arguments = {"--help", "-v", "quit"};
    const ProgramRun withArguments = runProgram(kMainProgram, input, options);
    EXPECT_EQ(withArguments.exitStatus, 0);
    // The strongest "UCI_Elo" comes from the speed measured at start-up, which
    // differs from run to run; everything else must be the same.
    const auto withoutMeasuredElo = [](std::string output) {
        const std::string prefix = "option name UCI_Elo type spin min 1250 max ";
        const std::size_t start = output.find(prefix);
        EXPECT_NE(start, std::string::npos) << output;
        if (start != std::string::npos)
            output.erase(start + prefix.size(), output.find(' ', start + prefix.size()) - start - prefix.size());
        return output;
    };
    EXPECT_EQ(withoutMeasuredElo(withArguments.output), withoutMeasuredElo(plain.output));
}

TEST_F(EngineProtocol, EndOfInputIsRecordedInTheGameFileAndEndsNormally) {
    struct Case {
        const std::string& program;
        const char* pgnFile;
    };
    for (const Case& c : {Case{kMainProgram, "Z12MP.pgn"}, Case{kSecondProgram, "ZelmarMPVS07.pgn"}}) {
        SCOPED_TRACE(c.program);
        const std::string pgnPath = dataFolder() + "/" + c.pgnFile;
        // Two runs in the same data folder, to show that the second line is added to the first.
        for (int run_count = 1; run_count <= 2; ++run_count) {
            const ProgramRun result = run("uci\nisready\n", c.program);
            EXPECT_EQ(result.exitStatus, 0);
            EXPECT_EQ(answers(result).back(), "readyok");
        }
        // The file is appended to, never overwritten.
        EXPECT_EQ(readWholeFile(pgnPath),
                  "FATAL ERROR: stdin pipe gone errno=0\nFATAL ERROR: stdin pipe gone errno=0\n");
    }
}

// Where the game file goes depends on which data folder exists; a missing folder is
// never created and the directory the engine was started in is used instead.
TEST(EngineDataFolder, FilesGoToTheNamedFolderOnlyWhenItExists) {
    enum class Place { AppData, XdgData, HomeData, Start };
    struct Case {
        const char* name;
        bool appDataSet;
        bool xdgDataSet;
        std::vector<Place> existingFolders;
        Place expected;
    };
    const std::vector<Case> cases = {
        {"APPDATA folder present", true, true, {Place::AppData, Place::XdgData}, Place::AppData},
        {"APPDATA set but its folder missing", true, true, {Place::XdgData}, Place::Start},
        {"no APPDATA, XDG_DATA_HOME folder present", false, true, {Place::XdgData, Place::HomeData}, Place::XdgData},
        {"neither set, folder under ~/.local/share present", false, false, {Place::HomeData}, Place::HomeData},
        {"no folder at all", false, true, {}, Place::Start},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh folders for each case; HOME always points into one, so the tester's real
        // ~/.local/share is never looked at.
        TemporaryFolder appData, xdgData, home, start;
        const std::map<Place, std::string> folders = {
            {Place::AppData, appData.path() + "/" + kFolderName},
            {Place::XdgData, xdgData.path() + "/" + kFolderName},
            {Place::HomeData, home.path() + "/.local/share/" + kFolderName},
            {Place::Start, start.path()},
        };
        // create_directories, because the HOME case needs .local/share made along the way.
        for (Place place : c.existingFolders) std::filesystem::create_directories(folders.at(place));

        RunOptions options;
        options.workingDirectory = start.path();
        const auto setIf = [](bool set, const std::string& value) {
            // nullopt removes the variable from the child's environment, so an APPDATA or
            // XDG_DATA_HOME of the test's own cannot steer the engine.
            return set ? std::optional<std::string>(value) : std::nullopt;
        };
        options.environment = {{"APPDATA", setIf(c.appDataSet, appData.path())},
                               {"XDG_DATA_HOME", setIf(c.xdgDataSet, xdgData.path())},
                               {"HOME", home.path()}};
        // Input ends without "quit", so the engine records end of input in its game file, and that
        // file shows which folder it chose.
        const ProgramRun result = runProgram(kMainProgram, "uci\n", options);
        EXPECT_EQ(result.exitStatus, 0);

        for (const auto& [place, folder] : folders) {
            // The start folder always exists; every other folder must exist only if the case made
            // it, which proves the engine created none.
            const bool existed = place == Place::Start ||
                                 std::find(c.existingFolders.begin(), c.existingFolders.end(), place) !=
                                     c.existingFolders.end();
            EXPECT_EQ(std::filesystem::exists(folder), existed) << folder;
            EXPECT_EQ(std::filesystem::exists(folder + "/Z12MP.pgn"), place == c.expected) << folder;
        }
    }
}

}  // namespace
}  // namespace zelmar
