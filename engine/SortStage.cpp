/*
 * Sorts the rows of one to four numbers that an analysis adds to numbered streams, and reads each
 * stream back in order. Rows are held in memory blocks until the held count reaches the limit;
 * then writeRuns sorts each stream's blocks, merges them and appends them as one run to a table of
 * the temporary work database, whose runs are in turn merged generation by generation. A Cursor
 * reads a stream by a heap merge over its sources: the held blocks while the group has written
 * nothing, otherwise the stream's runs, all of them or only the rows of one part (one value of the
 * first number). BeginGroup starts each group and Close drops the table; a weight column is stored
 * only from the first weight that is not 1.
 */
#include "engine/SortStage.h"

#include "db/DaoError.h"
#include "engine/RunContext.h"
#include "engine/modStatsGeneral.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>

using namespace dao;

// A work table of the temporary database that holds a stream number, a value and its weight in
// each row.
void SortStage::CreateSortTemp(RunContext& engine, const std::string& name) {
    CreateWorkTable(engine.TempDatabase(), name, {{"Field", dbInteger}, {"Data", dbDouble}, {"Weight", dbDouble}});
}

namespace {

// Shared by every stage: while it is not 0, it replaces each stage's own memory limit (see
// HeldRows).
std::size_t gMemoryLimit = 0; // 0: each stage's shape

// Blocks grow from 1,024 to 65,536 rows, and to no more than a quarter of
// the rows a stage holds: a small group takes little, and a large one leaves
// at most one block's room unused per stream.
constexpr std::size_t FirstBlock = std::size_t(1) << 10;
constexpr std::size_t LargestBlock = std::size_t(1) << 16;

// Rows packed into one row of the table (8 KiB of four numbers): a reader
// holds one such row of each run it merges.
constexpr std::size_t PackedRows = 256;

// Sorts a block of rows of W numbers by their first `keys` numbers.
template <std::size_t W>
void sortRows(std::vector<double>& block, int keys) {
    // The rows are copied into arrays of W numbers so that std::sort moves each row whole, and are
    // copied back when sorted.
    const std::size_t n = block.size() / W;
    std::vector<std::array<double, W>> rows(n);
    std::memcpy(rows.data(), block.data(), n * W * sizeof(double));
    // std::sort does not keep the order of equal keys, so rows whose sorting numbers are equal may
    // end up in any order.
    if (keys == 1)
        std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a[0] < b[0]; });
    else
        std::sort(rows.begin(), rows.end(),
                  [](const auto& a, const auto& b) { return a[0] < b[0] || (a[0] == b[0] && a[1] < b[1]); });
    std::memcpy(block.data(), rows.data(), n * W * sizeof(double));
}

// `width` is the stage's current width, which may be one less than its columns while no weight is
// stored; a single number is sorted as it is.
void sortBlock(std::vector<double>& block, std::size_t width, int keys) {
    switch (width) {
    case 1: std::sort(block.begin(), block.end()); break;
    case 2: sortRows<2>(block, keys); break;
    case 3: sortRows<3>(block, keys); break;
    default: sortRows<4>(block, keys); break;
    }
}

} // namespace

// Returns the limit it replaces, so that a caller can put that limit back afterwards.
std::size_t SortStage::SetMemoryLimit(std::size_t rows) {
    std::size_t old = gMemoryLimit;
    gMemoryLimit = rows;
    return old;
}

// A stage whose shape gives no limit (0), while no shared limit is set, holds just 1 row at a
// time.
std::size_t SortStage::HeldRows(std::size_t rows) { return gMemoryLimit ? gMemoryLimit : std::max<std::size_t>(1, rows); }

// The rows of `columns` doubles that fit in `bytes`, at least 1: for example, 1,048,576 bytes of 4
// columns give 1,048,576 / 32 = 32,768 rows.
std::size_t SortStage::RowsIn(std::size_t bytes, std::size_t columns) {
    return std::max<std::size_t>(1, bytes / (sizeof(double) * std::max<std::size_t>(1, columns)));
}

