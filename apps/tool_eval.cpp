// zelmar-eval: print the static evaluation of positions, split into its parts, to
// find which term judges a position the wrong way.
//   zelmar-eval FEN...     or one FEN per line on standard input
// For each position it prints the node evaluation from the side to move's view,
// then, from White's view: material and tempo, the positional terms (king
// safety, threats, pawns, pieces, second threats, material correction), and
// "rest" for what the node evaluation adds beyond them (hanging pieces, endgame
// knowledge and its scaling). Each position is its own root, so the root
// preparation (piece-square tables, pawn plans) is made for that position; a
// leaf deep in a search from another root may score a little differently.
#include <cstdio>
#include <iostream>
#include <string>

#include "board/fen_reader.h"
#include "board/root.h"
#include "board/tables.h"
#include "core/search_state.h"
#include "core/settings.h"
#include "endgame/material_class.h"
#include "endgame/node_evaluation.h"
#include "eval/general_evaluation.h"
#include "eval/material_fields.h"
#include "eval/root_preparation.h"
#include "search/new_game.h"

using namespace zelmar;

namespace {

bool printEvaluation(const std::string& fen) {
    setUpNewGame();
    if (!setUpFenGame(fen.c_str())) {
        std::printf("rejected: %s\n", fen.c_str());
        return false;
    }
    Position& pos = rootPosition();
    updateMaterialFields(pos);
    prepareRoot(pos);
    resetEvaluationMargins(pos);
    // A search's start with draws worth 0 and no endgame tables.
    searchState = SearchState{};
    searchState.rootValueSum[White] = pos.valueSum[White];
    searchState.rootValueSum[Black] = pos.valueSum[Black];
    searchState.iterationDepth = 1;

    const int side = pos.sideToMove;
    const int total = nodeEvaluation(pos, side, 1, 1, -16384, 16384);
    const int stronger = pos.valueSum[White] >= pos.valueSum[Black] ? White : Black;
    EvaluationTerms terms;
    const int positional = generalEvaluationTerms(pos, side, stronger, kGeneralClass, terms);
    const int white = side == White ? 1 : -1;
    const int material = pos.valueSum[White] - pos.valueSum[Black] + white * kTempo;
    const int rest = white * total - material - white * positional;

    std::printf("%s\n", fen.c_str());
    std::printf("  total %d (side to move), White's view %d\n", total, white * total);
    std::printf("  material+tempo %d  king %d  threats %d  pawns %d  pieces %d  second %d  correction %d  rest %d\n",
                material, terms.kingSafety, terms.threats, terms.pawns, terms.pieces, terms.secondThreats,
                terms.correction, rest);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    resetSettingsToDefaults();
    initTables();
    initMaterialClasses();
    bool allRead = true;
    if (argc > 1) {
        for (int i = 1; i < argc; ++i) allRead &= printEvaluation(argv[i]);
    } else {
        for (std::string line; std::getline(std::cin, line);)
            if (!line.empty()) allRead &= printEvaluation(line);
    }
    return allRead ? 0 : 1;
}
