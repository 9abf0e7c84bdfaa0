// SPDX-License-Identifier: GPL-2.0-or-later
// Test memory laid out the way the strictest host would hand it over:
// exactly the bytes asked for, the last one right before an inaccessible
// page, and an inaccessible page before the first one's page too. The slack
// between that page's start and the first byte is poisoned under
// AddressSanitizer and holds a canary otherwise, so an access anywhere
// outside the bytes either faults on the spot or is found afterwards.
#pragma once

#include <sanitizer/asan_interface.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

class GuardedBytes {
 public:
  enum class Commit { Now, Lazily };

  // Commit::Lazily reserves the address space only: pages are backed when
  // first touched, so a test may describe a buffer far larger than memory.
  explicit GuardedBytes(std::size_t size, Commit commit = Commit::Now) : size_(size) {
    const std::size_t page = PageSize();
    const std::size_t dataPages = size == 0 ? 1 : (size + page - 1) / page;
    length_ = (dataPages + 2) * page;
    const int flags = MAP_PRIVATE | MAP_ANONYMOUS | (commit == Commit::Lazily ? MAP_NORESERVE : 0);
    void* m = mmap(nullptr, length_, PROT_READ | PROT_WRITE, flags, -1, 0);
    if (m == MAP_FAILED) std::abort();
    mapping_ = static_cast<std::uint8_t*>(m);
    end_ = mapping_ + length_ - page;
    data_ = end_ - size;
    slack_ = mapping_ + page;
    if (mprotect(mapping_, page, PROT_NONE) != 0 || mprotect(end_, page, PROT_NONE) != 0) std::abort();
    std::memset(slack_, kCanary, SlackSize());
    ASAN_POISON_MEMORY_REGION(slack_, SlackSize());
  }
  ~GuardedBytes() {
    ASAN_UNPOISON_MEMORY_REGION(slack_, SlackSize());
    munmap(mapping_, length_);
  }
  GuardedBytes(const GuardedBytes&) = delete;
  GuardedBytes& operator=(const GuardedBytes&) = delete;

  std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }

  // The whole data page range becomes read-only: a write anywhere faults.
  void MakeReadOnly() {
    if (mprotect(slack_, std::size_t(end_ - slack_), PROT_READ) != 0) std::abort();
  }

  bool SlackIntact() const {
    ASAN_UNPOISON_MEMORY_REGION(slack_, SlackSize());
    bool intact = true;
    for (const std::uint8_t* p = slack_; p < data_; ++p) intact = intact && *p == kCanary;
    ASAN_POISON_MEMORY_REGION(slack_, SlackSize());
    return intact;
  }

  static std::size_t PageSize() { return std::size_t(sysconf(_SC_PAGESIZE)); }

 private:
  static constexpr std::uint8_t kCanary = 0xC5;
  std::size_t SlackSize() const { return std::size_t(data_ - slack_); }

  std::size_t size_;
  std::size_t length_ = 0;
  std::uint8_t* mapping_ = nullptr;
  std::uint8_t* slack_ = nullptr;
  std::uint8_t* data_ = nullptr;
  std::uint8_t* end_ = nullptr;
};