SortStage::Shape SortStage::Values() {
    Shape s;
    s.packed = true;
    s.memoryLimit = RowsIn(ValueMemory, s.columns.size());
    return s;
}

SortStage::SortStage(RunContext& engine, std::int16_t streams) : SortStage(engine, streams, Shape()) {}

// The stream numbers index m_streams directly, so it has one entry more than `streams` (a negative
// count counts as 0). The check refuses a shape whose sort numbers and weight do not fit its
// columns: 2 columns ordered by 2 keys with a weight need 3.
SortStage::SortStage(RunContext& engine, std::int16_t streams, Shape shape)
    : m_engine(engine), m_shape(std::move(shape)), m_columns(m_shape.columns.size()),
      m_limit(HeldRows(m_shape.memoryLimit)),
      m_streams(static_cast<std::size_t>(streams < 0 ? 0 : streams) + 1) {
    const int keys = m_shape.keys;
    if (m_columns < 1 || m_columns > 4 || keys < 1 || keys > 2 ||
        static_cast<std::size_t>(keys) + (m_shape.weight ? 1 : 0) > m_columns)
        throw DaoError(err::InvalidArgument, "Invalid argument: a sort stage of " + std::to_string(m_columns) +
                                                 " numbers ordered by " + std::to_string(keys) + ".");
    // Until startWeights finds a weight that is not 1, the weight column is not stored.
    m_width = m_shape.weight ? m_columns - 1 : m_columns;
}

// Unhooks first, so that the connection no longer lists a stage that is gone.
SortStage::~SortStage() { unhook(); }

// When the connection has already gone, the weak pointer yields nothing and there is nothing to
// remove.
void SortStage::unhook() noexcept {
    if (auto c = m_hooked.lock()) c->RemovePendingWriter(this);
    m_hooked.reset();
}

// Keeping one block per stream keeps its reserved room, and a stream without rows counts as
// sorted.
void SortStage::forgetHeld() {
    // The first block of each stream stays for the next group.
    for (auto& s : m_streams) {
        if (s.blocks.size() > 1) s.blocks.erase(s.blocks.begin() + 1, s.blocks.end());
        if (!s.blocks.empty()) s.blocks[0].clear();
        s.sorted = true;
    }
    m_held = 0;
}

// Forgets everything the previous group held and clears its rows from the table: more than 500
// table rows drop the table, which the next writeRuns makes again, and fewer are emptied.
void SortStage::BeginGroup() {
    unhook();
    m_appender.reset();
    m_runs.clear();
    forgetHeld();
    m_weighted = false;
    m_width = m_shape.weight ? m_columns - 1 : m_columns;
    // m_rows counts the rows added in a group; when that group reached the table, they are the
    // table rows to clear.
    if (m_inTable) m_tableRows = m_rows;
    m_inTable = false;
    m_rows = 0;
    if (m_tableExists && m_tableRows > 0) {
        if (m_tableRows > 500) {
            m_engine.Quorb_DeleteTable(true, m_shape.table);
            m_tableExists = false;
        } else {
            m_engine.Quorb_EmptyTable(true, m_shape.table, static_cast<long>(m_tableRows), m_engine.OutputDatabase());
        }
        m_tableRows = 0;
    }
}

// Widens every held row by a weight of 1. With a width of 1, for example, a block [3, 5] becomes
// [3, 1, 5, 1].
void SortStage::startWeights() {
    // The first weight that is not 1: every row held so far had 1.
    const std::size_t from = m_width, to = m_width + 1;
    for (auto& s : m_streams)
        for (auto& b : s.blocks) {
            const std::size_t rows = b.size() / from;
            std::vector<double> wider;
            // As much room as the block had, not as many rows: a first block
            // kept from a weighted group was made for rows of the wider width,
            // and reading its room as rows of the narrower one doubled it at
            // every weighted group (forty groups: past any memory).
            wider.reserve(std::max(b.capacity(), rows * to));
            for (std::size_t r = 0; r < rows; ++r) {
                wider.insert(wider.end(), b.begin() + static_cast<std::ptrdiff_t>(r * from),
                             b.begin() + static_cast<std::ptrdiff_t>((r + 1) * from));
                wider.push_back(1.0);
            }
            b.swap(wider);
        }
    m_width = to;
    m_weighted = true;
}

