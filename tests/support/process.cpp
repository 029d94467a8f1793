#include "tests/support/process.h"

#include <map>

namespace {

constexpr wchar_t kHostClass[] = L"FLUTTER_RUNNER_WIN32_WINDOW";
constexpr wchar_t kHostTitle[] = L"Nyvel";

void WriteFile(const std::wstring& path, const std::string& content) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written;
  ::WriteFile(file, content.data(), static_cast<DWORD>(content.size()),
              &written, nullptr);
  CloseHandle(file);
}

std::string ReadFile(const std::wstring& path) {
  std::string content;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE |
                                FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return content;
  char buffer[4096];
  DWORD read = 0;
  while (::ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read) {
    content.append(buffer, read);
  }
  CloseHandle(file);
  return content;
}

void RemoveTree(const std::wstring& folder) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring path = folder + L"\\" + name;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(path);
      } else {
        DeleteFileW(path.c_str());
      }
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  RemoveDirectoryW(folder.c_str());
}

// This process's environment with |changes| applied, as a sorted block.
std::wstring EnvironmentBlock(
    const std::vector<std::pair<std::wstring, std::wstring>>& changes) {
  std::map<std::wstring, std::wstring> variables;
  wchar_t* block = GetEnvironmentStringsW();
  for (const wchar_t* entry = block; *entry; entry += wcslen(entry) + 1) {
    const std::wstring text = entry;
    const size_t equals = text.find(L'=', 1);
    if (equals == std::wstring::npos) continue;
    variables[text.substr(0, equals)] = text.substr(equals + 1);
  }
  FreeEnvironmentStringsW(block);
  for (const auto& change : changes) variables[change.first] = change.second;
  std::wstring result;
  for (const auto& variable : variables) {
    result += variable.first + L"=" + variable.second;
    result += L'\0';
  }
  result += L'\0';
  return result;
}

}  // namespace

std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH];
  DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, length);
  return folder.substr(0, folder.find_last_of(L'\\'));
}

StagedBundle::StagedBundle() : StagedBundle(Options()) {}

StagedBundle::StagedBundle(const Options& options) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  static int sequence = 0;
  folder_ = std::wstring(temp) + L"nyvel-bundle-" +
            std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(++sequence);
  RemoveTree(folder_);
  CreateDirectoryW(folder_.c_str(), nullptr);

  const std::wstring source = ProgramFolder();
  CopyFileW((source + L"\\nyvel.exe").c_str(), executable().c_str(), FALSE);
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((source + L"\\*.dll").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      bool omitted = false;
      for (const std::wstring& name : options.omitted_dlls) {
        omitted = omitted || _wcsicmp(name.c_str(), found.cFileName) == 0;
      }
      if (!omitted) {
        CopyFileW((source + L"\\" + found.cFileName).c_str(),
                  (folder_ + L"\\" + found.cFileName).c_str(), FALSE);
      }
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }

  if (options.data_folder) {
    const std::wstring data = folder_ + L"\\data";
    CreateDirectoryW(data.c_str(), nullptr);
    if (options.bundle_files) {
      CreateDirectoryW((data + L"\\flutter_assets").c_str(), nullptr);
      WriteFile(data + L"\\icudtl.dat", "");
      WriteFile(data + L"\\app.so", options.app_library);
    }
  }
}

StagedBundle::~StagedBundle() { RemoveTree(folder_); }

HostProcess::HostProcess(
    const StagedBundle& bundle, const std::wstring& arguments,
    const std::vector<std::pair<std::wstring, std::wstring>>& environment,
    DWORD creation_flags)
    : journal_(bundle.journal()) {
  static int sequence = 0;
  error_file_ = bundle.folder() + L"\\stderr-" + std::to_wstring(++sequence) +
                L".txt";
  SECURITY_ATTRIBUTES inheritable = {sizeof(inheritable), nullptr, TRUE};
  HANDLE error = CreateFileW(error_file_.c_str(), FILE_APPEND_DATA,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                             CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  HANDLE input = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ,
                             &inheritable, OPEN_EXISTING, 0, nullptr);

  auto changes = environment;
  changes.insert(changes.begin(), {L"NYVEL_STAND_IN_JOURNAL", journal_});
  std::wstring block = EnvironmentBlock(changes);

  std::wstring command_line = L"\"" + bundle.executable() + L"\"" + arguments;
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = error;
  startup.hStdError = error;
  PROCESS_INFORMATION info = {};
  if (CreateProcessW(bundle.executable().c_str(), command_line.data(), nullptr,
                     nullptr, TRUE,
                     CREATE_UNICODE_ENVIRONMENT | creation_flags, block.data(),
                     bundle.folder().c_str(), &startup, &info)) {
    process_ = info.hProcess;
    id_ = info.dwProcessId;
    CloseHandle(info.hThread);
  }
  CloseHandle(error);
  CloseHandle(input);
}

