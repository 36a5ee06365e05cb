/*
 * Turns FEN text into a board placement, side to move, castling and en passant word and move
 * number, then makes that the root position. parseFen removes brace comments and splits the text
 * into fields: eight board ranks, then side, castling, en passant, half-move and full-move fields.
 * It only reads the text; setUpFenPosition then tests the material, installs the position and
 * resets the game state, restoring the old root if set-up fails. readFen runs the two in that
 * order.
 */
#include "shell/fen_reader.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>

#include "board/castling.h"
#include "board/game_record.h"
#include "board/keys.h"
#include "board/root.h"
#include "eval/root_preparation.h"
#include "shell/engine_state.h"
#include "shell/options.h"
#include "shell/time_control.h"

namespace zelmar {

namespace {

constexpr int kMaxFields = 13;
constexpr std::size_t kMaxFieldLength = 31;

// Text inside braces is dropped up to the first closing brace; an opening brace that is never
// closed drops everything after it.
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
    // Whitespace always separates fields, while "/" separates only the first eight. So each rank
    // is its own field, and a "/" after the board fails the split.
    count = 0;
    std::size_t i = 0;
    while (count < kMaxFields) {
        while (i < text.size() && (std::isspace(static_cast<unsigned char>(text[i])) || (count < 8 && text[i] == '/'))) ++i;
        if (i >= text.size()) break;
        std::size_t start = i;
        while (i < text.size() && fieldCharacter(text[i])) ++i;
        // Reached on a character that is neither part of a field nor a separator, such as "." or
        // "/" after the board fields.
        if (i == start) return false;
        if (i - start > kMaxFieldLength) return false;
        fields[count++] = text.substr(start, i - start);
    }
    return true;
}

int pieceIndex(char letter) {
    // The search starts one letter into kPieceLetters. The letter test is needed because strchr
    // would match the terminator for '\0'.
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
        // A rook-file letter picks its side by comparing with that colour's king file. With the
        // white king on file 4, 'H' (file 7) is not below 4, so it sets the short-side flags and
        // stores 7 shifted left by 24.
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
// more than one queen, each cost a pawn's promotion.
bool plausibleMaterial(const Placement& placement) {
    for (int c = 0; c < 2; ++c) {
        int count[7] = {};
        for (int sq = 0; sq < 64; ++sq)
            if (placement.type[sq] && placement.colour[sq] == c) {
                ++count[placement.type[sq]];
                if (placement.type[sq] == Pawn && (rankOf(sq) == 0 || rankOf(sq) == 7)) return false;
            }
        // Each side must have exactly one king, so a duplicate king rejected nowhere else fails
        // here.
        if (count[King] != 1 || count[Pawn] > 15 || count[Knight] > 3 || count[Bishop] > 3 || count[Rook] > 3 ||
            count[Queen] > 7)
            return false;
        // Each missing starting piece is free, but each extra piece costs a pawn. The start
        // position gives 8+2+2+2+1 = 15. Eight pawns with two queens give 8+2+2+2+2 = 16 and are
        // rejected; seven pawns with two queens fit.
        int needed = count[Pawn] + std::max(count[Knight], 2) + std::max(count[Bishop], 2) +
                     std::max(count[Rook], 2) + std::max(count[Queen], 1);
        if (needed > 15) return false;
    }
    return true;
}

// An en passant square is one an enemy pawn has just passed with its double step:
// that pawn stands right beyond it and the square itself is empty. Taking a pawn
// that is not there would wreck the board.
bool doubleStepPassed(const Placement& placement, int square, int side) {
    // For White to move the pawn stands eight squares below the en passant square; for Black to
    // move it stands eight above.
    const int pawn = side == White ? square - 8 : square + 8;
    return placement.type[square] == NoPiece && placement.type[pawn] == Pawn && placement.colour[pawn] == (side ^ 1);
}

}  // namespace

bool parseFen(const char* text, FenPosition& fen) {
    std::string fields[kMaxFields];
    int count = 0;
    // Eleven fields are the minimum, so the half-move and full-move fields are optional.
    if (!splitFields(withoutComments(text), fields, count) || count < 11) return false;

    Placement& placement = fen.placement;
    std::fill(std::begin(placement.type), std::end(placement.type), NoPiece);
    std::fill(std::begin(placement.colour), std::end(placement.colour), NoColour);
    int kingFile[2] = {-1, -1};
    for (int row = 0; row < 8; ++row) {
        // The first board field is the top rank, index 7.
        const int rank = 7 - row;
        int file = 0;
        for (char ch : fields[row]) {
            if (ch >= '0' && ch <= '9') {
                // A digit skips that many files; '0' skips none.
                file += ch - '0';
                continue;
            }
            const int index = pieceIndex(ch);
            if (!index) return false;
            // Pieces past the eighth file are not stored, but they still move the file count on.
            if (file < 8) {
                const int type = index > 6 ? index - 6 : index, colour = index > 6 ? Black : White;
                placement.type[makeSquare(file, rank)] = static_cast<u8>(type);
                placement.colour[makeSquare(file, rank)] = static_cast<u8>(colour);
                if (type == King) kingFile[colour] = file;
            }
            ++file;
        }
    }
    if (kingFile[White] < 0 || kingFile[Black] < 0) return false;

    // Any side field other than one starting with 'w' means Black to move.
    fen.side = fields[8][0] == 'w' ? White : Black;
    fen.setupFlags = castlingFlags(fields[9], kingFile);
    fen.fullMove = 1;

    const std::string& ep = fields[10];
    if (ep != "-") {
        const int file = ep.size() >= 2 ? ep[0] - 'a' : -1, rank = ep.size() >= 2 ? ep[1] - '1' : -1;
        const bool valid = file >= 0 && file < 8 && rank == (fen.side == White ? 5 : 2);
        // The counter fields are not read then, so fullMove stays 1.
        if (!valid) return true;  // the reading ends here, without an en passant square
        // A square on the right rank with no enemy pawn just beyond it is dropped quietly, and
        // reading goes on.
        if (doubleStepPassed(placement, makeSquare(file, rank), fen.side))
            fen.setupFlags |= kSetupHasEnPassant | static_cast<u32>(makeSquare(file, rank));
    }
    // The half-move field is only tested for a leading digit; its value is not kept.
    if (count < 12 || !std::isdigit(static_cast<unsigned char>(fields[11][0]))) return true;
    if (count >= 13 && std::isdigit(static_cast<unsigned char>(fields[12][0])))
        fen.fullMove = std::clamp(std::atoi(fields[12].c_str()), 1, 255);
    return true;
}

bool setUpFenPosition(const FenPosition& fen) {
    // The material test runs before the root is touched, so a rejection needs no restore.
    if (!plausibleMaterial(fen.placement)) return false;
    // Keep the old position whole: a rejected set-up must leave it in force.
    static Position saved;
    std::memcpy(static_cast<void*>(&saved), &rootPosition(), sizeof(Position));
    if (!setupPosition(rootPosition(), fen.placement, fen.side, fen.setupFlags)) {
        std::memcpy(static_cast<void*>(&rootPosition()), &saved, sizeof(Position));
        bindReferences(rootPosition());
        return false;
    }
    resetDevelopment();
    mirrorChess960Option();
    outOfBookPly = -1;
    // This counts the plies played before this position. For move 10 with Black to move it gives
    // 2*10-2+1 = 19.
    gameRecord.moveNumberOffset = 2 * fen.fullMove - 2 + (fen.side == Black ? 1 : 0);
    gameRecord.setUpPosition = true;
    engineState.nodeTotals[White] = engineState.nodeTotals[Black] = 0;
    return true;
}

bool readFen(const char* text) {
    auto fen = std::make_unique<FenPosition>();
    // && skips the set-up when parsing fails.
    return parseFen(text, *fen) && setUpFenPosition(*fen);
}

}  // namespace zelmar
