#pragma once
#include <string>

#include "board/position.h"

namespace zelmar {

// Position learning: root results whose score swung strongly during the
// iterations are kept as locked table entries, and the learning file carries
// them from one run of the engine to the next.
//
// The file: the magic number, then up to 4096 records of 16 bytes, every number
// little-endian. A record is one locked entry with its key in plain: keyLow,
// keyHigh, move, score (a mate score relative to its node), learning age, and
// the entry's flags word with bit 14 holding the side to move.
constexpr int kLearnCapacity = 4096;

// After the last iteration of a search of `root`: keeps the result as a locked
// entry when the search ran at least 3 iterations, fewer than 50 plies have
// passed since the game left the book, "Position Learning" or "Retain Hash" is on
// and the score swung by more than 48 and more than a quarter of its size.
void learnRootResult(const Position& root);

// Puts every record of the learning file into the table as a locked entry;
// a missing or foreign file loads nothing. Clears the changed mark.
void loadLearning();
// Merges the table's locked entries into the records of the learning file and
// writes it when there is anything to write. A file under that name which is not
// a readable learning file is first kept aside as "<name>.bad" (said with an
// "info string"), never overwritten. Clears the changed mark.
void saveLearning();
// Something was learned since the last load or save.
bool learningChanged();

// The new learning file is written under this name beside the old one and
// renamed over it only when complete, so a failed write never loses the file.
std::string learningScratchFileName();

}  // namespace zelmar
