#include "endgame/material_class.h"

#include <cstring>
#include <string_view>
#include <vector>

namespace zelmar {

u8 materialClassTable[kMaterialIndexCount << 8];

namespace {

// One side's material besides the king; pawns counted as 0, 1, 2 or 3 (three or more).
struct Material {
    int n = 0, b = 0, r = 0, q = 0, p = 0;

    int pieces() const { return n + b + r + q; }
    int minors() const { return n + b; }
    bool bare() const { return pieces() == 0 && p == 0; }
    bool pawnsOnly() const { return pieces() == 0 && p > 0; }
    // Exactly these pieces and nothing else besides pawns.
    bool piecesAre(int knights, int bishops, int rooks, int queens) const {
        return n == knights && b == bishops && r == rooks && q == queens;
    }
    bool loneMinor() const { return piecesAre(1, 0, 0, 0) || piecesAre(0, 1, 0, 0); }
    // Piece value without pawns.
    int value() const { return 416 * (n + b) + 640 * r + 1248 * q; }
    bool operator==(const Material&) const = default;
};

Material decodeIndex(int index) {
    Material m;
    m.p = index & 3;
    int units = index >> 2;
    m.n = units % 3;
    m.b = (units / 3) % 3;
    m.r = (units / 9) % 3;
    m.q = units / 27;
    return m;
}

// "RB", "NNP1", "QP2": one letter a piece, then P1, P2 or P3 for the pawns.
constexpr Material parseMaterial(std::string_view text) {
    Material m;
    for (std::size_t i = 0; i < text.size(); ++i) {
        switch (text[i]) {
            case 'N': ++m.n; break;
            case 'B': ++m.b; break;
            case 'R': ++m.r; break;
            case 'Q': ++m.q; break;
            case 'P': m.p = text[++i] - '0'; break;
            default: break;
        }
    }
    return m;
}

// The special ending when `s` holds the material named first in the ending's
// description and `w` the material it is played against; 0 when there is none.
int directedEnding(const Material& s, const Material& w) {
    const bool bishopAndPawns = s.piecesAre(0, 1, 0, 0) && s.p > 0;
    if (bishopAndPawns && w.pawnsOnly()) return EndingBishopPawnsVsPawns;
    if (s.piecesAre(0, 0, 0, 1) && s.p == 0 && w.pawnsOnly() && w.p == 1) return EndingQueenVsPawn;
    if (s.piecesAre(0, 0, 1, 0) && w.piecesAre(0, 0, 1, 0) && w.p == 0) {
        if (s.p == 1) return EndingRookPawnVsRook;
        if (s.p == 2) return EndingRookTwoPawnsVsRook;
    }
    if (s.piecesAre(0, 1, 0, 0) && s.p == 1 && w.loneMinor() && w.p == 0) return EndingBishopPawnVsMinor;
    if (bishopAndPawns && w.bare()) return EndingBareKingVsBishopPawns;
    if (s.pawnsOnly() && (w.pawnsOnly() || (w.bare() && s.p >= 2))) return EndingPawnsOnly;
    if (s.pawnsOnly() && s.p == 1 && w.bare()) return EndingKingPawnVsKing;
    if (s.p == 0 && w.p == 0) {
        const bool smallMinors = s.loneMinor() || s.piecesAre(2, 0, 0, 0);
        if (smallMinors && w.loneMinor()) return EndingMinorPiecesDraw;
        if (s.piecesAre(2, 0, 0, 0) && w.bare()) return EndingMinorPiecesDraw;
        if ((s.bare() || s.loneMinor()) && w.bare()) return EndingDeadDraw;
    }
    return 0;
}

int specialEndingOf(const Material& a, const Material& b) {
    int ending = directedEnding(a, b);
    if (ending == 0) ending = directedEnding(b, a);
    // A lone king against anything not named above.
    if (ending == 0 && (a.bare() || b.bare())) ending = EndingBareKing;
    return ending;
}

// Drawish flag and correction of an entry X v Y, for X's side.
struct Outcome {
    bool drawish;
    int correction;
    Outcome mirrored() const { return {drawish, -correction}; }
};

constexpr Outcome kPlain{false, 0};  // the default code
constexpr Outcome drawish(int c) { return {true, c}; }
constexpr Outcome plain(int c) { return {false, c}; }

enum class When {
    Named,                   // X and Y are exactly the named material
    XQueen,
    YQueen,
    XQueenYNone,
    YQueenXNoneXTwoBishops,  // Y has a queen, X none and X two bishops
    YQueenXNone,
    ExactlyOneQueen,
    XTwoBishopsYNoBishop,
    NeitherMinor,            // neither side has a knight or bishop
};

struct Rule {
    When when;
    Outcome result;
    Material x{}, y{};
};

Rule named(std::string_view x, std::string_view y, Outcome result) {
    return {When::Named, result, parseMaterial(x), parseMaterial(y)};
}
Rule when(When condition, Outcome result) { return {condition, result}; }

bool holds(const Rule& rule, const Material& x, const Material& y) {
    switch (rule.when) {
        case When::Named: return x == rule.x && y == rule.y;
        case When::XQueen: return x.q > 0;
        case When::YQueen: return y.q > 0;
        case When::XQueenYNone: return x.q > 0 && y.q == 0;
        case When::YQueenXNoneXTwoBishops: return y.q > 0 && x.q == 0 && x.b == 2;
        case When::YQueenXNone: return y.q > 0 && x.q == 0;
        case When::ExactlyOneQueen: return (x.q > 0) != (y.q > 0);
        case When::XTwoBishopsYNoBishop: return x.b == 2 && y.b == 0;
        case When::NeitherMinor: return x.minors() == 0 && y.minors() == 0;
    }
    return false;
}

// One row: X's and Y's pawns (0..3), d = X's piece value minus Y's, the value when
// no rule applies, and the named pairs and exceptions, tried in order.
struct Row {
    int pawnsX, pawnsY, d;
    Outcome general;
    std::vector<Rule> rules;
};

const std::vector<Row>& imbalanceRows() {
    static const std::vector<Row> rows = {
        // Equal pieces, no pawns: hard to win whatever they are.
        {0, 0, 0, drawish(0), {}},
        // Two rooks against a queen, or against three minor pieces.
        {0, 0, 32, kPlain, {when(When::YQueen, drawish(0))}},
        {0, 0, 192, drawish(-160), {when(When::XQueen, drawish(-128))}},
        // The exchange up (rook against minor piece) and the like.
        {0, 0, 224, drawish(-192),
         {named("RB", "BN", plain(-64)), named("RB", "NN", kPlain), named("RRB", "RNN", kPlain),
          when(When::XQueenYNone, kPlain), when(When::YQueenXNoneXTwoBishops, kPlain),
          when(When::YQueenXNone, drawish(-128))}},
        // A minor piece up without pawns rarely wins.
        {0, 0, 416, drawish(-384),
         {named("Q", "NN", plain(-160)), named("Q", "BN", plain(-32)), named("Q", "BB", plain(-32)),
          named("BBN", "NN", drawish(-128)), when(When::XQueenYNone, kPlain),
          when(When::XTwoBishopsYNoBishop, kPlain)}},
        {0, 0, 608, kPlain, {named("Q", "R", plain(-160))}},
        // Pieces without pawns against pieces and one pawn.
        {0, 1, 192, drawish(-32), {when(When::XQueen, kPlain)}},
        {0, 1, 224, drawish(-64),
         {named("RB", "NNP1", kPlain), named("RB", "BNP1", kPlain), named("RRB", "RNNP1", kPlain),
          when(When::ExactlyOneQueen, kPlain)}},
        {0, 1, 416, drawish(-256),
         {named("N", "P1", drawish(-224)), named("B", "P1", drawish(-224)), named("Q", "NNP1", plain(-32)),
          when(When::XQueenYNone, kPlain), when(When::XTwoBishopsYNoBishop, kPlain)}},
        {0, 1, 608, kPlain, {named("Q", "RP1", plain(-32))}},
        {0, 1, 640, kPlain, {named("R", "P1", plain(-64))}},
        // Two knights cannot mate a bare king, but against pawns they may.
        {0, 1, 832, kPlain, {named("NN", "P1", plain(-480))}},
        {0, 2, 416, drawish(-128), {when(When::XQueenYNone, kPlain), when(When::XTwoBishopsYNoBishop, kPlain)}},
        {0, 2, 832, kPlain, {named("NN", "P2", plain(-352))}},
        {0, 3, 832, kPlain, {named("NN", "P3", plain(-224))}},
        // Equal pieces and a pawn more.
        {1, 0, 0, drawish(-64),
         {named("NP1", "B", drawish(-96)), named("QP1", "Q", plain(-64)), named("RRP1", "RR", kPlain),
          when(When::ExactlyOneQueen, kPlain)}},
        {1, 0, 416, kPlain, {named("NNP1", "N", drawish(-256))}},
        {1, 1, 0, drawish(0), {when(When::NeitherMinor, kPlain), when(When::ExactlyOneQueen, kPlain)}},
        {2, 1, 0, kPlain, {named("RP2", "RP1", plain(-32)), named("QP2", "QP1", plain(-32))}},
    };
    return rows;
}

const Row* findRow(int pawnsX, int pawnsY, int d) {
    for (const Row& row : imbalanceRows())
        if (row.pawnsX == pawnsX && row.pawnsY == pawnsY && row.d == d) return &row;
    return nullptr;
}

Outcome applyRow(const Row& row, const Material& x, const Material& y) {
    for (const Rule& rule : row.rules)
        if (holds(rule, x, y)) return rule.result;
    return row.general;
}

// Every row has d >= 0, so an entry with d != 0 is reached either directly or as a
// mirror, never both. With d = 0 and equal pawn counts (the "none, none" and
// "P1, P1" rows) both ways lead to the same row, whose rules do not depend on which
// side is X, so they agree; the direct reading is taken.
Outcome imbalanceOutcome(const Material& a, const Material& b) {
    const int d = a.value() - b.value();
    if (const Row* row = findRow(a.p, b.p, d)) return applyRow(*row, a, b);
    if (const Row* row = findRow(b.p, a.p, -d)) return applyRow(*row, b, a).mirrored();
    return kPlain;
}

u8 encode(const Outcome& outcome) {
    int code = outcome.correction / 16 + 32;
    if (outcome.drawish) code += kClassDrawish;
    return static_cast<u8>(code);
}

u8 classCode(const Material& a, const Material& b) {
    if (const int ending = specialEndingOf(a, b)) {
        u8 code = static_cast<u8>(kClassSpecial | ending);
        if (ending == EndingMinorPiecesDraw || ending == EndingDeadDraw) code |= kClassDrawish;
        return code;
    }
    return encode(imbalanceOutcome(a, b));
}

}  // namespace

void initMaterialClasses() {
    static bool done = false;
    if (done) return;
    done = true;

    std::memset(materialClassTable, kClassDefault, sizeof materialClassTable);
    for (int row = 0; row < kMaterialIndexOther; ++row) {
        const Material side = decodeIndex(row);
        for (int column = 0; column < kMaterialIndexOther; ++column)
            materialClassTable[(row << 8) | column] = classCode(side, decodeIndex(column));
    }
}

}  // namespace zelmar
