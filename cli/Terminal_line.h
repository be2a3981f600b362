#ifndef SINUVANE_CLI_TERMINAL_LINE_H
#define SINUVANE_CLI_TERMINAL_LINE_H

// One line of a terminal that is drawn over and over in place: the
// converter's progress bar and the deck's status line. Each drawing goes
// back to the line's start and covers what a wider drawing before left
// with spaces, in one write, so that a stop arriving meanwhile (which
// clears the line, cli/Interrupt_cleanup.h) finds either all of a drawing
// there or none of it.

#include <cstddef>
#include <ostream>
#include <string>

class TerminalLine {
public:
  // A line on stream, a terminal of columns() columns (none, or 0: it does
  // not tell).
  TerminalLine(std::ostream& stream, std::size_t (*terminalColumns)())
      : out(stream), columns(terminalColumns) {}

  // The columns a drawing may take: the terminal's width less its last
  // column (a character there makes some terminals move on to the next
  // line), asked anew at each call.
  std::size_t room() const;
  // Draws text on the line; an empty text on an empty line draws nothing.
  void draw(std::string text);
  // Blanks the line, leaving the cursor at its start for the next message.
  void clear();
  // Ends the line as it stands, so that it stays above what comes next.
  void keep();

private:
  // The width assumed when the terminal does not tell.
  static constexpr std::size_t defaultColumns = 80;

  // Puts text on the terminal in one write.
  void show(const std::string& text);
  // Tells a stop how many characters the line holds.
  void drawnNow(std::size_t length);

  std::ostream& out;
  std::size_t (*columns)();
  std::size_t drawn = 0; // characters the line holds
};

#endif
