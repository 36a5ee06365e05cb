#include "board/move_text.h"

#include <cctype>
#include <cstring>

#include "board/tables.h"

namespace zelmar {

namespace {

constexpr u16 kHintType = 0x7;
constexpr u16 kHintOriginFile = 0x8;
constexpr u16 kHintOriginRank = 0x10;

char buffer[16];

char upper(char ch) { return static_cast<char>(std::toupper(static_cast<unsigned char>(ch))); }
bool isFile(char ch) { return ch >= 'a' && ch <= 'h'; }
bool isRank(char ch) { return ch >= '1' && ch <= '8'; }

int promotionKindOf(char letter) {
    switch (upper(letter)) {
        case 'Q': return KindPromoQueen;
        case 'N': return KindPromoKnight;
        case 'R': return KindPromoRook;
        case 'B': return KindPromoBishop;
        default: return 0;
    }
}

// Type of an upper- or lower-case piece letter, 0 for anything else.
int pieceTypeOf(char letter) {
    const char folded = upper(letter);
    for (int type = Pawn; type <= King; ++type)
        if (kPieceLetters[type] == folded) return type;
    return 0;
}

// The square from which a piece of `type` of the side to move reaches `to`,
// agreeing with the origin file and rank when they were given; NoSquare if none.
int attackingOrigin(const Position& pos, int type, int to, int fromFile, int fromRank) {
    const int side = pos.sideToMove;
    for (u32 mask = pos.attacks[side][to].attackers; mask;) {
        const int slot = lowestSlot(mask);
        mask &= mask - 1;
        const int square = pos.pieceList[side][slot];
        if (pos.pieceType[square] != type || pos.pieceColour[square] != side) continue;
        if (fromFile >= 0 && fileOf(square) != fromFile) continue;
        if (fromRank >= 0 && rankOf(square) != fromRank) continue;
        return square;
    }
    return NoSquare;
}

// A pawn push: one step behind the destination if a pawn of the side to move
// stands there, otherwise two steps (the double step).
int pushOrigin(const Position& pos, int to) {
    const int side = pos.sideToMove;
    const int step = side == White ? -8 : 8;
    const int oneBack = to + step;
    if (oneBack < 0 || oneBack > 63) return NoSquare;
    if (pos.pieceType[oneBack] == Pawn && pos.pieceColour[oneBack] == side) return oneBack;
    const int twoBack = oneBack + step;
    return twoBack < 0 || twoBack > 63 ? NoSquare : twoBack;
}

char* writeSquare(char* out, int square) {
    *out++ = static_cast<char>('a' + fileOf(square));
    *out++ = static_cast<char>('1' + rankOf(square));
    return out;
}

}  // namespace

Move readMoveText(std::string_view text, const Position& pos) {
    // Annotations: check and mate marks, "!" and "?" comments.
    while (!text.empty() && text.back() != '\0' && std::strchr("+;#!?", text.back())) text.remove_suffix(1);

    int promotion = 0;
    if (!text.empty() && (promotion = promotionKindOf(text.back())) != 0) {
        text.remove_suffix(1);
        if (!text.empty() && text.back() == '=') text.remove_suffix(1);
    }

    if (text.size() < 2 || !isFile(text[text.size() - 2]) || !isRank(text.back())) return 0;
    const int to = makeSquare(text[text.size() - 2] - 'a', text.back() - '1');
    text.remove_suffix(2);
    if (!text.empty() && (text.back() == 'x' || text.back() == '-')) text.remove_suffix(1);

    int fromRank = -1, fromFile = -1;
    if (!text.empty() && isRank(text.back())) {
        fromRank = text.back() - '1';
        text.remove_suffix(1);
    }
    if (!text.empty() && isFile(text.back())) {
        fromFile = text.back() - 'a';
        text.remove_suffix(1);
    }

    // A single character left is the piece letter; anything longer is ignored.
    int type = Pawn;
    if (text.size() == 1) {
        type = pieceTypeOf(text[0]);
        if (!type) return 0;
    }

    int from;
    if (fromFile >= 0 && fromRank >= 0) {
        // Coordinate moves, castling included, are taken as written.
        from = makeSquare(fromFile, fromRank);
        if (type != Pawn && pos.pieceType[from] != type) return 0;
    } else if (type == Pawn && pos.pieceType[to] == NoPiece && !(pos.enPassant && to == pos.enPassant)) {
        from = pushOrigin(pos, to);
    } else {
        from = attackingOrigin(pos, type, to, fromFile, fromRank);
    }
    if (from == NoSquare) return 0;
    return makeMove(from, to, promotion);
}

const char* uciMoveText(Move move) {
    if (move == 0) {
        std::strcpy(buffer, "        ");
        return buffer;
    }
    char* out = writeSquare(buffer, moveFrom(move));
    out = writeSquare(out, moveTo(move));
    if (isPromotion(move)) *out++ = kPieceLetters[kPromotionType[moveKind(move)]];
    *out++ = ' ';
    *out = '\0';
    return buffer;
}

const char* shortMoveText(Move move, u16 textHint, bool captures) {
    const int from = moveFrom(move), to = moveTo(move);
    char* out = buffer;
    if (isCastling(move)) {
        // King side when the king heads for the h-file side, whichever square the
        // move names as its destination.
        const char* castle = to > from ? "O-O" : "O-O-O";
        std::strcpy(out, castle);
        out += std::strlen(castle);
    } else {
        const int type = textHint & kHintType;
        if (type > Pawn && type <= King) {
            *out++ = kPieceLetters[type];
            if (textHint & kHintOriginFile) *out++ = static_cast<char>('a' + fileOf(from));
            if (textHint & kHintOriginRank) *out++ = static_cast<char>('1' + rankOf(from));
            if (captures) *out++ = 'x';
        } else if (captures) {
            *out++ = static_cast<char>('a' + fileOf(from));
            *out++ = 'x';
        }
        out = writeSquare(out, to);
        if (isPromotion(move)) *out++ = kPieceLetters[kPromotionType[moveKind(move)]];
    }
    if (move & kCheckBit) *out++ = '+';
    *out = '\0';
    return buffer;
}

const char* shortMoveText(const GameRecordEntry& entry) {
    return shortMoveText(entry.move, entry.textHint, entry.capturedType != NoPiece || isEnPassant(entry.move));
}

}  // namespace zelmar
