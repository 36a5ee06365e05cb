/*
 * Builds the read-only board geometry: one-step moves in sixteen directions, the direction joining
 * two squares, per-type target lists, square colours and byte bit-scan tables, then the key and
 * exchange tables. All tables derive from step, so they share its direction numbering and 255 as
 * the off-board mark. Later calls to initTables return at once.
 */
#include "board/tables.h"

#include "board/exchange.h"
#include "board/keys.h"

namespace zelmar {

Geometry geometry;

namespace {

// One step from `square` in direction `d`, or 255 when it would leave the board.
int step(int square, int d) {
    // Order: east, north, west, south, NW, NE, SW, SE, then the eight knight jumps, as in
    // kDirectionStep.
    static constexpr int df[16] = {1, 0, -1, 0, -1, 1, -1, 1, -1, -2, -2, -1, 1, 2, 2, 1};
    static constexpr int dr[16] = {0, 1, 0, -1, 1, 1, -1, -1, -2, -1, 1, 2, 2, 1, -1, -2};
    int file = fileOf(square) + df[d];
    int rank = rankOf(square) + dr[d];
    if (file < 0 || file > 7 || rank < 0 || rank > 7) return NoSquare;
    return makeSquare(file, rank);
}

void buildTargets(int type, int square, const int* directions, int count, bool slides) {
    // A central queen has 27 targets, so the 28 entries leave room for the terminator.
    Target* out = geometry.targets[type][square];
    for (int i = 0; i < count; ++i) {
        int d = directions[i];
        int ray[8];
        int length = 0;
        // Non-sliders take one step, so their remaining is 0; a rook on a1 going east gets b1 with
        // remaining 6 down to h1 with 0.
        for (int s = step(square, d); s != NoSquare; s = slides ? step(s, d) : NoSquare) ray[length++] = s;
        for (int j = 0; j < length; ++j) *out++ = Target{static_cast<u8>(ray[j]), static_cast<u8>(length - 1 - j)};
    }
    *out = Target{NoSquare, 0};
}

}  // namespace

void initTables() {
    static bool done = false;
    if (done) return;
    done = true;

    for (int d = 0; d < 16; ++d)
        for (int s = 0; s < 64; ++s) geometry.nextSquare[d][s] = static_cast<u8>(step(s, d));

    for (int a = 0; a < 64; ++a)
        for (int b = 0; b < 64; ++b) geometry.directionBetween[a][b] = NoDirection;
    for (int b = 0; b < 64; ++b) {
        // Walking outwards from b sets [s][b] to the step direction from b towards s, e.g. 5 (NE)
        // from a1 to c3; knight directions mark only the square one jump reaches.
        for (int d = 0; d < 8; ++d)
            for (int s = step(b, d); s != NoSquare; s = step(s, d)) geometry.directionBetween[s][b] = static_cast<u8>(d);
        for (int d = 8; d < 16; ++d) {
            int s = step(b, d);
            if (s != NoSquare) geometry.directionBetween[s][b] = static_cast<u8>(d);
        }
    }

    static constexpr int knightDirs[8] = {8, 9, 10, 11, 12, 13, 14, 15};
    static constexpr int bishopDirs[4] = {4, 5, 6, 7};
    static constexpr int rookDirs[4] = {0, 1, 2, 3};
    static constexpr int queenDirs[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    for (int s = 0; s < 64; ++s) {
        buildTargets(Knight, s, knightDirs, 8, false);
        buildTargets(Bishop, s, bishopDirs, 4, true);
        buildTargets(Rook, s, rookDirs, 4, true);
        buildTargets(Queen, s, queenDirs, 8, true);
        buildTargets(King, s, queenDirs, 8, false);
        geometry.squareIsDark[s] = ((fileOf(s) + rankOf(s)) % 2 == 0) ? 1 : 0;
    }

    for (int v = 0; v < 256; ++v) {
        int low = 0, high = 0, count = 0;
        for (int b = 0; b < 8; ++b)
            if (v & (1 << b)) {
                if (count == 0) low = b;
                high = b;
                ++count;
            }
        geometry.lowestBit[v] = static_cast<u8>(low);
        geometry.highestBit[v] = static_cast<u8>(high);
        geometry.bitCount[v] = static_cast<u8>(count);
    }

    initKeys();
    initExchangeTables();
}

}  // namespace zelmar
