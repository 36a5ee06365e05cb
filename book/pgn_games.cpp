/*
 * Reads PGN text character by character, collecting each game's FEN and Result tags and its
 * main-line move tokens, and passes every finished game to the callback. Comments, escape lines
 * and variations are consumed and ignored. A game is closed by a result token, by a tag that
 * follows moves, or by the end of the input. A game with neither tags nor moves is never passed
 * on.
 */
#include "book/pgn_games.h"

#include <cctype>
#include <cstring>
#include <string_view>

namespace zelmar {

namespace {

bool isSpace(int ch) { return std::isspace(static_cast<unsigned char>(ch)) != 0; }
bool endsToken(int ch) { return ch == std::char_traits<char>::eof() || isSpace(ch) || std::strchr("{}()[];", ch); }

// The end character itself is consumed; at end of input the loop simply stops.
void skipPast(std::istream& in, char end) {
    for (int ch = in.get(); ch != std::char_traits<char>::eof() && ch != end; ch = in.get()) {
    }
}

bool readResultMarker(std::string_view token, GameResult& result) {
    for (const GameResult r : {kResultUnknown, kResultDraw, kResultWhiteWins, kResultBlackWins}) {
        if (token == resultText(r)) {
            result = r;
            return true;
        }
    }
    return false;
}

// A tag pair after its "[": the name and the quoted value ("\" and "\\" escaped).
void readTag(std::istream& in, PgnGame& game) {
    std::string name, value;
    int ch = in.get();
    // The tag name stops at whitespace, a quote or the closing bracket.
    while (ch != std::char_traits<char>::eof() && !isSpace(ch) && ch != '"' && ch != ']') {
        name += static_cast<char>(ch);
        ch = in.get();
    }
    while (ch != std::char_traits<char>::eof() && ch != '"' && ch != ']') ch = in.get();
    if (ch == '"') {
        for (ch = in.get(); ch != std::char_traits<char>::eof() && ch != '"'; ch = in.get()) {
            // A backslash makes the following character part of the value, so an escaped quote
            // does not end the string.
            if (ch == '\\') ch = in.get();
            value += static_cast<char>(ch);
        }
        // Anything between the closing quote and ']' is discarded.
        skipPast(in, ']');
    }
    if (name == "FEN") {
        game.fen = value;
    } else if (name == "Result") {
        readResultMarker(value, game.result);
    }
}

// The move in a movetext token, without a leading move number ("12." "12...");
// empty for a bare move number, a numeric annotation or a "!"/"?" mark.
std::string_view moveIn(std::string_view token) {
    if (token.starts_with("0-0")) return token;   // castling written with zeros
    // Numeric annotations such as "$14" and bare marks such as "!?" carry no move.
    if (token.starts_with('$') || token.find_first_not_of("!?") == std::string_view::npos) return {};
    const std::size_t digits = token.find_first_not_of("0123456789");
    if (digits == std::string_view::npos) return {};
    // Leading digits not followed by a dot are no move number, so the whole token is returned.
    if (digits > 0 && token[digits] != '.') return token;
    // For example, "12...e5" yields "e5", while "12." alone runs to the end and yields empty.
    const std::size_t move = token.find_first_not_of('.', digits);
    return move == std::string_view::npos ? std::string_view() : token.substr(move);
}

}  // namespace

void readPgnGames(std::istream& in, const std::function<void(const PgnGame&)>& onGame) {
    PgnGame game;
    bool started = false;      // the current game has tags or moves
    bool inMovetext = false;   // the current game has moves
    int variationDepth = 0;
    // The '%' escape is honoured only at the start of a line, so lineStart records whether the
    // previous character was a newline; the first character counts as a line start.
    bool lineStart = true;
    auto finishGame = [&] {
        if (started) onGame(game);
        game = PgnGame{};
        started = inMovetext = false;
        variationDepth = 0;
    };

    std::string token;
    for (int ch = in.get(); ch != std::char_traits<char>::eof(); ch = in.get()) {
        const bool atLineStart = lineStart;
        lineStart = ch == '\n';
        if (isSpace(ch)) continue;
        if ((ch == '%' && atLineStart) || ch == ';') {
            skipPast(in, '\n');
            lineStart = true;
        } else if (ch == '{') {
            skipPast(in, '}');
        } else if (ch == '(') {
            ++variationDepth;
        } else if (ch == ')') {
            // An unmatched ')' is ignored rather than driving the depth negative.
            if (variationDepth > 0) --variationDepth;
        } else if (ch == '[') {
            // Tags after moves begin the next game, even after an unclosed variation.
            if (inMovetext) finishGame();
            variationDepth = 0;
            readTag(in, game);
            started = true;
        } else if (ch != ']' && ch != '}') {
            token.assign(1, static_cast<char>(ch));
            while (!endsToken(in.peek())) token += static_cast<char>(in.get());
            // Tokens inside a variation are read whole so they are consumed, but they are not
            // recorded.
            if (variationDepth > 0) continue;
            if (readResultMarker(token, game.result)) {
                // Setting started first lets a game that holds only a result marker still reach
                // the callback.
                started = true;
                finishGame();
            } else if (const std::string_view move = moveIn(token); !move.empty()) {
                game.moves.emplace_back(move);
                started = inMovetext = true;
            }
        }
    }
    // The last game is passed on even when it has no result marker.
    finishGame();
}

}  // namespace zelmar
