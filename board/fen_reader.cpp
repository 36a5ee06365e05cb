#include "board/fen_reader.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>

#include "board/castling.h"
#include "board/game_record.h"
#include "board/keys.h"
#include "board/root.h"

namespace zelmar {

namespace {

constexpr int kMaxFields = 13;
constexpr std::size_t kMaxFieldLength = 31;

std::string withoutComments(const char* text) {
    std::string out;
    for (const char* p = text; *p; ++p) {
        if (*p != '{') {
            out += *p;
            continue;
        }
        const char* close = std::strchr(p, '}');
        if (!close) break;
        p = close;
    }
    return out;
}

bool fieldCharacter(char ch) { return std::isalnum(static_cast<unsigned char>(ch)) || ch == '-'; }

// Splits into at most 13 fields; "/" separates only within the eight board fields.
// Returns false for a field that is too long or a character that belongs to no field.
bool splitFields(const std::string& text, std::string fields[kMaxFields], int& count) {
    count = 0;
    std::size_t i = 0;
    while (count < kMaxFields) {
        while (i < text.size() && (std::isspace(static_cast<unsigned char>(text[i])) || (count < 8 && text[i] == '/'))) ++i;
        if (i >= text.size()) break;
        std::size_t start = i;
        while (i < text.size() && fieldCharacter(text[i])) ++i;
        if (i == start) return false;
        if (i - start > kMaxFieldLength) return false;
        fields[count++] = text.substr(start, i - start);
    }
    return true;
}

int pieceIndex(char letter) {
    const char* found = std::strchr(kPieceLetters + 1, letter);
    return found && letter ? static_cast<int>(found - kPieceLetters) : 0;
}

// Castling rights from "KQkq", or from the files of the castling rooks ("HAha").
u32 castlingFlags(const std::string& field, const int kingFile[2]) {
    u32 flags = 0;
    if (field == "-") return 0;
    for (char ch : field) {
        switch (ch) {
            case 'K': flags |= kSetupWhiteShort; continue;
            case 'Q': flags |= kSetupWhiteLong; continue;
            case 'k': flags |= kSetupBlackShort; continue;
            case 'q': flags |= kSetupBlackLong; continue;
        }
        const bool white = ch >= 'A' && ch <= 'H';
        const bool black = ch >= 'a' && ch <= 'h';
        if (!white && !black) continue;
        const u32 file = static_cast<u32>(white ? ch - 'A' : ch - 'a');
        const bool longSide = static_cast<int>(file) < kingFile[white ? White : Black];
        flags |= kSetupRooksByFile;
        if (white)
            flags |= longSide ? (kSetupWhiteLong | kSetupWhiteLongFile | (file << 28))
                              : (kSetupWhiteShort | kSetupWhiteShortFile | (file << 24));
        else
            flags |= longSide ? (kSetupBlackLong | kSetupBlackLongFile | (file << 20))
                              : (kSetupBlackShort | kSetupBlackShortFile | (file << 16));
    }
    return flags;
}

// Material a game can reach: more than two minor pieces or rooks of a kind, or
// more than one queen, each cost a pawn's promotion. The reason when it cannot.
const char* implausibleMaterial(const Placement& placement) {
    for (int c = 0; c < 2; ++c) {
        int count[7] = {};
        for (int sq = 0; sq < 64; ++sq)
            if (placement.type[sq] && placement.colour[sq] == c) {
                ++count[placement.type[sq]];
                if (placement.type[sq] == Pawn && (rankOf(sq) == 0 || rankOf(sq) == 7))
                    return "a pawn on the first or last rank";
            }
        if (count[King] != 1) return "a side without exactly one king";
        if (count[Pawn] > 8 || count[Knight] > 3 || count[Bishop] > 3 || count[Rook] > 3 || count[Queen] > 7)
            return "more pieces of a kind than a game can have";
        int needed = count[Pawn] + std::max(count[Knight], 2) + std::max(count[Bishop], 2) +
                     std::max(count[Rook], 2) + std::max(count[Queen], 1);
        if (needed > 15) return "more promoted pieces than pawns could have made";
    }
    return nullptr;
}

// The board is the first word of the text: eight ranks, seven slashes between
// them. A rank too few would take the side-to-move letter for a piece.
bool eightRanks(const std::string& text) {
    const std::size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string::npos) return false;
    const std::size_t end = std::min(text.find_first_of(" \t\r\n", start), text.size());
    return std::count(text.begin() + static_cast<std::ptrdiff_t>(start), text.begin() + static_cast<std::ptrdiff_t>(end),
                      '/') == 7;
}

// A count field's value, saturating at `limit` (the field may hold 31 digits).
int boundedNumber(const std::string& field, int limit) {
    int value = 0;
    for (char ch : field) {
        if (ch < '0' || ch > '9') break;
        value = std::min(limit, value * 10 + (ch - '0'));
    }
    return value;
}

// An en passant square is one an enemy pawn has just passed with its double step:
// that pawn stands right beyond it and the square itself is empty. Taking a pawn
// that is not there would wreck the board.
bool doubleStepPassed(const Placement& placement, int square, int side) {
    const int pawn = side == White ? square - 8 : square + 8;
    return placement.type[square] == NoPiece && placement.type[pawn] == Pawn && placement.colour[pawn] == (side ^ 1);
}

}  // namespace