HostProcess::~HostProcess() {
  if (!process_) return;
  if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
    TerminateProcess(process_, 255);
    WaitForSingleObject(process_, 5000);
  }
  CloseHandle(process_);
}

HWND HostProcess::WaitForWindow(DWORD timeout_ms) const {
  const ULONGLONG end = GetTickCount64() + timeout_ms;
  do {
    std::vector<HWND> windows = HostWindows(id_);
    if (!windows.empty()) return windows.front();
    if (WaitForSingleObject(process_, 20) == WAIT_OBJECT_0) break;
  } while (GetTickCount64() < end);
  return nullptr;
}

std::optional<DWORD> HostProcess::WaitForExit(DWORD timeout_ms) const {
  if (!process_ || WaitForSingleObject(process_, timeout_ms) != WAIT_OBJECT_0) {
    return std::nullopt;
  }
  DWORD code = 0;
  GetExitCodeProcess(process_, &code);
  return code;
}

std::string HostProcess::StandardError() const { return ReadFile(error_file_); }

std::vector<JournalEntry> HostProcess::Journal() const {
  std::vector<JournalEntry> mine;
  for (JournalEntry& entry : ReadJournalFile(journal_)) {
    if (static_cast<DWORD>(entry.Number("pid")) == id_) {
      mine.push_back(std::move(entry));
    }
  }
  return mine;
}

bool HostProcess::WaitForJournal(
    const std::function<bool(const std::vector<JournalEntry>&)>& done,
    DWORD timeout_ms) const {
  const ULONGLONG end = GetTickCount64() + timeout_ms;
  while (true) {
    if (done(Journal())) return true;
    if (GetTickCount64() >= end) return false;
    Sleep(20);
  }
}

HWND HostProcess::WaitForHostedWindow(DWORD timeout_ms) const {
  const ULONGLONG end = GetTickCount64() + timeout_ms;
  HWND window = WaitForWindow(timeout_ms);
  if (!window) return nullptr;
  auto left = [&] {
    const ULONGLONG now = GetTickCount64();
    return static_cast<DWORD>(now < end ? end - now : 0);
  };
  if (!WaitForJournal(
          [](const std::vector<JournalEntry>& journal) {
            return !EntriesOf(journal, "ViewFocus").empty();
          },
          left())) {
    return nullptr;
  }
  // A sent message is answered only once the main thread takes messages
  // again, which after the focus step means the opening has finished.
  DWORD_PTR unused;
  if (!SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, left(),
                           &unused)) {
    return nullptr;
  }
  return window;
}

void* HostProcess::CopyIntoProcess(const void* bytes, size_t size) const {
  void* remote = VirtualAllocEx(process_, nullptr, size,
                                MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  if (!remote) return nullptr;
  SIZE_T written = 0;
  if (!WriteProcessMemory(process_, remote, bytes, size, &written) ||
      written != size) {
    return nullptr;
  }
  return remote;
}

bool WaitUntil(const std::function<bool()>& condition, DWORD timeout_ms) {
  const ULONGLONG end = GetTickCount64() + timeout_ms;
  while (true) {
    if (condition()) return true;
    if (GetTickCount64() >= end) return false;
    Sleep(20);
  }
}

std::vector<HWND> HostWindows(DWORD process_id) {
  struct Search {
    DWORD process_id;
    std::vector<HWND> found;
  } search = {process_id, {}};
  EnumWindows(
      [](HWND window, LPARAM context) -> BOOL {
        auto* search = reinterpret_cast<Search*>(context);
        wchar_t name[64];
        wchar_t title[64];
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (GetClassNameW(window, name, 64) && wcscmp(name, kHostClass) == 0 &&
            GetWindowTextW(window, title, 64) >= 0 &&
            wcscmp(title, kHostTitle) == 0 &&
            (search->process_id == 0 || owner == search->process_id)) {
          search->found.push_back(window);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}
