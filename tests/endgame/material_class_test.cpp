#include "endgame/material_class.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "board/material.h"
#include "board/tables.h"

namespace zelmar {
namespace {

// Material besides the king: one letter a piece, then "P" and the number of pawns,
// e.g. "RB", "NNP1", "QP5"; "" is a bare king.
u32 signatureOf(std::string_view material) {
    u32 signature = 0;
    for (std::size_t i = 0; i < material.size(); ++i) {
        switch (material[i]) {
            case 'N': signature += kSignatureIncrement[Knight]; break;
            case 'B': signature += kSignatureIncrement[Bishop]; break;
            case 'R': signature += kSignatureIncrement[Rook]; break;
            case 'Q': signature += kSignatureIncrement[Queen]; break;
            case 'P': signature += kSignatureIncrement[Pawn] * static_cast<u32>(material[++i] - '0'); break;
            default: ADD_FAILURE() << "bad material " << material;
        }
    }
    return signature;
}

u8 classOf(std::string_view side, std::string_view other) {
    return materialClass(signatureOf(side), signatureOf(other));
}

std::string label(std::string_view x, std::string_view y) {
    return "K" + std::string(x) + " v K" + std::string(y);
}

class MaterialClassTest : public ::testing::Test {
protected:
    // The engine's start-up table set-up must build the class table too.
    static void SetUpTestSuite() {
        initTables();
        initMaterialClasses();
    }
};

TEST_F(MaterialClassTest, IndexOfMaterial) {
    struct Case {
        const char* material;
        int index;
    };
    const Case cases[] = {
        {"", 0},          {"P1", 1},         {"P3", 3},     {"P8", 3},      {"N", 4},
        {"B", 12},        {"R", 36},         {"Q", 108},    {"NNP2", 10},   {"QRRBBNNP7", 215},
        {"NNN", 216},     {"BBBP1", 217},    {"RRRP2", 218}, {"QQP3", 219}, {"QQRRBBNNP8", 219},
    };
    for (const Case& c : cases) EXPECT_EQ(materialIndex(signatureOf(c.material)), c.index) << c.material;

    // Every ordinary material (at most two of each minor piece and rook, one queen,
    // pawns up to three) has its own index below 216.
    std::set<int> seen;
    for (int q = 0; q <= 1; ++q)
        for (int r = 0; r <= 2; ++r)
            for (int b = 0; b <= 2; ++b)
                for (int n = 0; n <= 2; ++n)
                    for (int p = 0; p <= 3; ++p) {
                        const u32 signature = q * kSignatureIncrement[Queen] + r * kSignatureIncrement[Rook] +
                                              b * kSignatureIncrement[Bishop] + n * kSignatureIncrement[Knight] +
                                              p * kSignatureIncrement[Pawn];
                        const int index = materialIndex(signature);
                        EXPECT_LT(index, kMaterialIndexOther);
                        seen.insert(index);
                    }
    EXPECT_EQ(seen.size(), 216u);
}

TEST_F(MaterialClassTest, CodeFieldsDecode) {
    EXPECT_EQ(classCorrection(0x20), 0);
    EXPECT_EQ(classCorrection(0x54), -192);
    EXPECT_EQ(classCorrection(0x6C), 192);
    EXPECT_EQ(classCorrection(0x02), -480);
    EXPECT_TRUE(isDrawishClass(0x54));
    EXPECT_FALSE(isSpecialEnding(0x54));
    EXPECT_TRUE(isSpecialEnding(0xD5));
    EXPECT_EQ(specialEnding(0xD5), EndingDeadDraw);
    EXPECT_EQ(kCodeMinorPiecesDraw, 0xD4);
    EXPECT_EQ(kCodeDeadDraw, 0xD5);
}

// Special endings hold the same code whichever side is to move.
TEST_F(MaterialClassTest, SpecialEndings) {
    struct Case {
        const char* x;
        const char* y;
        int ending;
    };
    const Case cases[] = {
        // Bare kings, and a lone minor piece: nothing can be won.
        {"", "", EndingDeadDraw},
        {"N", "", EndingDeadDraw},
        {"B", "", EndingDeadDraw},
        // Minor pieces without pawns that cannot force mate.
        {"NN", "", EndingMinorPiecesDraw},
        {"N", "N", EndingMinorPiecesDraw},
        {"N", "B", EndingMinorPiecesDraw},
        {"B", "B", EndingMinorPiecesDraw},
        {"NN", "N", EndingMinorPiecesDraw},
        {"NN", "B", EndingMinorPiecesDraw},
        // Lone king against mating material.
        {"BN", "", EndingBareKing},
        {"BB", "", EndingBareKing},
        {"R", "", EndingBareKing},
        {"Q", "", EndingBareKing},
        {"NP1", "", EndingBareKing},
        {"NNP2", "", EndingBareKing},
        {"QRP3", "", EndingBareKing},
        {"RBP1", "", EndingBareKing},
        // Lone king against bishop and pawns (wrong bishop).
        {"BP1", "", EndingBareKingVsBishopPawns},
        {"BP5", "", EndingBareKingVsBishopPawns},
        // Pawns only.
        {"P1", "", EndingKingPawnVsKing},
        {"P2", "", EndingPawnsOnly},
        {"P6", "", EndingPawnsOnly},
        {"P1", "P1", EndingPawnsOnly},
        {"P4", "P2", EndingPawnsOnly},
        // Bishop and pawns against king and pawns.
        {"BP1", "P1", EndingBishopPawnsVsPawns},
        {"BP2", "P5", EndingBishopPawnsVsPawns},
        {"Q", "P1", EndingQueenVsPawn},
        {"RP1", "R", EndingRookPawnVsRook},
        {"RP2", "R", EndingRookTwoPawnsVsRook},
        {"BP1", "N", EndingBishopPawnVsMinor},
        {"BP1", "B", EndingBishopPawnVsMinor},
    };
    for (const Case& c : cases) {
        u8 expected = static_cast<u8>(kClassSpecial | c.ending);
        if (c.ending == EndingMinorPiecesDraw || c.ending == EndingDeadDraw) expected |= kClassDrawish;
        EXPECT_EQ(classOf(c.x, c.y), expected) << label(c.x, c.y);
        EXPECT_EQ(classOf(c.y, c.x), expected) << label(c.y, c.x);
    }
    EXPECT_EQ(classOf("NN", ""), 0xD4);
    EXPECT_EQ(classOf("", "B"), 0xD5);
}

// Drawish flag and correction of X v Y for X's side; Y v X must show the same flag
// and the opposite correction. Each case is annotated with its pawn pair and d.
TEST_F(MaterialClassTest, DrawishAndCorrectionEntries) {
    struct Case {
        const char* x;
        const char* y;
        bool drawish;
        int correction;
    };
    const Case cases[] = {
        // none v none, d 0
        {"R", "R", true, 0},
        {"NN", "NN", true, 0},  // not a special ending: four knights
        {"Q", "BBN", true, 0},
        // none v none, d 32
        {"RR", "Q", true, 0},
        {"RR", "BBN", false, 0},
        // none v none, d 192
        {"Q", "RB", true, -128},
        {"NN", "R", true, -160},
        {"BN", "R", true, -160},
        // none v none, d 224
        {"R", "N", true, -192},
        {"R", "B", true, -192},
        {"RN", "NN", true, -192},
        {"RB", "BN", false, -64},
        {"RB", "NN", false, 0},
        {"RRB", "RNN", false, 0},
        {"QR", "BBNN", false, 0},
        {"RBB", "Q", false, 0},
        {"RBN", "Q", true, -128},
        {"RNN", "Q", true, -128},
        // none v none, d 416
        {"BB", "B", true, -384},
        {"RB", "R", true, -384},
        {"Q", "NN", false, -160},
        {"Q", "BN", false, -32},
        {"Q", "BB", false, -32},
        {"BBN", "NN", true, -128},
        {"QR", "RBN", false, 0},
        {"BB", "N", false, 0},
        {"RBB", "RN", false, 0},
        // none v none, d 608
        {"Q", "R", false, -160},
        {"QN", "RN", false, 0},
        // none v P1
        {"NN", "RP1", true, -32},
        {"Q", "RBP1", false, 0},
        {"R", "NP1", true, -64},
        {"RN", "NNP1", true, -64},
        {"RB", "NNP1", false, 0},
        {"RB", "BNP1", false, 0},
        {"RRB", "RNNP1", false, 0},
        {"N", "P1", true, -224},
        {"B", "P1", true, -224},
        {"RN", "RP1", true, -256},
        {"BB", "BP1", true, -256},
        {"BB", "NP1", false, 0},
        {"Q", "NNP1", false, -32},
        {"Q", "RP1", false, -32},
        {"R", "P1", false, -64},
        {"NN", "P1", false, -480},
        // none v P2, none v P3 (three or more)
        {"N", "P2", true, -128},
        {"RB", "RP2", true, -128},
        {"BB", "NP2", false, 0},
        {"NN", "P2", false, -352},
        {"NN", "P3", false, -224},
        {"NN", "P7", false, -224},
        // P1 v none
        {"NP1", "N", true, -64},
        {"RNP1", "RB", true, -64},
        {"NP1", "B", true, -96},
        {"QP1", "Q", false, -64},
        {"RRP1", "RR", false, 0},
        {"QP1", "BBN", false, 0},
        {"NNP1", "N", true, -256},
        {"NNP1", "B", false, 0},
        // P1 v P1, P2 v P1
        {"NP1", "BP1", true, 0},
        {"RBP1", "RNP1", true, 0},
        {"BP1", "BP1", true, 0},
        {"RP1", "RP1", false, 0},
        {"QP1", "BBNP1", false, 0},
        {"RP2", "RP1", false, -32},
        {"QP2", "QP1", false, -32},
        {"NP2", "NP1", false, 0},
        // No row: close to a special ending or a row, but neither.
        {"Q", "P2", false, 0},
        {"QP1", "P1", false, 0},
        {"NP1", "P1", false, 0},
        {"RP3", "R", false, 0},
        {"BP2", "B", false, 0},
        {"RP3", "RP1", false, 0},
    };
    for (const Case& c : cases) {
        const u8 code = classOf(c.x, c.y);
        const u8 mirror = classOf(c.y, c.x);
        ASSERT_FALSE(isSpecialEnding(code)) << label(c.x, c.y);
        ASSERT_FALSE(isSpecialEnding(mirror)) << label(c.y, c.x);
        EXPECT_EQ(isDrawishClass(code), c.drawish) << label(c.x, c.y);
        EXPECT_EQ(classCorrection(code), c.correction) << label(c.x, c.y);
        EXPECT_EQ(isDrawishClass(mirror), c.drawish) << label(c.y, c.x);
        EXPECT_EQ(classCorrection(mirror), -c.correction) << label(c.y, c.x);
    }
}

TEST_F(MaterialClassTest, StoredBytes) {
    EXPECT_EQ(classOf("R", "N"), 0x54);
    EXPECT_EQ(classOf("N", "R"), 0x6C);
    EXPECT_EQ(classOf("NN", "P1"), 0x02);
    EXPECT_EQ(classOf("P1", "NN"), 0x3E);
    EXPECT_EQ(classOf("RB", "NN"), kClassDefault);
    EXPECT_EQ(classOf("R", "R"), 0x60);
}

TEST_F(MaterialClassTest, WholeTableIsConsistent) {
    const std::set<int> endings = {1, 2, 3, 4, 5, 16, 17, 18, 19, 20, 21};
    for (int a = 0; a < kMaterialIndexCount; ++a) {
        for (int b = 0; b < kMaterialIndexCount; ++b) {
            const u8 code = materialClassAt(a, b);
            const u8 mirror = materialClassAt(b, a);
            if (a >= kMaterialIndexOther || b >= kMaterialIndexOther) {
                ASSERT_EQ(code, kClassDefault) << a << " v " << b;
                continue;
            }
            if (isSpecialEnding(code)) {
                ASSERT_EQ(code, mirror) << a << " v " << b;
                ASSERT_TRUE(endings.count(specialEnding(code))) << a << " v " << b;
                const bool draw = specialEnding(code) == EndingMinorPiecesDraw || specialEnding(code) == EndingDeadDraw;
                ASSERT_EQ(isDrawishClass(code), draw) << a << " v " << b;
                continue;
            }
            ASSERT_FALSE(isSpecialEnding(mirror)) << b << " v " << a;
            ASSERT_EQ(isDrawishClass(code), isDrawishClass(mirror)) << a << " v " << b;
            ASSERT_EQ(classCorrection(code), -classCorrection(mirror)) << a << " v " << b;
        }
    }
}

}  // namespace
}  // namespace zelmar
