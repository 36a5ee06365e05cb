// zelmar-book: makes opening books in the engine's own format and lists them.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <string>
#include <vector>

#include "board/fen_reader.h"
#include "board/root.h"
#include "board/setup.h"
#include "board/tables.h"
#include "book/book_builder.h"
#include "book/book_dump.h"
#include "book/book_file.h"
#include "book/pgn_book.h"
#include "book/pgn_games.h"
#include "book/polyglot_book.h"

using namespace zelmar;

namespace {

constexpr int kDefaultMaxPly = 30;

// Printed to standard output when help is asked for, and to standard error by usage() after a bad
// command line, so this one text serves both cases. Keep it in step with readArguments and main
// when options change.
constexpr const char* kHelp = R"(zelmar-book: opening books in the engine's format (.zbk)

  zelmar-book from-pgn GAMES.pgn... -o BOOK.zbk [--max-ply N] [--min-games N]
      Replays the games with the engine's move reader and move generator and
      counts, per position and move, the games it was played in and the points
      its side scored.
  zelmar-book from-polyglot BOOK.bin -o BOOK.zbk [--max-ply N]
      Follows the moves of a Polyglot book from the start position.
  zelmar-book dump BOOK.zbk [FEN]
      Lists the moves of a position (the start position without FEN): static
      weight, learned weight, loss mark and win mark.

  -o BOOK.zbk      the book to write (written whole, then put in place)
  --max-ply N      only the first N plies of every game or line enter the book
                   (default 30, at most 60)
  --min-games N    from-pgn: a move played in fewer than N games is left out
                   (default 1)

Weights. Every move gets a static weight from 0 to 7. Within each position the
move with the highest value gets 7 and every other move 7 x its value / the
highest value, rounded to the nearest whole number. From PGN games a move's
value is the points its side scored with it, in half points (win 2, draw 1,
loss 0; a game without result counts as a draw), so moves played often and
with good results weigh most. From a Polyglot book the value is the Polyglot
weight. Moves of weight 0 are left out, and so are positions left without
moves; a position keeps at most its 12 heaviest moves. The learned weight of
every new entry is 4 x its static weight (0..28), with no win or loss marks,
so play with "Book Learning" on or off starts out the same.
)";

// Filled by readArguments. Inputs keep their command-line order. fromPolyglot reads only the
// first, and main lets from-polyglot through only with exactly one.
struct Arguments {
    std::vector<std::string> inputs;
    std::string output;
    int maxPly = kDefaultMaxPly;
    int minGames = 1;
};

// Exit status 2 marks a bad command line. 1 is kept for files that cannot be read or written.
int usage() {
    std::fputs(kHelp, stderr);
    return 2;
}

// Reads the options after the command word; false on anything it does not know.
bool readArguments(int argc, char** argv, Arguments& args) {
    // Index 2 skips the program name and the command word.
    for (int i = 2; i < argc; ++i) {
        const std::string word = argv[i];
        // An option given last with no value fails its own test and falls to the starts_with("-")
        // branch, so a trailing "-o" is refused rather than read past argv.
        const bool hasValue = i + 1 < argc;
        // A repeated -o simply overwrites, so the last one wins.
        if (word == "-o" && hasValue) {
            args.output = argv[++i];
        } else if (word == "--max-ply" && hasValue) {
            // atoi gives 0 for text that is not a number, so "--max-ply abc" becomes 0 and the
            // range check refuses it.
            args.maxPly = std::atoi(argv[++i]);
            if (args.maxPly < 1 || args.maxPly > kBookMaxPly) return false;
        } else if (word == "--min-games" && hasValue) {
            // As with --max-ply, a non-numeric value becomes 0 and is refused.
            args.minGames = std::atoi(argv[++i]);
            if (args.minGames < 1) return false;
        } else if (word.starts_with("-")) {
            return false;
        } else {
            // Any word without a leading dash is an input, so an input file whose name starts with
            // "-" cannot be named here.
            args.inputs.push_back(word);
        }
    }
    return true;
}

