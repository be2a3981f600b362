#ifndef SINUVANE_TZX_TZX_FLOW_H
#define SINUVANE_TZX_TZX_FLOW_H

// The flow of a TZX tape over its block table: jumps, loops, calls and
// returns, each as its block's row says (TzxFlow). Every other block leads
// to the next; select blocks make no choice, so the tape plays on in file
// order through every choice in turn.
//
// Bounds: the flow may visit at most tzxMaxBlockVisits blocks, and jumps
// that come back to the same place in the same state of loops and calls
// are refused, as are loops inside loops, calls inside calls, a loop end
// without a loop, a return without a call, and a tape that ends inside a
// loop or a call.

#include <cstddef>
#include <cstdint>
#include <functional>

#include "tzx/Tzx_blocks.h"

namespace Tape_ns {

// The most block visits a tape may make, loops and calls counted.
inline constexpr std::size_t tzxMaxBlockVisits = 1000000;

// Walks the flow of the tape from its first block to its end, handing the
// index of every block reached to visit (when it is set), each time the
// flow reaches it; throws the table's refusal at the first fault of the
// flow, after the visits before it.
void walkTzxFlow(const TzxBlockTable& table, const std::function<void(std::size_t)>& visit);

// The T-states the tape of a checked table lasts: every block the flow
// reaches, each time it does, for as long as its row says it plays (stops
// as the pause that stands for them), summed up to the largest number. The
// 1 ms a tape gets when it does not end on a pause is not counted.
std::uint64_t tzxTapeTicks(const TzxBlockTable& table);

} // namespace Tape_ns

#endif
