#include "endgame/tablebase_access.h"

#include <gtb-probe.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace zelmar {

// The tables are files named after their material, "krk.gtb.cp4" or
// "kqpkr.gtb.cp2": the first side's pieces from its king up to the second king,
// then the second side's; the digit names the compression scheme. The library
// reads up to five pieces, and one compression scheme at a time.

namespace {

constexpr int kMaxTablePieces = 5;
constexpr int kSchemes = 4;                    // "cp1" .. "cp4"
constexpr std::string_view kTableSuffix = ".gtb.cp";

struct RegisteredTable {
    u8 counts[2][5];   // pawns .. queens of the first and the second side
};

// Everything the layer holds between initialisations. Read by the search
// threads only while no initialisation runs.
struct Registry {
    std::vector<RegisteredTable> tables;           // table number n is tables[n - 1]
    std::vector<std::pair<u64, int>> byMaterial;   // material key -> table number, sorted
    const char** libraryPaths = nullptr;
};
Registry registry;

// The library gives wrong values when two threads probe at once, and must have
// its cache before the first probe: both are guarded here.
std::mutex libraryLock;
bool cacheReady = false;

// Four bits per count, pawns .. queens, the first side in the low 20 bits.
u64 materialKey(const u8 (&first)[5], const u8 (&second)[5]) {
    u64 key = 0;
    for (int t = 0; t < 5; ++t)
        key |= (static_cast<u64>(first[t]) << (4 * t)) | (static_cast<u64>(second[t]) << (20 + 4 * t));
    return key;
}

int typeOfLetter(char letter) {
    switch (letter) {
        case 'p': return Pawn;
        case 'n': return Knight;
        case 'b': return Bishop;
        case 'r': return Rook;
        case 'q': return Queen;
        case 'k': return King;
        default: return NoPiece;
    }
}

struct TableFile {
    RegisteredTable table;
    int scheme;   // 1..4
};

// "kqkr.gtb.cp4" -> the material and the scheme; false for any other name.
bool readTableName(std::string_view name, TableFile& file) {
    const std::size_t suffix = name.find(kTableSuffix);
    if (suffix == std::string_view::npos || suffix + kTableSuffix.size() + 1 != name.size()) return false;
    file.scheme = name.back() - '0';
    if (file.scheme < 1 || file.scheme > kSchemes) return false;
    const std::string_view material = name.substr(0, suffix);
    if (material.size() < 3 || material.size() > kMaxTablePieces || material[0] != 'k') return false;
    file.table = RegisteredTable{};
    int side = -1;
    for (char letter : material) {
        const int type = typeOfLetter(letter);
        if (type == NoPiece) return false;
        if (type == King) {
            if (++side > 1) return false;
        } else {
            ++file.table.counts[side][type - 1];
        }
    }
    return side == 1;
}

// The folders of a path list; empty entries are skipped.
std::vector<std::string> splitPaths(std::string_view paths) {
    std::vector<std::string> folders;
    std::size_t start = 0;
    while (start <= paths.size()) {
        std::size_t end = paths.find_first_of(";,", start);
        if (end == std::string_view::npos) end = paths.size();
        if (end > start) folders.emplace_back(paths.substr(start, end - start));
        start = end + 1;
    }
    return folders;
}

u64 littleWord(const unsigned char* bytes, int size) {
    u64 value = 0;
    for (int i = size - 1; i >= 0; --i) value = value << 8 | bytes[i];
    return value;
}

// What can be checked of a table file without decompressing it. The file opens
// with a header: the block size (8 bytes at offset 8) and, at offset 32, the
// offset where the compressed blocks begin (4 bytes). From offset 40 up to there
// runs the block index, one 4-byte offset per block and one for the end of the
// last block: it starts where the blocks begin, never runs backwards and ends
// inside the file. A file cut short, overwritten with zeros or no file at all
// fails this, and the library would read such a file past its blocks.
bool tableFileSound(const std::filesystem::path& path) {
    constexpr std::uintmax_t kBlockSizeAt = 8, kBlocksStartAt = 32, kIndexAt = 40;
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return false;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size < kIndexAt + 8) return false;
    std::ifstream in(path, std::ios::binary);
    unsigned char header[kIndexAt];
    if (!in.read(reinterpret_cast<char*>(header), kIndexAt)) return false;
    const u64 start = littleWord(header + kBlocksStartAt, 4);
    if (littleWord(header + kBlockSizeAt, 8) == 0 || start < kIndexAt + 8 || start > size ||
        (start - kIndexAt) % 4 != 0)
        return false;
    std::vector<unsigned char> index(start - kIndexAt);
    if (!in.read(reinterpret_cast<char*>(index.data()), static_cast<std::streamsize>(index.size()))) return false;
    u64 previous = start;
    for (std::size_t at = 0; at < index.size(); at += 4) {
        const u64 offset = littleWord(index.data() + at, 4);
        if (at == 0 ? offset != start : offset < previous) return false;
        previous = offset;
    }
    return previous <= size;
}

