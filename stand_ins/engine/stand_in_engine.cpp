// A stand-in for the engine library: the same exports, a real view window,
// a journal of every call, and failures that can be switched on.
#define NYVEL_STAND_IN_ENGINE_BUILD
#include "stand_ins/engine/stand_in_control.h"

#include <windows.h>
#include <objbase.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/flutter_windows.h"

struct FlutterDesktopPluginRegistrar {
  std::string name;
};

struct FlutterDesktopEngine {
  std::wstring assets_folder;
  std::wstring icu_data_file;
  std::wstring app_library;
  std::map<std::string, std::unique_ptr<FlutterDesktopPluginRegistrar>>
      registrars;
  int messenger_tag = 0;
};

struct FlutterDesktopView {
  HWND window = nullptr;
};

struct FlutterDesktopViewControllerState {
  std::unique_ptr<FlutterDesktopEngine> engine;
  FlutterDesktopView view;
};

namespace {

constexpr wchar_t kViewClassName[] = L"NyvelStandInView";
// Posted to the view at its creation: once the message loop runs, the stand-in
// application shows its window, as a real application does after its first
// frame.
constexpr UINT kFirstFrameMessage = WM_APP + 1;

struct State {
  CRITICAL_SECTION lock;
  std::vector<std::string> journal;
  HANDLE journal_file = INVALID_HANDLE_VALUE;
  // Held around each append to the journal file, by every process that
  // appends to it; null without a journal file.
  HANDLE journal_lock = nullptr;
  int failure = kStandInFailNothing;
  UINT dpi = 0;
  std::map<UINT, LRESULT> consumed;
  bool record_top_level_messages = true;
  std::string inert_plugin;
  unsigned char last_record[56] = {};
  int live_controllers = 0;
  HMODULE module = nullptr;
};

State& state() {
  static State* s = new State();
  return *s;
}

std::string Escape(const std::string& bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    if (c <= 0x20 || c >= 0x7F || c == '%') {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0,
                                 nullptr, nullptr);
  std::string out(size, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), size, nullptr,
                      nullptr);
  out.resize(size - 1);
  return out;
}

std::string Hex(const void* pointer) {
  char buffer[32];
  std::snprintf(buffer, sizeof(buffer), "0x%llx",
                static_cast<unsigned long long>(
                    reinterpret_cast<uintptr_t>(pointer)));
  return buffer;
}

std::string Number(long long value) { return std::to_string(value); }

// The COM apartment of the calling thread: "main-sta" for the process's first
// single-threaded apartment, "sta", "mta", "na", or "none" before COM is
// initialised on the thread and after it is left.
std::string Apartment() {
  APTTYPE type;
  APTTYPEQUALIFIER qualifier;
  const HRESULT result = CoGetApartmentType(&type, &qualifier);
  if (result == CO_E_NOTINITIALIZED) return "none";
  if (FAILED(result)) return "error-" + Number(static_cast<unsigned>(result));
  switch (type) {
    case APTTYPE_MAINSTA:
      return "main-sta";
    case APTTYPE_STA:
      return "sta";
    case APTTYPE_MTA:
      // The implicit one: the thread never joined, another thread made it.
      return qualifier == APTTYPEQUALIFIER_IMPLICIT_MTA ? "implicit-mta"
                                                        : "mta";
    case APTTYPE_NA:
      return "na";
    default:
      return "type-" + Number(type);
  }
}

// Builds "k=v\tk=v" from pairs, escaping the values.
class Fields {
 public:
  Fields& Add(const char* key, const std::string& value) {
    if (!text_.empty()) text_ += '\t';
    text_ += key;
    text_ += '=';
    text_ += Escape(value);
    return *this;
  }
  // NOTE: without this, a C string would take the pointer overload below
  // and be recorded as its address.
  Fields& Add(const char* key, const char* text) {
    return Add(key, std::string(text));
  }
  Fields& Add(const char* key, const void* pointer) {
    return Add(key, Hex(pointer));
  }
  Fields& Add(const char* key, long long value) {
    return Add(key, Number(value));
  }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

void Record(const char* call, const Fields& fields) {
  StandInRecord(call, fields.text().c_str());
}

bool Exists(const std::wstring& path, bool folder) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  return ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) == folder;
}

