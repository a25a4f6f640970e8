#pragma once
// Failures of the operating system and of SQLite's memory, made to happen at
// the Nth call of one kind: a file system over the default one whose Nth
// read, write, sync, truncation, open or size query fails, and an allocator
// whose Nth allocation fails. Counting starts when armed.
//
//     dao::DBEngine().Reset();            // no connection may be open
//     vtest::InjectedFailure inject;
//     for (long n = 1;; ++n) {
//         ... open the file ...
//         inject.Arm(vtest::InjectedFailure::Read, n);
//         ... the step under test ...
//         inject.Disarm();
//         ... close, check ...
//         if (!inject.Hit()) break;       // the step made fewer calls than n
//     }
//
// The allocator is SQLite's own: SQLite is shut down and started again when
// the object is made and when it goes, so no connection may be open then.
#include <atomic>

namespace vtest {

class InjectedFailure {
public:
    enum Kind { Read, Write, Full, Sync, Truncate, Open, FileSize, Memory, KindCount };

    InjectedFailure();
    ~InjectedFailure();
    InjectedFailure(const InjectedFailure&) = delete;
    InjectedFailure& operator=(const InjectedFailure&) = delete;

    // The nth call of `kind` from now fails: a read, sync, truncation or size
    // query with SQLite's I/O error of its kind, a write with an I/O error
    // (Write) or a full disk (Full, counted with Write), an open as a file
    // that cannot be opened, an allocation with no memory.
    void Arm(Kind kind, long n);
    void Disarm();
    // Whether the failure armed last happened.
    bool Hit() const;
};

} // namespace vtest
