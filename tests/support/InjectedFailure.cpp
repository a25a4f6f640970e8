/*
 * Makes SQLite fail on demand by putting a forwarding file system and a forwarding allocator
 * between SQLite and the real ones. The constructor shuts SQLite down to swap in the allocator,
 * and it registers the forwarding file system as the default. The destructor undoes both. Every
 * wrapped read, write, truncation, sync, size query, open, allocation and reallocation asks
 * failNow, which counts calls per kind once Arm has run and fails the call whose count equals the
 * target. All state is process-wide, shared by every connection in the process.
 */
#include "support/InjectedFailure.h"

#include <sqlite3.h>

#include <stdexcept>

namespace vtest {
namespace {

// While this is false, failNow neither counts nor fails, so calls made before Arm or after Disarm
// leave the counts alone.
std::atomic<bool> g_armed{false};
// KindCount is an index past the real kinds, so no call matches until Arm sets a kind.
std::atomic<int> g_kind{InjectedFailure::KindCount};
std::atomic<long> g_target{0};
// One call count per kind, zeroed by Arm. Writes armed as Full are counted in Write's entry.
std::atomic<long> g_count[InjectedFailure::KindCount];
// Only Arm clears this, so Hit still answers after Disarm.
std::atomic<bool> g_hit{false};

// Counts a call of `kind` (a write also as Full) and says whether it is the one to fail.
bool failNow(InjectedFailure::Kind kind) {
    if (!g_armed.load()) return false;
    // Each call advances its own kind's count while armed, whichever kind was armed.
    const long n = ++g_count[kind];
    const int armed = g_kind.load();
    // For example, after Arm(Full, 2) the first write makes Write's count 1 and passes. The second
    // makes it 2, which matches, and fWrite then returns SQLITE_FULL. Counting goes on afterwards,
    // so later calls pass because the count has moved past the target.
    if (g_target.load() == n && (armed == kind || (kind == InjectedFailure::Write && armed == InjectedFailure::Full))) {
        g_hit = true;
        return true;
    }
    return false;
}

// The default file system found at construction. Every wrapper forwards to it.
sqlite3_vfs* g_real = nullptr;
sqlite3_vfs g_vfs;
// The allocator SQLite had before replacement. The forwarding functions call it and the destructor
// restores it.
sqlite3_mem_methods g_realMemory;

// The file as SQLite sees it, the real one's state right after it.
struct File {
    sqlite3_file base;
    // This works only because szOsFile is set to sizeof(File) plus the real file's size, which
    // makes SQLite allocate room for the real state directly after base.
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};
sqlite3_file* R(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real(); }

int fClose(sqlite3_file* f) { return R(f)->pMethods->xClose(R(f)); }
int fRead(sqlite3_file* f, void* p, int n, sqlite3_int64 at) {
    return failNow(InjectedFailure::Read) ? SQLITE_IOERR_READ : R(f)->pMethods->xRead(R(f), p, n, at);
}
int fWrite(sqlite3_file* f, const void* p, int n, sqlite3_int64 at) {
    // g_kind picks the code: a write failing while Full is armed reports a full disk rather than
    // an I/O error.
    if (failNow(InjectedFailure::Write)) return g_kind == InjectedFailure::Full ? SQLITE_FULL : SQLITE_IOERR_WRITE;
    return R(f)->pMethods->xWrite(R(f), p, n, at);
}
int fTruncate(sqlite3_file* f, sqlite3_int64 size) {
    return failNow(InjectedFailure::Truncate) ? SQLITE_IOERR_TRUNCATE : R(f)->pMethods->xTruncate(R(f), size);
}
int fSync(sqlite3_file* f, int flags) {
    return failNow(InjectedFailure::Sync) ? SQLITE_IOERR_FSYNC : R(f)->pMethods->xSync(R(f), flags);
}
int fFileSize(sqlite3_file* f, sqlite3_int64* size) {
    return failNow(InjectedFailure::FileSize) ? SQLITE_IOERR_FSTAT : R(f)->pMethods->xFileSize(R(f), size);
}
int fLock(sqlite3_file* f, int l) { return R(f)->pMethods->xLock(R(f), l); }
int fUnlock(sqlite3_file* f, int l) { return R(f)->pMethods->xUnlock(R(f), l); }
int fCheckReservedLock(sqlite3_file* f, int* out) { return R(f)->pMethods->xCheckReservedLock(R(f), out); }
int fFileControl(sqlite3_file* f, int op, void* arg) { return R(f)->pMethods->xFileControl(R(f), op, arg); }
int fSectorSize(sqlite3_file* f) { return R(f)->pMethods->xSectorSize(R(f)); }
int fDeviceCharacteristics(sqlite3_file* f) { return R(f)->pMethods->xDeviceCharacteristics(R(f)); }
int fShmMap(sqlite3_file* f, int pg, int sz, int ext, void volatile** pp) {
    return R(f)->pMethods->xShmMap(R(f), pg, sz, ext, pp);
}
int fShmLock(sqlite3_file* f, int at, int n, int flags) { return R(f)->pMethods->xShmLock(R(f), at, n, flags); }
void fShmBarrier(sqlite3_file* f) { R(f)->pMethods->xShmBarrier(R(f)); }
int fShmUnmap(sqlite3_file* f, int del) { return R(f)->pMethods->xShmUnmap(R(f), del); }
int fFetch(sqlite3_file* f, sqlite3_int64 at, int n, void** pp) { return R(f)->pMethods->xFetch(R(f), at, n, pp); }
int fUnfetch(sqlite3_file* f, sqlite3_int64 at, void* p) { return R(f)->pMethods->xUnfetch(R(f), at, p); }

// Version 3 of the method table, so SQLite also uses the shared-memory and memory-mapped fetch
// entries, all of which forward.
const sqlite3_io_methods g_methods = {3,        fClose,      fRead,        fWrite,       fTruncate,
                                      fSync,    fFileSize,   fLock,        fUnlock,      fCheckReservedLock,
                                      fFileControl, fSectorSize, fDeviceCharacteristics, fShmMap, fShmLock,
                                      fShmBarrier, fShmUnmap, fFetch,      fUnfetch};

int vOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    auto* file = reinterpret_cast<File*>(f);
    // This is cleared first because SQLite calls xClose after a failed open only when pMethods is
    // set. An injected failure, or a real open that leaves the real file without methods, is then
    // never closed through the wrapper.
    file->base.pMethods = nullptr;
    if (failNow(InjectedFailure::Open)) return SQLITE_CANTOPEN;
    const int rc = g_real->xOpen(g_real, name, file->real(), flags, outFlags);
    if (file->real()->pMethods) file->base.pMethods = &g_methods;
    return rc;
}
int vDelete(sqlite3_vfs*, const char* n, int sync) { return g_real->xDelete(g_real, n, sync); }
int vAccess(sqlite3_vfs*, const char* n, int flags, int* out) { return g_real->xAccess(g_real, n, flags, out); }
int vFullPathname(sqlite3_vfs*, const char* n, int size, char* out) { return g_real->xFullPathname(g_real, n, size, out); }

// A null return is how an SQLite allocator reports no memory. Free, size and the rest forward
// unchanged, so the real allocator releases what it handed out.
void* mMalloc(int n) { return failNow(InjectedFailure::Memory) ? nullptr : g_realMemory.xMalloc(n); }
void* mRealloc(void* p, int n) { return failNow(InjectedFailure::Memory) ? nullptr : g_realMemory.xRealloc(p, n); }
void mFree(void* p) { g_realMemory.xFree(p); }
int mSize(void* p) { return g_realMemory.xSize(p); }
int mRoundup(int n) { return g_realMemory.xRoundup(n); }
int mInit(void* a) { return g_realMemory.xInit(a); }
void mShutdown(void* a) { g_realMemory.xShutdown(a); }
sqlite3_mem_methods g_memory = {mMalloc, mFree, mRealloc, mSize, mRoundup, mInit, mShutdown, nullptr};

} // namespace