// The stand-in application's behaviour is written in its "compiled" library.
bool ApplicationShowsWindow(const std::wstring& app_library) {
  HANDLE file = CreateFileW(app_library.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  char buffer[4096];
  DWORD read = 0;
  ReadFile(file, buffer, sizeof(buffer) - 1, &read, nullptr);
  CloseHandle(file);
  buffer[read] = '\0';
  return std::strstr(buffer, "show-window") != nullptr;
}

void Paint(HWND window) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  RECT client;
  GetClientRect(window, &client);
  const int height = client.bottom > 0 ? client.bottom : 1;
  // A vertical gradient in bands, teal to violet.
  for (int band = 0; band < 64; ++band) {
    RECT strip = client;
    strip.top = height * band / 64;
    strip.bottom = height * (band + 1) / 64;
    HBRUSH brush = CreateSolidBrush(RGB(22 + band * 88 / 63, 140 - band * 70 / 63,
                                        160 + band * 60 / 63));
    FillRect(dc, &strip, brush);
    DeleteObject(brush);
  }
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 255));
  HFONT title = CreateFontW(-height / 8, 0, 0, 0, FW_BOLD, 0, 0, 0,
                            DEFAULT_CHARSET, 0, 0, ANTIALIASED_QUALITY, 0,
                            L"Arial");
  HFONT small = CreateFontW(-height / 28, 0, 0, 0, FW_NORMAL, 0, 0, 0,
                            DEFAULT_CHARSET, 0, 0, ANTIALIASED_QUALITY, 0,
                            L"Arial");
  HGDIOBJ previous = SelectObject(dc, title);
  RECT upper = client;
  upper.bottom = client.bottom / 2;
  DrawTextW(dc, L"Nyvel", -1, &upper, DT_CENTER | DT_BOTTOM | DT_SINGLELINE);
  SelectObject(dc, small);
  wchar_t line[128];
  std::swprintf(line, 128, L"stand-in engine \x2014 view %ld \x00D7 %ld",
                client.right, client.bottom);
  RECT lower = client;
  lower.top = client.bottom / 2 + height / 40;
  DrawTextW(dc, line, -1, &lower, DT_CENTER | DT_TOP | DT_SINGLELINE);
  SelectObject(dc, previous);
  DeleteObject(title);
  DeleteObject(small);
  EndPaint(window, &paint);
}

LRESULT CALLBACK ViewProcedure(HWND window, UINT message, WPARAM wparam,
                               LPARAM lparam) {
  switch (message) {
    case WM_PAINT:
      Paint(window);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_WINDOWPOSCHANGED: {
      const auto* position = reinterpret_cast<const WINDOWPOS*>(lparam);
      if (!(position->flags & SWP_NOSIZE) || !(position->flags & SWP_NOMOVE)) {
        RECT client;
        GetClientRect(window, &client);
        Record("ViewPlaced", Fields()
                                 .Add("view", window)
                                 .Add("parent", GetParent(window))
                                 .Add("x", position->x)
                                 .Add("y", position->y)
                                 .Add("width", client.right)
                                 .Add("height", client.bottom));
      }
      break;
    }
    case WM_SETFOCUS:
      Record("ViewFocus", Fields().Add("view", window));
      return 0;
    // What the keyboard gives the view: keys, and the characters that the
    // message loop's translation makes of them.
    case WM_KEYDOWN:
      Record("ViewKeyDown", Fields().Add("view", window).Add(
                                "key", static_cast<long long>(wparam)));
      return 0;
    case WM_CHAR:
      Record("ViewChar", Fields().Add("view", window).Add(
                             "code", static_cast<long long>(wparam)));
      return 0;
    case kFirstFrameMessage: {
      HWND root = GetAncestor(window, GA_ROOT);
      if (root && root != window &&
          (GetWindowLongW(root, GWL_STYLE) & WS_CAPTION) == WS_CAPTION) {
        Record("ApplicationShowsWindow", Fields().Add("window", root));
        ShowWindow(root, SW_SHOWNORMAL);
      }
      return 0;
    }
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

void RegisterViewClass() {
  static bool registered = false;
  if (registered) return;
  WNDCLASSW view_class = {};
  view_class.lpfnWndProc = ViewProcedure;
  view_class.hInstance = state().module;
  view_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  view_class.lpszClassName = kViewClassName;
  RegisterClassW(&view_class);
  registered = true;
}

std::wstring Environment(const wchar_t* name) {
  wchar_t buffer[4096];
  DWORD length = GetEnvironmentVariableW(name, buffer, 4096);
  if (length == 0 || length >= 4096) return {};
  return std::wstring(buffer, length);
}

// The name of the lock of the journal file at |path|: the same in every
// process that names that file, however it spells the path. Object names take
// no backslash after the namespace, so the name carries a hash (64-bit
// FNV-1a) of the full path, upper-cased as the file system compares names.
std::wstring JournalLockName(const std::wstring& path) {
  std::wstring full(GetFullPathNameW(path.c_str(), 0, nullptr, nullptr), L'\0');
  const DWORD length =
      GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()),
                       full.data(), nullptr);
  full.resize(length > 0 && length < full.size() ? length : 0);
  if (full.empty()) full = path;
  CharUpperBuffW(full.data(), static_cast<DWORD>(full.size()));
  unsigned long long hash = 14695981039346656037ull;
  for (wchar_t unit : full) {
    hash = (hash ^ static_cast<unsigned short>(unit)) * 1099511628211ull;
  }
  wchar_t name[64];
  std::swprintf(name, 64, L"Local\\nyvel-stand-in-journal-%016llx", hash);
  return name;
}