// Each new block has twice the row room of the stream's last block, but no more than LargestBlock
// rows or a quarter of the limit, and never fewer than FirstBlock. With a limit of 10,000 rows,
// for example, the blocks take 1,024, 2,048 and then 2,500 rows.
void SortStage::newBlock(Stream& s) {
    const std::size_t rows =
        s.blocks.empty() ? FirstBlock
                         : std::min({2 * (s.blocks.back().capacity() / m_width), LargestBlock, m_limit / 4});
    s.blocks.emplace_back();
    s.blocks.back().reserve(std::max(rows, FirstBlock) * m_width);
}

// The run is written before the row is added, so the held count never exceeds the limit; writeRuns
// sets it back to 0. An unknown stream number throws std::out_of_range from at().
void SortStage::add(std::int16_t stream, const double* row) {
    if (m_held >= m_limit) writeRuns();
    Stream& s = m_streams.at(static_cast<std::size_t>(stream));
    // The weight is checked before a block is chosen, because widening the rows changes m_width
    // and so the room each row takes.
    if (m_shape.weight && !m_weighted && row[m_columns - 1] != 1.0) startWeights();
    if (s.blocks.empty() || s.blocks.back().size() + m_width > s.blocks.back().capacity()) newBlock(s);
    std::vector<double>& b = s.blocks.back();
    switch (m_width) {
    case 1: b.push_back(row[0]); break;
    case 2:
        b.push_back(row[0]);
        b.push_back(row[1]);
        break;
    // While no weight is stored, m_width is one less than the columns, so the trailing weight of 1
    // is left out.
    default: b.insert(b.end(), row, row + m_width); break;
    }
    s.sorted = false;
    ++m_held;
    ++m_rows;
}

// Without a weight column, `w` is stored as the row's second number.
void SortStage::Add(std::int16_t stream, double x, double w) {
    if (m_columns != 2) throw DaoError(err::InvalidArgument, "Invalid argument: a value and its weight for a row of " +
                                                                 std::to_string(m_columns) + " numbers.");
    // add() for two numbers, as the percentiles stage every value.
    if (m_held >= m_limit) writeRuns();
    Stream& s = m_streams.at(static_cast<std::size_t>(stream));
    if (w != 1.0 && !m_weighted && m_shape.weight) startWeights();
    if (s.blocks.empty() || s.blocks.back().size() + m_width > s.blocks.back().capacity()) newBlock(s);
    std::vector<double>& b = s.blocks.back();
    b.push_back(x);
    if (m_width == 2) b.push_back(w);
    s.sorted = false;
    ++m_held;
    ++m_rows;
}

// The row must have exactly as many numbers as the stage has columns.
void SortStage::Add(std::int16_t stream, std::initializer_list<double> row) {
    if (row.size() != m_columns)
        throw DaoError(err::InvalidArgument, "Invalid argument: a row of " + std::to_string(row.size()) +
                                                 " numbers for " + std::to_string(m_columns) + ".");
    add(stream, row.begin());
}

// Each block is sorted on its own; the cursor then merges the blocks. The flag keeps a stream from
// being sorted again until add gives it a new row.
void SortStage::sortBlocks(Stream& s) {
    if (s.sorted) return;
    for (auto& b : s.blocks) sortBlock(b, m_width, m_shape.keys);
    s.sorted = true;
}

