/*
 * Redraws a terminal line in place, padding each text to the widest since the last clear or keep.
 */
#include "cli/Terminal_line.h"

#include <algorithm>

#include "cli/Interrupt_cleanup.h"

std::size_t TerminalLine::room() const {
  std::size_t width = columns != nullptr ? columns() : 0;
  if (width == 0) {
    width = defaultColumns;
  }
  return width - 1;
}

void TerminalLine::draw(std::string text) {
  if (text.empty() && drawn == 0) {
    return;
  }
  // Spaces over what a wider drawing before left.
  const std::size_t length = text.size();
  // After 10 characters, a text of 4 gains 6 spaces and the count stays 10.
  text.resize(std::max(length, drawn), ' ');
  drawnNow(std::max(length, drawn));
  show('\r' + text);
}

void TerminalLine::clear() {
  if (drawn > 0) {
    show('\r' + std::string(drawn, ' ') + '\r');
  }
  // Zeroed only once the blanks are out, so a stop before that still knows the width.
  drawnNow(0);
}

void TerminalLine::keep() {
  if (drawn > 0) {
    show("\n");
  }
  drawnNow(0);
}

void TerminalLine::show(const std::string& text) { out << text << std::flush; }

void TerminalLine::drawnNow(std::size_t length) {
  drawn = length;
  InterruptCleanup::progressLineDrawn(length);
}