void ReadEnvironment() {
  State& s = state();
  std::wstring journal = Environment(L"NYVEL_STAND_IN_JOURNAL");
  if (!journal.empty()) {
    s.journal_file = CreateFileW(
        journal.c_str(), FILE_APPEND_DATA,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    // NOTE: each locked line costs two round trips to the wineserver, tens
    // of microseconds, which a program alone with its journal need not pay.
    if (s.journal_file != INVALID_HANDLE_VALUE &&
        Environment(L"NYVEL_STAND_IN_JOURNAL_SOLE_WRITER") != L"1") {
      s.journal_lock = CreateMutexW(nullptr, FALSE,
                                    JournalLockName(journal).c_str());
    }
  }
  std::wstring failure = Environment(L"NYVEL_STAND_IN_FAIL");
  if (failure == L"engine") s.failure = kStandInFailEngine;
  if (failure == L"controller") s.failure = kStandInFailController;
  std::wstring dpi = Environment(L"NYVEL_STAND_IN_DPI");
  if (!dpi.empty()) s.dpi = static_cast<UINT>(std::wcstoul(dpi.c_str(), nullptr, 0));
  std::wstring consume = Environment(L"NYVEL_STAND_IN_CONSUME");
  const wchar_t* cursor = consume.c_str();
  while (*cursor) {
    wchar_t* end;
    UINT message = static_cast<UINT>(std::wcstoul(cursor, &end, 0));
    LRESULT result = 0;
    if (*end == L'=') result = static_cast<LRESULT>(std::wcstoll(end + 1, &end, 0));
    s.consumed[message] = result;
    cursor = end;
    while (*cursor == L',' || *cursor == L' ') ++cursor;
    if (cursor == end && *cursor) break;  // not a number: stop reading
  }
}

// Waits for the journal file's lock; whether the calling thread holds it now.
bool LockJournal() {
  State& s = state();
  if (!s.journal_lock) return false;
  const DWORD waited = WaitForSingleObject(s.journal_lock, INFINITE);
  // Abandoned: its holder ended while holding it (a test may end a host at
  // any time). The lock is this thread's all the same.
  return waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    state().module = module;
    InitializeCriticalSection(&state().lock);
    ReadEnvironment();
  } else if (reason == DLL_PROCESS_DETACH) {
    // The thread that ends the process, with the apartment that it leaves
    // COM in. ole32 is still there: this library needs it, so it goes after.
    Record("ProcessDetach", Fields().Add("apartment", Apartment()));
  }
  return TRUE;
}

// ---------------------------------------------------------------------------
// Controls and journal.

void StandInSetFailure(int failure) { state().failure = failure; }

void StandInSetDpi(UINT dpi) { state().dpi = dpi; }

void StandInConsumeMessage(UINT message, LRESULT result) {
  state().consumed[message] = result;
}

void StandInConsumeNothing() { state().consumed.clear(); }

void StandInRecordTopLevelMessages(BOOL record) {
  state().record_top_level_messages = record != FALSE;
}

void StandInSetInertPlugin(const char* function) {
  state().inert_plugin = function ? function : "";
}

BOOL StandInPluginIsInert(const char* function) {
  return !state().inert_plugin.empty() && state().inert_plugin == function;
}

