#include "tzx/Tzx_flow.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "tape/Byte_order.h"
#include "tzx/Tzx_format.h"

namespace Tape_ns {

namespace {

namespace fmt = tzx_format;

// No block: an empty loop or call, or no state saved yet.
constexpr std::size_t none = std::numeric_limits<std::size_t>::max();

// The state of the flow: where it is, and which loop and call are open.
struct FlowState {
  std::size_t index = 0;        // the block reached
  std::size_t loopBlock = none; // the open loop's 0x24
  std::uint32_t loopLeft = 0;   // its repetitions still to play
  std::size_t callBlock = none; // the open call's 0x26
  std::size_t callEntry = 0;    // its entry being played
  bool operator==(const FlowState&) const = default;
};

// The block one call's entry goes to.
std::size_t callTarget(const TzxBlockTable& table, std::size_t call, std::size_t entry) {
  const std::uint8_t* p = table.body(call).data();
  return static_cast<std::size_t>(static_cast<std::int64_t>(call) +
                                  s16At(p + fmt::call::targets + fmt::call::targetSize * entry));
}

// The number of entries of a call.
std::size_t callCount(const TzxBlockTable& table, std::size_t call) {
  return u16At(table.body(call).data() + fmt::call::count);
}

// Moves state past the block it has reached, as that block's flow says.
void step(const TzxBlockTable& table, FlowState& state) {
  const std::size_t index = state.index;
  const std::uint8_t* p = table.body(index).data();
  switch (table[index].row->flow) {
  case TzxFlow::jump:
    state.index =
        static_cast<std::size_t>(static_cast<std::int64_t>(index) + s16At(p + fmt::flow::value));
    return;
  case TzxFlow::loopStart:
    if (state.loopBlock != none) {
      throw table.error(TzxError::loopInsideLoop, index);
    }
    state.loopBlock = index;
    state.loopLeft = u16At(p + fmt::flow::value);
    break;
  case TzxFlow::loopEnd:
    if (state.loopBlock == none) {
      throw table.error(TzxError::loopEndWithoutStart, index);
    }
    if (--state.loopLeft > 0) {
      state.index = state.loopBlock + 1;
      return;
    }
    state.loopBlock = none;
    break;
  case TzxFlow::call:
    if (state.callBlock != none) {
      throw table.error(TzxError::callInsideCall, index);
    }
    if (callCount(table, index) == 0) {
      break;
    }
    state.callBlock = index;
    state.callEntry = 0;
    state.index = callTarget(table, index, 0);
    return;
  case TzxFlow::returnFromCall:
    if (state.callBlock == none) {
      throw table.error(TzxError::returnWithoutCall, index);
    }
    if (++state.callEntry < callCount(table, state.callBlock)) {
      state.index = callTarget(table, state.callBlock, state.callEntry);
      return;
    }
    state.index = state.callBlock + 1;
    state.callBlock = none;
    state.callEntry = 0;
    return;
  case TzxFlow::next:
    break;
  }
  ++state.index;
}

} // namespace

void walkTzxFlow(const TzxBlockTable& table, const std::function<void(std::size_t)>& visit) {
  FlowState state;
  // The flow is a function of its state alone, so the tape never ends once
  // a state comes round again. A saved state, renewed after 1, 2, 4, ...
  // visits, finds every such circle within a few times its length.
  FlowState saved;
  saved.index = none;
  std::size_t power = 1;
  std::size_t sinceSaved = 1;
  std::size_t lastJump = none;
  std::size_t visits = 0;
  while (state.index < table.size()) {
    if (++visits > tzxMaxBlockVisits) {
      throw table.error(TzxError::tooManyBlocks, state.index);
    }
    if (state == saved) {
      throw table.error(TzxError::jumpNeverEnds, lastJump == none ? state.index : lastJump);
    }
    if (sinceSaved == power) {
      saved = state;
      power *= 2;
      sinceSaved = 0;
    }
    ++sinceSaved;
    if (visit) {
      visit(state.index);
    }
    if (table[state.index].row->flow == TzxFlow::jump) {
      lastJump = state.index;
    }
    step(table, state);
  }
  if (state.callBlock != none) {
    throw table.error(TzxError::callNeverReturns, state.callBlock);
  }
  if (state.loopBlock != none) {
    throw table.error(TzxError::loopNeverEnds, state.loopBlock);
  }
}

std::uint64_t tzxTapeTicks(const TzxBlockTable& table) {
  constexpr std::uint64_t largest = std::numeric_limits<std::uint64_t>::max();
  // Each block's length is worked out once, the first time the flow
  // reaches it.
  std::vector<std::optional<std::uint64_t>> blockTicks(table.size());
  std::uint64_t total = 0;
  walkTzxFlow(table, [&](std::size_t index) {
    std::optional<std::uint64_t>& ticks = blockTicks[index];
    if (!ticks) {
      const TzxTicks rowTicks = table[index].row->ticks;
      ticks = rowTicks != nullptr ? rowTicks(table.body(index)) : 0;
    }
    total = *ticks > largest - total ? largest : total + *ticks;
  });
  return total;
}

} // namespace Tape_ns