// A nested call made while a write is under way returns at once. The Reset guard clears the flag
// on every exit, including an exception.
void SortStage::writeRuns() {
    if (m_held == 0 || m_writing) return;
    m_writing = true;
    struct Reset {
        bool& b;
        ~Reset() { b = false; }
    } reset{m_writing};
    const DatabasePtr& temp = m_engine.TempDatabase();
    const bool packed = m_shape.packed;
    // The table is made at the first write of a group: a packed shape stores a blob of rows in
    // each table row, and any other shape stores one double column per number.
    if (!m_tableExists) {
        std::vector<std::pair<std::string, int>> columns{{"Field", dbInteger}};
        if (packed) columns.emplace_back("Rows", dbLongBinary);
        else
            for (const auto& c : m_shape.columns) columns.emplace_back(c, dbDouble);
        CreateWorkTable(temp, m_shape.table, columns);
        m_tableExists = true;
    }
    if (!m_appender) {
        std::vector<std::string> columns{"Field"};
        if (packed) columns.emplace_back("Rows");
        else columns.insert(columns.end(), m_shape.columns.begin(), m_shape.columns.end());
        m_appender = std::make_unique<TableAppender>(temp, m_shape.table, columns, packed ? 1 : 64);
        // From now on a statement on the temporary database first gets the
        // rows held since the last run.
        std::shared_ptr<Connection> c = temp->conn();
        c->AddPendingWriter(this);
        m_hooked = c;
    }
    m_inTable = true;
    // Each stream's held blocks are read in order through a cursor over the held rows and appended
    // as one run. A stream with no rows gives an empty run (last below first), which is not kept.
    Cursor held(*this);
    std::vector<std::int16_t> written;
    for (std::size_t j = 1; j < m_streams.size(); ++j) {
        const auto stream = static_cast<std::int16_t>(j);
        held.open(stream, false, 0, true);
        Run run = writeRun(held, stream);
        if (run.last >= run.first) {
            m_runs.push_back(std::move(run));
            written.push_back(stream);
        }
    }
    m_appender->Flush();
    forgetHeld();
    // The merges come after forgetHeld because they read only the table.
    for (const std::int16_t stream : written) mergeGenerations(stream);
}

// A stream read part by part is merged into one run first (once), so that a
// part is read from one place and not from every run the stream has.
void SortStage::mergeRuns(std::int16_t stream) {
    // Example: runs of generations 0, 0 and 1 become one run of generation 2. A single run is
    // already read from one place.
    if (!m_shape.packed) return;
    int top = -1;
    std::size_t runs = 0;
    for (const Run& r : m_runs)
        if (r.stream == stream) {
            top = std::max(top, r.generation);
            ++runs;
        }
    if (runs >= 2) mergeInto(stream, -1, top + 1);
}

// Merges a stream's runs of one generation into one of the next wherever
// MergeFanIn of them have gathered.
void SortStage::mergeGenerations(std::int16_t stream) {
    // A merge into g + 1 may gather enough runs there to merge again, so the loop goes on up the
    // generations until one has fewer than MergeFanIn runs.
    for (int g = 0;; ++g) {
        const auto n = std::count_if(m_runs.begin(), m_runs.end(),
                                     [&](const Run& r) { return r.stream == stream && r.generation == g; });
        if (static_cast<std::size_t>(n) < MergeFanIn) return;
        mergeInto(stream, g, g + 1);
    }
}

// The stream's runs of `generation` (-1: all of them) in order, written as
// one run of generation `next` in their place. Their rows leave the table
// unless a cursor is reading runs of the table, which may be theirs.
void SortStage::mergeInto(std::int16_t stream, int generation, int next) {
    auto merged = [&](const Run& r) { return r.stream == stream && (generation < 0 || r.generation == generation); };
    // The cursor lives only inside this lambda, so it has left the table, and lowered
    // m_tableCursors, before the check below decides whether rows may be deleted.
    Run run = [&] {
        Cursor from(*this);
        from.open(stream, false, 0, false, generation);
        return writeRun(from, stream);
    }();
    m_appender->Flush();
    run.generation = next;
    // Rows of the old runs are deleted only while no cursor reads the table; otherwise they stay
    // in the table but belong to no run.
    if (m_tableCursors == 0) {
        const std::shared_ptr<Connection> c = m_engine.TempDatabase()->conn();
        const std::string del = "DELETE FROM " + QuoteIdent(m_shape.table) + " WHERE rowid BETWEEN ";
        for (const Run& r : m_runs)
            if (merged(r)) c->Exec(SystemSql(del + std::to_string(r.first) + " AND " + std::to_string(r.last)));
    }
    m_runs.erase(std::remove_if(m_runs.begin(), m_runs.end(), merged), m_runs.end());
    m_runs.push_back(std::move(run));
}