void StandInRecord(const char* call, const char* fields) {
  State& s = state();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  std::string line = call;
  if (fields && *fields) {
    line += '\t';
    line += fields;
  }
  line += "\tpid=" + Number(GetCurrentProcessId());
  line += "\tt=" + Number(now.QuadPart);
  EnterCriticalSection(&s.lock);
  s.journal.push_back(line);
  if (s.journal_file != INVALID_HANDLE_VALUE) {
    line += '\n';
    // NOTE: Wine's appends from several processes are not atomic, even
    // through a FILE_APPEND_DATA handle: without the lock, lines of processes
    // that share the journal are lost or cut short. Each line is one write,
    // its line end last: a reader, who takes no lock, leaves out a last line
    // that has none yet.
    const bool locked = LockJournal();
    DWORD written;
    WriteFile(s.journal_file, line.data(), static_cast<DWORD>(line.size()),
              &written, nullptr);
    if (locked) ReleaseMutex(s.journal_lock);
  }
  LeaveCriticalSection(&s.lock);
}

BOOL StandInHoldJournalLock() { return LockJournal() ? TRUE : FALSE; }

int StandInJournalCount() {
  State& s = state();
  EnterCriticalSection(&s.lock);
  int count = static_cast<int>(s.journal.size());
  LeaveCriticalSection(&s.lock);
  return count;
}

int StandInJournalLine(int index, char* buffer, int size) {
  State& s = state();
  EnterCriticalSection(&s.lock);
  int length = -1;
  if (index >= 0 && index < static_cast<int>(s.journal.size())) {
    const std::string& line = s.journal[index];
    length = static_cast<int>(line.size());
    if (buffer && size > length) {
      std::memcpy(buffer, line.c_str(), length + 1);
    }
  }
  LeaveCriticalSection(&s.lock);
  return length;
}

void StandInJournalClear() {
  State& s = state();
  EnterCriticalSection(&s.lock);
  s.journal.clear();
  LeaveCriticalSection(&s.lock);
}

void StandInLastCreationRecord(unsigned char bytes[56]) {
  std::memcpy(bytes, state().last_record, 56);
}

int StandInLiveControllerCount() { return state().live_controllers; }

// ---------------------------------------------------------------------------
// The engine's interface.

FlutterDesktopEngineRef FlutterDesktopEngineCreate(
    const FlutterDesktopEngineCreationRecord* record) {
  State& s = state();
  std::memcpy(s.last_record, record, 56);
  Fields fields;
  fields.Add("assets", Utf8(record->assets_folder ? record->assets_folder : L""))
      .Add("icu", Utf8(record->icu_data_file ? record->icu_data_file : L""))
      .Add("aot", Utf8(record->app_library ? record->app_library : L""))
      .Add("entry", record->entry_point ? record->entry_point : "(null)")
      .Add("argc", record->argument_count)
      .Add("argv", record->arguments);
  for (int i = 0; i < record->argument_count && record->arguments; ++i) {
    const std::string key = "arg" + Number(i);
    fields.Add(key.c_str(), record->arguments[i] ? record->arguments[i] : "");
  }
  fields.Add("first_setting", record->first_setting)
      .Add("second_setting", record->second_setting)
      .Add("apartment", Apartment());
  FlutterDesktopEngine* engine = nullptr;
  if (s.failure != kStandInFailEngine && record->assets_folder &&
      record->icu_data_file && record->app_library && record->entry_point) {
    engine = new FlutterDesktopEngine();
    engine->assets_folder = record->assets_folder;
    engine->icu_data_file = record->icu_data_file;
    engine->app_library = record->app_library;
  }
  fields.Add("result", engine);
  Record("EngineCreate", fields);
  return engine;
}

bool FlutterDesktopEngineDestroy(FlutterDesktopEngineRef engine) {
  Record("EngineDestroy", Fields().Add("engine", engine));
  delete engine;
  return true;
}

FlutterDesktopMessengerRef FlutterDesktopEngineGetMessenger(
    FlutterDesktopEngineRef engine) {
  auto* messenger = reinterpret_cast<FlutterDesktopMessengerRef>(
      &engine->messenger_tag);
  Record("EngineGetMessenger",
         Fields().Add("engine", engine).Add("result", messenger));
  return messenger;
}