FenVerdict parseFen(const char* text, FenPosition& fen) {
    std::string fields[kMaxFields];
    int count = 0;
    const std::string plain = withoutComments(text);
    if (!eightRanks(plain)) return {"the board is not eight ranks"};
    if (!splitFields(plain, fields, count)) return {"a field too long or a character outside any field"};
    if (count < 11) return {"fewer than the board, side, castling and en passant fields"};

    Placement& placement = fen.placement;
    std::fill(std::begin(placement.type), std::end(placement.type), NoPiece);
    std::fill(std::begin(placement.colour), std::end(placement.colour), NoColour);
    int kingFile[2] = {-1, -1};
    for (int row = 0; row < 8; ++row) {
        const int rank = 7 - row;
        int file = 0;
        for (char ch : fields[row]) {
            if (ch >= '0' && ch <= '9') {
                file += ch - '0';
                continue;
            }
            const int index = pieceIndex(ch);
            if (!index) return {"a character in the board that is no piece letter"};
            if (file < 8) {
                const int type = index > 6 ? index - 6 : index, colour = index > 6 ? Black : White;
                placement.type[makeSquare(file, rank)] = static_cast<u8>(type);
                placement.colour[makeSquare(file, rank)] = static_cast<u8>(colour);
                if (type == King) kingFile[colour] = file;
            }
            ++file;
        }
    }
    if (kingFile[White] < 0 || kingFile[Black] < 0) return {"a king is missing"};

    if (fields[8] != "w" && fields[8] != "b") return {"the side to move is neither w nor b"};
    fen.side = fields[8] == "w" ? White : Black;
    fen.setupFlags = castlingFlags(fields[9], kingFile);
    fen.halfMoveClock = 0;
    fen.fullMove = 1;

    const std::string& ep = fields[10];
    if (ep != "-") {
        const int file = ep.size() >= 2 ? ep[0] - 'a' : -1, rank = ep.size() >= 2 ? ep[1] - '1' : -1;
        const bool valid = file >= 0 && file < 8 && rank == (fen.side == White ? 5 : 2);
        if (!valid) return {};  // the reading ends here, without an en passant square
        if (doubleStepPassed(placement, makeSquare(file, rank), fen.side))
            fen.setupFlags |= kSetupHasEnPassant | static_cast<u32>(makeSquare(file, rank));
    }
    if (count < 12 || !std::isdigit(static_cast<unsigned char>(fields[11][0]))) return {};
    // From a hundred plies on, every move draws by the fifty-move rule alike.
    fen.halfMoveClock = boundedNumber(fields[11], 100);
    if (count >= 13 && std::isdigit(static_cast<unsigned char>(fields[12][0])))
        fen.fullMove = std::max(1, boundedNumber(fields[12], 255));
    return {};
}

FenVerdict setUpFenPosition(const FenPosition& fen) {
    if (const char* reason = implausibleMaterial(fen.placement)) return {reason};
    // Keep the old position whole: a rejected set-up must leave it in force.
    static Position saved;
    std::memcpy(static_cast<void*>(&saved), &rootPosition(), sizeof(Position));
    if (!setupPosition(rootPosition(), fen.placement, fen.side, fen.setupFlags)) {
        std::memcpy(static_cast<void*>(&rootPosition()), &saved, sizeof(Position));
        bindReferences(rootPosition());
        return {"the side not to move is in check"};
    }
    // A position sent without its moves brings its fifty-move count along in the
    // half-move clock: without it a won ending could be thrown into a draw.
    rootPosition().fiftyCarry = fen.halfMoveClock;
    gameRecord.moveNumberOffset = 2 * fen.fullMove - 2 + (fen.side == Black ? 1 : 0);
    gameRecord.setUpPosition = true;
    return {};
}

FenVerdict readFen(const char* text) {
    auto fen = std::make_unique<FenPosition>();
    const FenVerdict parsed = parseFen(text, *fen);
    return parsed ? setUpFenPosition(*fen) : parsed;
}

}  // namespace zelmar
