// Every value that tunes the copy engine, each with why it is what it is
// and, where it was measured, what it gave. The figures come from
// bench/copy.sh on a virtual machine's disk (ext4 without a journal, every
// fsync a cache flush of the device of about 4 ms), page cache dropped
// before each copy. Tests give smaller steps than the product's.
#ifndef TROVELLA_SERVICES_COPY_TUNING_HPP
#define TROVELLA_SERVICES_COPY_TUNING_HPP

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace trovella::services {

inline constexpr std::int64_t kMiB = 1024 * 1024;

struct CopyTuning {
  // --- One file's copy ---
  // Bytes between two chances of a progress report: few reports (and
  // events) whatever the drive's speed.
  std::int64_t chunk_size = 16 * kMiB;
  // Least time between two progress reports of one copy.
  std::chrono::steady_clock::duration progress_interval = std::chrono::milliseconds(500);
  // Most bytes read, or moved inside the system, at a time, and between two
  // looks at whether to stop: the kernel's read-ahead runs ahead of small
  // reads, where one large read waits for all of its bytes (16 MiB reads: a
  // 2 GiB copy took 2× cp + sync).
  std::size_t piece_size = 1 * kMiB;
  // Most bytes written but not yet on the device: progress follows the
  // drive, not the page cache, and the final flush stays short.
  std::int64_t write_behind = 16 * kMiB;
  // Least bytes whose write-back is started at once: large requests keep
  // the device's costs per request low, and a small file goes in one at its
  // flush (500 files of 4 MiB: 1,500 write requests, against 5,100 with
  // 1 MiB).
  std::int64_t push_piece = 8 * kMiB;
  // A verified copy is read back while it is written, window by window as
  // each reaches the device: asked of the device as a whole, and read once
  // the next one has been asked for, so that the device is never idle.
  std::int64_t read_back_window = 32 * kMiB;
  // How often a verified copy waiting for the rest of its read-back looks
  // whether it is to stop: an abandoned copy lets go of its destination
  // within that.
  std::chrono::steady_clock::duration read_back_stop_look = std::chrono::milliseconds(50);
  // A checkpoint (the length known to be on the device, which a later copy
  // may go on from) costs a flush: taken once at least this many bytes and
  // this much time have passed since the last, so that a large copy cut
  // short (the window closed, a drive pulled) loses a second or so of work,
  // and a small one never flushes more than once.
  std::int64_t checkpoint_bytes = 64 * kMiB;
  std::chrono::steady_clock::duration checkpoint_interval = std::chrono::seconds(1);
  // Bytes below the checkpoint of a partial copy compared with the source's
  // before it is taken over: a record that outlived its bytes, or a file put
  // there by someone else, is caught at no cost to speak of.
  std::int64_t resume_check = 1 * kMiB;
  // Copies on their threads at once at most (and as many threads reading
  // verified copies back): enough for a queue run to keep small files
  // written while those before them wait for a shared flush (peak memory of
  // four runs at once: 25.5 MB; 32 threads were no faster and nearly
  // doubled it).
  std::size_t copy_threads = 16;

  // --- A queue run ---
  // Items under way at once, a copy thread each: some copied while those
  // ahead of them are flushed (and verified), their turn to report to come.
  std::size_t items_under_way = 16;
  // Small items written at once at most: a device reads several files at
  // once faster than one after the other (cp of 500 files of 4 MiB: 1.30 s
  // one at a time, 0.49 s four at a time), and their flushes are shared.
  std::size_t small_items_written = 4;
  // Largest item beside which others are written: while a larger one is
  // written no other item begins, as a drive (a spinning one above all)
  // writes one large file faster than several at once.
  std::int64_t small_item = 64 * kMiB;

  // --- Flushes shared by the files of a folder ---
  // Every flush asks the device for a cache flush, which the system shares
  // among the flushes under way at once; so the files written into a folder
  // at about the same time flush together, and one folder flush covers
  // their renames (about 980 device flushes for 500 files of 4 MiB flushed
  // one by one; 210 in shared flushes).
  // Longest that what a flush is to carry waits for it to begin: a copy that
  // takes longer (a large file, a slow drive, a long read-back) is not
  // waited for.
  std::chrono::steady_clock::duration flush_most_wait = std::chrono::milliseconds(100);
  // Most files whose bytes or renames one flush carries: the files behind
  // them need not wait for a flush that is already large; well below
  // `items_under_way`, which holds the files of two flushes while the next
  // ones are written.
  std::size_t flush_most_files = 10;
  // Longest a flush waits for the next file while none is being written:
  // the next one of a series is announced a moment after the one before it
  // is written.
  std::chrono::steady_clock::duration flush_next_file_wait = std::chrono::milliseconds(5);
};

}  // namespace trovella::services

#endif