FlutterDesktopPluginRegistrarRef FlutterDesktopEngineGetPluginRegistrar(
    FlutterDesktopEngineRef engine, const char* plugin_name) {
  std::unique_ptr<FlutterDesktopPluginRegistrar>& registrar =
      engine->registrars[plugin_name];
  if (!registrar) {
    registrar = std::make_unique<FlutterDesktopPluginRegistrar>();
    registrar->name = plugin_name;
  }
  Record("EngineGetPluginRegistrar", Fields()
                                         .Add("engine", engine)
                                         .Add("name", plugin_name)
                                         .Add("result", registrar.get()));
  return registrar.get();
}

void FlutterDesktopEngineReloadSystemFonts(FlutterDesktopEngineRef engine) {
  Record("EngineReloadSystemFonts", Fields().Add("engine", engine));
}

FlutterDesktopViewControllerRef FlutterDesktopViewControllerCreate(
    int width, int height, FlutterDesktopEngineRef engine) {
  State& s = state();
  // Like the real engine, a failed creation still ends the engine.
  std::unique_ptr<FlutterDesktopEngine> owned(engine);
  Fields fields;
  fields.Add("width", width).Add("height", height).Add("engine", engine);
  const char* failure = nullptr;
  if (s.failure == kStandInFailController) {
    failure = "switched";
  } else if (!Exists(engine->assets_folder, true) ||
             !Exists(engine->icu_data_file, false) ||
             !Exists(engine->app_library, false)) {
    failure = "bundle";
  }
  HWND view = nullptr;
  if (!failure) {
    RegisterViewClass();
    // The view lives under a message-only parent until the host adopts it.
    view = CreateWindowExW(0, kViewClassName, L"",
                           WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, width,
                           height, HWND_MESSAGE, nullptr, s.module, nullptr);
    if (!view) failure = "window";
  }
  if (failure) {
    Record("ViewControllerCreate",
           fields.Add("result", static_cast<const void*>(nullptr))
               .Add("failure", failure));
    return nullptr;
  }
  auto* controller = new FlutterDesktopViewControllerState();
  controller->engine = std::move(owned);
  controller->view.window = view;
  ++s.live_controllers;
  Record("ViewControllerCreate",
         fields.Add("result", controller).Add("view", view));
  if (ApplicationShowsWindow(controller->engine->app_library)) {
    PostMessageW(view, kFirstFrameMessage, 0, 0);
  }
  return controller;
}

void FlutterDesktopViewControllerDestroy(
    FlutterDesktopViewControllerRef controller) {
  Record("ViewControllerDestroy", Fields()
                                      .Add("controller", controller)
                                      .Add("apartment", Apartment()));
  if (!controller) return;
  DestroyWindow(controller->view.window);
  --state().live_controllers;
  delete controller;
}

FlutterDesktopViewRef FlutterDesktopViewControllerGetView(
    FlutterDesktopViewControllerRef controller) {
  FlutterDesktopViewRef view = &controller->view;
  Record("ViewControllerGetView",
         Fields().Add("controller", controller).Add("result", view));
  return view;
}

bool FlutterDesktopViewControllerHandleTopLevelWindowProc(
    FlutterDesktopViewControllerRef controller, HWND window, UINT message,
    WPARAM wparam, LPARAM lparam, LRESULT* result) {
  State& s = state();
  auto consumed = s.consumed.find(message);
  const bool consumes = consumed != s.consumed.end();
  if (consumes) *result = consumed->second;
  if (!s.record_top_level_messages) return consumes;
  Record("TopLevelWindowProc",
         Fields()
             .Add("controller", controller)
             .Add("window", window)
             .Add("message", static_cast<long long>(message))
             .Add("wparam", static_cast<long long>(wparam))
             .Add("lparam", static_cast<long long>(lparam))
             .Add("consumed", consumes ? 1 : 0));
  return consumes;
}

HWND FlutterDesktopViewGetHWND(FlutterDesktopViewRef view) {
  Record("ViewGetHWND", Fields().Add("view", view).Add("result", view->window));
  return view->window;
}

UINT FlutterDesktopGetDpiForMonitor(HMONITOR monitor) {
  UINT dpi = state().dpi;
  if (dpi == 0) {
    // The screen's DPI: the stand-in does not tell monitors apart.
    HDC screen = GetDC(nullptr);
    dpi = static_cast<UINT>(GetDeviceCaps(screen, LOGPIXELSX));
    ReleaseDC(nullptr, screen);
  }
  Record("GetDpiForMonitor",
         Fields().Add("monitor", monitor).Add("result", static_cast<long long>(dpi)));
  return dpi;
}

void FlutterDesktopResyncOutputStreams() {
  Record("ResyncOutputStreams", Fields());
}