// A file the tool reads must be a regular file: a directory, a device or a pipe
// is refused before anything is read or written.
bool regularFile(const std::string& path) {
    // With the error_code overload a missing or unreadable path yields false instead of throwing.
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

// Whether `path` is the file `input` under any name (the same device and inode).
bool sameFile(const std::string& path, const std::string& input) {
    std::error_code error;
    // This also returns false when either path does not exist, so an output book that is not there
    // yet passes the check.
    return std::filesystem::equivalent(path, input, error);
}

// Every input a regular file, and neither the book nor its scratch file one of the
// inputs; otherwise says which file is refused and returns false.
bool filesUsable(const Arguments& args) {
    for (const std::string& input : args.inputs) {
        if (!regularFile(input)) {
            std::fprintf(stderr, "cannot read %s\n", input.c_str());
            return false;
        }
    }
    for (const std::string& input : args.inputs) {
        // Writing touches the scratch file as well as the book, so either one matching an input
        // would overwrite that input.
        if (sameFile(args.output, input) || sameFile(bookScratchPath(args.output), input)) {
            std::fprintf(stderr, "cannot write %s: it would replace the input %s\n", args.output.c_str(),
                         input.c_str());
            return false;
        }
    }
    return true;
}

// Candidates are taken by value so callers can move them in. The result becomes the process exit
// status: 1 if the write fails, 0 otherwise.
int writeBook(const std::string& path, std::vector<BookCandidate> candidates) {
    const std::vector<BookEntry> entries = assembleBook(std::move(candidates));
    if (!writeBookFile(path, entries)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
    }
    // The counts come from the assembled entries, after weighting and pruning, not from the raw
    // candidates.
    const BookSize size = bookSize(entries);
    std::printf("wrote %s: %d positions, %d entries\n", path.c_str(), size.positions, size.entries);
    return 0;
}

int fromPgn(const Arguments& args) {
    // One tally gathers every input file, so a position met in several files sums its counts
    // across all of them.
    PgnTally tally;
    for (const std::string& name : args.inputs) {
        std::ifstream in(name, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "cannot read %s\n", name.c_str());
            return 1;
        }
        readPgnGames(in, [&](const PgnGame& game) { tallyGame(tally, game, args.maxPly); });
        // Only bad() is tested, because reaching the end of the file sets eof and fail and is the
        // normal finish. Only a real stream error stops the tool.
        if (in.bad()) {
            std::fprintf(stderr, "cannot read %s\n", name.c_str());
            return 1;
        }
    }
    std::printf("%d games read, %d cut short at a move that is unreadable or illegal, %d with an unusable FEN tag\n",
                tally.games, tally.stoppedGames, tally.rejectedGames);
    // The --min-games cut is applied once, after all files are tallied, so a move's games from
    // different files count together.
    return writeBook(args.output, pgnCandidates(tally, args.minGames));
}

int fromPolyglot(const Arguments& args) {
    std::vector<PolyglotEntry> book;
    // Only the first input is read: main lets this command through with exactly one.
    if (!loadPolyglotBook(args.inputs[0], book)) {
        std::fprintf(stderr, "cannot read %s\n", args.inputs[0].c_str());
        return 1;
    }
    PolyglotWalk walk = walkPolyglotBook(book, args.maxPly);
    std::printf("%zu Polyglot entries, %d positions reached, %d moves not legal where they stand\n", book.size(),
                walk.positions, walk.skippedMoves);
    return writeBook(args.output, std::move(walk.candidates));
}

int dump(int argc, char** argv) {
    std::vector<BookEntry> book;
    // The regular-file check comes first, so readBookFile is never tried on a directory or a pipe.
    if (!regularFile(argv[2]) || !readBookFile(argv[2], book)) {
        std::fprintf(stderr, "cannot read %s\n", argv[2]);
        return 1;
    }
    std::string fen;
    // The words after the book are rejoined with single spaces. A FEN can then be given unquoted
    // as six arguments, or quoted as one.
    for (int i = 3; i < argc; ++i) fen += std::string(i > 3 ? " " : "") + argv[i];
    if (fen.empty()) {
        setupPosition(rootPosition(), standardPlacement(), kStandardStart, kSetupAllRights);
    } else if (!readFen(fen.c_str())) {
        std::fprintf(stderr, "position rejected: %s\n", fen.c_str());
        return 2;
    }
    const BookSize size = bookSize(book);
    std::printf("%s: %d positions, %d entries\n", argv[2], size.positions, size.entries);
    std::fputs(dumpPosition(book, rootPosition()).c_str(), stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The tables must be built before any position is set up or any move is generated, whichever
    // command runs.
    initTables();
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(kHelp, stdout);
        return 0;
    }
    // dump is handled before readArguments because FEN fields such as "-" would be rejected there
    // as unknown options. A bare "dump" falls through and ends at usage, since it has no output
    // and no inputs.
    if (command == "dump" && argc >= 3) return dump(argc, argv);
    Arguments args;
    if (!readArguments(argc, argv, args) || args.output.empty() || args.inputs.empty()) return usage();
    const bool fromGames = command == "from-pgn";
    if (!fromGames && (command != "from-polyglot" || args.inputs.size() != 1)) return usage();
    // All files are checked before anything is read, so a refused file leaves nothing half
    // written.
    if (!filesUsable(args)) return 1;
    return fromGames ? fromPgn(args) : fromPolyglot(args);
}