// Every sound table file in every folder, with the folder it lies in. A file
// named like a table that fails the checks is left out, and the interface is
// told which.
std::vector<std::pair<TableFile, std::size_t>> scanFolders(const std::vector<std::string>& folders) {
    std::vector<std::pair<TableFile, std::size_t>> found;
    for (std::size_t f = 0; f < folders.size(); ++f) {
        std::error_code error;
        for (std::filesystem::directory_iterator it(folders[f], error), end; !error && it != end; it.increment(error)) {
            TableFile file;
            if (!readTableName(it->path().filename().string(), file)) continue;
            if (tableFileSound(it->path()))
                found.emplace_back(file, f);
            else
                std::printf("info string damaged table %s left out\n", it->path().c_str());
        }
    }
    return found;
}

int piecesOf(const RegisteredTable& table) {
    int pieces = 2;
    for (const auto& side : table.counts)
        for (u8 count : side) pieces += count;
    return pieces;
}

void dropTables() {
    if (cacheReady) tbcache_done();
    cacheReady = false;
    if (tb_is_initialized()) tb_done();
    if (registry.libraryPaths) registry.libraryPaths = tbpaths_done(registry.libraryPaths);
    registry.tables.clear();
    registry.byMaterial.clear();
}

const RegisteredTable* tableOf(int table) {
    return table >= 1 && table <= static_cast<int>(registry.tables.size()) ? &registry.tables[table - 1] : nullptr;
}

// The library counts plies to mate for White or for Black; the engine's scale
// counts moves for the side to move.
int valueForMover(unsigned info, unsigned plies, int side) {
    if (info == tb_DRAW) return 0;
    if (info != tb_WMATE && info != tb_BMATE) return kTableNoValue;
    const int winner = info == tb_WMATE ? White : Black;
    const int moves = winner == side ? static_cast<int>(plies + 1) / 2 : static_cast<int>(plies) / 2;
    return winner == side ? kTableNoValue - moves : kTableMatedBase + moves;
}

}  // namespace

int initialiseTableAccess(const char* paths) {
    std::lock_guard<std::mutex> guard(libraryLock);
    dropTables();

    const std::vector<std::string> folders = splitPaths(paths);
    const auto files = scanFolders(folders);
    // The library reads one compression scheme: the one most files use.
    int filesOfScheme[kSchemes + 1] = {};
    for (const auto& [file, folder] : files) ++filesOfScheme[file.scheme];
    const int* most = std::max_element(filesOfScheme + 1, filesOfScheme + kSchemes + 1);
    const int scheme = static_cast<int>(most - filesOfScheme);
    if (filesOfScheme[scheme] == 0) return 0;

    std::vector<bool> folderUsed(folders.size());
    int pieceLimit = 0;
    for (const auto& [file, folder] : files) {
        if (file.scheme != scheme) continue;
        folderUsed[folder] = true;
        const u64 key = materialKey(file.table.counts[0], file.table.counts[1]);
        if (std::any_of(registry.byMaterial.begin(), registry.byMaterial.end(),
                        [key](const auto& entry) { return entry.first == key; }))
            continue;   // the same table in another folder
        registry.tables.push_back(file.table);
        registry.byMaterial.emplace_back(key, static_cast<int>(registry.tables.size()));
        pieceLimit = std::max(pieceLimit, piecesOf(file.table));
    }
    std::sort(registry.byMaterial.begin(), registry.byMaterial.end());

    registry.libraryPaths = tbpaths_init();
    for (std::size_t f = 0; f < folders.size(); ++f)
        if (folderUsed[f]) registry.libraryPaths = tbpaths_add(registry.libraryPaths, folders[f].c_str());
    tb_init(0, scheme, registry.libraryPaths);
    if (!tb_is_initialized()) {
        dropTables();
        return 0;
    }
    return pieceLimit;
}

