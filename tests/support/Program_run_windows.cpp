#include "tests/support/Program_run.h"

#include <algorithm>
#include <array>
#include <fstream>

#include <windows.h>

#include "sound/File_name.h"

namespace test_support {

namespace {

std::wstring wide(const std::string& text) { return pathOfFileName(text).wstring(); }

// argument quoted for the command line the way the C runtime's parser reads
// it back: backslashes are doubled only where a quote follows them.
std::wstring quoted(const std::wstring& argument) {
  std::wstring text = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
    } else if (c == L'"') {
      text.append(2 * backslashes + 1, L'\\');
      backslashes = 0;
    } else {
      backslashes = 0;
    }
    text += c;
  }
  text.append(backslashes, L'\\');
  return text + L"\"";
}

// A handle the child inherits; INVALID_HANDLE_VALUE when it cannot be had.
HANDLE inheritedFile(const std::wstring& name, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return CreateFileW(name.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                     disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Closes a handle when it goes.
class HandleOwner {
public:
  explicit HandleOwner(HANDLE owned) : handle(owned) {}
  HandleOwner(const HandleOwner&) = delete;
  HandleOwner& operator=(const HandleOwner&) = delete;
  // Closes the handle; never throws.
  ~HandleOwner() { release(); }
  HANDLE get() const { return handle; }
  // Closes the handle now.
  void release() {
    if (handle != INVALID_HANDLE_VALUE && handle != nullptr) {
      CloseHandle(handle);
    }
    handle = nullptr;
  }

private:
  HANDLE handle; // the handle owned
};

// Copies what the program writes into the pipe to run.outputFile, up to
// run.outputLimit bytes.
void copyFromPipe(HANDLE readEnd, const ProgramRun& run) {
  constexpr DWORD blockSize = 4096;
  std::ofstream file(pathOfFileName(run.outputFile), std::ios::binary | std::ios::trunc);
  std::array<char, blockSize> block{};
  std::size_t copied = 0;
  while (copied < run.outputLimit) {
    const auto wanted =
        static_cast<DWORD>(std::min<std::size_t>(block.size(), run.outputLimit - copied));
    DWORD got = 0;
    if (ReadFile(readEnd, block.data(), wanted, &got, nullptr) == 0 || got == 0) {
      return;
    }
    file.write(block.data(), got);
    copied += got;
  }
}

} // namespace

std::wstring commandLineOf(const std::string& program, const std::vector<std::string>& arguments) {
  std::wstring commandLine = quoted(wide(program));
  for (const std::string& argument : arguments) {
    commandLine += L" " + quoted(wide(argument));
  }
  return commandLine;
}

int runProgram(const ProgramRun& run) {
  // A handle open for reading only refuses every write (ERROR_ACCESS_DENIED).
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  if (run.outputThroughPipe) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    if (CreatePipe(&readEnd, &writeEnd, &inherit, 0) == 0) {
      return -1;
    }
    // Only the program's end is inherited.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  }
  HandleOwner reader(readEnd);
  HandleOwner output(run.outputThroughPipe ? writeEnd
                     : run.outputRefusesWrites
                         ? inheritedFile(wide(run.outputFile), GENERIC_READ, OPEN_ALWAYS)
                         : inheritedFile(wide(run.outputFile), GENERIC_WRITE, CREATE_ALWAYS));
  const HandleOwner error(inheritedFile(wide(run.errorFile), GENERIC_WRITE, CREATE_ALWAYS));
  const HandleOwner input(run.inputFile.empty()
                              ? nullptr
                              : inheritedFile(wide(run.inputFile), GENERIC_READ, OPEN_EXISTING));
  if (output.get() == INVALID_HANDLE_VALUE || error.get() == INVALID_HANDLE_VALUE ||
      input.get() == INVALID_HANDLE_VALUE) {
    return -1;
  }

  std::wstring commandLine = commandLineOf(run.program, run.arguments);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = run.inputFile.empty() ? GetStdHandle(STD_INPUT_HANDLE) : input.get();
  startup.hStdOutput = output.get();
  startup.hStdError = error.get();
  PROCESS_INFORMATION process{};
  const std::wstring program = wide(run.program);
  if (CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                     nullptr, &startup, &process) == 0) {
    return -1;
  }
  const HandleOwner child(process.hProcess);
  const HandleOwner thread(process.hThread);
  if (run.outputThroughPipe) {
    // The program has its own copy of the writing end now.
    output.release();
    copyFromPipe(reader.get(), run);
    reader.release();
  }
  DWORD status = 0;
  if (WaitForSingleObject(child.get(), INFINITE) != WAIT_OBJECT_0 ||
      GetExitCodeProcess(child.get(), &status) == 0) {
    return -1;
  }
  return static_cast<int>(status);
}

} // namespace test_support