InjectedFailure::InjectedFailure() {
    // Disarmed first, so the reconfiguration below is not counted.
    Disarm();
    // SQLite accepts SQLITE_CONFIG_MALLOC only while shut down. The current allocator is saved
    // first so the replacement can forward to it.
    sqlite3_shutdown();
    if (sqlite3_config(SQLITE_CONFIG_GETMALLOC, &g_realMemory) != SQLITE_OK ||
        sqlite3_config(SQLITE_CONFIG_MALLOC, &g_memory) != SQLITE_OK || sqlite3_initialize() != SQLITE_OK)
        throw std::runtime_error("SQLite's allocator cannot be replaced while a connection is open");
    g_real = sqlite3_vfs_find(nullptr);
    // The whole record is copied, so randomness, sleep, time and the other methods not replaced
    // below stay the real ones.
    g_vfs = *g_real;
    g_vfs.pNext = nullptr;
    g_vfs.zName = "vtest-injected-failure";
    g_vfs.szOsFile = static_cast<int>(sizeof(File)) + g_real->szOsFile;
    g_vfs.xOpen = vOpen;
    g_vfs.xDelete = vDelete;
    g_vfs.xAccess = vAccess;
    g_vfs.xFullPathname = vFullPathname;
    // The 1 makes this the default, used by every connection opened without naming a file system.
    sqlite3_vfs_register(&g_vfs, 1);
}

InjectedFailure::~InjectedFailure() {
    Disarm();
    // The real file system becomes the default again before the allocator is restored, which needs
    // another shutdown and start.
    sqlite3_vfs_unregister(&g_vfs);
    sqlite3_vfs_register(g_real, 1);
    sqlite3_shutdown();
    sqlite3_config(SQLITE_CONFIG_MALLOC, &g_realMemory);
    sqlite3_initialize();
}

void InjectedFailure::Arm(Kind kind, long n) {
    // Counts and the hit flag are reset before g_armed is set, so the first call after arming
    // counts as 1.
    for (auto& c : g_count) c = 0;
    g_hit = false;
    g_kind = kind;
    g_target = n;
    g_armed = true;
}

void InjectedFailure::Disarm() { g_armed = false; }

bool InjectedFailure::Hit() const { return g_hit; }

} // namespace vtest
