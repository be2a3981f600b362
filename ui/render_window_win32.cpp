// Renders the main window to PNG files, idle and while converting, and the
// deck window stopped where its tape says stop, as Windows (or Wine) draws
// them:
//   sinuvane-render-window OUTPUT_FOLDER
// It copies the window from the screen, so the window must be in front:
// scripts/render-window-windows.sh runs it under Wine on a virtual display.

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <windows.h>
#include <zlib.h>

#include "toolkit/win32/Win32_toolkit.h"
#include "ui/Render_deck.h"
#include "ui/User_Interface.h"

namespace {

// Bytes of one pixel as the copy holds it (blue, green, red, unused) and as
// the PNG file stores it (red, green, blue).
constexpr int copiedPixelBytes = 4;
constexpr int storedPixelBytes = 3;
// The PNG file's header fields: 8 bits a channel, colour type 2 (RGB).
constexpr std::uint8_t bitDepth = 8;
constexpr std::uint8_t rgbColourType = 2;
// The filter byte before each row: none.
constexpr std::uint8_t noFilter = 0;
// The position of the progress bar in the converting picture.
constexpr int convertingPosition = 42;

// Appends value, most significant byte first.
void appendBigEndian(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    bytes.push_back(static_cast<std::uint8_t>(value >> static_cast<unsigned>(shift)));
  }
}

// Appends one chunk: length, type, data, CRC of type and data.
void appendChunk(std::vector<std::uint8_t>& png, const char* type,
                 const std::vector<std::uint8_t>& data) {
  appendBigEndian(png, static_cast<std::uint32_t>(data.size()));
  std::vector<std::uint8_t> typed(type, type + 4);
  typed.insert(typed.end(), data.begin(), data.end());
  png.insert(png.end(), typed.begin(), typed.end());
  appendBigEndian(
      png, static_cast<std::uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
}

// Lets the window draw everything it has been asked to.
void drawPending() {
  MSG message{};
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  GdiFlush();
}

// Copies the window, frame included, from the screen into a PNG file.
bool saveWindow(HWND window, const std::string& path) {
  drawPending();
  RECT frame{};
  GetWindowRect(window, &frame);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  BITMAPINFO format{};
  format.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  format.bmiHeader.biWidth = width;
  format.bmiHeader.biHeight = -height; // top row first
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = copiedPixelBytes * 8;
  format.bmiHeader.biCompression = BI_RGB;
  void* pixels = nullptr;
  const HDC screen = GetDC(nullptr);
  const HDC copy = CreateCompatibleDC(screen);
  const HBITMAP bitmap = CreateDIBSection(screen, &format, DIB_RGB_COLORS, &pixels, nullptr, 0);
  const HGDIOBJ previous = SelectObject(copy, bitmap);
  BitBlt(copy, 0, 0, width, height, screen, frame.left, frame.top, SRCCOPY);
  GdiFlush();

  std::vector<std::uint8_t> rows;
  const auto* bgrx = static_cast<const std::uint8_t*>(pixels);
  for (int y = 0; y < height; ++y) {
    rows.push_back(noFilter);
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* pixel =
          bgrx + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)) *
                     copiedPixelBytes;
      rows.insert(rows.end(), {pixel[2], pixel[1], pixel[0]});
    }
  }
  SelectObject(copy, previous);
  DeleteObject(bitmap);
  DeleteDC(copy);
  ReleaseDC(nullptr, screen);

  uLongf packedSize = compressBound(static_cast<uLong>(rows.size()));
  std::vector<std::uint8_t> packed(packedSize);
  if (compress(packed.data(), &packedSize, rows.data(), static_cast<uLong>(rows.size())) != Z_OK) {
    return false;
  }
  packed.resize(packedSize);

  std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  appendBigEndian(header, static_cast<std::uint32_t>(width));
  appendBigEndian(header, static_cast<std::uint32_t>(height));
  // Bit depth, colour type, compression, filter method, no interlace.
  header.insert(header.end(), {bitDepth, rgbColourType, 0, 0, 0});
  appendChunk(png, "IHDR", header);
  appendChunk(png, "IDAT", packed);
  appendChunk(png, "IEND", {});
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  return file.good();
}

// Puts window in front and active, as a window the user just opened.
void inFront(HWND window) {
  SetActiveWindow(window);
  SendMessageW(window, WM_NCACTIVATE, TRUE, 0);
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: sinuvane-render-window OUTPUT_FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  toolkit::Application->Initialize();
  toolkit::Application->setTitle("Sinuvane");
  toolkit::Application->CreateForm(userInterface);
  userInterface->Show();
  const HWND window = toolkit::win32Window(userInterface);
  inFront(window);
  // Idle after a conversion: the status line says what was written.
  userInterface->statusLabel->setCaption("Wrote C:\\tapes\\game.wav: 10.6 s");
  const bool idleSaved = saveWindow(window, folder + "/window-windows-idle.png");

  userInterface->statusLabel->setCaption("");
  userInterface->convertingFileNameLabel->setCaption("C:\\tapes\\game.csw");
  userInterface->beginConversionDisplay();
  userInterface->convertingProgressBar->setPosition(convertingPosition);
  userInterface->Repaint();
  const bool convertingSaved = saveWindow(window, folder + "/window-windows-converting.png");

  userInterface->resetProgressDisplay();
  userInterface->setEnabled(true);
  TdeckWindow* deck = showDeckAtItsStop("C:\\tapes\\skylark.tzx");
  bool deckSaved = false;
  if (deck != nullptr) {
    const HWND deckWindow = toolkit::win32Window(deck);
    inFront(deckWindow);
    deckSaved = saveWindow(deckWindow, folder + "/deck-window-windows.png");
  }
  return idleSaved && convertingSaved && deckSaved ? 0 : 1;
}