// The rows of an open cursor in order, appended as one run: a table row
// each, or packed PackedRows to a table row (a part beginning a new one).
SortStage::Run SortStage::writeRun(Cursor& held, std::int16_t stream) {
    // The Field column holds the stream number. A run whose last is first - 1 holds no rows.
    const int field = stream;
    const std::int64_t first = m_appender->NextRowId();
    Run run{stream, first, first - 1, {}};
    std::vector<double> pack;
    auto flush = [&] {
        if (pack.empty()) return;
        m_appender->Append({field}, pack.data(), pack.size() * sizeof(double));
        pack.clear();
    };
    while (held.Next()) {
        const double* r = held.Row();
        // Rows arrive in order, so the rows of each part follow one another. The pack is flushed
        // before a new part, so a part's first and last are whole table rows; for example, the
        // values 1, 1, 2 put part 1 in one packed row and part 2 in the next.
        if (m_shape.parts && (run.parts.empty() || run.parts.back().value != r[0])) {
            flush();
            if (!run.parts.empty()) run.parts.back().last = m_appender->NextRowId() - 1;
            run.parts.push_back({r[0], m_appender->NextRowId(), 0});
        }
        if (m_shape.packed) {
            pack.insert(pack.end(), r, r + m_columns);
            // A full pack goes out as one blob of PackedRows × m_columns doubles.
            if (pack.size() == PackedRows * m_columns) flush();
            continue;
        }
        switch (m_columns) {
        case 1: m_appender->Append({field, r[0]}); break;
        case 2: m_appender->Append({field, r[0], r[1]}); break;
        case 3: m_appender->Append({field, r[0], r[1], r[2]}); break;
        default: m_appender->Append({field, r[0], r[1], r[2], r[3]}); break;
        }
    }
    flush();
    run.last = m_appender->NextRowId() - 1;
    if (!run.parts.empty()) run.parts.back().last = run.last;
    return run;
}

// Puts every row held so far into the table as runs.
void SortStage::WritePending() { writeRuns(); }

// Calls `fn` with each value of the stream in order, with a weight of 1 when the shape has no
// weight column.
void SortStage::Scan(std::int16_t stream, const std::function<void(double, double)>& fn) {
    Cursor c(*this);
    c.Open(stream);
    if (m_shape.weight) c.each([&] { fn(c.value(), c.weight()); });
    else c.each([&] { fn(c.value(), 1.0); });
}

// Errors from dropping the table are swallowed, since Close must not throw.
void SortStage::Close() noexcept {
    try {
        unhook();
        m_appender.reset();
        m_runs.clear();
        if (m_tableExists) m_engine.Quorb_DeleteTable(true, m_shape.table);
        m_tableExists = false;
    } catch (...) {
    }
}

// ---- reading back ---------------------------------------------------------------------

SortStage::Cursor::Cursor(SortStage& stage)
    : m_stage(stage), m_keys(stage.m_shape.keys), m_columns(stage.m_columns), m_step(&Cursor::step<Held, 1>) {}
// Leaving the table keeps the stage's count of table cursors right; mergeInto deletes rows only
// while that count is 0.
SortStage::Cursor::~Cursor() { leaveTable(); }

void SortStage::Cursor::leaveTable() noexcept {
    if (m_onTable) --m_stage.m_tableCursors;
    m_onTable = false;
}

// Reads the held blocks while the group has written nothing to the table, and the table otherwise.
void SortStage::Cursor::Open(std::int16_t stream) { open(stream, false, 0, !m_stage.m_inTable); }

void SortStage::Cursor::Open(std::int16_t stream, double part) { open(stream, true, part, !m_stage.m_inTable); }

