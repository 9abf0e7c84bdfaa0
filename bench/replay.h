// SPDX-License-Identifier: GPL-2.0-or-later
// bench: the replay floor. The word operations of one frame, recorded once in
// the order the frame performs them, and replayed into a buffer: the cost of
// reaching and combining exactly those words and nothing else.
#pragma once

#include <cstdint>
#include <vector>

#include "bench/direct_frame.h"

inline std::vector<direct::WordOp> RecordFrame(std::int32_t width, std::int32_t height, std::int32_t pitch,
                                               const AudioSnapshot& snapshot) {
  std::vector<direct::WordOp> ops;
  direct::DrawFrame(direct::RecordingSink{&ops}, width, height, pitch, &snapshot);
  return ops;
}

inline void Replay(std::uint32_t* pixels, const std::vector<direct::WordOp>& ops) {
  const direct::MemorySink memory{pixels};
  for (const direct::WordOp& op : ops) memory.Apply(op.index, op.color, op.mode);
}