bool setTableCache(std::size_t bytes) {
    std::lock_guard<std::mutex> guard(libraryLock);
    if (cacheReady) tbcache_done();
    // Only distance-to-mate values are probed: the whole cache goes to them.
    tbcache_init(bytes, 0);
    cacheReady = tbcache_is_on() != 0;
    return cacheReady;
}

int findTable(const int counts[10]) {
    u8 white[5], black[5];
    for (int t = 0; t < 5; ++t) {
        if (counts[t] > 15 || counts[5 + t] > 15) return 0;
        white[t] = static_cast<u8>(counts[t]);
        black[t] = static_cast<u8>(counts[5 + t]);
    }
    auto lookUp = [](u64 key) {
        const auto& list = registry.byMaterial;
        const auto it = std::lower_bound(list.begin(), list.end(), std::pair<u64, int>(key, 0));
        return it != list.end() && it->first == key ? it->second : 0;
    };
    if (const int table = lookUp(materialKey(white, black))) return table;
    return -lookUp(materialKey(black, white));
}

// One file holds both sides to move.
bool tablePresent(int table, int side) {
    return tableOf(table) != nullptr && (side == White || side == Black);
}

// Six bits a square after a seven-bit en passant square: the first side's king
// and pieces, then the second side's, in the order of the table's material.
u64 tableIndex(int table, const TablePieceSquares& first, const TablePieceSquares& second, int enPassant,
               bool invert) {
    const RegisteredTable* registered = tableOf(table);
    if (!registered) return 0;
    const int turn = invert ? 56 : 0;   // rank mirror
    u64 index = static_cast<u64>(enPassant == kTableNoEnPassant ? enPassant : enPassant ^ turn);
    int shift = 7;
    auto put = [&](int square) {
        index |= static_cast<u64>(square ^ turn) << shift;
        shift += 6;
    };
    const TablePieceSquares* sides[2] = {&first, &second};
    for (int s = 0; s < 2; ++s) {
        put(sides[s]->square[kTableKingPlace]);
        for (int t = 0; t < 5; ++t)
            for (int i = 0; i < registered->counts[s][t]; ++i) put(sides[s]->square[t * kTableGroupSize + i]);
    }
    return index;
}

int probeTableValue(int table, int side, u64 index) {
    const RegisteredTable* registered = tableOf(table);
    if (!registered) return kTableNoValue;
    constexpr int kListSize = kMaxTablePieces + 1;
    unsigned squares[2][kListSize];
    unsigned char types[2][kListSize];
    const unsigned enPassant = static_cast<unsigned>(index & 127);
    index >>= 7;
    for (int s = 0; s < 2; ++s) {
        int n = 0;
        auto take = [&](int type) {
            squares[s][n] = static_cast<unsigned>(index & 63);
            types[s][n++] = static_cast<unsigned char>(type);
            index >>= 6;
        };
        take(King);
        for (int t = 0; t < 5; ++t)
            for (int i = 0; i < registered->counts[s][t]; ++i) take(Pawn + t);
        squares[s][n] = tb_NOSQUARE;
        types[s][n] = tb_NOPIECE;
    }

    const unsigned epSquare = enPassant == kTableNoEnPassant ? static_cast<unsigned>(tb_NOSQUARE) : enPassant;
    unsigned info = tb_UNKNOWN, plies = 0;
    int found;
    {
        std::lock_guard<std::mutex> guard(libraryLock);
        if (!cacheReady) return kTableNoValue;
        // Castling is not part of the tables: the position is asked for without it.
        found = tb_probe_hard(static_cast<unsigned>(side), epSquare, tb_NOCASTLE, squares[White], squares[Black],
                              types[White], types[Black], &info, &plies);
    }
    return found ? valueForMover(info, plies, side) : kTableNoValue;
}

void closeTableAccess() {
    std::lock_guard<std::mutex> guard(libraryLock);
    dropTables();
}

}  // namespace zelmar