// Resets the cursor, then picks the step function for its kind of source and its number of keys;
// `generation` (−1: all) restricts which runs are read.
void SortStage::Cursor::open(std::int16_t stream, bool part, double value, bool held, int generation) {
    leaveTable();
    m_sources.clear();
    m_started = false;
    SortStage& st = m_stage;
    const bool packed = st.m_shape.packed;
    if (held) m_step = m_keys > 1 ? &Cursor::step<Held, 2> : &Cursor::step<Held, 1>;
    else if (packed) m_step = m_keys > 1 ? &Cursor::step<Packed, 2> : &Cursor::step<Packed, 1>;
    else m_step = m_keys > 1 ? &Cursor::step<Rows, 2> : &Cursor::step<Rows, 1>;
    if (!held) {
        // Rows still held join the table first.
        st.writeRuns();
        if (part) st.mergeRuns(stream);
        // A packed run holds every number of its rows; a weight that is 1
        // throughout the group is not read back from a run of rows.
        const std::size_t width = packed ? st.m_columns : st.m_width;
        // Readers are kept from the last open and rewound to the new range; they are dropped only
        // when the width or the packing differ.
        if (m_width != width || m_packed != packed) m_readers.clear();
        m_width = width;
        m_packed = packed;
        const std::vector<std::string> names =
            packed ? std::vector<std::string>{"Rows"}
                   : std::vector<std::string>(st.m_shape.columns.begin(),
                                              st.m_shape.columns.begin() + static_cast<std::ptrdiff_t>(width));
        for (const Run& r : st.m_runs) {
            if (r.stream != stream || (generation >= 0 && r.generation != generation)) continue;
            std::int64_t first = r.first, last = r.last;
            if (part) {
                // A run's parts are in ascending order of value, so a binary search finds the
                // part; a run without it gives no source.
                auto it = std::lower_bound(r.parts.begin(), r.parts.end(), value,
                                           [](const Part& p, double v) { return p.value < v; });
                if (it == r.parts.end() || it->value != value) continue;
                first = it->first;
                last = it->last;
            }
            const std::size_t i = m_sources.size();
            if (i < m_readers.size()) {
                m_readers[i]->Rewind(first, last);
            } else {
                m_readers.push_back(std::make_unique<TableRowReader>(st.m_engine.TempDatabase(), st.m_shape.table, names,
                                                                     first, last));
            }
            Source s;
            s.reader = m_readers[i].get();
            s.next = first;
            s.last = last;
            m_sources.push_back(std::move(s));
        }
        // Counted so that mergeInto does not delete table rows while this cursor may be reading
        // them.
        m_onTable = true;
        ++st.m_tableCursors;
        return;
    }
    // Two binary searches over the block's first numbers find the part's rows: for the first
    // numbers 1, 2, 2, 5 and a value of 2, lo is 1 and top is 3, which gives rows 1 and 2.
    m_width = st.m_width;
    Stream& s = st.m_streams.at(static_cast<std::size_t>(stream));
    st.sortBlocks(s);
    const std::size_t w = m_width;
    for (const auto& b : s.blocks) {
        const double* begin = b.data();
        const double* end = b.data() + b.size();
        if (part) {
            // The block's rows of the part: a range of its rows in order.
            std::size_t lo = 0, hi = b.size() / w;
            while (lo < hi) {
                const std::size_t mid = (lo + hi) / 2;
                if (begin[mid * w] < value) lo = mid + 1;
                else hi = mid;
            }
            std::size_t top = lo, n = b.size() / w;
            hi = n;
            while (top < hi) {
                const std::size_t mid = (top + hi) / 2;
                if (begin[mid * w] <= value) top = mid + 1;
                else hi = mid;
            }
            end = begin + top * w;
            begin += lo * w;
        }
        if (begin == end) continue;
        Source src;
        src.p = begin;
        src.end = end;
        m_sources.push_back(src);
    }
}

// Merges the sources through a binary min-heap of their current keys and indexes. The first call
// builds the heap from every source's first row; later calls advance the source on top and sift it
// down, or remove it when it is exhausted. m_cur points into the source's own storage.
template <SortStage::Cursor::Kind From, int Keys>
inline bool SortStage::Cursor::step() {
    const std::size_t width = m_width;
    auto& heap = [this]() -> auto& {
        if constexpr (Keys > 1) return m_heap2;
        else return m_heap1;
    }();
    using Entry = typename std::remove_reference_t<decltype(heap)>::value_type;
    auto cur = [](const Source& s) -> const double* {
        if constexpr (From == Rows) return s.row;
        else return s.p;
    };
    auto advance = [width](Source& s) {
        if constexpr (From == Packed) {
            // A packed source not yet started has no row (p is null) and goes straight to reading
            // its first table row.
            if (s.p && s.p + width < s.end) {
                s.p += width;
                return true;
            }
            // The next packed row of the run, copied out: the statement is
            // reset at once, so no page of the table stays held by it.
            for (;;) {
                if (s.next > s.last || !s.reader->Next()) return false;
                const std::size_t bytes = static_cast<std::size_t>(s.reader->Bytes(0));
                s.buffer.resize(bytes / sizeof(double));
                if (bytes) std::memcpy(s.buffer.data(), s.reader->Blob(0), bytes);
                s.reader->Rewind(++s.next, s.last);
                // A blob too short for one row is skipped; the row end below drops a trailing
                // fraction of a row. For example, 1,024 bytes at a width of 4 give 128 doubles,
                // which make 32 rows.
                if (s.buffer.size() >= width) break;
            }
            s.p = s.buffer.data();
            s.end = s.p + s.buffer.size() / width * width;
            return true;
        } else if constexpr (From == Rows) {
            if (!s.reader->Next()) return false;
            for (std::size_t c = 0; c < width; ++c) s.row[c] = s.reader->Double(static_cast<int>(c));
            return true;
        } else {
            s.p += width;
            return s.p < s.end;
        }
    };
    auto entry = [&](std::size_t at) {
        const double* r = cur(m_sources[at]);
        if constexpr (Keys > 1) return Entry{r[0], r[1], at};
        else return Entry{r[0], at};
    };
    auto less = [](const Entry& a, const Entry& b) {
        if constexpr (Keys > 1) return a.k0 < b.k0 || (a.k0 == b.k0 && a.k1 < b.k1);
        else return a.k0 < b.k0;
    };
    auto siftDown = [&](std::size_t i) {
        const std::size_t n = heap.size();
        const Entry e = heap[i];
        for (;;) {
            std::size_t c = 2 * i + 1;
            if (c >= n) break;
            if (c + 1 < n && less(heap[c + 1], heap[c])) ++c;
            if (!less(heap[c], e)) break;
            heap[i] = heap[c];
            i = c;
        }
        heap[i] = e;
    };
    if (!m_started) {
        m_started = true;
        heap.clear();
        for (std::size_t i = 0; i < m_sources.size(); ++i) {
            Source& s = m_sources[i];
            // A block source stands on its first row; a run's reader moves there.
            bool any;
            if constexpr (From == Held) any = s.p < s.end;
            else any = advance(s);
            if (any) heap.push_back(entry(i));
        }
        // Builds the heap bottom up, from the last parent (size / 2 − 1) down to the root.
        for (std::size_t i = heap.size() / 2; i-- > 0;) siftDown(i);
    } else if (!heap.empty()) {
        const std::size_t at = heap[0].at;
        Source& s = m_sources[at];
        if (advance(s)) {
            // With only one source left, its rows come in order without any heap work.
            if (heap.size() > 1) {
                heap[0] = entry(at);
                siftDown(0);
            } else {
                m_cur = cur(s);
                return true;
            }
        } else {
            heap[0] = heap.back();
            heap.pop_back();
            if (!heap.empty()) siftDown(0);
        }
    }
    if (heap.empty()) return false;
    m_cur = cur(m_sources[heap[0].at]);
    return true;
}

// Runs the Held and Rows steps with one key directly rather than through the stored member
// pointer; every other kind goes through Next.
template <class Fn>
void SortStage::Cursor::each(Fn&& fn) {
    if (m_step == &Cursor::step<Held, 1>)
        while (step<Held, 1>()) fn();
    else if (m_step == &Cursor::step<Rows, 1>)
        while (step<Rows, 1>()) fn();
    else
        while (Next()) fn();
}

// Calls the step function that open chose.
bool SortStage::Cursor::Next() { return (this->*m_step)(); }
